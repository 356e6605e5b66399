/*
 * Gives gauge elements readable names by their position in the drawing chain. Two constant tables,
 * one per gauge, are each copied on first use into a static vector, and elementName() picks the
 * vector by the exact, case-sensitive gauge name. Position is the one link between a name and its
 * element, so a table and its enum have to change together.
 */
#include "element_names.h"

#include <iterator>

namespace bench {

namespace {

// One name per enumerator, in the same order; the array's size is checked against the enum.
constexpr const char* kEhsiNames[kEhsiElementCount] = {
    "bezelBackground", "litBezel", "compassCard", "cdiBar", "coursePointer", "bearingPointer1",
    "bearingPointer2", "headingBugNeedle", "glideslopeScale", "glideslopePointer", "headingText",
    "headingBugText", "courseText", "groundSpeedText", "navDistanceText", "bearing1DistanceText",
    "bearing2DistanceText", "bearing2SourceText", "bearing1SourceText", "bearing2Text", "bearing1Text",
    "navStationText", "navSourceAnnunciator", "shiftAnnunciator", "markerAnnunciator", "toFromIndicator",
    "lateralDeviationBar", "autoCourseAnnunciator", "gpsLostAnnunciator", "cdiScaleText", "noSignalCross",
};
// Too few names would leave null pointers at the end of the array, so testing the last entry
// catches a missing name at compile time; swapped names still pass.
static_assert(kEhsiNames[kEhsiElementCount - 1] != nullptr, "a name for every EHSI element");

constexpr const char* kTovrelNames[kTovrelElementCount] = {"rangeFrame", "rangeText"};
static_assert(kTovrelNames[kTovrelElementCount - 1] != nullptr, "a name for every range gauge element");

}  // namespace

const std::vector<std::string>& ehsiElementNames() {
    static const std::vector<std::string> names(std::begin(kEhsiNames), std::end(kEhsiNames));
    return names;
}

const std::vector<std::string>& tovrelElementNames() {
    static const std::vector<std::string> names(std::begin(kTovrelNames), std::end(kTovrelNames));
    return names;
}

std::string elementName(const std::string& gauge, int index) {
    const std::vector<std::string>* names = gauge == "ehsi" ? &ehsiElementNames() : gauge == "Tovrel" ? &tovrelElementNames() : nullptr;
    // The sign is tested first, since a negative index cast to size_t becomes huge.
    if (names == nullptr || index < 0 || static_cast<size_t>(index) >= names->size()) return {};
    return (*names)[static_cast<size_t>(index)];
}

}  // namespace bench
