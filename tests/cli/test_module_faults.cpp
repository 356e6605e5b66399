// Modules that take their whole process down (abort, an exception let out, the host's text buffer
// freed, every signal blocked and a spin, a crash on a thread of their own) run in a gauge host
// process of their own: the command names module, gauge, element and routine, and fails with
// status 1 while the bench (here: this test's own process) lives on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/host/panel.h"
#include "cli/bench_command.h"

namespace {

namespace fs = std::filesystem;

using cli_test::bench;
using cli_test::contents;
using cli_test::Result;

fs::path faulty(const std::string& defect) { return fs::path(FAULTY_DIR) / ("faulty_" + defect + ".so"); }

constexpr const char* kTextCallback = ": gauge faulty, element 1, string callback: ";

struct Case {
    const char* defect;
    const char* what;  // after the module, gauge, element and routine
};
const Case kCases[] = {
    {"aborts", "crashed: it aborted (the C library found it damaged the heap, or it called abort) (SIGABRT)"},
    {"throws", "let an exception out: the faulty module's own exception"},
#if defined(__SANITIZE_ADDRESS__)
    {"frees", "crashed: AddressSanitizer stopped it (its report is above)"},  // it finds the bad free first
#else
    {"frees", "crashed: it aborted (the C library found it damaged the heap, or it called abort) (SIGABRT)"},
#endif
    {"blocks", "did not return within 1 s (it could not be stopped)"},
    {"thread", "a thread it started crashed: it touched memory it may not (SIGSEGV at 0x10)"},
};

TEST(ModuleFaults, AModuleThatTakesItsProcessDownIsNamedAndTheCommandFails) {
    const fs::path root = fs::temp_directory_path() / ("cli_tests_module_faults_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.defect);
        const std::string named = faulty(c.defect).string() + kTextCallback + c.what;
        const auto start = std::chrono::steady_clock::now();
        const Result frame = bench({"frame", faulty(c.defect).string(), "--callback-timeout", "1"});
        EXPECT_EQ(frame.status, 1) << frame.err;
        EXPECT_NE(frame.err.find("bench frame: " + named), std::string::npos) << frame.err;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 8.0);

        // A flight of it: stopped with the same words, the trace of what was flown kept.
        const fs::path dir = root / c.defect;
        fs::create_directories(dir / "gauges");
        fs::copy_file(faulty(c.defect), dir / "gauges" / faulty(c.defect).filename());
        std::ofstream(dir / "panel.cfg") << "[Window00]\nsize_mm=100,40\ngauge00=faulty_" << c.defect << "!faulty, 0, 0\n";
        std::ofstream(dir / "flight.json")
            << R"({"duration": 2, "frameEvery": 1, "aircraft": {"lat": 47.6, "lon": -122.3, "groundSpeedKt": 120}, "timeline": []})";
        const Result flown = bench({"run", (dir / "flight.json").string(), "--out", (dir / "out").string(), "--gauges",
                                    (dir / "gauges").string(), "--panel", (dir / "panel.cfg").string(), "--no-images",
                                    "--callback-timeout", "1"});
        EXPECT_EQ(flown.status, 1) << flown.err;
        EXPECT_NE(flown.err.find((dir / "gauges" / faulty(c.defect).filename()).string() + kTextCallback + c.what),
                  std::string::npos)
            << flown.err;
        const std::string trace = contents(dir / "out" / "trace.csv");
        EXPECT_TRUE(trace.empty() || trace.back() == '\n') << "the trace's rows each whole";
    }
    fs::remove_all(root);
}

// The same fault in the same words whichever process ran the module; the option that keeps a .so
// in the bench's own process (for the profiler, sanitizers and gdb) keeps every fault it can take.
TEST(ModuleFaults, AFaultHasTheSameWordsInTheBenchsProcessAndInTheGaugeHosts) {
    for (const char* defect : {"callback", "mouse", "hangs"}) {
        SCOPED_TRACE(defect);
        std::string messages[2];
        for (bool inProcess : {false, true}) {
            bench::Panel panel(bench::PanelOptions{.gaugeHost = {}, .callTimeoutS = 0.5, .inProcess = inProcess});
            bench::Gauge& gauge = panel.place(panel.load(faulty(defect)));
            try {
                panel.pass(gauge);
                panel.click(gauge, 5, 5, MOUSE_LEFTSINGLE);
                ADD_FAILURE() << "no fault reported";
            } catch (const std::exception& e) {
                messages[inProcess] = e.what();
            }
        }
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_EQ(messages[0].rfind(faulty(defect).string() + ": gauge faulty, ", 0), 0u) << messages[0];
    }
}

}  // namespace
