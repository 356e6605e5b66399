// The Linux bench with the real .gau files, hosted by gauge_host.exe under Wine: the same
// declarations, pictures and flights as with the .so files, and clear errors when a .gau
// misbehaves or the gauge host is not the one this bench speaks with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render/image.h"
#include "bench/render/image_compare.h"
#include "support/shell_command.h"

namespace {

namespace fs = std::filesystem;

using Result = test_support::ShellResult;
const auto run = test_support::runShell;

std::string shellWord(const fs::path& p) { return "'" + p.string() + "'"; }

// The bench as a person runs it, in the Wine prefix of the other Wine tests.
std::string bench(const std::string& args, const std::string& environment = "") {
    return "WINEPREFIX=" + shellWord(WINE_PREFIX_DIR) + " " + environment + " " + shellWord(LINUX_BENCH_EXE) + " " + args;
}

fs::path so(const std::string& module) { return fs::path(GAUGES_DIR) / (module + ".so"); }
fs::path gau(const std::string& module) { return fs::path(WIN32_BUILD_DIR) / "gauges" / (module + ".gau"); }
fs::path faulty(const std::string& fault) { return fs::path(WIN32_BUILD_DIR) / "test_gauges" / ("faulty_" + fault + ".gau"); }

// A folder of this test process's own: other build trees run the same tests at the same time.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("gauge_host_tests_" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// ---- the same instrument -------------------------------------------------------------------

TEST(GaugeHost, DeclaresListsAndDrawsWhatTheSharedObjectDoes) {
    for (const char* module : {"orvane_ehsi", "tovrel"}) {
        for (const char* command : {"gauges", "areas", "resources"}) {
            const Result linux = run(bench(std::string(command) + " " + shellWord(so(module))));
            const Result windows = run(bench(std::string(command) + " " + shellWord(gau(module))));
            ASSERT_EQ(linux.status, 0) << linux.output;
            EXPECT_EQ(windows.status, 0) << windows.output;
            EXPECT_EQ(windows.output, linux.output) << command << " " << module;
        }
    }
    // The .gau alone, without the build's bitmap folder beside it: its pictures come from its
    // own resources, and they are the .so's.
    const fs::path dir = scratch("render");
    fs::copy_file(gau("orvane_ehsi"), dir / "orvane_ehsi.gau");
    const std::string inputs = " --set 81=90 --set 107=120 --set 45=30 --click NAV --passes 7 --ticks-per-pass 6";
    const Result linux = run(bench("render " + shellWord(so("orvane_ehsi")) + inputs + " -o " + shellWord(dir / "so.png")));
    const Result windows = run(bench("render " + shellWord(dir / "orvane_ehsi.gau") + inputs + " -o " + shellWord(dir / "gau.png")));
    ASSERT_EQ(linux.status, 0) << linux.output;
    ASSERT_EQ(windows.status, 0) << windows.output;
    const bench::Image a = bench::Image::readPng(dir / "so.png"), b = bench::Image::readPng(dir / "gau.png");
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_EQ(bench::compareImages(b, a, {}, 0).differing(), 0);
}

// The short scenario flown with each build: compare_runs finds the trace the same cell for cell
// and every picture the same pixel for pixel; and it does find one changed cell or pixel.
TEST(GaugeHost, TheTwoBuildsFlyTheShortScenarioAlike) {
    const fs::path out = scratch("flights");
    const std::string scenario = shellWord(fs::path(SOURCE_DIR) / "scenarios" / "level_off.json");
    const Result linux = run(bench("run " + scenario + " --gauges so:" + shellWord(GAUGES_DIR) + " --out " + shellWord(out / "so")));
    const Result windows = run(bench("run " + scenario + " --gauges gau:" + shellWord(fs::path(WIN32_BUILD_DIR) / "gauges") +
                                     " --out " + shellWord(out / "gau")));
    ASSERT_EQ(linux.status, 0) << linux.output;
    ASSERT_EQ(windows.status, 0) << windows.output;

    const Result same = run(shellWord(COMPARE_RUNS_EXE) + " " + shellWord(out / "so") + " " + shellWord(out / "gau"));
    EXPECT_EQ(same.status, 0) << same.output;
    EXPECT_NE(same.output.find("the same"), std::string::npos) << same.output;
    EXPECT_EQ(same.output.find(" 0 pictures"), std::string::npos) << "no picture was compared: " << same.output;

    // One reading changed in the trace.
    fs::copy(out / "gau", out / "changed", fs::copy_options::recursive);
    std::string trace = readAll(out / "changed" / "trace.csv");
    const size_t row = trace.find('\n', trace.size() / 2) + 1;
    const size_t cell = trace.find(',', row);
    trace.insert(cell, "9");
    writeAll(out / "changed" / "trace.csv", trace);
    const Result changedCell = run(shellWord(COMPARE_RUNS_EXE) + " " + shellWord(out / "so") + " " + shellWord(out / "changed"));
    EXPECT_EQ(changedCell.status, 1) << changedCell.output;
    EXPECT_NE(changedCell.output.find(", time_s: '"), std::string::npos) << changedCell.output;

    // One pixel changed in the final panel.
    fs::remove_all(out / "changed");
    fs::copy(out / "gau", out / "changed", fs::copy_options::recursive);
    bench::Image panel = bench::Image::readPng(out / "changed" / "panel.png");
    panel.setArgb(3, 4, panel.argb(3, 4) ^ 0x00010000);
    panel.writePng(out / "changed" / "panel.png");
    const Result changedPixel = run(shellWord(COMPARE_RUNS_EXE) + " " + shellWord(out / "so") + " " + shellWord(out / "changed"));
    EXPECT_EQ(changedPixel.status, 1) << changedPixel.output;
    EXPECT_NE(changedPixel.output.find("panel.png: 1 pixels, the first at 3,4"), std::string::npos) << changedPixel.output;
}

TEST(GaugeHost, AFolderWithBothBuildsMustSayWhich) {
    const fs::path dir = scratch("both");
    for (const char* module : {"orvane_ehsi", "tovrel"}) {
        fs::copy_file(so(module), dir / (std::string(module) + ".so"));
        fs::copy_file(gau(module), dir / (std::string(module) + ".gau"));
    }
    const Result both = run(bench("run --no-images --gauges " + shellWord(dir) + " --out " + shellWord(dir / "out")));
    EXPECT_NE(both.status, 0);
    EXPECT_NE(both.output.find("has both orvane_ehsi.so and orvane_ehsi.gau: say which with --gauges so:"), std::string::npos)
        << both.output;
}

// ---- a .gau that misbehaves --------------------------------------------------------------------

// TICK18 (token 1) at 100 makes the faulty gauge misbehave in its second element's callback.
TEST(GaugeHost, ACallThatCrashesHangsOrEndsTheProcessIsNamed) {
    struct Case {
        std::string module;
        std::string inputs;
        std::string environment;
        std::string message;
    };
    const std::string crash = faulty("crash").string();
    const Case cases[] = {
        {crash, "--set 1=100", "", crash + ": gauge Faulty, element 1, string callback: crashed: it touched memory it may not (exception 0xC0000005 at 0x00000000)"},
        {crash, "--click 5,5", "", crash + ": gauge Faulty, mouse area 1, mouse handler: crashed: it touched memory it may not (exception 0xC0000005"},
        {faulty("service").string(), "--set 1=100", "",
         faulty("service").string() + ": gauge Faulty, element 1, string callback, in the service lookup_var: crashed: it touched memory it may not (exception 0xC0000005"},
        {faulty("hang").string(), "--set 1=100", "BENCH_CALL_TIMEOUT_S=1",
         faulty("hang").string() + ": gauge Faulty, element 1, string callback: did not return within 1 s"},
        {faulty("exit").string(), "--set 1=100", "",
         "ended with exit status 7 during a pass of gauge Faulty of " + faulty("exit").string()},
        // As the panel closes: the command has printed its frame, and fails.
        {faulty("kill").string(), "--set 1=10", "", faulty("kill").string() + ": gauge Faulty, kill routine: crashed: it touched memory it may not (exception 0xC0000005"},
        // One character past its count (TICK18 at 37): the first byte after the text is caught.
        {faulty("overrun").string(), "--set 1=37", "",
         faulty("overrun").string() + ": gauge Faulty, element 1, string callback: wrote past its 4 characters"},
    };
    for (const Case& c : cases) {
        const Result r = run(bench("frame " + shellWord(c.module) + " " + c.inputs, c.environment));
        EXPECT_EQ(r.status, 1) << c.module << " " << c.inputs << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.module << " " << c.inputs << "\n" << r.output;
    }
    // Before it misbehaves, it is an ordinary gauge.
    const Result fine = run(bench("frame " + shellWord(crash) + " --set 1=10"));
    EXPECT_EQ(fine.status, 0) << fine.output;
    EXPECT_NE(fine.output.find("\"text\":\"ok\""), std::string::npos) << fine.output;
}

// `bench run` of the level-off scenario, without pictures, on a panel of the faulty gauge of one
// kind only, into dir/out.
std::string flightOfFaulty(const std::string& fault, const fs::path& dir, const std::string& options = "",
                           const std::string& environment = "") {
    fs::create_directories(dir / "gauges");
    const std::string module = "faulty_" + fault;
    fs::copy_file(faulty(fault), dir / "gauges" / (module + ".gau"), fs::copy_options::overwrite_existing);
    writeAll(dir / "panel.cfg", "[Window00]\nsize_mm=100,100\ngauge00=" + module + "!Faulty, 0, 0, 50, 50\n");
    return bench("run " + shellWord(fs::path(SOURCE_DIR) / "scenarios" / "level_off.json") + " --panel " +
                 shellWord(dir / "panel.cfg") + " --gauges " + shellWord(dir / "gauges") + " --no-images " + options +
                 " --out " + shellWord(dir / "out"),
                 environment);
}

// A flight whose .gau crashes two seconds in: the bench stops with the module, gauge and element,
// and keeps the trace rows written so far, each one whole.
TEST(GaugeHost, AFlightThatCrashesKeepsItsCompleteTraceRows) {
    const fs::path dir = scratch("crashing_flight");
    const Result r = run(flightOfFaulty("crash", dir));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("faulty_crash.gau: gauge Faulty, element 1, string callback: crashed"), std::string::npos) << r.output;

