// bench run's output folder: a run never mixes its files with an earlier run's, refuses folders
// that hold other things unless forced, and a run that fails part-way keeps a complete trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/bench_command.h"
#include "support/test_folder.h"
#include "bench/files/atomic_file.h"
#include "bench/render/image.h"
#include "bench/render/panel_picture.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::bench;

using cli_test::contents;

size_t filesIn(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

class RunOutputs : public test_support::TestFolder {
protected:
    // A short flight; `frameEvery` decides how many frames it draws.
    fs::path scenario(const std::string& name, int durationS, int frameEveryS, const std::string& timeline = "") {
        const fs::path file = root_ / (name + ".json");
        std::ofstream(file) << R"({"duration": )" << durationS << R"(, "frameEvery": )" << frameEveryS
                            << R"(, "aircraft": {"lat": 47.6, "lon": -122.3, "groundSpeedKt": 120}, "timeline": [)" << timeline
                            << "]}";
        return file;
    }
    Result run(const fs::path& scenarioFile, const fs::path& out, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"run", scenarioFile.string(), "--out", out.string(), "--gauges", GAUGES_DIR};
        args.insert(args.end(), more.begin(), more.end());
        return bench(args);
    }
};

TEST_F(RunOutputs, ASecondRunIntoTheFolderReplacesEveryFileOfTheFirst) {
    const fs::path out = root_ / "out";
    ASSERT_EQ(run(scenario("long", 16, 2), out).status, 0);
    EXPECT_EQ(filesIn(out / "frames"), 9u) << "from time 0, every 2 s";
    const std::string firstTrace = contents(out / "trace.csv");

    const Result second = run(scenario("short", 6, 2), out);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("removed 14 files of an earlier run from " + out.string()), std::string::npos) << second.out;
    EXPECT_EQ(filesIn(out / "frames"), 4u) << "no frame of the first run is left";
    EXPECT_FALSE(fs::exists(out / "frames" / "frame_0008.png"));
    EXPECT_NE(contents(out / "trace.csv"), firstTrace);

    // With --no-images the earlier pictures go too: nothing beside the trace.
    ASSERT_EQ(run(scenario("short", 6, 2), out, {"--no-images"}).status, 0);
    EXPECT_EQ(filesIn(out), 1u);
    EXPECT_TRUE(fs::exists(out / "trace.csv"));
    EXPECT_EQ(filesIn(out / "frames"), 0u);
}

