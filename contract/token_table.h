// The simulator variables and key events our gauges use: one row each, as the panel system
// numbers them. tokens.h makes the names of these rows; the bench reads the same rows for the
// kinds in which it delivers values and for every name and unit it shows: its listing of tokens,
// its trace's columns, the live bench's values and what --set takes.
//
// PANEL_TOKEN_ROWS(X) calls X(NAME, NUMBER, KIND, ALIAS, UNIT, MEANING) for every variable:
//   NAME     the token's name (an enumerator of tokens.h), the one name every output uses
//   NUMBER   the panel system's token number
//   KIND     FLOAT, ENUMERATION, FLAGS or TEXT: how the value slot is read
//   ALIAS    the short name earlier traces used; still taken on input (--set ALTITUDE=...)
//   UNIT     the unit, shown beside the value and at the end of its trace column ("" when none)
//   MEANING  what the value is, with its coding
//
// PANEL_KEY_EVENT_ROWS(X) calls X(NAME, ID, MEANING) for every key event; tokens.h names them
// KEY_<NAME>.
#pragma once

#define PANEL_TOKEN_ROWS(X)                                                                                              \
    X(TICK18, 1, FLOAT, "TICK18", "ticks", "18 Hz tick counter of the panel")                                            \
    X(PANEL_LIGHTS, 10, FLOAT, "PANEL_LIGHTS", "", "panel lights: exactly 1.0 = on")                                     \
    X(ADF_SIGNAL_STRENGTH, 20, FLOAT, "ADF_SIGNAL", "", "ADF signal: above 0 = station received")                         \
    X(DME1_DISTANCE, 31, FLOAT, "DME1", "NM", "NAV1 DME distance; exactly -1.0 = no distance")                           \
    X(DME2_DISTANCE, 35, FLOAT, "DME2", "NM", "NAV2 DME distance; exactly -1.0 = no distance")                           \
    X(ADF_NEEDLE, 39, FLOAT, "ADF_BEARING", "deg", "ADF bearing to the station, clockwise from the nose")                 \
    X(VOR1_NEEDLE, 40, FLOAT, "NAV1_DEV", "units", "NAV1 lateral deviation, deviation units (127 = full scale)")          \
    X(VOR1_GS_NEEDLE, 41, FLOAT, "NAV1_GS", "units", "NAV1 glideslope deviation, as the receiver delivers it")           \
    X(VOR1_TF_FLAG, 43, ENUMERATION, "NAV1_TOFROM", "", "NAV1 TO/FROM: 0 none, 1 TO, 2 FROM")                            \
    X(VOR1_GS_FLAG, 44, FLOAT, "NAV1_GS_FLAG", "", "NAV1 glideslope flag: 1.0 valid, 0.0 flagged")                       \
    X(VOR1_OBI, 45, FLOAT, "NAV1_COURSE", "deg", "NAV1 selected course (OBS); also the course in GPS mode")              \
    X(VOR1_CODE, 46, FLAGS, "NAV1_CODE", "", "NAV1 receiver code: bit 128 localizer, bit 64 glideslope")                 \
    X(VOR1_IDENTITY, 47, TEXT, "NAV1_IDENT", "", "NAV1 station ident")                                                   \
    X(VOR1_SIGNAL_STRENGTH, 49, FLOAT, "NAV1_SIGNAL", "", "NAV1 signal: above 0 = station received")                     \
    X(VOR2_NEEDLE, 50, FLOAT, "NAV2_DEV", "units", "NAV2 lateral deviation, deviation units")                            \
    X(VOR2_TF_FLAG, 52, ENUMERATION, "NAV2_TOFROM", "", "NAV2 TO/FROM: 0 none, 1 TO, 2 FROM")                            \
    X(VOR2_GS_FLAG, 53, FLOAT, "NAV2_GS_FLAG", "", "NAV2 glideslope flag: 1.0 valid, anything else flagged")             \
    X(VOR2_OBI, 54, FLOAT, "NAV2_COURSE", "deg", "NAV2 selected course (OBS)")                                           \
    X(VOR2_CODE, 55, FLAGS, "NAV2_CODE", "", "NAV2 receiver code: bit 128 localizer, bit 64 glideslope")                 \
    X(VOR2_IDENTITY, 56, TEXT, "NAV2_IDENT", "", "NAV2 station ident")                                                   \
    X(VOR2_SIGNAL_STRENGTH, 58, FLOAT, "NAV2_SIGNAL", "", "NAV2 signal: above 0 = station received")                     \
    X(VOR2_BEARING_DEGREES, 59, FLOAT, "NAV2_BEARING", "deg", "NAV2 bearing to the station, clockwise from the nose")     \
    X(VERTICAL_SPEED, 65, FLOAT, "VERTICAL_SPEED", "mps_x256", "vertical speed, metres per second times 256, + climbing") \
    X(PLANE_ALTITUDE, 73, FLOAT, "ALTITUDE", "m", "aircraft altitude, metres")                                           \
    X(PLANE_HEADING_DEGREES_MAGNETIC, 81, FLOAT, "HEADING", "deg", "aircraft magnetic heading, 0 to 360")                \
    X(AUTOPILOT_HEADING_LOCK_DIR, 107, FLOAT, "HEADING_BUG", "deg", "autopilot heading (the heading bug)")               \
    X(AUTOPILOT_ALTITUDE_LOCK_VAR, 109, FLOAT, "SELECTED_ALTITUDE", "ft", "altitude selected on the autopilot, feet")    \
    X(MARKER_BEACON_STATE, 354, FLOAT, "MARKER", "", "marker beacon: 0 none, 1 outer, 2 middle, 3 inner")                \
    X(VOR1_BEARING_DEGREES, 550, FLOAT, "NAV1_BEARING", "deg", "NAV1 bearing to the station, clockwise from the nose")   \
    X(GPS_GROUND_SPEED, 832, FLOAT, "GROUND_SPEED", "mps", "ground speed, metres per second")                            \
    X(GPS_WP_DISTANCE, 835, FLOAT, "GPS_WP_DISTANCE", "m", "simulator GPS: distance to the active waypoint")             \
    X(GPS_WP_BEARING, 836, FLOAT, "GPS_WP_BEARING", "rad", "simulator GPS: bearing to the active waypoint")              \
    X(GPS_WP_CROSS_TRK, 837, FLOAT, "GPS_CROSS_TRACK", "m", "simulator GPS: cross-track error, signed")                  \
    X(GPS_WP_STRING, 839, TEXT, "GPS_WP_IDENT", "", "simulator GPS: ident of the active waypoint")                       \
    X(GPS_WP_TRUE_BEARING, 846, FLOAT, "GPS_WP_TRUE_BEARING", "deg", "simulator GPS: bearing to the active waypoint")         \
    X(GPS_WP_TRUE_REQ_HDG, 847, FLOAT, "GPS_DESIRED_TRACK", "deg", "simulator GPS: desired track of the active leg")     \
    X(HSI_TF_FLAG, 853, FLOAT, "GPS_TOFROM", "", "simulator GPS: TO/FROM, about +1 TO, about -1 FROM")                   \
    X(HSI_OBI_NEEDLE, 854, FLOAT, "HSI_OBI", "", "declared as a source, never read")                                     \
    X(VOR2_GS_NEEDLE, 882, FLOAT, "NAV2_GS", "units", "NAV2 glideslope deviation, as the receiver delivers it")

#define PANEL_KEY_EVENT_ROWS(X)                                                 \
    X(VOR1_OBI_DEC, 65662, "step the NAV1 course down one degree")              \
    X(VOR1_OBI_INC, 65663, "step the NAV1 course up one degree")                \
    X(VOR2_OBI_DEC, 65664, "step the NAV2 course down one degree")              \
    X(VOR2_OBI_INC, 65665, "step the NAV2 course up one degree")                \
    X(VOR1_SET, 65716, "set the NAV1 course to the value, whole degrees")       \
    X(VOR2_SET, 65717, "set the NAV2 course to the value, whole degrees")       \
    X(HEADING_BUG_INC, 65879, "step the heading bug up one degree")             \
    X(HEADING_BUG_DEC, 65880, "step the heading bug down one degree")           \
    X(HEADING_BUG_SET, 66042, "set the heading bug to the value, whole degrees")
