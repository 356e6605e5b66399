// bench run --record-track and --track: a flight written as GPX and flown again from it, what the
// run says about a replay, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/bench_command.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::bench;

using cli_test::contents;

// The trace's rows without the columns that differ between a flight and its replay by design:
// the autopilot's lateral mode (a flight mode, or the mode that moves nothing) and the actions.
std::vector<std::string> readoutRows(const fs::path& trace) {
    // Cuts a line at its commas with no notion of quoting. An empty field in the middle is kept,
    // but getline yields nothing after a final comma, so "a,b," gives two fields, not three.
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        return fields;
    };
    std::istringstream in(contents(trace));
    std::string line;
    // The first line names the columns and must be taken before the loop, so that the result holds
    // data rows only: rows[0] is the first moment of the trace.
    std::getline(in, line);
    const std::vector<std::string> header = split(line);
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line);
        std::string kept;
        // Stops at the shorter of row and header, since a row whose last column is empty splits
        // into one field fewer. Columns are dropped by name, so moving them in the trace does not
        // disturb the comparison, and the name beside each value makes a failing row readable.
        for (size_t i = 0; i < fields.size() && i < header.size(); ++i)
            if (header[i] != "ap_lateral" && header[i] != "actions") kept += header[i] + "=" + fields[i] + " ";
        rows.push_back(kept);
    }
    return rows;
}

// Each test keeps its scenarios, tracks and output folders under root_, and drives the bench
// through its command line, judging it by status, printed text and files.
class RunTracks : public test_support::TestFolder {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a run reads it. Writing the same name again replaces the earlier file.
        std::ofstream(root_ / name) << text;
        return root_ / name;
    }
    // Takes the arguments by value because it adds to them: the subcommand must come first, and
    // the options shared by all runs go last.
    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), "run");
        // A trace row for every second lets two runs be compared row by row: 60 s give 61 rows,
        // the one at 0 included.
        args.insert(args.end(), {"--gauges", GAUGES_DIR, "--no-images", "--trace-every", "1"});
        return bench(args);
    }
};

// Three members of a scenario object without its braces, so callers add the braces and the commas
// around it. The raw string is closed and reopened around SOURCE_DIR, because a macro is not
// expanded inside a literal.
const char* const kRadios = R"("autopilot": {"selectedAltitudeFt": 5000, "verticalSpeedFpm": 900},
  "radios": {"nav1": {"ident": "SEA", "courseDeg": 90}, "nav2": "PAE"}, "navdata": {"nav": ")" SOURCE_DIR
                            R"(/scenarios/navdata/nav.dat", "fix": ")" SOURCE_DIR R"(/scenarios/navdata/fix.dat"})";

