// Scenario files: the shipped ones are sound, and a bad one is refused with the file, the place
// (line and column of a syntax error, the JSON path of a bad value) and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "bench/scenario/timeline.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

// A sound scenario of a minute with a flight plan, and `field` besides.
std::string withField(const std::string& field) {
    // The plan has two waypoints, so 0 and 1 are valid indices and a directTo of 2 is the first
    // one past the end. `field` must be complete "key": value text. It starts on a line of its own
    // after two spaces, and the syntax error expected at 5:22 relies on that: in '  "frameEvery":
    // -2e400' column 22 is the last digit. Changing the line breaks or the indent here moves that
    // place.
    return soundScenarioWith(60, "\"gps\": {\"flightPlan\": [\"PARNO\", \"DLTNN\"]},\n  " + field);
}

// One faulty scenario: a name for the test output, the JSON text, and what the refusal must say.
struct BadScenario {
    const char* name;
    // A std::string rather than a literal, since many of the texts are put together at run time.
    std::string text;
    std::vector<std::string> parts;  // each must appear in the message
};

// Texts built with withField are sound but for the one field added; the others are written out in
// full because their fault lies in the top level, the aircraft or the gps block, which withField
// already fills.
std::vector<BadScenario> badScenarios() {
    // Places worth tracing: in "nested too deep" the outer object is level 1 and the brackets
    // start at column 14, so the 64th bracket opens level 65 at column 14 + 63 = 77. "brackets in
    // text" shows that brackets inside a string, even after an escaped quote, are not counted as
    // nesting. 1:01 is refused because withField's flight lasts a minute. Number overflows are
    // reported at the last character of the number, so 1e309 after one blank ends at column 6.
    return {
        {"missing comma", "{\n  \"duration\": 10\n  \"aircraft\": {}\n}", {"test.json:3:", "not valid JSON", "syntax error"}},
        {"cut short", "{\"duration\": 10,", {"test.json:1:", "not valid JSON"}},
        {"not an object", "[1, 2]", {"test.json: (top level): must be an object"}},
        {"nested too deep", "{\"duration\": 5,\n \"aircraft\": " + std::string(100000, '[') + "}",
         {"test.json:2:77: nested more than 64 levels deep"}},
        {"brackets in text", withField(R"("description": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[[[[[[[", "durration": 1)"),
         {"unknown field 'durration'"}},
        {"unknown top field", withField(R"("durration": 5)"), {"test.json: (top level): unknown field 'durration'"}},
        {"no duration", R"({"aircraft": {"lat": 1, "lon": 2}})", {"(top level): the field 'duration' is missing"}},
        {"no aircraft", R"({"duration": 5})", {"the field 'aircraft' is missing"}},
        {"clock text", withField(R"("timeline": [{"at": "1:7", "action": "mark", "label": "x"}])"),
         {"timeline[0].at", "seconds or \"m:ss\""}},
        {"past the end", withField(R"("timeline": [{"at": "1:01", "action": "mark", "label": "x"}])"),
         {"timeline[0].at", "1:01 is after the end of the flight (1:00)"}},
        {"negative time", withField(R"("timeline": [{"at": -1, "action": "mark", "label": "x"}])"),
         {"timeline[0].at", "-1 is outside 0 .."}},
        {"latitude", R"({"duration": 5, "aircraft": {"lat": 91, "lon": 0}})", {"aircraft.lat: 91 is outside -90 .. 90"}},
        {"latitude as text", R"({"duration": 5, "aircraft": {"lat": "47N", "lon": 0}})", {"aircraft.lat: must be a number, not text"}},
        {"speed unit", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0, "groundSpeedMps": 5}})",
         {"aircraft: unknown field 'groundSpeedMps'", "groundSpeedKt"}},
        {"timeline not a list", withField(R"("timeline": {"at": 1})"), {"timeline: must be a list"}},
        {"entry not an object", withField(R"("timeline": [{"at": 1, "action": "mark", "label": "a"}, 5])"),
         {"timeline[1]: must be an object"}},
        {"unknown action", withField(R"("timeline": [{"at": 1, "action": "mark", "label": "a"}, {"at": 2, "action": "clik"}])"),
         {"timeline[1].action: unknown action 'clik'", "click"}},
        {"unknown control", withField(R"("timeline": [{"at": 1, "action": "click", "control": "NAVV"}])"),
         {"timeline[0].control: unknown control 'NAVV'", "course-left"}},
        {"field of another action", withField(R"("timeline": [{"at": 1, "action": "click", "control": "NAV", "knob": "course"}])"),
         {"timeline[0]: unknown field 'knob'"}},
        {"no clicks", withField(R"("timeline": [{"at": 1, "action": "turn", "knob": "course", "clicks": 0}])"),
         {"timeline[0].clicks", "at least one click"}},
        {"half a click", withField(R"("timeline": [{"at": 1, "action": "turn", "knob": "heading", "clicks": 1.5}])"),
         {"timeline[0].clicks: must be a whole number"}},
        {"unknown knob", withField(R"("timeline": [{"at": 1, "action": "turn", "knob": "range", "clicks": 1}])"),
         {"timeline[0].knob: unknown knob 'range'"}},
        {"empty gps entry", withField(R"("timeline": [{"at": 1, "action": "gps"}])"), {"timeline[0]: a gps entry changes nothing"}},
        {"direct-to past the plan", withField(R"("timeline": [{"at": 1, "action": "gps", "directTo": 2}])"),
         {"timeline[0].directTo: waypoint 2 is past the flight plan of 2"}},
        {"active waypoint past the plan", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "gps": {"flightPlan": ["A"], "activeWaypoint": 1}})",
         {"gps.activeWaypoint: waypoint 1 is past the flight plan of 1"}},
        {"addon state", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "gps": {"addon": "on"}})",
         {"gps.addon: unknown add-on GPS state 'on'"}},
        {"version word", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "gps": {"addonVersionWord": "0x1G000"}})",
         {"gps.addonVersionWord", "hexadecimal"}},
        {"lateral mode", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "autopilot": {"lateralMode": "loc"}})",
         {"autopilot.lateralMode: unknown lateral mode 'loc'"}},
        {"ident and frequency", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "radios": {"nav1": {"ident": "SEA", "frequencyMHz": 116.8}}})",
         {"radios.nav1: give either 'ident' or 'frequencyMHz'"}},
        {"ADF frequency", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "radios": {"adf": {"frequencyKHz": 100}}})",
         {"radios.adf.frequencyKHz: 100 is outside 190 .. 1750"}},
        {"ADF course", withField(R"("timeline": [{"at": 1, "action": "tune", "radio": "adf", "ident": "BF", "courseDeg": 5}])"),
         {"timeline[0].courseDeg: the ADF has no course"}},
        {"NAV in kHz", withField(R"("timeline": [{"at": 1, "action": "tune", "radio": "nav2", "frequencyKHz": 300}])"),
         {"timeline[0]: a NAV radio is tuned in frequencyMHz"}},
        {"name with a path", R"({"name": "../up", "duration": 5, "aircraft": {"lat": 47, "lon": 0}})", {"name: a name must not contain '/'"}},
        {"navigation data", R"({"navdata": "nasa", "duration": 5, "aircraft": {"lat": 47, "lon": 0}})",
         {"navdata: unknown navigation data 'nasa'"}},
        {"failure id", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "failures": [20, -1]})", {"failures[1]: -1 is outside"}},
        {"number beyond a double", "{\"duration\":\n 1e309}", {"test.json:2:6: not valid JSON: number overflow parsing '1e309'"}},
        {"negative number beyond a double", withField(R"("frameEvery": -2e400)"), {"test.json:5:22: not valid JSON: number overflow parsing '-2e400'"}},
        {"duplicate top key", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "duration": 50})",
         {"test.json: duration: the key appears twice"}},
        {"duplicate key in a list", withField(R"("timeline": [{"at": 1, "action": "mark", "label": "a"}, {"at": 1, "at": 2}])"),
         {"test.json: timeline[1].at: the key appears twice"}},
        {"duplicate key deep down", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "gps": {"flightPlan": [[], {"a": {"b": 1, "b": 1}}]}})",
         {"test.json: gps.flightPlan[1].a.b: the key appears twice"}},
        {"name with a NUL", R"({"name": "ils\u0000approach", "duration": 5, "aircraft": {"lat": 47, "lon": 0}})",
         {"test.json: name: a name must not contain control characters"}},
        {"a NUL in a word", R"({"duration": 5, "aircraft": {"lat": 47, "lon": 0}, "autopilot": {"lateralMode": "lo\u0000c"}})",
         {"autopilot.lateralMode: unknown lateral mode 'lo\\x00c' (off,"}},
        {"no time between frames", withField(R"("frameEvery": 0)"), {"test.json: frameEvery: 0:00 is too short"}},
        {"less than a tick between frames", withField(R"("frameEvery": 0.01)"), {"frameEvery", "0.05 s or more"}},
    };
}

