// Replays of recorded tracks end to end: a flight recorded by the bench and replayed shows the
// same readouts at every recorded moment, the shipped track replays the flight that made it, and
// the scenario's `track` field is read and checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/scenario/track_recorder.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything the gauges show, as one line of text per moment.
std::string shown(const TickRecord& t) {
    const EhsiReading& e = t.ehsi;
    char pointers[256];
    std::snprintf(pointers, sizeof pointers, "dev %.2f lat %.2f gs %.2f card %.2f crs %.2f bug %.2f b1 %.2f b2 %.2f",
                  e.deviation, e.lateralDeviation, e.glideslope, e.cardValue, e.coursePointerDeg, e.headingBugPointerDeg,
                  e.bearing1PointerDeg, e.bearing2PointerDeg);
    return e.heading + "|" + e.headingBug + "|" + e.course + "|" + e.groundSpeed + "|" + e.navStation + "|" +
           e.navDistance + "|" + e.bearing1Source + "|" + e.bearing1 + "|" + e.bearing1Distance + "|" + e.bearing2Source +
           "|" + e.bearing2 + "|" + e.bearing2Distance + "|" + e.cdiScale + "|" + e.navSource + "|" + e.toFrom + "|" +
           e.marker + "|" + pointers + "|" + t.range.text;
}

// The readouts at each whole second (where the track has its points) of two flights must agree.
void expectSameReadouts(const std::vector<TickRecord>& flown, const std::vector<TickRecord>& replayed) {
    ASSERT_EQ(flown.size(), replayed.size());
    size_t compared = 0, differing = 0;
    for (size_t i = 0; i < flown.size(); i += static_cast<size_t>(kTicksPerSecond)) {
        ++compared;
        if (shown(flown[i]) == shown(replayed[i])) continue;
        if (++differing <= 5)
            ADD_FAILURE() << "at " << flown[i].timeS << " s:\n  flown    " << shown(flown[i]) << "\n  replayed "
                          << shown(replayed[i]);
    }
    EXPECT_EQ(differing, 0u) << "of " << compared << " moments";
    EXPECT_GT(compared, 100u);
}

// A climb with turns both ways and an arc, recorded and replayed: readouts, pointers and the range
// gauge come out the same at every point of the track.
TEST(Replay, ARecordedFlightReplaysWithTheSameReadouts) {
    const std::string radios = R"(
      "autopilot": {"selectedAltitudeFt": 7000, "verticalSpeedFpm": 1200, "headingBugDeg": 200},
      "radios": {"nav1": {"ident": "SEA", "courseDeg": 200}, "nav2": {"ident": "ISZI", "courseDeg": 161}, "adf": "SZ"},)";
    const std::string flownText = R"({"duration": "4:00",
      "aircraft": {"lat": 47.55, "lon": -122.40, "altitudeFt": 2500, "headingDeg": 200, "groundSpeedKt": 170},)" +
                                  radios + R"(
      "timeline": [
        {"at": 1, "action": "click", "control": "BRG"},
        {"at": 20, "action": "turn", "headingDeg": 90, "direction": "left"},
        {"at": 100, "action": "arc", "fix": "SEA", "distanceNm": 8, "direction": "left"},
        {"at": 200, "action": "turn", "headingDeg": 300, "direction": "right"}
      ]})";
    const Scenario flownScenario = scenarioFrom(flownText);
    const std::filesystem::path track = std::filesystem::path(::testing::TempDir()) / "replay_test.gpx";
    Recorder flown;
    {
        Flight flight(testPanel(), GAUGES_DIR, worldSetup(flownScenario));  // one panel host at a time
        TrackRecorder recorder;
        struct Both : FlightObserver {
            FlightObserver* a;
            FlightObserver* b;
            void ticked(Flight& f) override { a->ticked(f), b->ticked(f); }
        } both;
        both.a = &flown;
        both.b = &recorder;
        bench::scenario::fly(flight, flownScenario, both);
        recorder.write(track, "replay test", "");
        EXPECT_EQ(recorder.points(), 241u);
    }

    const std::string replayText = R"({"track": ")" + track.string() + R"(",)" + radios + R"(
      "timeline": [{"at": 1, "action": "click", "control": "BRG"}]})";
    Recorder replayed;
    fly(replayText, &replayed);
    expectSameReadouts(flown.ticks, replayed.ticks);
    std::filesystem::remove(track);
}

