// The GPS link pass, run by the gauge callback before each drawing of the gauge: bind the two
// named blocks while they are missing, then recompute the four link flags from their words.
#include "gps_link.h"

#include <cstring>

#include "contract/panel_services.h"
#include "callbacks.h"
#include "gps_blocks.h"
#include "state.h"

namespace {

// The blocks are other gauges' memory, with no alignment promised: every field is copied out.
template <typename T>
T readField(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// The address of the block registered under the name, or null.
const uint8_t* bindBlock(const char* name) {
    SimVar binding = {};
    initialize_var_by_name(&binding, name);
    return static_cast<const uint8_t*>(binding.pointer);
}

}  // namespace

double rxpWaypointDistanceNm() { return readField<double>(rxpGpsBlock, kRxpWaypointDistanceOffset); }
double rxpWaypointBearingDeg() { return readField<double>(rxpGpsBlock, kRxpWaypointBearingOffset); }
double rxpDesiredCourseDeg() { return readField<double>(rxpGpsBlock, kRxpDesiredCourseOffset); }
double rxpCrossTrackErrorNm() { return readField<double>(rxpGpsBlock, kRxpCrossTrackErrorOffset); }
uint32_t rxpToFromWord() { return readField<uint32_t>(rxpGpsBlock, kRxpToFromWordOffset); }
const char* rxpWaypointName() { return readField<const char*>(rxpGpsBlock, kRxpWaypointNameOffset); }

namespace ehsi_routines {

void PANEL_STDCALL gpsLinkCallback(GAUGEHDR*, int32_t serviceCode, uint32_t) {
    if (serviceCode != PANEL_SERVICE_PRE_DRAW) return;

    // A block, once bound, is kept for the life of the module; a missing one is looked for again
    // on every pass, so a GPS gauge that registers late is picked up.
    if (rxpGpsBlock == nullptr) rxpGpsBlock = bindBlock(kRxpGpsBlockName);
    if (rxpGpsBlock != nullptr &&
        readField<uint32_t>(rxpGpsBlock, kRxpVersionWordOffset) == kRxpGpsExpectedVersion) {
        rxpGpsPresent = 1;
        rxpGpsActive = readField<uint32_t>(rxpGpsBlock, kRxpActiveWordOffset) != 0 ? 1 : 0;
    } else {
        rxpGpsPresent = 0;
        rxpGpsActive = 0;
    }

    // A recognised add-on unit shuts the simulator's GPS out, even while the unit is inactive.
    if (fsGpsBlock == nullptr) fsGpsBlock = bindBlock(kFsGpsBlockName);
    fsGpsAvailable = (fsGpsBlock != nullptr && rxpGpsPresent == 0 &&
                      readField<uint32_t>(fsGpsBlock, kFsFormatWordOffset) >= kFsGpsMinimumFormat)
                         ? 1
                         : 0;
    // The data-valid flag follows the block only while the simulator's GPS is available; every
    // reader tests fsGpsAvailable first.
    if (fsGpsAvailable == 1) {
        fsGpsDataValid = readField<uint32_t>(fsGpsBlock, kFsDataValidWordOffset) != 0 ? 1 : 0;
    }
}

}  // namespace ehsi_routines
