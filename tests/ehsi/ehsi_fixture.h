// A test fixture of the EHSI on the bench host: the module loaded afresh for every test (and on
// reload()), passes on the 18 Hz clock, the two GPS units' blocks, and every problem the host saw
// reported as a failure of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/sim/gps_blocks.h"
#include "contract/tokens.h"
#include "ehsi_panel.h"
#include "support/gauge_bench.h"

namespace ehsi_test {

class EhsiFixture : public ::testing::Test {
protected:
    bench::RxpGpsDataBlock rxp{};
    bench::FsGpsDataBlock fsGps{};
    double tick = 1000;

    testing_support::GaugeBench& bench() { return *gauge; }

    // The module loaded afresh: every readout's next tick back at 0, the state at its start.
    void reload() {
        reportProblems();
        gauge.reset();
        gauge = std::make_unique<testing_support::GaugeBench>("orvane_ehsi", testing_support::ehsiElementNames());
        tick = 1000;
    }

    // A pass late enough on the 18 Hz clock for every readout to rebuild its text.
    void refresh() {
        tick += 10;
        passAt(tick);
    }
    void passAt(double tickValue) {
        bench().vars().setFloat(TICK18, tickValue);
        bench().pass();
    }
    const std::string& text(const char* name) { return bench().element(name).text; }

    // BRG clicked `source` times (with SHFT around it for pointer 2): from off, 1 NAV1, 2 NAV2,
    // 3 GPS, 4 ADF.
    void selectBearingSource1(uint32_t source) { ehsi_test::selectBearingSource1(bench(), source); }
    void selectBearingSource2(uint32_t source) { ehsi_test::selectBearingSource2(bench(), source); }

    // The add-on unit's block as the fields of `rxp` stand, recognised, registered and bound by a
    // pass.
    void registerRxpGps(uint32_t active = 1) {
        rxp.versionWord = bench::kRxpGpsVersionWord;
        rxp.activeWord = active;
        bench().host().registerBlock(bench::kRxpGpsBlockName, &rxp);
        refresh();
    }
    // The simulator's GPS block, registered and bound by a pass.
    void useFsGps(uint32_t dataValid = 1) {
        fsGps.formatWord = bench::kFsGpsMinFormatWord;
        fsGps.dataValidWord = dataValid;
        bench().host().registerBlock(bench::kFsGpsBlockName, &fsGps);
        refresh();
    }

    void TearDown() override { reportProblems(); }

private:
    void reportProblems() {
        for (const std::string& problem : bench().host().problems()) ADD_FAILURE() << problem;
    }
    std::unique_ptr<testing_support::GaugeBench> gauge =
        std::make_unique<testing_support::GaugeBench>("orvane_ehsi", testing_support::ehsiElementNames());
};

}  // namespace ehsi_test