// Syntax errors, unknown fields and values out of range all have to arrive as ScenarioError; an
// exception of another type would end the test at that entry.
TEST(ScenarioErrors, ABadScenarioIsRefusedWithFilePlaceAndFault) {
    // The vector returned by the call lives until the loop ends, so the references into it stay
    // valid.
    for (const BadScenario& b : badScenarios()) {
        SCOPED_TRACE(b.name);
        try {
            // The name "test.json" is used for the messages, and the text is passed in directly,
            // so no such file has to exist. The last argument is the folder from which relative
            // file names in the scenario are resolved.
            parseScenario(b.text, "test.json", SOURCE_DIR "/scenarios");
            ADD_FAILURE() << "taken";
        } catch (const ScenarioError& e) {
            const std::string message = e.what();
            // Just the file name is asked for at the front, because what follows differs: a line
            // and column for syntax errors, a JSON path for bad values.
            EXPECT_EQ(message.rfind("test.json", 0), 0u) << message;
            // Every part must be found, in any order; several entries pair the fault with a hint,
            // such as the valid name 'click' offered for 'clik'.
            for (const std::string& part : b.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
}

// A path can be missing, or exist and still not be a file to read. A device such as /dev/null
// would read as empty text and end in a confusing JSON error, so it is refused for its kind.
TEST(ScenarioErrors, WhatIsNotAFileIsNamedForWhatItIs) {
    // The expected text follows the path directly, which is why each one begins with a colon.
    const struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {"/nonexistent/scenario.json", ": cannot be read: no such file"},
        {SOURCE_DIR "/scenarios", ": cannot be read: a directory, not a file"},
        {"/dev/null", ": cannot be read: not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            readScenario(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const ScenarioError& e) {
            // The message must begin with the path exactly as it was given, followed by the
            // reason; more may come after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.path + c.expected, 0), 0u) << e.what();
        }
    }
}

TEST(ScenarioErrors, ASyntaxErrorNamesItsLineAndColumn) {
    // The stray '}' stands on line 3, column 15.
    const std::string text = "{\n  \"duration\": 10,\n  \"aircraft\": }\n}\n";
    // FAIL returns from the test, which is fine here as there is a single case and nothing to
    // clean up.
    try {
        parseScenario(text, "test.json", ".");
        FAIL() << "taken";
    } catch (const ScenarioError& e) {
        // The check stops after "not valid JSON: " and leaves the JSON library's own wording free
        // to change.
        EXPECT_EQ(std::string(e.what()).rfind("test.json:3:15: not valid JSON: ", 0), 0u) << e.what();
    }
}

// Stations and waypoints are checked against the navigation data before anything flies.
TEST(ScenarioErrors, StationsAndWaypointsThatAreNotInTheDataAreNamed) {
    // The same layout as BadScenario, but these texts are sound as JSON and as scenarios; their
    // faults show only against the navigation data.
    struct Case { const char* name; std::string text; std::vector<std::string> parts; };
    // "ADF is an NDB" asks for SEA, which is a station in the data but not an NDB, so a matching
    // ident of the wrong kind is no match. In "far away" the 'near' position replaces the
    // aircraft's as the centre of the 300 nm search. In "flight plan" the search for the second
    // waypoint is centred on latitude 47.933, not on the aircraft's 47.6, and the path names entry
    // [1], as PARNO was found.
    const Case cases[] = {
        {"NAV1 ident", withField(R"("radios": {"nav1": {"ident": "XYZQ"}})"),
         {"test.json: radios.nav1: no VOR or localizer 'XYZQ' within 300 nm of 47.6000, -122.3000"}},
        {"ADF is an NDB", withField(R"("radios": {"adf": "SEA"})"), {"radios.adf: no NDB 'SEA'"}},
        {"far away", withField(R"("radios": {"nav2": {"ident": "SEA", "near": {"lat": 40.0, "lon": -75.0}}})"),
         {"radios.nav2: no VOR or localizer 'SEA' within 300 nm of 40.0000, -75.0000"}},
        {"timeline tuning", withField(R"("timeline": [{"at": 5, "action": "tune", "radio": "adf", "ident": "QQ"}])"),
         {"timeline[0]: no NDB 'QQ'"}},
        {"flight plan", R"({"duration": 5, "aircraft": {"lat": 47.6, "lon": -122.3}, "gps": {"flightPlan": ["PARNO", "NOWHERE"]}})",
         {"test.json: gps.flightPlan[1]: no fix or navaid 'NOWHERE' within 300 nm of 47.933"}},
        {"data files", withField(R"("navdata": {"nav": "nowhere/nav.dat"})"), {"navdata: ", "nowhere/nav.dat is not there"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the try block on purpose: a refusal at this stage would mean the fault
        // was found too early, and it then fails the test instead of passing for the expected
        // error.
        const Scenario s = parseScenario(c.text, "test.json", SOURCE_DIR "/scenarios");
        try {
            // The lookups happen here, before a Flight exists, so a mistyped ident is reported
            // without anything being flown.
            loadNavData(s);
            ADD_FAILURE() << "taken";
        } catch (const ScenarioError& e) {
            for (const std::string& part : c.parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

TEST(ScenarioErrors, ClockTimesAndDefaultsAreReadAsDocumented) {
    // The path given does not have to exist, since the text is passed in; it serves for the name
    // and for messages.
    const Scenario s = parseScenario(R"({
      "duration": "1:02:03.5",
      "aircraft": {"lat": 47.6, "lon": -122.3},
      "timeline": [
        {"at": "2:00", "action": "mark", "label": "b"},
        {"at": 30.5, "action": "tune", "radio": "nav1", "courseDeg": 90},
        {"at": "0:30.5", "action": "click", "control": "brg"}
      ]
    })", "/some/where/clock.json", "/some/where");
    // 1 * 3600 + 2 * 60 + 3.5 = 3723.5; a fraction is allowed on the seconds.
    EXPECT_DOUBLE_EQ(s.durationS, 3723.5);
    // The text has no 'name' field, so the name is taken from the file name without its extension.
    EXPECT_EQ(s.name, "clock");
    ASSERT_EQ(s.timeline.size(), 3u);
    // In time order; entries at the same time keep the order of the file.
    EXPECT_DOUBLE_EQ(s.timeline[0].timeS, 30.5);
    // "tune" at 30.5 and "click" at "0:30.5" are the same moment written in two ways. The sort
    // must be stable for "tune", which comes first in the file, to stay first.
    EXPECT_EQ(actionName(s.timeline[0].action), "tune");
    // The path keeps the entry's position in the file, not its place after sorting, so that a
    // later message points to the entry the user wrote.
    EXPECT_EQ(s.timeline[1].path, "timeline[2]");
    EXPECT_DOUBLE_EQ(s.timeline[2].timeS, 120.0);
    // Defaults: the extract, the autopilot holding altitude in heading mode, no add-on GPS.
    EXPECT_EQ(s.navData.source, NavDataChoice::Source::Extract);
    // An autopilot left out of the scenario is not switched off; it flies in heading mode.
    EXPECT_EQ(s.world.autopilot.lateral, bench::sim::LateralMode::Heading);
    EXPECT_EQ(s.world.gps.addonState, bench::sim::AddonGpsState::NotInstalled);
    EXPECT_FALSE(s.world.panelLightsOn);
    // The parts after a colon need two digits below 60, so "1:60" and "1:5" fail; empty parts,
    // units and a fraction anywhere but on the seconds are refused too.
    for (const char* bad : {"1:60", "1:5", ":30", "1::30", "90s", "1:30:", "1.5:30"}) {
        // The aircraft is sound, which leaves the clock text as the sole cause for the exception.
        EXPECT_THROW(parseScenario(std::string(R"({"duration": ")") + bad + R"(", "aircraft": {"lat": 1, "lon": 1}})",
                                   "t.json", "."),
                     ScenarioError)
            << bad;
    }
}

// Goes further than parsing: each shipped scenario also gets a Flight with the test panel, so a
// station or waypoint missing from the data would show up here.
TEST(ShippedScenarios, EveryScenarioFileReadsAndSetsUpItsFlight) {
    std::vector<std::filesystem::path> files;
    // The iterator does not descend into subfolders, so files below scenarios/, such as those in
    // tracks/, are not picked up.
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/scenarios"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Without this, a wrong folder or extension would leave the loop with nothing to do and the
    // test would pass having checked nothing.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const Scenario s = readScenario(file);
        const auto setup = worldSetup(s);
        // Constructed inside the loop body, so each flight is destroyed before the next file's is
        // made.
        Flight flight(testPanel(), GAUGES_DIR, setup);
        // Runs the gauges' passes on the starting state only; the timeline is not flown, which
        // keeps the test short however long the scenarios are.
        flight.runPasses();
        EXPECT_GT(s.durationS, 0.0);
    }
}

TEST(ShippedScenarios, TheBuiltInScenarioIsTheDefaultFile) {
    std::ifstream in(SOURCE_DIR "/scenarios/default.json");
    std::stringstream text;
    text << in.rdbuf();
    // Compared character by character, so a change of blanks or line ends in default.json also
    // calls for a rebuild. If the file cannot be opened, the text stays empty and the comparison
    // fails.
    EXPECT_EQ(builtInScenarioText(), text.str()) << "rebuild: the built-in copy is stale";
    EXPECT_EQ(builtInScenario().name, "default");
}

// Every source alike: malformed record lines are left out and listed with their numbers (a copy
// of FlightGear's worldwide data has glideslope lines without a frequency); "strict" refuses them.
TEST(ScenarioErrors, MalformedNavDataLinesAreSkippedAndListedUnlessTheScenarioIsStrict) {
    // The process id keeps the folder apart from those of other test processes running at the same
    // time.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scenario_navdata_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "nav.dat") << "I\n810 Version\n"
                                      "3  47.43538889 -122.30961111    354 11680 130   19.0 SEA  SEATTLE VORTAC\n"
                                      "6  40.75644400  016.94085000   1184        10  300321.163  LIBV 32L GS\n"
                                      "6  40.75644400  016.94085000   1184        10  300321.163  LIBV 32R GS\n"
                                      "3  47.5 -122.0  100 11720 130  19.0 XXX  BROKEN VOR\n"
                                      "6  40.75644400  016.94085000   1184        10  300321.163  LIBV 14L GS\n"
                                      "99\n";
    // Left open on purpose: the navdata object still lacks its closing brace, so that each loop
    // can append an option and then "}}" to close navdata and the scenario.
    const std::string base = R"({"duration": 5, "aircraft": {"lat": 47.6, "lon": -122.3}, "radios": {"nav1": {"ident": "SEA"}},
                                 "navdata": {"nav": "nav.dat")";
    // Two spellings of one choice: "strict": true and "skipMalformedLines": false must both refuse
    // the data.
    for (const char* strict : {R"(, "strict": true)", R"(, "skipMalformedLines": false)"}) {
        try {
            // refused.json is never written; nav.dat is found through the folder given as the last
            // argument.
            loadNavData(parseScenario(base + strict + "}}", (dir / "refused.json").string(), dir));
            ADD_FAILURE() << "taken: " << strict;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("nav.dat:4: bad range '300321.163'"), std::string::npos) << e.what();
        }
    }
    // Leaving the option out must behave like "strict": false, so skipping is the default.
    for (const char* lenient : {"", R"(, "strict": false)"}) {
        const auto data = loadNavData(parseScenario(base + lenient + "}}", (dir / "skipped.json").string(), dir));
        EXPECT_EQ(data->stations().size(), 2u);
        ASSERT_EQ(data->skippedLines().size(), 3u);
        // The 2 limits how many lines are spelled out, not how many are counted.
        const std::string note = skippedLinesNote(*data, 2);
        // The total covers all three skipped lines, including the one that is not listed.
        EXPECT_EQ(note.rfind("navigation data: 3 malformed lines skipped", 0), 0u) << note;
        EXPECT_NE(note.find("nav.dat:4: bad range '300321.163'"), std::string::npos) << note;
        EXPECT_NE(note.find("nav.dat:5: "), std::string::npos) << note;
        EXPECT_EQ(note.find("nav.dat:7: "), std::string::npos) << "only the first few";
        EXPECT_NE(note.find("; and 1 more"), std::string::npos) << note;
    }
    // The extract and FlightGear's data take the same choice.
    const Scenario s = parseScenario(R"({"duration": 5, "aircraft": {"lat": 47.6, "lon": -122.3}, "navdata": {"source": "extract", "strict": true}})",
                                     (dir / "extract.json").string(), dir);
    EXPECT_EQ(s.navData.source, NavDataChoice::Source::Extract);
    // The setting is stored the other way round from the field: "strict": true becomes
    // skipMalformedLines == false.
    EXPECT_FALSE(s.navData.skipMalformedLines);
    // A named source and a data file of one's own exclude each other. The refusal comes while
    // parsing, so it does not matter that no file "x" exists.
    EXPECT_THROW(parseScenario(R"({"duration": 5, "aircraft": {"lat": 47.6, "lon": -122.3}, "navdata": {"source": "extract", "nav": "x"}})",
                               (dir / "both.json").string(), dir),
                 ScenarioError);
    // Runs last because the scenarios above name files in this folder.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace scenario_tests

