/*
 * Picks the displayed values out of a gauge's Frame by layer index. readEhsi and readRange first
 * compare the element count with the layout they expect and return a reading with valid false if
 * it differs. The small helpers then turn each element into text, an image index, a legend or a
 * number, with a distinct "nothing shown" result for elements that are not drawn.
 */
#include "bench/scenario/readings.h"

#include <cstdlib>

#include "ehsi/structure.h"
#include "range/structure.h"

namespace bench::scenario {

namespace {

// An element that is not drawn may still hold text, so the drawn flag decides, not the text
// itself.
std::string text(const ElementFrame& e) { return e.drawn ? e.text : std::string(); }

// The image an icon shows, or -1.
int image(const ElementFrame& e) { return e.drawn ? e.imageIndex : -1; }

// The legend an icon shows, by the names of its images, or empty.
template <size_t N>
std::string legend(const ElementFrame& e, const char* const (&names)[N]) {
    // The index -1 of a hidden icon and an index past the names both give empty text. N comes from
    // the array passed: with {"OM", "MM", "IM"}, image 1 gives "MM" and image 3 gives "".
    const int i = image(e);
    if (i < 0 || static_cast<size_t>(i) >= N) return "";
    return names[i];
}

// kNotShown is a NaN and compares unequal even to itself; callers have to test with std::isnan.
double shown(const ElementFrame& e, double value) { return e.drawn ? value : kNotShown; }

}  // namespace

EhsiReading readEhsi(const Frame& frame) {
    EhsiReading r;
    // Must precede the indexing below, which relies on one element per layer.
    if (frame.elements.size() != ehsi_layer::count) return r;
    const auto& el = frame.elements;
    r.valid = true;
    // A hidden compass card alone is not enough; it must also be marked as failed.
    r.dark = !el[ehsi_layer::compassCard].drawn && el[ehsi_layer::compassCard].failed;
    r.litBezel = image(el[ehsi_layer::litBezel]) == 0;
    r.heading = text(el[ehsi_layer::headingText]);
    r.headingBug = text(el[ehsi_layer::headingBugText]);
    r.course = text(el[ehsi_layer::courseText]);
    r.groundSpeed = text(el[ehsi_layer::groundSpeedText]);
    r.navDistance = text(el[ehsi_layer::navDistanceText]);
    r.navStation = text(el[ehsi_layer::navStationText]);
    r.bearing1Source = text(el[ehsi_layer::bearing1SourceText]);
    r.bearing1 = text(el[ehsi_layer::bearing1Text]);
    r.bearing1Distance = text(el[ehsi_layer::bearing1DistanceText]);
    r.bearing2Source = text(el[ehsi_layer::bearing2SourceText]);
    r.bearing2 = text(el[ehsi_layer::bearing2Text]);
    r.bearing2Distance = text(el[ehsi_layer::bearing2DistanceText]);
    r.cdiScale = text(el[ehsi_layer::cdiScaleText]);
    r.navSource = legend(el[ehsi_layer::navSourceAnnunciator], kSourceLegendNames);
    r.marker = legend(el[ehsi_layer::markerAnnunciator], {"OM", "MM", "IM"});
    r.toFrom = legend(el[ehsi_layer::toFromIndicator], {"TO", "FROM"});
    r.glideslopeScale = legend(el[ehsi_layer::glideslopeScale], {"scale", "crossed"});
    // For the plain on/off annunciators image 0 means lit; hidden or any other image reads as
    // false.
    r.shift = image(el[ehsi_layer::shiftAnnunciator]) == 0;
    r.autoCourse = image(el[ehsi_layer::autoCourseAnnunciator]) == 0;
    r.gpsLost = image(el[ehsi_layer::gpsLostAnnunciator]) == 0;
    r.noSignalCross = image(el[ehsi_layer::noSignalCross]) == 0;
    r.cardValue = shown(el[ehsi_layer::compassCard], el[ehsi_layer::compassCard].valueRotation);
    r.coursePointerDeg = shown(el[ehsi_layer::coursePointer], el[ehsi_layer::coursePointer].angleDeg);
    r.headingBugPointerDeg = shown(el[ehsi_layer::headingBugNeedle], el[ehsi_layer::headingBugNeedle].angleDeg);
    r.bearing1PointerDeg = shown(el[ehsi_layer::bearingPointer1], el[ehsi_layer::bearingPointer1].angleDeg);
    r.bearing2PointerDeg = shown(el[ehsi_layer::bearingPointer2], el[ehsi_layer::bearingPointer2].angleDeg);
    r.deviation = shown(el[ehsi_layer::cdiBar], el[ehsi_layer::cdiBar].valueX);
    r.lateralDeviation = shown(el[ehsi_layer::lateralDeviationBar], el[ehsi_layer::lateralDeviationBar].valueX);
    r.glideslope = shown(el[ehsi_layer::glideslopePointer], el[ehsi_layer::glideslopePointer].valueY);
    return r;
}

RangeReading readRange(const Frame& frame) {
    RangeReading r;
    if (frame.elements.size() != tovrel_layer::count) return r;
    const ElementFrame& e = frame.elements[tovrel_layer::rangeText];
    r.valid = true;
    r.text = text(e);
    r.textColor = e.textColor;
    char* end = nullptr;
    const double v = std::strtod(r.text.c_str(), &end);
    // The distance is set only if the whole text is a number. "12.5" gives 12.5; "---.--" stops
    // strtod at its first character, and a hidden element gives empty text, so both leave
    // kNotShown.
    if (!r.text.empty() && end != r.text.c_str() && *end == '\0') r.distanceNm = v;
    return r;
}

}  // namespace bench::scenario