    const std::string trace = readAll(dir / "out" / "trace.csv");
    ASSERT_FALSE(trace.empty()) << r.output;
    EXPECT_EQ(trace.back(), '\n');
    std::istringstream lines(trace);
    std::string header, line;
    std::getline(lines, header);
    const auto columns = [](const std::string& l) {
        size_t n = 1;
        bool quotedCell = false;
        for (char c : l) {
            if (c == '"') quotedCell = !quotedCell;
            n += c == ',' && !quotedCell;
        }
        return n;
    };
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        EXPECT_EQ(columns(line), columns(header)) << "row " << rows << ": " << line;
    }
    EXPECT_GE(rows, 3) << "rows up to two seconds in, one every half second";
}

// bench run's --callback-timeout is the limit the gauge host process watches a .gau's calls by
// (it starts before the flight's modules load), and it wins over BENCH_CALL_TIMEOUT_S.
TEST(GaugeHost, ARunsCallbackTimeoutReachesTheGaugeHost) {
    const Result r = run(flightOfFaulty("hang", scratch("hanging_flight"), "--callback-timeout 1", "BENCH_CALL_TIMEOUT_S=30"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("faulty_hang.gau: gauge Faulty, element 1, string callback: did not return within 1 s"),
              std::string::npos)
        << r.output;
}

// ---- the gauge host itself ---------------------------------------------------------------------

TEST(GaugeHost, AGaugeHostOfAnotherVersionOrNoneIsRefused) {
    const Result other = run(bench("frame " + shellWord(gau("tovrel")), "BENCH_GAUGE_HOST=" + shellWord(OTHER_VERSION_HOST_EXE)));
    EXPECT_EQ(other.status, 1) << other.output;
    EXPECT_NE(other.output.find("speaks gauge host protocol version 99, this bench version 2"), std::string::npos) << other.output;

    const Result none = run(bench("frame " + shellWord(gau("tovrel")), "BENCH_GAUGE_HOST=/nonexistent/gauge_host.exe"));
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("no gauge host program at /nonexistent/gauge_host.exe"), std::string::npos) << none.output;
}

