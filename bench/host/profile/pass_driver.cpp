// Runs a gauge's update passes for a profiler to count: the module is loaded and placed through
// the bench's host, put into a busy state, warmed up, and then measuredPasses() runs the passes to
// be counted (scripts/profile-pass.sh counts the module's own instructions inside it).
//
//   pass_driver ehsi|tovrel GAUGES_DIR [PASSES [--show]]
//
// --show prints the display model of the last pass, to see the state the passes ran in.
// EHSI: NAV1 on a VOR with DME, bearing pointer 1 on NAV1 and 2 on ADF, then GPS mode (the
// simulator's GPS usable) by two clicks of NAV, the automatic course on. Tovrel: climbing to
// the selected altitude, so that the range is computed and written on every pass. The 18 Hz tick
// advances by one a pass, so the readouts refresh at their own rate.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/host/panel_host.h"
#include "bench/sim/gps_blocks.h"
#include "contract/tokens.h"

namespace {

constexpr int kWarmUpPasses = 36;
constexpr int kDefaultPasses = 1800;  // 100 s of ticks: a whole number of every refresh period

// EHSI bezel points (inside the NAV, BRG and SHFT mouse areas).
constexpr int32_t kNavX = 5, kNavY = 70, kBrgX = 5, kBrgY = 210, kShftX = 80, kShftY = 316;

void busyEhsi(bench::PanelHost& host, bench::GaugeInstance& gauge, bench::FsGpsDataBlock& fsGps) {
    bench::VariableStore& v = host.variables();
    v.setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 341.7);
    v.setFloat(AUTOPILOT_HEADING_LOCK_DIR, 335.0);
    v.setFloat(GPS_GROUND_SPEED, 87.46);
    v.setFloat(VOR1_NEEDLE, 12.5);
    v.setFloat(VOR1_OBI, 343.0);
    v.setWord(VOR1_TF_FLAG, 2);
    v.setWord(VOR1_CODE, 0);
    v.setFloat(VOR1_SIGNAL_STRENGTH, 1.0);
    v.setFloat(VOR1_BEARING_DEGREES, 174.2);
    v.setFloat(DME1_DISTANCE, 12.37);
    v.setText(VOR1_IDENTITY, "SEA");
    v.setFloat(ADF_NEEDLE, 63.4);
    v.setFloat(ADF_SIGNAL_STRENGTH, 1.0);
    v.setFloat(GPS_WP_DISTANCE, 28345.6);
    v.setFloat(GPS_WP_BEARING, 0.3127);
    v.setFloat(GPS_WP_CROSS_TRK, -215.3);
    v.setText(GPS_WP_STRING, "PARNO");
    v.setFloat(GPS_WP_TRUE_BEARING, 17.9);
    v.setFloat(GPS_WP_TRUE_REQ_HDG, 12.4);
    v.setFloat(HSI_TF_FLAG, 1.0);
    fsGps.formatWord = bench::kFsGpsMinFormatWord;
    fsGps.dataValidWord = 1;
    host.registerBlock(bench::kFsGpsBlockName, &fsGps);
    host.pass(gauge);
    const auto click = [&](int32_t x, int32_t y) { host.click(gauge, x, y, MOUSE_LEFTSINGLE); };
    click(kBrgX, kBrgY);                                          // pointer 1: NAV1
    click(kShftX, kShftY);
    for (int i = 0; i < 4; ++i) click(kBrgX, kBrgY);              // pointer 2: ADF
    click(kShftX, kShftY);
    click(kNavX, kNavY);                                          // NAV2
    click(kNavX, kNavY);                                          // GPS
}

void busyTovrel(bench::PanelHost& host) {
    bench::VariableStore& v = host.variables();
    v.setFloat(PLANE_ALTITUDE, 914.4);
    v.setFloat(AUTOPILOT_ALTITUDE_LOCK_VAR, 6000.0);
    v.setFloat(GPS_GROUND_SPEED, 87.46);
    v.setFloat(VERTICAL_SPEED, 1280.0);
}

double tick = 0.0;

void passes(bench::PanelHost& host, bench::GaugeInstance& gauge, int count) {
    for (int i = 0; i < count; ++i) {
        host.variables().setFloat(TICK18, ++tick);
        host.pass(gauge);
    }
}

// The passes that are counted (the profiler counts inside this function only).
__attribute__((noinline)) void measuredPasses(bench::PanelHost& host, bench::GaugeInstance& gauge, int count) {
    passes(host, gauge, count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pass_driver ehsi|tovrel GAUGES_DIR [PASSES [--show]]\n");
        return 2;
    }
    const std::string which = argv[1];
    if (which != "ehsi" && which != "tovrel") {
        std::fprintf(stderr, "pass_driver: no gauge '%s' (ehsi or tovrel)\n", which.c_str());
        return 2;
    }
    const int count = argc > 3 ? std::atoi(argv[3]) : kDefaultPasses;
    if (count < 1) {
        std::fprintf(stderr, "pass_driver: the number of passes must be 1 or more\n");
        return 2;
    }
    try {
        bench::FsGpsDataBlock fsGps{};
        bench::PanelHost host;
        const std::filesystem::path dir = argv[2];
        bench::ModuleFile& module = host.load(dir / (which == "ehsi" ? "orvane_ehsi.so" : "tovrel.so"));
        bench::GaugeInstance& gauge = host.place(module);
        if (which == "ehsi") busyEhsi(host, gauge, fsGps);
        else busyTovrel(host);
        passes(host, gauge, kWarmUpPasses);
        measuredPasses(host, gauge, count);
        for (const std::string& problem : host.problems()) std::fprintf(stderr, "pass_driver: %s\n", problem.c_str());
        std::printf("%d passes\n", count);
        if (argc > 4 && std::string(argv[4]) == "--show") bench::writeJsonLines(std::cout, gauge.lastFrame());
        return host.problems().empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pass_driver: %s\n", e.what());
        return 1;
    }
}
