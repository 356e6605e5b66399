// Short scenarios flown end to end with the real gauges: what the EHSI and the range gauge show
// over a localizer and an ILS, over a VOR, in GPS mode with the automatic course, through a climb
// to level-off, and how units, failures, lights and time reach the gauges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "bench/sim/units.h"
#include "flight_fixture.h"
#include "contract/tokens.h"

namespace scenario_tests {
namespace {

using bench::scenario::TimedKeyEvent;

using bench::sim::kMetresPerFoot;
using bench::sim::kMetresPerNm;
using bench::sim::kTicksPerSecond;

// The records whose time lies in [fromS, toS].
std::vector<const TickRecord*> between(const std::vector<TickRecord>& ticks, double fromS, double toS) {
    std::vector<const TickRecord*> out;
    for (const TickRecord& t : ticks)
        if (t.timeS >= fromS - 1e-9 && t.timeS <= toS + 1e-9) out.push_back(&t);
    return out;
}

// The successive different values of a field, in order.
template <typename F>
std::vector<std::string> runs(const std::vector<TickRecord>& ticks, F field) {
    std::vector<std::string> out;
    for (const TickRecord& t : ticks)
        if (out.empty() || out.back() != field(t)) out.push_back(field(t));
    return out;
}

TEST(FlightEndToEnd, LocalizerShowsLocThenAnIlsShowsIls) {
    // South of Arlington's localizer-only approach (IAWO), then NAV1 retuned to Paine's ILS 16R.
    const auto ticks = fly(R"({
      "duration": 20,
      "aircraft": {"lat": 48.05, "lon": -122.16, "altitudeFt": 3000, "headingDeg": 340, "groundSpeedKt": 120},
      "autopilot": {"lateralMode": "heading", "headingBugDeg": 340, "selectedAltitudeFt": 3000},
      "radios": {"nav1": {"ident": "IAWO"}},
      "timeline": [{"at": 10, "action": "tune", "radio": "nav1", "ident": "IPAE"}]
    })");
    EXPECT_EQ(runs(ticks, [](const TickRecord& t) { return t.ehsi.navSource; }),
              (std::vector<std::string>{"LOC1", "ILS1"}));
    for (const TickRecord* t : between(ticks, 0.0, 9.9)) ASSERT_EQ(t->ehsi.navSource, "LOC1") << "at " << t->timeS;
    for (const TickRecord* t : between(ticks, 10.0, 20.0)) ASSERT_EQ(t->ehsi.navSource, "ILS1") << "at " << t->timeS;
    // The station readout follows within its third of a second.
    EXPECT_NE(between(ticks, 9.5, 9.9).back()->ehsi.navStation.find("IAWO"), std::string::npos);
    EXPECT_NE(between(ticks, 10.5, 10.5).back()->ehsi.navStation.find("IPAE"), std::string::npos);
}

TEST(FlightEndToEnd, ToFromFlipsOnceOverTheStationWhereTheDmeBottomsOut) {
    const auto ticks = fly(R"({
      "duration": "2:30",
      "aircraft": {"lat": 47.8550, "lon": -122.2800, "altitudeFt": 6000, "headingDeg": 343, "groundSpeedKt": 200},
      "autopilot": {"lateralMode": "nav", "selectedAltitudeFt": 6000},
      "radios": {"nav1": {"ident": "PAE", "courseDeg": 343}}
    })");
    EXPECT_EQ(runs(ticks, [](const TickRecord& t) { return t.ehsi.toFrom; }),
              (std::vector<std::string>{"TO", "FROM"}));
    const auto flip = std::find_if(ticks.begin(), ticks.end(), [](const TickRecord& t) { return t.ehsi.toFrom == "FROM"; });
    ASSERT_NE(flip, ticks.end());
    constexpr double kPaeLatDeg = 47.91983333;
    EXPECT_NEAR(flip->latDeg, kPaeLatDeg, 0.01) << "the flip is not over the station";
    // The DME readout ("%4.1f Nm") goes down to the slant height above the station and up again.
    // Its lowest reading lasts a while (the slant distance changes slowly there); the flip falls
    // in the middle of it.
    double nearestNm = 1e9, firstAtS = 0.0, lastAtS = 0.0;
    for (const TickRecord& t : ticks) {
        const double d = std::strtod(t.ehsi.navDistance.c_str(), nullptr);
        if (d <= 0.0) continue;
        if (d < nearestNm) { nearestNm = d; firstAtS = t.timeS; }
        if (d == nearestNm) lastAtS = t.timeS;
    }
    const double slantNm = (6000.0 - 670.0) * kMetresPerFoot / kMetresPerNm;
    EXPECT_NEAR(nearestNm, slantNm, 0.15);
    EXPECT_NEAR((firstAtS + lastAtS) / 2.0, flip->timeS, 2.0);
    EXPECT_NE(ticks.back().ehsi.navStation.find("PAE"), std::string::npos);
}

