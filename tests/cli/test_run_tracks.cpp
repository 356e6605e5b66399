// bench run --record-track and --track: a flight written as GPX and flown again from it, what the
// run says about a replay, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/bench_command.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::bench;

using cli_test::contents;

// The trace's rows without the columns that differ between a flight and its replay by design:
// the autopilot's lateral mode (a flight mode, or the mode that moves nothing) and the actions.
std::vector<std::string> readoutRows(const fs::path& trace) {
    // getline yields nothing after a final comma, so "1,2," splits into two fields, not three. The
    // loop below therefore stops at the shorter of row and header.
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        return fields;
    };
    std::istringstream in(contents(trace));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = split(line);
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line);
        std::string kept;
        for (size_t i = 0; i < fields.size() && i < header.size(); ++i)
            if (header[i] != "ap_lateral" && header[i] != "actions") kept += header[i] + "=" + fields[i] + " ";
        rows.push_back(kept);
    }
    return rows;
}

class RunTracks : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("cli_tracks_" + std::to_string(::getpid()) + "_" +
                                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A killed process leaves its folder behind and a later one may get the same id; its files
        // must not pass for new output. remove_all accepts a path that does not exist.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path write(const std::string& name, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path reaches the bench.
        std::ofstream(root_ / name) << text;
        return root_ / name;
    }
    // The subcommand goes in front of the caller's options and the common ones behind. A flight
    // and its replay thus share one trace interval, which the row-by-row comparison needs.
    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), "run");
        args.insert(args.end(), {"--gauges", GAUGES_DIR, "--no-images", "--trace-every", "1"});
        return bench(args);
    }

    fs::path root_;
};

// Members of a JSON object without the outer braces and without a comma at either end: the test
// that inserts them supplies both. SOURCE_DIR has to be a string literal, because the compiler
// joins it to the raw strings around it.
const char* const kRadios = R"("autopilot": {"selectedAltitudeFt": 5000, "verticalSpeedFpm": 900},
  "radios": {"nav1": {"ident": "SEA", "courseDeg": 90}, "nav2": "PAE"}, "navdata": {"nav": ")" SOURCE_DIR
                            R"(/scenarios/navdata/nav.dat", "fix": ")" SOURCE_DIR R"(/scenarios/navdata/fix.dat"})";

TEST_F(RunTracks, ARecordedRunReplaysWithTheSameTrace) {
    const fs::path flown = write("flown.json", std::string(R"({"duration": 90,
  "aircraft": {"lat": 47.5, "lon": -122.5, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},)") +
                                                   kRadios + R"(,
  "timeline": [{"at": 10, "action": "turn", "headingDeg": 45, "direction": "left"}]})");
    const fs::path gpx = root_ / "flown.gpx";
    Result r = run({flown.string(), "--out", (root_ / "a").string(), "--record-track", gpx.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // One point a second with both ends counted: 0 to 90 s makes 91.
    EXPECT_NE(r.out.find("track          " + gpx.string() + " (91 points)"), std::string::npos) << r.out;
    EXPECT_NE(contents(gpx).find("<gpx version=\"1.1\""), std::string::npos);

    // The replay starts at latitude and longitude 0 and has no turn in a timeline, so its rows can
    // match the flight's only if the movement comes from the GPX file.
    const fs::path replay = write("replay.json", std::string(R"({"duration": 90,
  "aircraft": {"lat": 0, "lon": 0},)") + kRadios + "}");
    r = run({replay.string(), "--out", (root_ / "b").string(), "--track", gpx.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Remarks on a track begin with "track: ", colon included; the padded "track" line of the
    // summary does not match this search.
    EXPECT_EQ(r.out.find("track: "), std::string::npos) << "nothing odd about the bench's own track: " << r.out;
    const auto a = readoutRows(root_ / "a" / "trace.csv");
    const auto b = readoutRows(root_ / "b" / "trace.csv");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "row " << i + 1;

    // The run's own trace replays too (its aircraft columns are a track CSV), and a replay that
    // outlasts its track says so.
    const fs::path longer = write("longer.json", std::string(R"({"duration": 100, "aircraft": {"lat": 0, "lon": 0},)") + kRadios + "}");
    r = run({longer.string(), "--out", (root_ / "c").string(), "--track", (root_ / "a" / "trace.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The trace used as track covers 90 s, which is 1:30, and this flight lasts 100 s, 1:40.
    EXPECT_NE(r.out.find("track: " + (root_ / "a" / "trace.csv").string() + ": the track ends at 1:30, the flight at 1:40"),
              std::string::npos) << r.out;
}

TEST_F(RunTracks, RefusalsNameTheFault) {
    const fs::path s = write("s.json", std::string(R"({"duration": 10, "aircraft": {"lat": 47.5, "lon": -122.5},)") + kRadios +
                                           R"(, "timeline": [{"at": 1, "action": "direct", "fix": "SEA"}]})");
    Result r = run({s.string(), "--out", (root_ / "x").string(), "--record-track", (root_ / "t.kml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--record-track writes GPX: give a file name ending in .gpx"), std::string::npos) << r.err;
    // This track is well formed, so the refusal comes from the timeline: its entry 0 would steer
    // an aircraft that the track already moves.
    const fs::path track = write("t.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n5,47.5,-122.49,3000\n");
    r = run({s.string(), "--out", (root_ / "x").string(), "--track", track.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("timeline[0]: 'direct' moves the aircraft, but it follows the recorded track " + track.string()),
              std::string::npos) << r.err;
    const fs::path bad = write("bad.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n5,47.5,west,3000\n");
    r = run({s.string(), "--out", (root_ / "x").string(), "--track", bad.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(bad.string() + ":3:8: 'west' is not a number (lon_deg)"), std::string::npos) << r.err;
}

}  // namespace
