// The bezel's six buttons and two knobs: their mouse areas and handlers.
//
// The buttons change the instrument state; SYNC, the knobs and NAV on entering GPS mode send key
// events that set or step the NAV1 and NAV2 course selectors and the heading bug. A course or
// heading that comes from a float which is not a 32-bit whole number (not finite, out of range)
// is not sent; SYNC sends no negative value either.
#include <cstdint>

#include "contract/panel_services.h"
#include "contract/tokens.h"
#include "callbacks.h"
#include "gps_link.h"
#include "inputs.h"
#include "numbers.h"
#include "state.h"
#include "structure.h"

namespace {

constexpr double   kDirectCourseOffsetDeg = 1.0;  // VOR bearing to a direct course, as the readouts show it
constexpr uint32_t kFullCircleDeg = 360;

constexpr MOUSERECT child(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t clicks,
                          MOUSE_FUNCTION handler) {
    return {.kind = MOUSE_RECT_CHILD, .box = {x, y, width, height}, .cursor = CURSOR_HAND, .helpId = 0,
            .mouseFlags = clicks, .eventId = 0, .handler = handler, .apiData = nullptr};
}

constexpr MOUSERECT closing(int32_t kind) {
    return {.kind = kind, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE, .helpId = 0,
            .mouseFlags = 0, .eventId = 0, .handler = nullptr, .apiData = nullptr};
}

// SYNC's values: truncated to whole degrees, then reduced once by 360 from the given whole number
// on. A value that is not a 32-bit whole number, or is negative, is not sent.
constexpr uint32_t kNeverReduced    = UINT32_MAX;          // the heading bug
constexpr uint32_t kReducedAbove360 = kFullCircleDeg + 1;  // NAV courses: 360 stays 360
constexpr uint32_t kReducedFrom360  = kFullCircleDeg;      // the GPS course: 360 becomes 0

void sendWholeDegrees(uint32_t eventId, double degrees, uint32_t reducedFrom) {
    int32_t whole = 0;
    if (!truncateToInt32(degrees, &whole) || whole < 0) return;
    uint32_t value = static_cast<uint32_t>(whole);
    if (value >= reducedFrom) value -= kFullCircleDeg;
    trigger_key_event(eventId, value);
}

// SYNC with SHFT on a NAV receiver: on a localizer or ILS the course follows the heading, on a
// VOR it becomes the bearing to the station.
void syncNavCourse(uint32_t eventId, int32_t glideslopeAvailable, SimVar& relativeBearing) {
    if (navLocalizerTuned || glideslopeAvailable) {
        sendWholeDegrees(eventId, lookupFloat(headingDegVar) + kRoundingDeg, kReducedAbove360);
    } else {
        const double bearingDeg = lookupFloat(relativeBearing);
        sendWholeDegrees(eventId, bearingDeg + lookupFloat(headingDegVar) + kDirectCourseOffsetDeg, kReducedAbove360);
    }
}

// SYNC with SHFT in GPS mode: the NAV1 course becomes the bearing to the active waypoint.
void syncGpsCourse() {
    if (rxpGpsActive) {
        sendWholeDegrees(KEY_VOR1_SET, rxpWaypointBearingDeg(), kReducedFrom360);
    } else if (fsGpsAvailable) {
        sendWholeDegrees(KEY_VOR1_SET, lookupFloat(gpsBearingRadVar) * kDegreesPerRadian, kReducedFrom360);
    } else {
        sendWholeDegrees(KEY_VOR1_SET, lookupFloat(headingDegVar), kReducedFrom360);
    }
}

}  // namespace

