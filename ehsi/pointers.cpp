// The heading-up card and what turns over it: course pointer, heading bug, the two bearing
// pointers, and the lit bezel legends. Needle results turn clockwise; the heading bug and the
// bearing pointers are drawn pointing right, so they take 90 off (89.5 where the half degree of
// rounding is folded in).
#include "contract/panel_services.h"
#include "callbacks.h"
#include "gps_link.h"
#include "inputs.h"
#include "numbers.h"
#include "pointers.h"
#include "state.h"

namespace {

constexpr double kPointingRightDeg      = 90.0;
constexpr double kPointingRightRoundDeg = 89.5;

constexpr double kIconNone  = -1.0;
constexpr double kIconFirst = 0.0;

// A bearing pointer follows its source; NAV and ADF bearings are relative to the nose, GPS
// bearings are from north and have the heading taken off. No signal is tested.
double bearingPointerAngle(ELEMENT_NEEDLE* element, uint32_t source) {
    const double headingDeg = readFloat(headingDegVar);
    const bool off = source != BEARING_SOURCE_NAV1 && source != BEARING_SOURCE_NAV2 &&
                     source != BEARING_SOURCE_GPS && source != BEARING_SOURCE_ADF;
    setHidden(&element->header, off);
    switch (source) {
        case BEARING_SOURCE_NAV1:
            return lookupFloat(nav1BearingDegVar) - kPointingRightDeg;
        case BEARING_SOURCE_NAV2:
            return lookupFloat(nav2BearingDegVar) - kPointingRightDeg;
        case BEARING_SOURCE_GPS:
            if (rxpGpsActive != 0) return rxpWaypointBearingDeg() - (headingDeg + kPointingRightRoundDeg);
            return lookupFloat(gpsBearingDegVar) - (headingDeg + kPointingRightRoundDeg);
        case BEARING_SOURCE_ADF:
            return lookupFloat(adfBearingDegVar) - kPointingRightDeg;
        default:
            return 0.0;
    }
}

}  // namespace

// Shared with the deviation bar's rotation, which turns with the course pointer.
double courseAngleDeg(uint32_t navigationSource) {
    const double headingDeg = readFloat(headingDegVar);
    SimVar& course = navigationSource == NAV_SOURCE_NAV2 ? nav2CourseDegVar : nav1CourseDegVar;
    return lookupFloat(course) - (headingDeg - kRoundingDeg);
}

namespace ehsi_routines {

// The one refresh of the heading during updates: every other angle of the face uses this value.
double PANEL_STDCALL compassCardRotation(ELEMENT_SPRITE*) { return lookupFloat(headingDegVar); }

double PANEL_STDCALL coursePointerAngle(ELEMENT_NEEDLE*) { return courseAngleDeg(navSource); }

double PANEL_STDCALL headingBugAngle(ELEMENT_NEEDLE* element) {
    const double headingDeg = readFloat(headingDegVar);
    return (readFloat(element->source) + kRoundingDeg) - (headingDeg + kPointingRightDeg);
}

double PANEL_STDCALL bearingPointer1Angle(ELEMENT_NEEDLE* element) {
    return bearingPointerAngle(element, bearingSource1);
}

double PANEL_STDCALL bearingPointer2Angle(ELEMENT_NEEDLE* element) {
    return bearingPointerAngle(element, bearingSource2);
}

// The lit legends cover the bezel only while the panel lights read exactly 1.0.
double PANEL_STDCALL litBezelImage(ELEMENT_ICON*) {
    return lookupFloat(panelLightsVar) == 1.0 ? kIconFirst : kIconNone;
}

}  // namespace ehsi_routines
