// Replaying a recorded track: the scenario a track makes on its own (the flight lasts the track,
// the radios tuned to what is received where it starts), and a scenario flown along a track in
// place of its own aircraft.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/scenario/scenario.h"

namespace bench::scenario {

// The name the flight plan gives the track's last point in a replay of the track alone.
inline constexpr const char* kTrackEndWaypoint = "END";

// The scenario of a track alone: named after the file, the repository's navigation data extract,
// the flight as long as the track; NAV1 and NAV2 on the two nearest VORs or localizers received at
// the track's first point (a VOR's course to it, a localizer's own course), the ADF on the nearest
// NDB received, both GPS units on with a flight plan to the track's last point. `said` gets a line
// for each choice. `durationS`, when given, is how long the flight lasts instead. Throws
// ScenarioError for a track of a single moment, or longer than a day without `durationS`.
Scenario trackScenario(std::shared_ptr<const sim::RecordedTrack> track, std::vector<std::string>& said,
                       std::optional<double> durationS = {});

// The scenario flown along `track` instead of its aircraft: its flight modes and aircraft entries
// are taken out of the timeline; the note lists them (empty when there were none).
std::string replayInstead(Scenario& scenario, std::shared_ptr<const sim::RecordedTrack> track);

// "the flight lasts 4:00 (the scenario's duration), the track ... 9:53: ...": when the flight
// ends before the track does. `whose` says where the flight's length comes from.
std::optional<std::string> shortFlightWarning(const Scenario& scenario, const std::string& whose);

}  // namespace bench::scenario
