// What the EHSI tests share: the bezel buttons pressed as a pilot would, and the two GPS units'
// blocks filled and registered as their gauges would.
#pragma once

#include <cstdint>
#include <string>

#include "bench/sim/gps_blocks.h"
#include "contract/panel_abi.h"
#include "support/gauge_bench.h"

namespace ehsi_test {

// From the freshly loaded state (NAV1): 1 NAV1, 2 NAV2, 3 GPS.
inline void selectNavSource(testing_support::GaugeBench& bench, uint32_t source) {
    for (uint32_t i = 1; i < source; ++i) bench.press("NAV");
}

// From the freshly loaded state (both off): 0 off, 1 NAV1, 2 NAV2, 3 GPS, 4 ADF.
inline void selectBearingSource1(testing_support::GaugeBench& bench, uint32_t source) {
    for (uint32_t i = 0; i < source; ++i) bench.press("BRG");
}

inline void selectBearingSource2(testing_support::GaugeBench& bench, uint32_t source) {
    bench.press("SHFT");
    for (uint32_t i = 0; i < source; ++i) bench.press("BRG");
    bench.press("SHFT");
}

// Toggles the GPS automatic course (NAV with SHFT).
inline void toggleAutoCourse(testing_support::GaugeBench& bench) {
    bench.press("SHFT");
    bench.press("NAV");
    bench.press("SHFT");
}

// The place in the chain of the layer of that name, from the gauge's layer table; fails the test,
// and gives the bottom layer, for a name the table does not hold.
inline int layerIndex(const std::string& name) {
    const auto& names = testing_support::ehsiElementNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no element " << name;
    return 0;
}

// The record of a layer, found by walking the chain from the descriptor's root.
template <typename Record>
Record* layer(testing_support::GaugeBench& bench, const std::string& name) {
    const auto& names = testing_support::ehsiElementNames();
    ELEMENT_HEADER* element = bench.module().gauges().at(0)->elementList[0];
    for (size_t i = 0; i < names.size() && element != nullptr; ++i) {
        if (names[i] == name) return reinterpret_cast<Record*>(element);
        element = element->nextList != nullptr ? element->nextList[0] : nullptr;
    }
    ADD_FAILURE() << "no layer " << name;
    return nullptr;
}

// An add-on unit that is recognised and navigating.
inline bench::RxpGpsDataBlock activeRxpUnit() {
    bench::RxpGpsDataBlock block{};
    block.versionWord = bench::kRxpGpsVersionWord;
    block.activeWord = 1;
    return block;
}

// The simulator's GPS, usable and with data.
inline bench::FsGpsDataBlock usableFsGps() {
    bench::FsGpsDataBlock block{};
    block.formatWord = bench::kFsGpsMinFormatWord;
    block.dataValidWord = 1;
    return block;
}

// The blocks must outlive the bench: declare them before it.
inline void registerRxp(testing_support::GaugeBench& bench, bench::RxpGpsDataBlock& block) {
    bench.host().registerBlock(bench::kRxpGpsBlockName, &block);
}

inline void registerFs(testing_support::GaugeBench& bench, bench::FsGpsDataBlock& block) {
    bench.host().registerBlock(bench::kFsGpsBlockName, &block);
}

}  // namespace ehsi_test