namespace ehsi_routines {

int32_t PANEL_STDCALL navButton(PIXPOINT*, uint32_t) {
    if (shiftActive) {
        gpsAutoCourse = gpsAutoCourse == 0 ? 1 : 0;
        return 0;
    }
    navSource = navSource == NAV_SOURCE_NAV1 ? NAV_SOURCE_NAV2
              : navSource == NAV_SOURCE_NAV2 ? NAV_SOURCE_GPS
                                             : NAV_SOURCE_NAV1;
    if (navSource != NAV_SOURCE_GPS || gpsAutoCourse != 1) return 0;
    // Entering GPS mode with auto course: the NAV1 course takes the GPS course at once.
    int32_t course = 0;
    bool known = false;
    if (rxpGpsActive) {
        known = truncateToInt32(rxpDesiredCourseDeg(), &course);
    } else if (fsGpsAvailable) {
        known = truncateToInt32(lookupFloat(gpsDesiredTrackDegVar) + kRoundingDeg, &course);
    }
    if (known) {
        lastAutoCourse = course;
        trigger_key_event(KEY_VOR1_SET, static_cast<uint32_t>(lastAutoCourse));
    }
    return 0;
}

int32_t PANEL_STDCALL brgButton(PIXPOINT*, uint32_t) {
    uint32_t& source = shiftActive ? bearingSource2 : bearingSource1;
    source = source >= BEARING_SOURCE_ADF ? BEARING_SOURCE_OFF : source + 1;
    return 0;
}

int32_t PANEL_STDCALL syncButton(PIXPOINT*, uint32_t) {
    if (!shiftActive) {
        sendWholeDegrees(KEY_HEADING_BUG_SET, lookupFloat(headingDegVar) + kRoundingDeg, kNeverReduced);
    } else if (navSource == NAV_SOURCE_NAV1) {
        syncNavCourse(KEY_VOR1_SET, nav1GlideslopeAvailable, nav1BearingDegVar);
    } else if (navSource == NAV_SOURCE_NAV2) {
        syncNavCourse(KEY_VOR2_SET, nav2GlideslopeAvailable, nav2BearingDegVar);
    } else {
        syncGpsCourse();
    }
    return 0;
}

int32_t PANEL_STDCALL shftButton(PIXPOINT*, uint32_t) {
    shiftActive = shiftActive == 0 ? 1 : 0;
    return 0;
}

int32_t PANEL_STDCALL abButton(PIXPOINT*, uint32_t) {
    switch (cdiScaleCode) {
        case CDI_SCALE_CODE_5NM:
            cdiScaleCode = CDI_SCALE_CODE_1NM;
            cdiScaleFactor = CDI_SCALE_FACTOR_1NM;
            break;
        case CDI_SCALE_CODE_1NM:
            cdiScaleCode = CDI_SCALE_CODE_0_3NM;
            cdiScaleFactor = CDI_SCALE_FACTOR_0_3NM;
            break;
        default:
            cdiScaleCode = CDI_SCALE_CODE_5NM;
            cdiScaleFactor = CDI_SCALE_FACTOR_5NM;
            break;
    }
    return 0;
}

// The VUE button takes its click and has no function.
int32_t PANEL_STDCALL vueButton(PIXPOINT*, uint32_t) { return 0; }

// In GPS mode the course knob steps the NAV1 course, which carries the GPS course.
int32_t PANEL_STDCALL courseKnob(PIXPOINT*, uint32_t mouseEvent) {
    const bool nav2 = navSource == NAV_SOURCE_NAV2;
    if (mouseEvent & MOUSE_LEFTSINGLE) {
        trigger_key_event(nav2 ? KEY_VOR2_OBI_DEC : KEY_VOR1_OBI_DEC, 0);
    } else if (mouseEvent & MOUSE_RIGHTSINGLE) {
        trigger_key_event(nav2 ? KEY_VOR2_OBI_INC : KEY_VOR1_OBI_INC, 0);
    }
    return 0;
}

int32_t PANEL_STDCALL headingKnob(PIXPOINT*, uint32_t mouseEvent) {
    if (mouseEvent & MOUSE_LEFTSINGLE) {
        trigger_key_event(KEY_HEADING_BUG_DEC, 0);
    } else if (mouseEvent & MOUSE_RIGHTSINGLE) {
        trigger_key_event(KEY_HEADING_BUG_INC, 0);
    }
    return 0;
}

}  // namespace ehsi_routines

// One parent over the whole gauge, the children of the gauge's mouse-area table (structure.h),
// the closing records.
#define EHSI_CHILD_AREA(HANDLER, X, Y, WIDTH, HEIGHT, CLICKS, KNOB, LEFT, RIGHT) \
    child(X, Y, WIDTH, HEIGHT, CLICKS, HANDLER),
MOUSERECT ehsiMouseRects[] = {
    {.kind = MOUSE_RECT_PARENT, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE, .helpId = 0,
     .mouseFlags = 0, .eventId = 0, .handler = nullptr, .apiData = nullptr},
    EHSI_MOUSE_AREA_ROWS(EHSI_CHILD_AREA)
    closing(MOUSE_RECT_END_PARENT),
    closing(MOUSE_RECT_EOL),
};
#undef EHSI_CHILD_AREA
static_assert(sizeof ehsiMouseRects / sizeof ehsiMouseRects[0] == ehsi_area::endOfArray + 1,
              "the array holds the records the areas are numbered by");
