/*
 * Works out which navigation data a parsed scenario uses, loads it, and looks up the stations and
 * fixes the scenario names by ident. loadNavData settles the paths, builds the database and hands
 * it to checkStations, which covers the starting radios, then the flight plan, then the timeline,
 * and stops at the first ident it cannot find. Such failures leave as ScenarioError, opening with
 * the scenario's source. The rest ties a scenario to a recorded track and words names and notes
 * for messages. replayTrack alone changes the scenario it is given; the other functions only read
 * theirs.
 */
#include "bench/scenario/scenario.h"

#include <cstdio>

#include "bench/scenario/built_in_files.h"
#include "bench/scenario/json_fields.h"

namespace bench::scenario {

namespace {

// Four decimals are about 11 m of latitude, fine enough to place a search centre in a message, as
// in "47.4354, -122.3097".
std::string describe(sim::LatLon p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f, %.4f", p.latDeg, p.lonDeg);
    return text;
}

std::filesystem::path resolved(const Scenario& s, const std::filesystem::path& p) {
    return p.is_absolute() ? p : s.baseDir / p;
}

// The radio decides which kinds count, so an ident shared by an NDB and a VOR gives the NDB on the
// ADF and the VOR on NAV1 or NAV2. Null means nothing matched.
const sim::Station* findTuned(const sim::NavDatabase& data, const sim::RadioTuning& t, Radio r, sim::LatLon near) {
    if (r == Radio::Adf) return data.findStation(t.ident, {sim::StationKind::Ndb}, near);
    return data.findStation(t.ident, {sim::StationKind::Vor, sim::StationKind::IlsLocalizer, sim::StationKind::Localizer},
                            near);
}

void checkTuning(const Scenario& s, const sim::NavDatabase& data, const sim::RadioTuning& t, Radio r,
                 const std::string& path) {
    // No ident means the radio is untuned or tuned by frequency, so there is nothing to look up.
    if (t.ident.empty()) return;
    // The default centre is where the aircraft starts, also for a timeline entry that comes late
    // in the flight.
    const sim::LatLon near = t.near.value_or(s.world.aircraft.position);
    if (findTuned(data, t, r, near) == nullptr)
        throw ScenarioError(s.source + ": " + path + ": no " + (r == Radio::Adf ? "NDB" : "VOR or localizer") + " '" +
                            t.ident + "' within " + std::to_string(static_cast<int>(sim::NavDatabase::kDefaultSearchNm)) +
                            " nm of " + describe(near) + " in the navigation data");
}

// Walks the plan in order, searching for each ident around the waypoint before it. A long route
// can so reach beyond the search radius of the start, as long as each leg stays within it.
void checkFlightPlan(const Scenario& s, const sim::NavDatabase& data) {
    const std::vector<sim::WaypointSetup>& plan = s.world.gps.flightPlan;
    sim::LatLon previous = s.world.aircraft.position;
    for (size_t i = 0; i < plan.size(); ++i) {
        const sim::WaypointSetup& w = plan[i];
        // A waypoint with coordinates needs no lookup, but it still becomes the centre for the
        // next one.
        if (w.position) {
            previous = *w.position;
            continue;
        }
        const sim::LatLon near = w.near.value_or(previous);
        const sim::Fix* f = data.findFix(w.ident, near);
        const sim::Station* st = data.findStation(
            w.ident, {sim::StationKind::Vor, sim::StationKind::Ndb, sim::StationKind::Dme, sim::StationKind::StandaloneDme},
            near);
        if (f == nullptr && st == nullptr)
            throw ScenarioError(s.source + ": gps.flightPlan[" + std::to_string(i) + "]: no fix or navaid '" + w.ident +
                                "' within " + std::to_string(static_cast<int>(sim::NavDatabase::kDefaultSearchNm)) +
                                " nm of " + describe(near) + " in the navigation data");
        // With both a fix and a station found, the nearer one wins and a tie goes to the fix. The
        // null tests come first, so no distance is taken to a missing one; the throw above leaves
        // at least one of them set.
        const bool fixNearer = f != nullptr && (st == nullptr || sim::approxDistanceM(near, f->position) <=
                                                                     sim::approxDistanceM(near, st->position));
        previous = fixNearer ? f->position : st->position;
    }
}

// The station or fix a flight mode flies by, looked up as the world will look it up.
void checkModeFix(const Scenario& s, const sim::NavDatabase& data, const FlightModeAction& m, const std::string& path) {
    const sim::LatLon near = m.near.value_or(s.world.aircraft.position);
    // Only existence matters here, so the nearer of station and fix is not worked out.
    const bool found =
        data.findStation(m.fixIdent, {sim::StationKind::Vor, sim::StationKind::Ndb, sim::StationKind::StandaloneDme,
                                      sim::StationKind::Dme},
                         near) != nullptr ||
        data.findFix(m.fixIdent, near) != nullptr;
    if (!found)
        throw ScenarioError(s.source + ": " + path + ": no station or fix '" + m.fixIdent + "' within " +
                            std::to_string(static_cast<int>(sim::NavDatabase::kDefaultSearchNm)) + " nm of " +
                            describe(near) + " in the navigation data");
}

}  // namespace

const std::string& builtInScenarioText() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string text = kBuiltInScenarioJson;
    return text;
}

