/*
 * Turns a finished frame of either gauge into plain values, as someone reading the instrument
 * would see them. Both readers first compare the element count with the gauge's own, because
 * elements are then picked by fixed index; on a mismatch they return a default reading with valid
 * false. Small helpers make an element that is not drawn read as empty text, no image or
 * kNotShown, so leftover values from hidden elements never reach the result.
 */
#include "bench/scenario/readings.h"

#include <cstdlib>

namespace bench::scenario {

namespace {

std::string text(const ElementFrame& e) { return e.drawn ? e.text : std::string(); }

// The image an icon shows, or -1.
int image(const ElementFrame& e) { return e.drawn ? e.imageIndex : -1; }

// Uses the image index as a position in names: with {"OM", "MM", "IM"}, index 1 gives "MM". A
// hidden element (-1) or an index past the list gives an empty string, so each list must keep the
// order of the gauge's images.
std::string legend(const ElementFrame& e, std::initializer_list<const char*> names) {
    const int i = image(e);
    if (i < 0 || static_cast<size_t>(i) >= names.size()) return "";
    return names.begin()[i];
}

double shown(const ElementFrame& e, double value) { return e.drawn ? value : kNotShown; }

}  // namespace

EhsiReading readEhsi(const Frame& frame) {
    EhsiReading r;
    if (frame.elements.size() != kEhsiElementCount) return r;
    const auto& el = frame.elements;
    r.valid = true;
    // A card that is merely hidden does not count as dark; it must be marked failed too.
    r.dark = !el[kCompassCard].drawn && el[kCompassCard].failed;
    r.litBezel = image(el[kLitBezel]) == 0;
    r.heading = text(el[kHeadingText]);
    r.headingBug = text(el[kHeadingBugText]);
    r.course = text(el[kCourseText]);
    r.groundSpeed = text(el[kGroundSpeedText]);
    r.navDistance = text(el[kNavDistanceText]);
    r.navStation = text(el[kNavStationText]);
    r.bearing1Source = text(el[kBearing1SourceText]);
    r.bearing1 = text(el[kBearing1Text]);
    r.bearing1Distance = text(el[kBearing1DistanceText]);
    r.bearing2Source = text(el[kBearing2SourceText]);
    r.bearing2 = text(el[kBearing2Text]);
    r.bearing2Distance = text(el[kBearing2DistanceText]);
    r.cdiScale = text(el[kCdiScaleText]);
    r.navSource = legend(el[kNavSourceAnnunciator], {"VOR1", "LOC1", "ILS1", "VOR2", "LOC2", "ILS2", "GPS"});
    r.marker = legend(el[kMarkerAnnunciator], {"OM", "MM", "IM"});
    r.toFrom = legend(el[kToFromIndicator], {"TO", "FROM"});
    r.glideslopeScale = legend(el[kGlideslopeScale], {"scale", "crossed"});
    r.shift = image(el[kShiftAnnunciator]) == 0;
    r.autoCourse = image(el[kAutoCourseAnnunciator]) == 0;
    r.gpsLost = image(el[kGpsLostAnnunciator]) == 0;
    r.noSignalCross = image(el[kNoSignalCross]) == 0;
    r.cardValue = shown(el[kCompassCard], el[kCompassCard].valueRotation);
    r.coursePointerDeg = shown(el[kCoursePointer], el[kCoursePointer].angleDeg);
    r.headingBugPointerDeg = shown(el[kHeadingBugNeedle], el[kHeadingBugNeedle].angleDeg);
    r.bearing1PointerDeg = shown(el[kBearingPointer1], el[kBearingPointer1].angleDeg);
    r.bearing2PointerDeg = shown(el[kBearingPointer2], el[kBearingPointer2].angleDeg);
    r.deviation = shown(el[kCdiBar], el[kCdiBar].valueX);
    r.lateralDeviation = shown(el[kLateralDeviationBar], el[kLateralDeviationBar].valueX);
    r.glideslope = shown(el[kGlideslopePointer], el[kGlideslopePointer].valueY);
    return r;
}

RangeReading readRange(const Frame& frame) {
    RangeReading r;
    if (frame.elements.size() != kTovrelElementCount) return r;
    const ElementFrame& e = frame.elements[kRangeText];
    r.valid = true;
    r.text = text(e);
    r.textColor = e.textColor;
    char* end = nullptr;
    const double v = std::strtod(r.text.c_str(), &end);
    // The whole text must parse as a number: "12.4" gives 12.4, while "---.--" stops at its first
    // character and leaves kNotShown.
    if (!r.text.empty() && end != r.text.c_str() && *end == '\0') r.distanceNm = v;
    return r;
}

}  // namespace bench::scenario
