// Simulator variable numbers and key events that our gauges use, as the panel system numbers them.
#pragma once

#include <cstdint>

// Variable tokens. The kind of value each delivers (float, enumeration, flag word, text) is the
// simulator's; the comment gives the unit in which the gauges read it.
enum : int32_t {
    TOKEN_NONE                     = 0,
    TICK18                         = 1,    // float, ticks at 18 Hz
    PANEL_LIGHTS                   = 10,   // float, exactly 1.0 = on
    ADF_SIGNAL_STRENGTH            = 20,   // float, > 0 = station received
    DME1_DISTANCE                  = 31,   // float, nautical miles, -1.0 = none
    DME2_DISTANCE                  = 35,   // float, nautical miles, -1.0 = none
    ADF_NEEDLE                     = 39,   // float, degrees relative to the nose
    VOR1_NEEDLE                    = 40,   // float, deviation units
    VOR1_GS_NEEDLE                 = 41,   // float, glideslope deviation
    VOR1_TF_FLAG                   = 43,   // enumeration, 0 none, 1 TO, 2 FROM
    VOR1_GS_FLAG                   = 44,   // float, 1.0 valid
    VOR1_OBI                       = 45,   // float, degrees
    VOR1_CODE                      = 46,   // flag word, receiver code
    VOR1_IDENTITY                  = 47,   // text
    VOR1_SIGNAL_STRENGTH           = 49,   // float, > 0 = station received
    VOR2_NEEDLE                    = 50,
    VOR2_TF_FLAG                   = 52,
    VOR2_GS_FLAG                   = 53,
    VOR2_OBI                       = 54,
    VOR2_CODE                      = 55,
    VOR2_IDENTITY                  = 56,
    VOR2_SIGNAL_STRENGTH           = 58,
    VOR2_BEARING_DEGREES           = 59,   // float, degrees relative to the nose
    VERTICAL_SPEED                 = 65,   // float, metres per second times 256
    PLANE_ALTITUDE                 = 73,   // float, metres
    PLANE_HEADING_DEGREES_MAGNETIC = 81,   // float, degrees
    AUTOPILOT_HEADING_LOCK_DIR     = 107,  // float, degrees (heading bug)
    AUTOPILOT_ALTITUDE_LOCK_VAR    = 109,  // float, feet
    MARKER_BEACON_STATE            = 354,  // float, 0 none, 1 outer, 2 middle, 3 inner
    VOR1_BEARING_DEGREES           = 550,  // float, degrees relative to the nose
    GPS_GROUND_SPEED               = 832,  // float, metres per second
    GPS_WP_DISTANCE                = 835,  // float, metres
    GPS_WP_BEARING                 = 836,  // float, radians
    GPS_WP_CROSS_TRK               = 837,  // float, metres
    GPS_WP_STRING                  = 839,  // text
    GPS_WP_TRUE_BEARING            = 846,  // float, degrees
    GPS_WP_TRUE_REQ_HDG            = 847,  // float, degrees
    HSI_TF_FLAG                    = 853,  // float, about +1 TO, about -1 FROM
    HSI_OBI_NEEDLE                 = 854,  // declared as a source, never read
    VOR2_GS_NEEDLE                 = 882,  // float
};

// Receiver code bits (VOR1_CODE, VOR2_CODE).
constexpr uint32_t RECEIVER_CODE_LOCALIZER  = 0x80;
constexpr uint32_t RECEIVER_CODE_GLIDESLOPE = 0x40;

// Key events. The value travels with the event.
enum : uint32_t {
    KEY_VOR1_OBI_DEC     = 65662,  // step the NAV1 course down
    KEY_VOR1_OBI_INC     = 65663,  // step the NAV1 course up
    KEY_VOR2_OBI_DEC     = 65664,
    KEY_VOR2_OBI_INC     = 65665,
    KEY_VOR1_SET         = 65716,  // set the NAV1 course, whole degrees
    KEY_VOR2_SET         = 65717,  // set the NAV2 course, whole degrees
    KEY_HEADING_BUG_INC  = 65879,
    KEY_HEADING_BUG_DEC  = 65880,
    KEY_HEADING_BUG_SET  = 66042,  // set the heading bug, whole degrees
};

static_assert(KEY_VOR1_SET == 0x100B4 && KEY_VOR2_SET == 0x100B5 && KEY_HEADING_BUG_SET == 0x101FA);
static_assert(KEY_VOR1_OBI_DEC == 0x1007E && KEY_HEADING_BUG_DEC == 0x10158);
