/*
 * Builds a flight that follows a recorded track. trackScenario makes a whole scenario from the
 * track alone: it sets the duration, attaches the track, tunes the radios to stations received at
 * the start and points the GPS at the track's end, adding a line to `said` for each choice.
 * replayInstead attaches a track to an existing scenario and reports the timeline entries that had
 * to give way. shortFlightWarning tells when the flight ends before its track.
 */
#include "bench/scenario/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/scenario/built_in_files.h"
#include "bench/scenario/json_fields.h"
#include "bench/sim/units.h"

namespace bench::scenario {

namespace {

// The station is borrowed from the navigation database, which must outlive this record.
struct Received {
    const sim::Station* station = nullptr;
    double distanceM = 0.0;
};

// The stations of these kinds whose range reaches `at`, nearest first (of equally near ones, the
// one read first).
std::vector<Received> receivedAt(const sim::NavDatabase& data, sim::LatLon at, std::initializer_list<sim::StationKind> kinds) {
    std::vector<Received> found;
    for (const sim::Station& s : data.stations()) {
        if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) continue;
        const double distanceM = sim::inverse(s.position, at).distanceM;
        // Ranges are in nautical miles and distances in metres, hence the conversion; a station
        // exactly at its range still counts as received.
        if (distanceM <= s.rangeNm * sim::kMetresPerNm) found.push_back(Received{.station = &s, .distanceM = distanceM});
    }
    std::stable_sort(found.begin(), found.end(), [](const Received& a, const Received& b) { return a.distanceM < b.distanceM; });
    return found;
}

// A whole number of degrees, 0 to 359.
double wholeDegrees(double deg) { return sim::wrap360(std::round(sim::wrap360(deg))); }

// Pads to three digits as courses are written: 7 becomes "007".
std::string degreesText(double deg) {
    char text[16];
    std::snprintf(text, sizeof text, "%03.0f", deg);
    return text;
}

std::string stationText(const Received& r) {
    const sim::Station& s = *r.station;
    char text[160];
    if (s.kind == sim::StationKind::Ndb)
        std::snprintf(text, sizeof text, "%s (NDB %d kHz, %.1f nm)", s.ident.c_str(), s.frequencyKHz, r.distanceM / sim::kMetresPerNm);
    else
        std::snprintf(text, sizeof text, "%s (%s %.2f MHz, %.1f nm)", s.ident.c_str(), std::string(sim::kindName(s.kind)).c_str(),
                      s.frequencyKHz / 1000.0, r.distanceM / sim::kMetresPerNm);
    return text;
}

// NAV tuning to a station, pinned to it by its own position, with the course a pilot would set
// there: a VOR's course to the station (the needle centred, TO), a localizer's own course.
double navCourseDeg(const sim::NavDatabase& data, const sim::Station& s, sim::LatLon at) {
    // The localizer's course is true, so the variation at the aircraft is taken off to make it
    // magnetic: 100 true with a variation of 10 gives 90.
    if (sim::isLocalizer(s.kind)) return wholeDegrees(s.courseTrueDeg - data.magneticVariationDeg(at));
    // The azimuth runs from the station to the aircraft, and the VOR's own slaved variation, not
    // the local one, turns it into a radial. Azimuth 90 with variation 10 is radial 80, so the
    // course to the station is 260; wholeDegrees brings sums of 360 or more back into range.
    const double radialDeg = sim::inverse(s.position, at).azimuthDeg - s.slavedVariationDeg;
    return wholeDegrees(radialDeg + 180.0);
}

}  // namespace

