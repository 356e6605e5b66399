// A scenario: where the flight takes place (navigation data, stations, flight plan), how it
// starts (aircraft, autopilot, radios, GPS units, lights, failures), how long it lasts, and a
// timeline of what happens when (bezel clicks, knob turns, failures, lights, GPS unit changes,
// autopilot changes, tuning, and marks that name moments for the contact sheet).
// The JSON format is described field by field in scenarios/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bench/scenario/controls.h"
#include "bench/scenario/scenario_error.h"
#include "bench/sim/world.h"

namespace bench::scenario {

struct NavDataChoice {
    enum class Source { Extract, Files, FlightGear };
    Source source = Source::Extract;
    std::filesystem::path navDat;                 // Files
    std::optional<std::filesystem::path> fixDat;  // Files
    bool fallBackToFlightGear = false;            // Files that are missing: use FlightGear's
    // Every source alike: malformed record lines are left out and listed (NavDatabase::skippedLines);
    // "strict": true (or "skipMalformedLines": false) refuses the data at its first one.
    bool skipMalformedLines = true;
};

enum class Radio { Nav1, Nav2, Adf };

struct ClickAction {
    std::string control;  // a control name of bench/host/ehsi_controls.h
    int count = 1;
    std::string gauge;    // the gauge clicked: its name on the panel
};
struct TurnAction {
    Knob knob = Knob::Course;
    int clicks = 0;       // positive right (up), negative left (down)
    std::string gauge;
};
struct FailureAction {
    int32_t id = 0;
    bool on = true;
};
struct PanelLightsAction {
    bool on = true;
};
struct GpsAction {
    std::optional<sim::AddonGpsState> addon;
    std::optional<uint32_t> addonVersionWord;
    std::optional<bool> simulatorGps;
    std::optional<uint32_t> simulatorFormatWord;
    std::optional<size_t> activeWaypoint;
    std::optional<size_t> directTo;
};
struct AutopilotAction {
    std::optional<sim::LateralMode> lateralMode;
    std::optional<double> headingBugDeg;
    std::optional<double> selectedAltitudeFt;
    std::optional<double> verticalSpeedMps;
    std::optional<bool> altitudeHold;
};
struct AircraftAction {
    std::optional<double> groundSpeedMps;
    std::optional<double> verticalSpeedMps;
};
struct TuneAction {
    Radio radio = Radio::Nav1;
    std::optional<sim::RadioTuning> tuning;  // nothing: the course alone changes
    std::optional<double> courseDeg;
};
struct MarkAction {
    std::string label;
};
// A flight mode: arc, hold, direct, intercept, or a turn to a heading in a named direction.
struct FlightModeAction {
    sim::FlightModeSpec mode;          // its fix is looked up when the entry is carried out
    std::string fixIdent;              // the station or fix it flies by (none for a turn)
    std::optional<sim::LatLon> near;   // where to look for it: default the aircraft
    sim::LateralMode then = sim::LateralMode::Off;  // after an arc, direct-to or turn ends
};

// A simulator variable the gauges read, held at a value (over what the world supplies) until it is
// let go, as bench frame's --set gives it.
struct SetAction {
    int32_t token = 0;
    std::optional<std::string> value;  // as written ("90", "SEA", "0x40"); nothing: let go
};

using Action = std::variant<ClickAction, TurnAction, FailureAction, PanelLightsAction, GpsAction, AutopilotAction,
                            AircraftAction, TuneAction, MarkAction, FlightModeAction, SetAction>;

struct TimelineEntry {
    double timeS = 0.0;
    Action action;
    std::string path;  // "timeline[3]", for messages
};

struct Scenario {
    std::string name;            // the file's stem unless the scenario names itself
    std::string description;
    std::string source;          // the file, for messages
    std::filesystem::path baseDir;  // relative paths in the scenario start here
    NavDataChoice navData;
    std::optional<std::filesystem::path> panel;  // panel.cfg to use, when the scenario names one
    sim::WorldSetup world;       // all but the navigation data, which loadNavData reads
    double durationS = 0.0;
    std::optional<double> frameEveryS;
    std::vector<TimelineEntry> timeline;  // in time order (entries at the same time keep file order)
};

constexpr double kMaxDurationS = 24.0 * 3600.0;

// `source` names the text in messages; `baseDir` is where relative paths start.
Scenario parseScenario(const std::string& text, const std::string& source, const std::filesystem::path& baseDir);
Scenario readScenario(const std::filesystem::path& file);
// A scenario file's text, checked and read as readScenario reads it.
std::string readScenarioText(const std::filesystem::path& file);
// One timeline entry in the file's format, with the same checks and messages as an entry of the
// file (its time within the scenario's duration): `source` and `path` name it in messages.
TimelineEntry parseTimelineEntry(const nlohmann::json& entry, const std::string& path, const std::string& source,
                                 const Scenario& scenario);

// The scenario built into the bench (a copy of scenarios/default.json), read as if it stood in
// the repository's scenarios/ folder.
const std::string& builtInScenarioText();
Scenario builtInScenario();

// The scenarios/navdata/ extract: beside the scenario when there, else the repository's.
std::filesystem::path extractFolder(const Scenario& scenario);
// Reads the navigation data the scenario asks for, then checks every station the scenario tunes
// by ident against it. Throws ScenarioError (naming the file and field) or sim::DataError.
std::shared_ptr<const sim::NavDatabase> loadNavData(const Scenario& scenario);
// "navigation data: 4 malformed lines skipped: nav.dat:1203: ...; ... (and 1 more)": the count
// and the first few lines; empty when none was skipped.
std::string skippedLinesNote(const sim::NavDatabase& data, size_t shown = 3);
void checkStations(const Scenario& scenario, const sim::NavDatabase& data);

// Flies the scenario along a recorded track (the scenario's `track`, or bench run --track): the
// aircraft starts where the track does. The entries that move the aircraft themselves (flight
// modes, aircraft changes) cannot go with a track: they leave the timeline and are returned.
std::vector<TimelineEntry> replayTrack(Scenario& scenario, std::shared_ptr<const sim::RecordedTrack> track);
// What bench run says about a replay: the track's gaps and jumps, whether it leaves the area of
// the navigation data, and whether it ends before the flight does.
std::vector<std::string> trackNotes(const Scenario& scenario, const sim::NavDatabase& data);

std::string actionName(const Action& action);  // the entry's "action"
const char* flightModeName(const sim::FlightModeSpec& mode);  // "arc", "hold", ...
std::string radioName(Radio radio);

}  // namespace bench::scenario