TEST_F(RunOutputs, AFolderWithOtherFilesOrAFileIsRefusedUnlessForced) {
    const fs::path s = scenario("short", 4, 2);
    const fs::path notes = root_ / "notes";
    fs::create_directories(notes);
    std::ofstream(notes / "mine.txt") << "keep me";
    Result r = run(s, notes);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--out " + notes.string() + " holds files that a bench run did not write (mine.txt)"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(notes / "trace.csv"));
    r = run(s, notes, {"--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(notes / "mine.txt"), "keep me");
    EXPECT_TRUE(fs::exists(notes / "trace.csv"));

    const fs::path file = root_ / "a_file";
    std::ofstream(file) << "x";
    r = run(s, file);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is a file, not a folder"), std::string::npos) << r.err;
    EXPECT_EQ(contents(file), "x");
    r = run(s, file, {"--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::exists(file / "trace.csv"));
}

TEST_F(RunOutputs, AFileInTheWayOfTheFramesKeepsTheEarlierTrace) {
    const fs::path out = root_ / "out";
    ASSERT_EQ(run(scenario("short", 4, 2), out, {"--no-images"}).status, 0);
    const std::string earlier = contents(out / "trace.csv");
    ASSERT_GT(earlier.size(), 100u);
    std::ofstream(out / "frames") << "x\n";
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
        const Result r = run(scenario("short", 4, 2), out, more);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(contents(out / "trace.csv"), earlier) << "the earlier trace stays whole";
    }
}

TEST_F(RunOutputs, ARunThatFailsPartWayKeepsACompleteTraceAndSaysSo) {
    const fs::path out = root_ / "out";
    ASSERT_EQ(run(scenario("long", 16, 2), out).status, 0);
    // The click at 0:08 names a gauge the panel does not have: the flight stops there.
    const Result r = run(scenario("failing", 20, 2, R"({"at": 8, "action": "click", "control": "NAV", "gauge": "nosuch"})"), out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the run failed at 0:08 of 0:20"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the trace of what was flown: " + (out / "trace.csv").string()), std::string::npos) << r.err;
    const std::string trace = contents(out / "trace.csv");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the last row is whole";
    std::istringstream rows(trace);
    std::string header, row, last;
    std::getline(rows, header);
    size_t columns = std::count(header.begin(), header.end(), ',');
    while (std::getline(rows, row)) {
        EXPECT_EQ(static_cast<size_t>(std::count(row.begin(), row.end(), ',')), columns) << row;
        last = row;
    }
    EXPECT_EQ(last.substr(0, 6), "7.500,") << "rows every 0.5 s up to the failure";
    EXPECT_FALSE(fs::exists(out / "animation.gif")) << "no picture of the earlier run is left, and no half animation";
    for (const auto& e : fs::directory_iterator(out)) EXPECT_FALSE(bench::isPartialOutputName(e.path().filename().string()));
}

// Every file below `dir`, by its path relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = contents(e.path());
    return files;
}

// The rows of a trace after its header, each checked to have the header's columns.
std::vector<std::string> wholeRows(const std::string& trace) {
    std::istringstream rows(trace);
    std::string header, row;
    std::getline(rows, header);
    const auto columns = std::count(header.begin(), header.end(), ',');
    std::vector<std::string> all;
    while (std::getline(rows, row)) {
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), columns) << row;
        all.push_back(row);
    }
    return all;
}

void expectNoPartialFiles(const fs::path& dir) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_FALSE(bench::isPartialOutputName(e.path().filename().string())) << e.path();
}