TEST(FlightEndToEnd, AutoCourseKeepsTheNav1CourseOnTheGpsDesiredTrack) {
    // The add-on GPS unit flies to PARNO, then turns onto the leg to DLTNN.
    const auto ticks = fly(R"({
      "duration": "3:00",
      "aircraft": {"lat": 47.9300, "lon": -122.3000, "altitudeFt": 6000, "headingDeg": 250, "groundSpeedKt": 200},
      "autopilot": {"lateralMode": "gps", "selectedAltitudeFt": 6000},
      "radios": {"nav1": {"ident": "PAE", "courseDeg": 0}},
      "gps": {"flightPlan": ["PARNO", "DLTNN"], "addon": "active"},
      "timeline": [{"at": 2, "action": "click", "control": "NAV", "count": 2}]
    })");
    // Entering GPS mode sends the desired course at once, and the world takes it.
    const TickRecord& entry = *between(ticks, 2.0, 2.0).front();
    ASSERT_FALSE(entry.keyEvents.empty());
    const TimedKeyEvent& first = entry.keyEvents.front();
    EXPECT_EQ(first.event.id, static_cast<uint32_t>(KEY_VOR1_SET));
    EXPECT_EQ(first.event.value, static_cast<uint32_t>(std::trunc(entry.addonDesiredCourseDeg)));
    EXPECT_TRUE(first.applied);
    // From then on the NAV1 course (token 45) follows the desired track, through the turn at PARNO.
    double lowestDeg = 360.0, highestDeg = 0.0;
    for (const TickRecord* t : between(ticks, 2.5, 180.0)) {
        ASSERT_EQ(t->ehsi.navSource, "GPS");
        ASSERT_TRUE(t->ehsi.autoCourse);
        const double lagDeg = std::fabs(t->nav1CourseDeg - std::trunc(t->addonDesiredCourseDeg));
        ASSERT_LE(std::min(lagDeg, 360.0 - lagDeg), 1.0) << "at " << t->timeS << " s the course is "
                                                         << t->nav1CourseDeg << ", the desired track "
                                                         << t->addonDesiredCourseDeg;
        lowestDeg = std::min(lowestDeg, t->nav1CourseDeg);
        highestDeg = std::max(highestDeg, t->nav1CourseDeg);
        for (const TimedKeyEvent& e : t->keyEvents) ASSERT_TRUE(e.applied) << e.event.id;
    }
    EXPECT_GT(highestDeg - lowestDeg, 30.0) << "the flight never changed legs";
    EXPECT_NE(ticks.back().ehsi.navStation.find("DLTNN"), std::string::npos);
}

TEST(FlightEndToEnd, RangeShrinksWhileClimbingAndShowsDashesAtLevelOff) {
    const auto ticks = fly(R"({
      "duration": "4:00",
      "aircraft": {"lat": 47.4490, "lon": -122.3093, "altitudeFt": 1500, "headingDeg": 163, "groundSpeedKt": 180,
                   "verticalSpeedFpm": 1500},
      "autopilot": {"lateralMode": "heading", "headingBugDeg": 163, "selectedAltitudeFt": 6000, "verticalSpeedFpm": 1500}
    })");
    const std::regex number(R"(\d+\.\d\d)");
    double previousNm = 1e9;
    for (const TickRecord* t : between(ticks, 0.0, 150.0)) {
        ASSERT_TRUE(std::regex_match(t->range.text, number)) << "at " << t->timeS << ": '" << t->range.text << "'";
        ASSERT_LE(t->range.distanceNm, previousNm + 1e-9) << "at " << t->timeS;
        previousNm = t->range.distanceNm;
        // ground speed x time to close the height, in nautical miles
        const double expectedNm = t->groundSpeedMps *
                                  ((6000.0 * 0.3047999902464003 - t->altitudeM) / t->verticalSpeedMps) / kMetresPerNm;
        ASSERT_NEAR(t->range.distanceNm, expectedNm, 0.011) << "at " << t->timeS;
    }
    EXPECT_GT(between(ticks, 0.0, 0.0).front()->range.distanceNm, 8.0);
    EXPECT_LT(previousNm, 2.0);
    for (const TickRecord* t : between(ticks, 220.0, 240.0)) ASSERT_EQ(t->range.text, "---.--") << "at " << t->timeS;
}