Scenario trackScenario(std::shared_ptr<const sim::RecordedTrack> track, std::vector<std::string>& said,
                       std::optional<double> durationS) {
    Scenario s;
    s.source = track->source();
    s.name = std::filesystem::path(track->source()).stem().string();
    // A source with no usable file stem still needs a scenario name.
    if (s.name.empty() || s.name == "." || s.name == "..") s.name = "replay";
    s.description = "replay of " + track->source();
    s.baseDir = kRepositoryScenariosDir;
    // A given duration replaces the track's own, so a track longer than the limit can still be
    // replayed in part.
    s.durationS = durationS.value_or(track->durationS());
    if (s.durationS <= 0.0) throw ScenarioError(track->source() + ": the track has a single moment: nothing to replay");
    if (s.durationS > kMaxDurationS)
        throw ScenarioError(track->source() + ": the track lasts " + clockText(s.durationS) + ", longer than the " +
                            clockText(kMaxDurationS) + " a flight may: give a scenario with a 'duration', or --duration");
    (void)replayInstead(s, track);

    const std::shared_ptr<const sim::NavDatabase> data = loadNavData(s);
    // Has to follow replayInstead: before that the scenario has no track, and this would be the
    // default position of a new scenario.
    const sim::LatLon start = s.world.aircraft.position;
    char where[96];
    std::snprintf(where, sizeof where, "%.4f, %.4f", start.latDeg, start.lonDeg);
    said.push_back((durationS ? "the flight lasts " : "the flight lasts the track, ") + clockText(s.durationS) + ", from " + where);

    const std::vector<Received> nav =
        receivedAt(*data, start, {sim::StationKind::Vor, sim::StationKind::IlsLocalizer, sim::StationKind::Localizer});
    // The two arrays run in parallel, so index i reaches both the tuning and the course of radio i
    // + 1. The nearest station goes to nav1, the second nearest to nav2.
    sim::RadioTuning* tunings[] = {&s.world.radios.nav1, &s.world.radios.nav2};
    double* courses[] = {&s.world.radios.nav1CourseDeg, &s.world.radios.nav2CourseDeg};
    for (size_t i = 0; i < 2; ++i) {
        const std::string radio = "nav" + std::to_string(i + 1);
        // With one station received, nav1 is tuned and nav2 reports "no second"; with none, both
        // report "no". An untuned radio keeps the scenario's defaults.
        if (i >= nav.size()) {
            said.push_back(radio + ": not tuned, " + (nav.empty() ? "no" : "no second") + " VOR or localizer is received at the start");
            continue;
        }
        const sim::Station& st = *nav[i].station;
        *tunings[i] = sim::RadioTuning{.ident = st.ident, .frequency = 0.0, .near = st.position};
        *courses[i] = navCourseDeg(*data, st, start);
        said.push_back(radio + ": " + stationText(nav[i]) + ", course " + degreesText(*courses[i]));
    }
    const std::vector<Received> ndb = receivedAt(*data, start, {sim::StationKind::Ndb});
    if (ndb.empty()) {
        said.push_back("adf: not tuned, no NDB is received at the start");
    } else {
        s.world.radios.adf = sim::RadioTuning{.ident = ndb[0].station->ident, .frequency = 0.0, .near = ndb[0].station->position};
        said.push_back("adf: " + stationText(ndb[0]));
    }

    // Both GPS units on, flying to where the track ends.
    const sim::LatLon end = track->points().back().position;
    s.world.gps.simulatorGpsInstalled = true;
    s.world.gps.addonState = sim::AddonGpsState::Active;
    s.world.gps.flightPlan = {sim::WaypointSetup{.ident = kTrackEndWaypoint, .position = end, .near = std::nullopt}};
    // The buffer can be reused because the earlier message already copied its text into a string.
    std::snprintf(where, sizeof where, "%.4f, %.4f", end.latDeg, end.lonDeg);
    said.push_back(std::string("gps: both units on, direct to the track's last point ") + kTrackEndWaypoint + " (" + where + ")");
    return s;
}

// Returns empty text when nothing was set aside, otherwise one message listing each entry by path,
// action and time. The track is moved into replayTrack, so the message takes its name from
// s.world.track instead.
std::string replayInstead(Scenario& s, std::shared_ptr<const sim::RecordedTrack> track) {
    const std::vector<TimelineEntry> setAside = replayTrack(s, std::move(track));
    if (setAside.empty()) return {};
    std::string list;
    for (const TimelineEntry& e : setAside) list += (list.empty() ? "" : ", ") + e.path + " " + actionName(e.action) + " at " + clockText(e.timeS);
    return s.source + ": set aside while the aircraft follows " + s.world.track->source() + " (they move the aircraft): " + list;
}

// `whose` says where the flight's duration came from. A flight of 600 s on a track of 900 s gives
// a warning with 10:00 and 15:00; equal lengths, or a scenario without a track, give none.
std::optional<std::string> shortFlightWarning(const Scenario& s, const std::string& whose) {
    if (!s.world.track || s.durationS >= s.world.track->durationS()) return std::nullopt;
    return "the flight lasts " + clockText(s.durationS) + " (" + whose + "), the track " + s.world.track->source() + " " +
           clockText(s.world.track->durationS()) + ": the replay stops at " + clockText(s.durationS) + ", before the track ends";
}

}  // namespace bench::scenario