// A long run stopped by Ctrl-C or kill: the trace of what it flew, whole rows up to where it
// stopped, no file half written, and the exit status of the signal, saying where.
TEST_F(RunOutputs, ARunStoppedBySignalKeepsTheTraceOfWhatItFlewAndSaysWhere) {
    const struct {
        int signal;
        const char* name;
        int status;
    } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
    const fs::path s = scenario("long", 4 * 3600, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = root_ / c.name;
        Result r;
        std::thread running([&] { r = run(s, out, {"--jobs", "2"}); });
        // Stopped once it is well into flying and drawing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(out / "frames" / "frame_0004.png") && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(::getpid(), c.signal);
        running.join();
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string said = "stopped by " + std::string(c.name) + " at ";
        ASSERT_EQ(r.err.rfind("bench run: " + said, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("the trace of what was flown: " + (out / "trace.csv").string()), std::string::npos) << r.err;
        const std::string trace = contents(out / "trace.csv");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n') << "the last row is whole";
        const std::vector<std::string> rows = wholeRows(trace);
        ASSERT_GT(rows.size(), 4u);
        EXPECT_NE(r.err.find("(" + std::to_string(rows.size()) + " rows)"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out / "animation.gif")) << "no half animation";
        EXPECT_TRUE(fs::exists(out / "frames" / "frame_0004.png"));
        expectNoPartialFiles(out);
    }
}

// A run that fails before it has flown anything leaves an earlier run's files as they were and
// names no trace.
TEST_F(RunOutputs, ARunThatFailsAtTheStartLeavesTheEarlierRunWhole) {
    const fs::path out = root_ / "out";
    ASSERT_EQ(run(scenario("earlier", 8, 2), out).status, 0);
    const std::map<std::string, std::string> earlier = filesBelow(out);
    ASSERT_TRUE(earlier.count("trace.csv") && earlier.count("animation.gif") && earlier.count("frames/frame_0001.png"));
    const Result r = run(scenario("failing", 20, 2, R"({"at": 0, "action": "click", "control": "NAV", "gauge": "nosuch"})"), out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the run failed at 0:00 of 0:20"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was flown, no trace written; the earlier run's files are left as they were"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("trace.csv"), std::string::npos) << r.err;
    const std::map<std::string, std::string> after = filesBelow(out);
    const auto names = [](const std::map<std::string, std::string>& files) {
        std::vector<std::string> all;
        for (const auto& [name, bytes] : files) all.push_back(name);
        return all;
    };
    EXPECT_EQ(names(after), names(earlier));
    EXPECT_TRUE(after == earlier) << "every file of the earlier run as it was";
}


TEST_F(RunOutputs, PicturesDrawnOnManyThreadsAreTheFilesOfOneThread) {
    // Frames every second, marks close together and changes on the face between them, so that
    // the workers finish out of order.
    const fs::path s = scenario("busy", 30, 1, R"({"at": 1, "action": "click", "control": "BRG", "count": 2},
        {"at": 2, "action": "mark", "label": "one"}, {"at": 2.5, "action": "mark", "label": "two"},
        {"at": 3, "action": "panelLights", "on": true}, {"at": 9, "action": "mark", "label": "three"},
        {"at": 12, "action": "click", "control": "NAV"}, {"at": 20, "action": "mark", "label": "four"})");
    const Result one = run(s, root_ / "one", {"--jobs", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("pictures drawn on 1 thread"), std::string::npos) << one.out;
    const Result many = run(s, root_ / "many", {"--jobs", "8"});
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_NE(many.out.find("pictures drawn on 8 threads"), std::string::npos) << many.out;

    const auto expected = filesBelow(root_ / "one"), actual = filesBelow(root_ / "many");
    EXPECT_EQ(expected.size(), 36u) << "31 frames, the panel, the sheet, the plot, the animation and the trace";
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(actual.count(name)) << name;
        EXPECT_TRUE(actual.at(name) == bytes) << name << " differs between one thread and eight";
    }

    EXPECT_EQ(run(s, root_ / "none", {"--jobs", "0"}).status, 2);
    EXPECT_EQ(run(s, root_ / "none", {"--jobs", "many"}).status, 2);
}

// The width and height a PNG file's header gives.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    const std::string bytes = contents(file);
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at))) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + 1))) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + 2))) << 8 | static_cast<uint8_t>(bytes.at(at + 3));
    };
    return {word(16), word(20)};
}