TEST(FlightEndToEnd, GpsBlocksFollowTheUnitsInstalled) {
    // No GPS unit at first: GPS mode has nothing and says so. Then the simulator's GPS is
    // installed and the EHSI picks its block up.
    const auto ticks = fly(R"({
      "duration": 10,
      "aircraft": {"lat": 47.9300, "lon": -122.3000, "altitudeFt": 6000, "headingDeg": 250, "groundSpeedKt": 200},
      "autopilot": {"lateralMode": "heading", "headingBugDeg": 250, "selectedAltitudeFt": 6000},
      "gps": {"flightPlan": ["PARNO"], "simulatorGps": false, "addon": "none"},
      "timeline": [
        {"at": 1, "action": "click", "control": "NAV", "count": 2},
        {"at": 5, "action": "gps", "simulatorGps": true}
      ]
    })");
    // The EHSI binds blocks before it draws, after its update: the pass at 5 s still shows the
    // old state, the next one the new.
    for (const TickRecord* t : between(ticks, 1.0, 5.0)) {
        ASSERT_EQ(t->ehsi.navSource, "GPS");
        ASSERT_TRUE(t->ehsi.gpsLost) << "at " << t->timeS;
    }
    for (const TickRecord* t : between(ticks, 5.0 + 1.0 / kTicksPerSecond, 10.0))
        ASSERT_FALSE(t->ehsi.gpsLost) << "at " << t->timeS;
    EXPECT_NE(ticks.back().ehsi.navStation.find("PARNO"), std::string::npos);
}

TEST(FlightEndToEnd, FailuresAndPanelLightsReachTheGauges) {
    const auto ticks = fly(R"({
      "duration": 8,
      "aircraft": {"lat": 47.60, "lon": -122.30, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
      "timeline": [
        {"at": 2, "action": "failure", "id": 21},
        {"at": 4, "action": "failure", "id": 21, "on": false},
        {"at": 6, "action": "panelLights", "on": true}
      ]
    })");
    struct Phase { double fromS, toS; bool dark, lit; };
    for (const Phase& p : {Phase{0.0, 1.9, false, false}, Phase{2.0, 3.9, true, false}, Phase{4.0, 5.9, false, false},
                           Phase{6.0, 8.0, false, true}}) {
        for (const TickRecord* t : between(ticks, p.fromS, p.toS)) {
            ASSERT_EQ(t->ehsi.dark, p.dark) << "at " << t->timeS;
            ASSERT_EQ(t->ehsi.litBezel, p.lit) << "at " << t->timeS;
        }
    }
}

TEST(FlightEndToEnd, EntriesFallOnTheFirstTickAtOrAfterTheirTimeBeforeItsPasses) {
    Recorder recorder;
    const auto ticks = fly(R"({
      "duration": 3,
      "aircraft": {"lat": 47.60, "lon": -122.30, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
      "radios": {"nav2": {"ident": "SEA"}},
      "timeline": [
        {"at": 1.01, "action": "mark", "label": "second"},
        {"at": 1.01, "action": "click", "control": "NAV"},
        {"at": 1, "action": "mark", "label": "first"}
      ]
    })",
                           &recorder);
    const double tickS = 1.0 / kTicksPerSecond;
    ASSERT_EQ(recorder.marks.size(), 2u);
    EXPECT_EQ(recorder.marks[0].second, "first");
    EXPECT_NEAR(recorder.marks[0].first, 18 * tickS, 1e-9);
    EXPECT_EQ(recorder.marks[1].second, "second");
    EXPECT_NEAR(recorder.marks[1].first, 19 * tickS, 1e-9);
    // The click at 1.01 s shows in the passes of the tick at 19/18 s, not before.
    EXPECT_EQ(ticks[18].ehsi.navSource, "VOR1");
    EXPECT_EQ(ticks[19].ehsi.navSource, "VOR2");
    // One record per tick from 0 to the end, and TICK18 counts them.
    ASSERT_EQ(ticks.size(), 3u * 18u + 1u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(ticks[i].tick18, static_cast<double>(i));
        ASSERT_NEAR(ticks[i].timeS, static_cast<double>(i) * tickS, 1e-9);
    }
}

}  // namespace
}  // namespace scenario_tests