TEST_F(RunTracks, ARecordedRunReplaysWithTheSameTrace) {
    // The left turn at 0:10 bends the path, so the replay has to reproduce changing headings and
    // not just a straight line.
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

    // The aircraft is put at 0, 0, far from the flight, so rows can agree only if position comes
    // from the track. Radios and autopilot settings are the same as in the flight, as the readouts
    // compared depend on them.
    const fs::path replay = write("replay.json", std::string(R"({"duration": 90,
  "aircraft": {"lat": 0, "lon": 0},)") + kRadios + "}");
    r = run({replay.string(), "--out", (root_ / "b").string(), "--track", gpx.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("track: "), std::string::npos) << "nothing odd about the bench's own track: " << r.out;
    const auto a = readoutRows(root_ / "a" / "trace.csv");
    const auto b = readoutRows(root_ / "b" / "trace.csv");
    // Must stop the test on a mismatch, because the loop below indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "row " << i + 1;

    // The run's own trace replays too (its aircraft columns are a track CSV), and a replay that
    // outlasts its track says so.
    const fs::path longer = write("longer.json", std::string(R"({"duration": 100, "aircraft": {"lat": 0, "lon": 0},)") + kRadios + "}");
    // The track is 90 s long and the flight 100 s, hence 1:30 and 1:40 in the message.
    r = run({longer.string(), "--out", (root_ / "c").string(), "--track", (root_ / "a" / "trace.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("track: " + (root_ / "a" / "trace.csv").string() + ": the track ends at 1:30, the flight at 1:40"),
              std::string::npos) << r.out;
}

// A GPX point's coordinates as the file writes them: "lat=\"..\" lon=\"..\"" of the last point.
std::pair<std::string, std::string> lastPoint(const fs::path& gpx) {
    const std::string text = contents(gpx);
    // Searching from the end finds the last point; the file must hold at least one.
    const size_t at = text.rfind("<trkpt ");
    const auto attribute = [&](const std::string& name) {
        // Skips the name, the equals sign and the opening quote: 3 + 2 characters for lat. The
        // value stays text, so it goes into a scenario with no rounding on the way.
        const size_t start = text.find(name + "=\"", at) + name.size() + 2;
        return text.substr(start, text.find('"', start) - start);
    };
    return {attribute("lat"), attribute("lon")};
}

TEST_F(RunTracks, ATrackAloneReplaysWithTheReadoutsOfItsFlight) {
    // At 47.5 N 122.5 W the nav.dat extract's nearest VORs and localizers in range are the
    // localizers IBEJ (7.7 nm) and ITUC (8.0 nm), both on 0.34 true, 341 magnetic with the 19 E of
    // SEA, the nearest VOR; the nearest NDB is SZ (8.1 nm). A flight with those radios, on the
    // autopilot's defaults (heading and bug 0, selected altitude 0), with both GPS units on and
    // flying to where the flight ends, is what the track alone replays.
    const auto scenario = [&](const std::string& plan) {
        return write("flown.json", R"({"duration": 60,
  "aircraft": {"lat": 47.5, "lon": -122.5, "altitudeFt": 3000, "groundSpeedKt": 150},
  "radios": {"nav1": {"ident": "IBEJ", "courseDeg": 341}, "nav2": {"ident": "ITUC", "courseDeg": 341}, "adf": "SZ"},
  "gps": {"addon": "active", "flightPlan": [)" + plan + "]}}");
    };
    // Flown first with an empty plan only to learn where the flight ends, since the plan of the
    // next run needs that point as END.
    Result r = run({scenario("").string(), "--out", (root_ / "first").string(), "--record-track", (root_ / "first.gpx").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [lat, lon] = lastPoint(root_ / "first.gpx");
    const fs::path gpx = root_ / "flown.gpx";
    r = run({scenario(R"({"ident": "END", "lat": )" + lat + R"(, "lon": )" + lon + "}").string(), "--out",
             (root_ / "a").string(), "--record-track", gpx.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // If the plan changed the path, END would no longer be the flight's last point and the
    // comparison with the replay would mean nothing.
    ASSERT_EQ(contents(gpx), contents(root_ / "first.gpx")) << "the GPS does not steer: the same flight";

    r = run({"--track", gpx.string(), "--out", (root_ / "b").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind from position 0 can match only at the very start, so this demands that the output
    // begins with these lines, in this order.
    EXPECT_EQ(r.out.rfind("replay: the flight lasts the track, 1:00, from 47.5000, -122.5000\n"
                          "replay: nav1: IBEJ (ILS localizer 110.75 MHz, 7.7 nm), course 341\n"
                          "replay: nav2: ITUC (ILS localizer 111.70 MHz, 8.0 nm), course 341\n"
                          "replay: adf: SZ (NDB 281 kHz, 8.1 nm)\n"
                          "replay: gps: both units on, direct to the track's last point END (",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(r.out.find("warning: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scenario flown: 1:00 simulated"), std::string::npos) << r.out;
    const auto a = readoutRows(root_ / "a" / "trace.csv");
    const auto b = readoutRows(root_ / "b" / "trace.csv");
    // A fixed count keeps two empty or cut traces from passing as equal.
    ASSERT_EQ(a.size(), 61u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "row " << i + 1;
}

TEST_F(RunTracks, AScenarioBesideATrackSetsAsideWhatMovesTheAircraft) {
    // Due east by 0.05 degrees of longitude in 60 s, which at this latitude is about 2 nm, or some
    // 120 kt.
    const fs::path track = write("t.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n60,47.5,-122.45,3000\n");
    // Entries that move the aircraft (0 and 2) alternate with entries that do not (1 and 3), so
    // the test shows that they are sorted one by one.
    const fs::path s = write("s.json", std::string(R"({"duration": 30, "aircraft": {"lat": 47.5, "lon": -122.5},)") + kRadios +
                                           R"(, "timeline": [{"at": 1, "action": "direct", "fix": "SEA"},
    {"at": 2, "action": "mark", "label": "kept"},
    {"at": 5, "action": "aircraft", "groundSpeedKt": 200},
    {"at": 7, "action": "tune", "radio": "nav2", "ident": "SEA"}]})");
    Result r = run({s.string(), "--out", (root_ / "x").string(), "--track", track.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The numbers are places in the timeline as written, not in what remains. The line break right
    // after 0:05 proves that the mark and the tuning are not listed.
    EXPECT_NE(r.out.find("replay: " + s.string() + ": set aside while the aircraft follows " + track.string() +
                         " (they move the aircraft): timeline[0] direct at 0:01, timeline[2] aircraft at 0:05\n"),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("replay: nav1"), std::string::npos) << "the scenario's own radios: " << r.out;
    // What the scenario says stays: the mark, the tuning at 0:07, its radios.
    const std::string trace = contents(root_ / "x" / "trace.csv");
    EXPECT_NE(trace.find(",kept,"), std::string::npos);
    EXPECT_NE(trace.find("tune nav2"), std::string::npos) << trace.substr(0, 2000);
    EXPECT_NE(trace.find(",SEA,"), std::string::npos);

    // Both lengths when the flight ends first: the scenario's duration, or --duration's.
    EXPECT_NE(r.out.find("warning: the flight lasts 0:30 (the scenario's duration), the track " + track.string() +
                         " 1:00: the replay stops at 0:30, before the track ends\n"),
              std::string::npos) << r.out;
    r = run({"--track", track.string(), "--duration", "0:45", "--out", (root_ / "y").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("warning: the flight lasts 0:45 (--duration), the track " + track.string() +
                         " 1:00: the replay stops at 0:45, before the track ends\n"),
              std::string::npos) << r.out;
    // The option overrides the scenario's 30 s. At 60 s the flight is exactly as long as the
    // track, the boundary where no warning is due.
    r = run({s.string(), "--track", track.string(), "--duration", "60", "--out", (root_ / "z").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("warning: the flight lasts"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scenario s: 1:00 simulated"), std::string::npos) << r.out;
}

TEST_F(RunTracks, ATrackFarFromTheNavigationDataTunesNothingAndSaysWhy) {
    Result r;
    const fs::path far = write("far.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,10,10,3000\n30,10,10.1,3000\n");
    r = run({"--track", far.string(), "--out", (root_ / "far").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Finding no station is not an error: the run still ends with status 0 and gives a reason for
    // each radio.
    EXPECT_NE(r.out.find("replay: nav1: not tuned, no VOR or localizer is received at the start\n"
                         "replay: nav2: not tuned, no VOR or localizer is received at the start\n"
                         "replay: adf: not tuned, no NDB is received at the start\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("track: " + far.string() + ": the track lies wholly outside the navigation data's area"), std::string::npos)
        << r.out;
}

TEST_F(RunTracks, RefusalsNameTheFault) {
    const fs::path s = write("s.json", std::string(R"({"duration": 10, "aircraft": {"lat": 47.5, "lon": -122.5},)") + kRadios + "}");
    Result r = run({s.string(), "--out", (root_ / "x").string(), "--record-track", (root_ / "t.kml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--record-track writes GPX: give a file name ending in .gpx"), std::string::npos) << r.err;
    // A scenario that names its own track and also flies a flight mode contradicts itself.
    const fs::path track = write("t.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n5,47.5,-122.49,3000\n");
    // The scenario names its track by bare file name, and the message gives it with the scenario's
    // folder. A track in the scenario makes the direct entry an error, whereas with --track such
    // an entry is only set aside.
    const fs::path both = write("both.json", std::string(R"({"track": "t.csv",)") + kRadios +
                                                 R"(, "timeline": [{"at": 1, "action": "direct", "fix": "SEA"}]})");
    r = run({both.string(), "--out", (root_ / "x").string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("timeline[0]: 'direct' moves the aircraft, but it follows the recorded track " + track.string()),
              std::string::npos) << r.err;
    const fs::path bad = write("bad.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n5,47.5,west,3000\n");
    r = run({s.string(), "--out", (root_ / "x").string(), "--track", bad.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(bad.string() + ":3:8: 'west' is not a number (lon_deg)"), std::string::npos) << r.err;
    const fs::path single = write("single.csv", "time_s,lat_deg,lon_deg,altitude_ft\n0,47.5,-122.5,3000\n");
    r = run({"--track", single.string(), "--out", (root_ / "x").string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(single.string() + ": the track has a single moment: nothing to replay"), std::string::npos) << r.err;
    // In turn: not more than 0, negative, seconds with one digit after the colon, above 24 hours,
    // and no number at all. The track itself is valid, so the duration alone causes the refusal.
    for (const char* duration : {"0", "-5", "1:5", "25:00:00", "soon"}) {
        r = run({"--track", track.string(), "--duration", duration, "--out", (root_ / "x").string()});
        EXPECT_EQ(r.status, 2) << duration;
        EXPECT_NE(r.err.find(std::string("--duration takes how long the flight lasts: seconds, m:ss or h:mm:ss, more than 0 and "
                                         "at most 24:00:00, not '") + duration + "'"),
                  std::string::npos) << r.err;
    }
}

}  // namespace