TEST_F(RunOutputs, MarksOfALargePanelAreKeptAtTheSizeTheSheetShowsThem) {
    // A 3000-pixel-wide window: its marks go on the contact sheet at most 1024 pixels wide each,
    // where the panel picture itself keeps its full size.
    const fs::path panel = root_ / "wide.cfg";
    std::ofstream(panel) << "[Window00]\nsize_mm=3000,400\ngauge00=orvane_ehsi!ehsi, 2600, 0, 325, 325\n";
    const fs::path out = root_ / "out";
    const Result r = run(scenario("wide", 4, 4, R"({"at": 1, "action": "mark", "label": "one"}, {"at": 2, "action": "mark", "label": "two"})"),
                         out, {"--panel", panel.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngSize(out / "panel.png").first, 3000u);
    const auto [sheetWidth, sheetHeight] = pngSize(out / "contact_sheet.png");
    EXPECT_LT(sheetWidth, 2u * 1024u + 200u) << "two tiles of at most 1024 pixels, with margins and a gap";
    EXPECT_GT(sheetWidth, 2u * 1000u);
    EXPECT_LT(sheetHeight, 600u);
}

TEST_F(RunOutputs, APanelLargerThanAPictureIsDrawnWholeAtASmallerScale) {
    // Two windows of the largest width side by side: 8192 + 10 + 8192 pixels, each 400 high under
    // its 22-pixel title strip. The EHSI stands at the far right of the second window; the
    // picture holds the whole panel at half its size.
    const fs::path panel = root_ / "two_wide.cfg";
    std::ofstream(panel) << "[Window00]\nsize_mm=8192,400\ngauge00=tovrel!Tovrel, 0, 0, 100\n"
                            "[Window01]\nsize_mm=8192,400\ngauge00=orvane_ehsi!ehsi, 7867, 0, 325, 325\n";
    const fs::path out = root_ / "out";
    const Result r = run(scenario("two_wide", 2, 2), out, {"--panel", panel.string(), "--jobs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("warning: " + panel.string() + ": the panel is 16394 x 422 pixels, more than a picture holds "
                         "(8192 a side): its pictures are drawn at 0.4997 of its size (8192 x 211)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(pngSize(out / "panel.png"), std::make_pair(8192u, 211u));
    // The EHSI's face is there, in the last 162 pixels of the picture below the title strip: most
    // of that box is not the panel's background colour.
    const bench::Image picture = bench::Image::readPng(out / "panel.png");
    int drawn = 0, pixels = 0;
    for (int y = 11; y < 11 + 162; y += 4) {
        for (int x = 8192 - 162; x < 8192; x += 4) {
            ++pixels;
            drawn += picture.argb(x, y) != bench::kPanelBackgroundArgb;
        }
    }
    EXPECT_GT(drawn, pixels / 2) << drawn << " of " << pixels << " pixels drawn where the EHSI stands";
}

// A module whose kill or deinit routine crashes as the panel closes fails the command that used
// it, naming the routine; a run's trace is complete by then (the fixture has no bitmaps to draw).
TEST_F(RunOutputs, ARoutineThatCrashesAsThePanelClosesFailsTheCommand) {
    for (const std::string defect : {"kill", "deinit"}) {
        SCOPED_TRACE(defect);
        const fs::path module = fs::path(FAULTY_DIR) / ("faulty_" + defect + ".so");
        const std::string routine = defect == "kill" ? ": gauge faulty, kill routine: crashed" : ": deinit routine: crashed";
        const std::string named = module.string() + routine;
        const Result frame = bench({"frame", module.string()});
        EXPECT_EQ(frame.status, 1) << frame.err;
        EXPECT_NE(frame.out.find("\"index\":1"), std::string::npos) << "the frame is printed first: " << frame.out;
        EXPECT_NE(frame.err.find("bench frame: " + named), std::string::npos) << frame.err;

        const fs::path gauges = root_ / ("gauges_" + defect);
        fs::create_directories(gauges);
        fs::copy_file(module, gauges / module.filename());
        const fs::path panel = root_ / ("panel_" + defect + ".cfg");
        std::ofstream(panel) << "[Window00]\nsize_mm=100,40\ngauge00=faulty_" << defect << "!faulty, 0, 0\n";
        const fs::path out = root_ / ("out_" + defect);
        const Result flown = bench({"run", scenario("closes", 2, 1).string(), "--out", out.string(), "--gauges",
                                    gauges.string(), "--panel", panel.string(), "--no-images"});
        EXPECT_EQ(flown.status, 1) << flown.err;
        EXPECT_NE(flown.err.find("the run is flown and its files written, but closing the panel failed: " +
                                 (gauges / module.filename()).string() + routine),
                  std::string::npos)
            << flown.err;
        EXPECT_NE(contents(out / "trace.csv").find("\n2.0"), std::string::npos) << "the trace's last row, at 2 s";
    }
}

TEST(AtomicFile, ReplacesTheTargetOnlyWhenComplete) {
    const fs::path file = fs::temp_directory_path() / ("cli_tests_atomic_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "earlier";
    {
        bench::AtomicFile f(file);
        f.stream() << "half written";
        EXPECT_EQ(contents(file), "earlier");
    }  // not committed: as if the run failed
    EXPECT_EQ(contents(file), "earlier");
    bench::writeFileAtomically(file, "new");
    EXPECT_EQ(contents(file), "new");
    // The new file has the mode that the umask gives, as any other output.
    EXPECT_NE(fs::status(file).permissions() & fs::perms::group_read, fs::perms::none);
    EXPECT_THROW(bench::writeFileAtomically(fs::temp_directory_path() / "no_such_folder" / "x.txt", "x"), bench::OutputFileError);
    fs::remove(file);
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(e.path().filename().string().find("." + file.filename().string() + ".partial-"), std::string::npos);
}

}  // namespace
