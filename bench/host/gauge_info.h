// What a gauge descriptor declares, as data: the same records whether the module runs in this
// process or in the gauge host process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contract/panel_abi.h"

namespace bench {

// One MOUSERECT as the gauge declares it.
struct MouseArea {
    int32_t kind = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t cursor = 0;
    int32_t helpId = 0;
    uint32_t mask = 0;
    int32_t eventId = 0;
    bool handler = false;
};

// What a gauge descriptor declares, read once when the module is loaded.
struct GaugeInfo {
    std::string name;
    uint32_t headerVersion = 0;
    uint32_t sizeXMm = 0, sizeYMm = 0;
    bool hasMouseAreas = false;
    bool hasCallback = false;
    int32_t rootBitmapId = -1;        // the root element's bitmap (the face)
    std::vector<MouseArea> areas;     // the records up to and including the end of the array
};

// The declarations of a gauge descriptor as data (both builds of the bench use it).
GaugeInfo describeGauge(const GAUGEHDR& descriptor);

}  // namespace bench