Scenario builtInScenario() {
    // The label stands in for a file path. Were the JSON to carry no name, the scenario would be
    // called "(built-in) default", the label's stem.
    return parseScenario(builtInScenarioText(), "(built-in) default.json", kRepositoryScenariosDir);
}

std::filesystem::path extractFolder(const Scenario& s) {
    const std::filesystem::path beside = s.baseDir / "navdata";
    // nav.dat decides: a navdata folder without it is passed over. The repository's folder is
    // returned untested, and loadNavData checks it.
    if (std::filesystem::exists(beside / "nav.dat")) return beside;
    return std::filesystem::path(kRepositoryScenariosDir) / "navdata";
}

std::shared_ptr<const sim::NavDatabase> loadNavData(const Scenario& s) {
    sim::NavDataPaths paths;
    switch (s.navData.source) {
    case NavDataChoice::Source::Extract: {
        const std::filesystem::path folder = extractFolder(s);
        paths = sim::NavDataPaths{.navDat = folder / "nav.dat", .fixDat = folder / "fix.dat"};
        if (!std::filesystem::exists(paths.navDat))
            throw ScenarioError(s.source + ": navdata: the extract " + paths.navDat.string() + " is not there");
        break;
    }
    case NavDataChoice::Source::FlightGear: {
        const auto installed = sim::installedNavDataPaths();
        if (!installed)
            throw ScenarioError(s.source + ": navdata: FlightGear's data is not installed (" +
                                std::string(sim::kInstalledNavDatPath) + "; Debian package flightgear-data-base)");
        paths = *installed;
        break;
    }
    case NavDataChoice::Source::Files: {
        paths.navDat = resolved(s, s.navData.navDat);
        if (s.navData.fixDat) paths.fixDat = resolved(s, *s.navData.fixDat);
        // A fix file counts as missing only when the scenario names one.
        const bool missing = !std::filesystem::exists(paths.navDat) || (paths.fixDat && !std::filesystem::exists(*paths.fixDat));
        // The fallback replaces both paths even when only one file is missing, so the two files
        // never come from different sources.
        if (missing && s.navData.fallBackToFlightGear) {
            const auto installed = sim::installedNavDataPaths();
            if (!installed)
                throw ScenarioError(s.source + ": navdata: " + paths.navDat.string() +
                                    " is missing and FlightGear's data is not installed either");
            paths = *installed;
        } else if (missing) {
            // If the navigation file exists, it was the fix file that made `missing` true, so
            // fixDat is set when it is dereferenced.
            throw ScenarioError(s.source + ": navdata: " +
                                (std::filesystem::exists(paths.navDat) ? paths.fixDat->string() : paths.navDat.string()) +
                                " is not there");
        }
        break;
    }
    }
    // Set after the switch because its cases assign `paths` as a whole and would overwrite the
    // flag.
    paths.skipMalformedLines = s.navData.skipMalformedLines;
    auto data = std::make_shared<const sim::NavDatabase>(sim::NavDatabase::load(paths));
    // Only the station check is guarded; a sim::DataError from loading goes straight to the
    // caller.
    try {
        checkStations(s, *data);
    } catch (const ScenarioError& e) {
        // A replay far from the data: say that too, it is the likelier fault.
        const auto outside = s.world.track ? s.world.track->outsideNote(*data) : std::nullopt;
        if (!outside) throw;
        throw ScenarioError(std::string(e.what()) + "\n  " + *outside);
    }
    return data;
}

