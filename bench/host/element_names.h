// Names of our gauges' elements in drawing order (bottom layer first), for people and traces:
// the records themselves carry no names.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The EHSI's elements by position in its chain.
enum EhsiElement {
    kBezelBackground, kLitBezel, kCompassCard, kCdiBar, kCoursePointer, kBearingPointer1, kBearingPointer2,
    kHeadingBugNeedle, kGlideslopeScale, kGlideslopePointer, kHeadingText, kHeadingBugText, kCourseText,
    kGroundSpeedText, kNavDistanceText, kBearing1DistanceText, kBearing2DistanceText, kBearing2SourceText,
    kBearing1SourceText, kBearing2Text, kBearing1Text, kNavStationText, kNavSourceAnnunciator, kShiftAnnunciator,
    kMarkerAnnunciator, kToFromIndicator, kLateralDeviationBar, kAutoCourseAnnunciator, kGpsLostAnnunciator,
    kCdiScaleText, kNoSignalCross, kEhsiElementCount
};

// The range gauge's elements.
enum TovrelElement { kRangeFrame, kRangeText, kTovrelElementCount };

const std::vector<std::string>& ehsiElementNames();    // indexed by EhsiElement
const std::vector<std::string>& tovrelElementNames();  // indexed by TovrelElement

// The name of element `index` of one of our gauges ("ehsi", "Tovrel"); empty for another gauge
// or an index beyond its elements.
std::string elementName(const std::string& gauge, int index);

}  // namespace bench
