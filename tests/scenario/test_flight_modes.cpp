// The flight-mode entries of the timeline: how they are read and refused, and the shipped
// scenarios that fly them (the DME arc onto the ILS, the hold with a teardrop entry) as the
// gauges show them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

// Wraps the text in the brackets of the timeline array, so it may hold several entries separated
// by commas. The entry times used here, 1 to 7 s, lie well inside the 600 s duration, and these
// scenarios are only parsed, not flown.
std::string withEntry(const std::string& entry) { return soundScenarioWith(600, R"("timeline": [)" + entry + "]"); }

TEST(FlightModeEntries, AreReadWithTheirFieldsAndDefaults) {
    const Scenario s = scenarioFrom(withEntry(R"(
      {"at": 1, "action": "arc", "fix": "SEA", "distanceNm": 12, "direction": "left", "untilRadialDeg": 20, "then": "nav"},
      {"at": 2, "action": "hold", "fix": "PAE", "inboundCourseDeg": 160},
      {"at": 3, "action": "hold", "fix": "PAE", "near": {"lat": 47.9, "lon": -122.3}, "inboundCourseDeg": 340,
       "turns": "left", "legNm": 5},
      {"at": 4, "action": "direct", "fix": "PARNO"},
      {"at": 5, "action": "intercept", "fix": "SEA", "radialDeg": 343, "toFrom": "from", "angleDeg": 30},
      {"at": 6, "action": "turn", "headingDeg": 270, "direction": "left"},
      {"at": 7, "action": "turn", "knob": "heading", "clicks": 3})"));
    ASSERT_EQ(s.timeline.size(), 7u);
    // std::get throws when an entry was read as another kind of action, which fails the test. The
    // action is returned by value, so the modes taken from it below are copies and outlive the
    // temporary.
    const auto mode = [&](size_t i) { return std::get<FlightModeAction>(s.timeline[i].action); };
    const auto arc = std::get<bench::sim::ArcMode>(mode(0).mode);
    EXPECT_EQ(mode(0).fixIdent, "SEA");
    EXPECT_EQ(arc.radiusNm, 12.0);
    EXPECT_EQ(arc.direction, bench::sim::TurnDirection::Left);
    EXPECT_EQ(arc.untilRadialDeg, 20.0);
    EXPECT_EQ(mode(0).then, bench::sim::LateralMode::Nav);
    const auto hold = std::get<bench::sim::HoldMode>(mode(1).mode);
    EXPECT_EQ(hold.turns, bench::sim::TurnDirection::Right) << "standard turns by default";
    EXPECT_EQ(hold.legMinutes, 1.0);
    // An unset legNm is what marks the leg as timed, here by the default of one minute; the next
    // hold gives legNm 5 instead.
    EXPECT_FALSE(hold.legNm);
    const auto dmeHold = std::get<bench::sim::HoldMode>(mode(2).mode);
    EXPECT_EQ(dmeHold.legNm, 5.0);
    EXPECT_TRUE(mode(2).near);
    EXPECT_EQ(mode(3).then, bench::sim::LateralMode::Off) << "after a direct-to: hold the heading";
    const auto intercept = std::get<bench::sim::InterceptMode>(mode(4).mode);
    EXPECT_FALSE(intercept.toFix);
    EXPECT_EQ(intercept.angleDeg, 30.0);
    const auto turn = std::get<bench::sim::TurnMode>(mode(5).mode);
    EXPECT_EQ(turn.headingDeg, 270.0);
    EXPECT_EQ(actionName(s.timeline[5].action), "turn");
    // Both kinds are spelled "turn" in the text. The entry with a knob becomes a TurnAction, the
    // one with headingDeg a FlightModeAction, though actionName gives "turn" for that one too.
    EXPECT_TRUE(std::holds_alternative<TurnAction>(s.timeline[6].action)) << "a knob turn stays a knob turn";
    // Parsing alone does not look the fixes up; this call does, so SEA, PAE and PARNO must be in
    // the navigation data.
    EXPECT_NO_THROW(loadNavData(s));
}

TEST(FlightModeEntries, ABadOneIsRefusedWithItsPlace) {
    // The parts are pieces the error must contain, in practice the place in the scenario and the
    // reason. The 0.1 nm arc, for example, must name both timeline[0].distanceNm and the range 0.5
    // .. 100.
    struct Case { const char* name; std::string entry; std::vector<std::string> parts; };
    const Case cases[] = {
        {"arc without distance", R"({"at": 1, "action": "arc", "fix": "SEA", "direction": "left"})",
         {"timeline[0]", "'distanceNm' is missing"}},
        {"arc direction", R"({"at": 1, "action": "arc", "fix": "SEA", "distanceNm": 10, "direction": "clockwise"})",
         {"timeline[0].direction", "unknown direction 'clockwise' (left, right)"}},
        {"arc too small", R"({"at": 1, "action": "arc", "fix": "SEA", "distanceNm": 0.1, "direction": "left"})",
         {"timeline[0].distanceNm", "0.1 is outside 0.5 .. 100"}},
        {"arc that never ends, then", R"({"at": 1, "action": "arc", "fix": "SEA", "distanceNm": 10, "direction": "left", "then": "nav"})",
         {"timeline[0].then", "never ends"}},
        {"hold leg twice", R"({"at": 1, "action": "hold", "fix": "PAE", "inboundCourseDeg": 160, "legMinutes": 1, "legNm": 4})",
         {"timeline[0].legNm", "not both"}},
        {"hold turns", R"({"at": 1, "action": "hold", "fix": "PAE", "inboundCourseDeg": 160, "turns": "standard"})",
         {"timeline[0].turns", "unknown direction"}},
        {"hold then", R"({"at": 1, "action": "hold", "fix": "PAE", "inboundCourseDeg": 160, "then": "nav"})",
         {"timeline[0]", "unknown field 'then'"}},
        {"hold course", R"({"at": 1, "action": "hold", "fix": "PAE", "inboundCourseDeg": 361})",
         {"timeline[0].inboundCourseDeg", "361 is outside"}},
        {"direct without fix", R"({"at": 1, "action": "direct"})", {"timeline[0]", "'fix' is missing"}},
        {"intercept to or from", R"({"at": 1, "action": "intercept", "fix": "SEA", "radialDeg": 10, "toFrom": "inbound", "angleDeg": 30})",
         {"timeline[0].toFrom", "unknown 'inbound'"}},
        {"intercept angle", R"({"at": 1, "action": "intercept", "fix": "SEA", "radialDeg": 10, "toFrom": "to", "angleDeg": 95})",
         {"timeline[0].angleDeg", "95 is outside 1 .. 90"}},
        {"turn without direction", R"({"at": 1, "action": "turn", "headingDeg": 90})",
         {"timeline[0]", "'direction' is missing"}},
        {"turn with knob and heading", R"({"at": 1, "action": "turn", "knob": "heading", "clicks": 2, "headingDeg": 90})",
         {"timeline[0]", "unknown field 'headingDeg'"}},
        {"then", R"({"at": 1, "action": "direct", "fix": "SEA", "then": "land"})", {"timeline[0].then", "unknown lateral mode 'land'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            scenarioFrom(withEntry(c.entry));
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "taken";
        } catch (const ScenarioError& e) {
            const std::string message = e.what();
            // rfind from position 0 finds a match only at the very start: the message must open
            // with the file name scenarioFrom passes to the parser.
            EXPECT_EQ(message.rfind("test.json", 0), 0u) << message;
            for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
    // A fix that is not in the data is named before anything flies.
    const Scenario s = scenarioFrom(withEntry(R"({"at": 1, "action": "mark", "label": "a"},
        {"at": 2, "action": "hold", "fix": "NOWHR", "inboundCourseDeg": 10})"));
    // The scenario has already parsed, since an unknown fix is only noticed when the data is
    // loaded. The mark ahead of the hold makes the expected index 1, which shows that the place
    // counts entries of every kind.
    try {
        loadNavData(s);
        FAIL() << "taken";
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("timeline[1].fix: no station or fix 'NOWHR' within 300 nm"), std::string::npos)
            << e.what();
    }
}

// A file that cannot be opened gives an empty string here, so the error would come from parsing
// it.
std::string scenarioText(const char* file) {
    std::ifstream in(std::string(SOURCE_DIR "/scenarios/") + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the leading number and stops at the unit, so "10.0 Nm" gives 10. A readout without a
// number, such as dashes, gives 0.
double nm(const std::string& readout) { return std::strtod(readout.c_str(), nullptr); }

// Flies the shipped scenario and keeps, with each tick, what the autopilot was flying.
struct ModeRecorder : Recorder {
    // Runs parallel to ticks: both grow by one in each call of ticked, so modes[i] belongs to
    // ticks[i].
    std::vector<std::string> modes;
    std::optional<bench::sim::HoldEntry> entry;
    void ticked(Flight& flight) override {
        Recorder::ticked(flight);
        // Null when no flight mode is being flown; such ticks are recorded as "lateral mode".
        const bench::sim::FlightMode* m = flight.world().flightMode();
        modes.push_back(m ? m->describe() : "lateral mode");
        // Kept after the mode has ended or stopped reporting an entry; a later entry would replace
        // it.
        if (m && m->entry()) entry = m->entry();
    }
};

TEST(ShippedFlightModes, TheDmeArcHoldsTenDmeThenJoinsTheIls) {
    ModeRecorder r;
    const auto ticks = fly(scenarioText("dme_arc_ils.json"), &r);
    bool sawArcEnd = false;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const TickRecord& t = ticks[i];
        // Bearing pointer 1 is on NAV2, the VORTAC the arc is flown around.
        if (t.timeS >= 180.0 && r.modes[i] == "arc") {
            ASSERT_NEAR(nm(t.ehsi.bearing1Distance), 10.0, 0.1) << "at " << t.timeS;
            // The VORTAC stands off the right wingtip: its bearing 90 degrees right of the heading.
            const double relativeDeg = std::strtod(t.ehsi.bearing1.c_str(), nullptr) - std::strtod(t.ehsi.heading.c_str(), nullptr);
            // remainder folds the difference into -180 .. 180, so a bearing of 070 on a heading of
            // 340 gives -270 and then 90.
            ASSERT_NEAR(std::remainder(relativeDeg, 360.0), 90.0, 3.0) << "at " << t.timeS;
        }
        // The first tick off the arc counts as its end, so the arc must be flown from the first
        // record on, or the time check fails at once.
        if (r.modes[i] != "arc" && !sawArcEnd) {
            sawArcEnd = true;
            EXPECT_NEAR(t.timeS, 405.0, 5.0) << "the lead radial R-335";
        }
    }
    ASSERT_TRUE(sawArcEnd);
    // There is one record per tick from 0 s at 18 ticks a second, so index 10800 is the record at
    // 600 s. The flight must last at least that long for the index to exist.
    const TickRecord& minimums = ticks[static_cast<size_t>(600 * 18)];  // near the middle marker
    EXPECT_EQ(minimums.ehsi.navSource, "ILS1");
    EXPECT_LT(std::fabs(minimums.ehsi.deviation), 3.0) << "on the localizer";
    EXPECT_LT(std::fabs(minimums.ehsi.glideslope), 5.0) << "on the glideslope";
    EXPECT_LT(minimums.altitudeM / 0.3048, 800.0);
}

TEST(ShippedFlightModes, TheHoldAtPaineEntersByTeardropAndFlipsToFromAtEachPassage) {
    ModeRecorder r;
    const auto ticks = fly(scenarioText("hold_teardrop.json"), &r);
    // The entry is optional, and an empty one compares unequal, so a hold that never reported its
    // entry fails here too.
    EXPECT_EQ(r.entry, bench::sim::HoldEntry::Teardrop);
    std::vector<std::string> phases;
    // Only neighbouring repeats are dropped, so the second round of the hold appears again as its
    // own inbound and outbound phases.
    for (const std::string& m : r.modes)
        if (phases.empty() || phases.back() != m) phases.push_back(m);
    EXPECT_EQ(phases, (std::vector<std::string>{"hold to the fix", "hold teardrop entry", "hold inbound", "hold outbound",
                                                "hold inbound", "hold outbound"}));
    // With the inbound course 160 on NAV1: TO inbound, FROM once past PAE, and back.
    std::vector<std::string> toFrom;
    // Ticks on the way to the fix and in the teardrop are skipped, so flips of the flag there do
    // not count.
    for (size_t i = 0; i < ticks.size(); ++i)
        if (r.modes[i] == "hold inbound" || r.modes[i] == "hold outbound")
            if (toFrom.empty() || toFrom.back() != ticks[i].ehsi.toFrom) toFrom.push_back(ticks[i].ehsi.toFrom);
    // Two rounds of the hold give two pairs. A flag that flickered at a passage would add values
    // to the list and fail the comparison.
    EXPECT_EQ(toFrom, (std::vector<std::string>{"TO", "FROM", "TO", "FROM"}));
}

}  // namespace
}  // namespace scenario_tests