// With five skipped lines and `shown` at 3, the note counts 5, quotes the first three and ends ";
// and 2 more".
std::string skippedLinesNote(const sim::NavDatabase& data, size_t shown) {
    const std::vector<std::string>& lines = data.skippedLines();
    if (lines.empty()) return {};
    std::string note = "navigation data: " + std::to_string(lines.size()) + " malformed line" + (lines.size() == 1 ? "" : "s") +
                       " skipped (\"strict\": true refuses them): ";
    for (size_t i = 0; i < lines.size() && i < shown; ++i) note += (i ? "; " : "") + lines[i];
    if (lines.size() > shown) note += "; and " + std::to_string(lines.size() - shown) + " more";
    return note;
}

void checkStations(const Scenario& s, const sim::NavDatabase& data) {
    checkTuning(s, data, s.world.radios.nav1, Radio::Nav1, "radios.nav1");
    checkTuning(s, data, s.world.radios.nav2, Radio::Nav2, "radios.nav2");
    checkTuning(s, data, s.world.radios.adf, Radio::Adf, "radios.adf");
    checkFlightPlan(s, data);
    for (const TimelineEntry& e : s.timeline) {
        // A tune entry that changes only the course has no tuning to check.
        if (const auto* t = std::get_if<TuneAction>(&e.action); t && t->tuning)
            checkTuning(s, data, *t->tuning, t->radio, e.path);
        if (const auto* m = std::get_if<FlightModeAction>(&e.action); m && !m->fixIdent.empty())
            checkModeFix(s, data, *m, e.path + ".fix");
    }
}

std::string radioName(Radio radio) {
    switch (radio) {
    case Radio::Nav1: return "nav1";
    case Radio::Nav2: return "nav2";
    case Radio::Adf: return "adf";
    }
    return "?";
}

std::vector<TimelineEntry> replayTrack(Scenario& s, std::shared_ptr<const sim::RecordedTrack> track) {
    std::vector<TimelineEntry> setAside;
    // The predicate also collects: each moving entry is copied out before erase_if closes the gap
    // over it.
    std::erase_if(s.timeline, [&setAside](const TimelineEntry& e) {
        const bool moves = std::holds_alternative<FlightModeAction>(e.action) || std::holds_alternative<AircraftAction>(e.action);
        if (moves) setAside.push_back(e);
        return moves;
    });
    // Read before `track` is moved from below. Only position and altitude come from the track
    // here; heading and speeds keep their values.
    const sim::TrackSample start = track->at(0.0);
    s.world.aircraft.position = start.position;
    s.world.aircraft.altitudeM = start.altitudeM;
    s.world.track = std::move(track);
    return setAside;
}

std::vector<std::string> trackNotes(const Scenario& s, const sim::NavDatabase& data) {
    std::vector<std::string> notes;
    if (!s.world.track) return notes;
    const sim::RecordedTrack& t = *s.world.track;
    notes = t.notes();
    if (auto outside = t.outsideNote(data)) notes.push_back(*outside);
    if (t.durationS() < s.durationS)
        notes.push_back(t.source() + ": the track ends at " + clockText(t.durationS()) + ", the flight at " +
                        clockText(s.durationS) + ": the aircraft stays at the track's last point, at rest");
    return notes;
}

const char* flightModeName(const sim::FlightModeSpec& mode) {
    static const char* const names[] = {"arc", "hold", "direct", "intercept", "turn"};
    // Catches a mode added without a name, but not a changed order: the names must follow the
    // variant's alternatives.
    static_assert(std::size(names) == std::variant_size_v<sim::FlightModeSpec>);
    return names[mode.index()];
}

std::string actionName(const Action& action) {
    // Flight modes go by their own mode, so a turn to a heading and a knob turn both read "turn".
    // The "flight mode" entry in the table keeps the later indexes right: SetAction is index 10,
    // "set".
    if (const auto* m = std::get_if<FlightModeAction>(&action)) return flightModeName(m->mode);
    static const char* const names[] = {"click", "turn", "failure", "panelLights", "gps", "autopilot", "aircraft",
                                        "tune", "mark", "flight mode", "set"};
    static_assert(std::size(names) == std::variant_size_v<Action>);
    return names[action.index()];
}

}  // namespace bench::scenario