// How long Wine's server stays after a .gau run is said in seconds; anything else is refused by
// name, before Wine starts.
TEST(GaugeHost, AWineLingerThatIsNoTimeIsRefused) {
    for (const char* value : {"soon", "-1", "5s", "nan"}) {
        const Result r = run(bench("frame " + shellWord(gau("tovrel")), std::string("BENCH_WINE_LINGER_S=") + value));
        EXPECT_EQ(r.status, 1) << value << ": " << r.output;
        EXPECT_NE(r.output.find(std::string("BENCH_WINE_LINGER_S=") + value + ": give seconds, 0 or more"), std::string::npos)
            << r.output;
    }
    const Result zero = run(bench("frame " + shellWord(gau("tovrel")) + " --set 73=0 --set 109=10000 --set 832=100 --set 65=1280",
                                  "BENCH_WINE_LINGER_S=0"));
    EXPECT_EQ(zero.status, 0) << zero.output;
    EXPECT_NE(zero.output.find("32.92"), std::string::npos) << zero.output;
}

// A .gau for another processor is refused with the file's name before Wine starts.
TEST(GaugeHost, AGauForAnotherProcessorIsRefused) {
    const fs::path dir = scratch("machine");
    std::string bytes = readAll(gau("tovrel"));
    ASSERT_GT(bytes.size(), 0x40u);
    const uint32_t pe = static_cast<uint8_t>(bytes[0x3C]) | (static_cast<uint8_t>(bytes[0x3D]) << 8);
    ASSERT_LT(pe + 6, bytes.size());
    bytes[pe + 4] = static_cast<char>(0x64);  // IMAGE_FILE_MACHINE_AMD64, 0x8664
    bytes[pe + 5] = static_cast<char>(0x86);
    writeAll(dir / "tovrel.gau", bytes);
    const Result r = run(bench("frame " + shellWord(dir / "tovrel.gau"), "BENCH_GAUGE_HOST=/nonexistent/gauge_host.exe"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find((dir / "tovrel.gau").string() + " is not a gauge module"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("gauge host"), std::string::npos) << "refused before the gauge host starts: " << r.output;

    // Named .gau, it is judged as a Windows DLL whatever it holds.
    writeAll(dir / "notes.gau", "not a module\n");
    const Result text = run(bench("frame " + shellWord(dir / "notes.gau"), "BENCH_GAUGE_HOST=/nonexistent/gauge_host.exe"));
    EXPECT_EQ(text.status, 1) << text.output;
    EXPECT_NE(text.output.find((dir / "notes.gau").string() + " is not a gauge module: not a Windows DLL"), std::string::npos)
        << text.output;
}

}  // namespace