// The shipped track was written by `bench run scenarios/hold_teardrop.json --record-track
// scenarios/tracks/hold_teardrop.gpx`; replayed with the same radios and clicks it shows what
// that flight shows.
TEST(Replay, TheShippedTrackReplaysTheFlightThatRecordedIt) {
    Recorder flown, replayed;
    fly(fileText(SOURCE_DIR "/scenarios/hold_teardrop.json"), &flown);
    fly(fileText(SOURCE_DIR "/scenarios/replay_hold_teardrop.json"), &replayed);
    SCOPED_TRACE("when the autopilot's flying has changed on purpose, record the track again: bench run "
                 "scenarios/hold_teardrop.json --record-track scenarios/tracks/hold_teardrop.gpx");
    expectSameReadouts(flown.ticks, replayed.ticks);
}

TEST(Replay, TheTrackFieldIsReadAndChecked) {
    const std::string track = SOURCE_DIR "/scenarios/tracks/hold_teardrop.gpx";
    // No duration or aircraft: the track's.
    const Scenario s = scenarioFrom(R"({"track": "tracks/hold_teardrop.gpx"})");
    EXPECT_DOUBLE_EQ(s.durationS, 630.0);
    ASSERT_TRUE(s.world.track);
    EXPECT_NEAR(s.world.aircraft.position.latDeg, 47.8341, 1e-9);
    EXPECT_DOUBLE_EQ(scenarioFrom(R"({"track": "tracks/hold_teardrop.gpx", "duration": 60})").durationS, 60.0);

    struct Bad { const char* name; std::string text; std::vector<std::string> parts; };
    const Bad cases[] = {
        {"missing file", R"({"track": "tracks/nowhere.gpx"})",
         {"test.json: track: the track cannot be replayed: ", "tracks/nowhere.gpx: cannot be read"}},
        {"flight mode", R"({"track": "tracks/hold_teardrop.gpx", "timeline": [{"at": 5, "action": "direct", "fix": "PAE"}]})",
         {"test.json: timeline[0]: 'direct' moves the aircraft, but it follows the recorded track"}},
        {"speed change", R"({"track": "tracks/hold_teardrop.gpx", "timeline": [{"at": 5, "action": "aircraft", "groundSpeedKt": 100}]})",
         {"timeline[0]: 'aircraft' moves the aircraft"}},
        {"no track and no aircraft", R"({"duration": 10})", {"the field 'aircraft' is missing"}},
        {"not a track", R"({"track": "panel.cfg"})", {"track: the track cannot be replayed", "not a track file"}},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        try {
            scenarioFrom(b.text);
            ADD_FAILURE() << "taken";
        } catch (const ScenarioError& e) {
            for (const std::string& part : b.parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }

    // A replay far from the data, with stations tuned by ident: both faults are named.
    const std::filesystem::path lhr = std::filesystem::path(::testing::TempDir()) / "lhr.csv";
    std::ofstream(lhr) << "time_s,lat_deg,lon_deg,altitude_ft\n0,51.47,-0.45,500\n1,51.48,-0.45,600\n";
    const Scenario far = scenarioFrom(R"({"track": ")" + lhr.string() + R"(", "radios": {"nav1": "PAE"}})");
    try {
        loadNavData(far);
        ADD_FAILURE() << "taken";
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("radios.nav1: no VOR or localizer 'PAE'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("lhr.csv: the track lies wholly outside the navigation data's area"),
                  std::string::npos) << e.what();
    }
    std::filesystem::remove(lhr);

    // What bench run says about a replay.
    Scenario longer = scenarioFrom(R"({"track": "tracks/hold_teardrop.gpx", "duration": "11:00"})");
    const auto notes = trackNotes(longer, *loadNavData(longer));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("the track ends at 10:30, the flight at 11:00"), std::string::npos) << notes[0];
}

}  // namespace
}  // namespace scenario_tests
