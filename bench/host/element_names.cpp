#include "element_names.h"

namespace bench {

const std::vector<std::string>& ehsiElementNames() {
    static const std::vector<std::string> names = {
        "bezelBackground", "litBezel", "compassCard", "cdiBar", "coursePointer", "bearingPointer1",
        "bearingPointer2", "headingBugNeedle", "glideslopeScale", "glideslopePointer", "headingText",
        "headingBugText", "courseText", "groundSpeedText", "navDistanceText", "bearing1DistanceText",
        "bearing2DistanceText", "bearing2SourceText", "bearing1SourceText", "bearing2Text", "bearing1Text",
        "navStationText", "navSourceAnnunciator", "shiftAnnunciator", "markerAnnunciator", "toFromIndicator",
        "lateralDeviationBar", "autoCourseAnnunciator", "gpsLostAnnunciator", "cdiScaleText", "noSignalCross",
    };
    return names;
}

const std::vector<std::string>& tovrelElementNames() {
    static const std::vector<std::string> names = {"rangeFrame", "rangeText"};
    return names;
}

}  // namespace bench
