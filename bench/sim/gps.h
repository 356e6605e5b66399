// GPS navigation along a flight plan, and the two GPS units of the simulated aircraft: the
// simulator's own GPS (which registers "FS2002 GPS DATA" and delivers its numbers as tokens) and
// an add-on GPS unit (which publishes "RXP GPS DATA"). Both units fly the scenario's one plan and
// are always activated alike, so they share one navigator: the world's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/sim/geo.h"
#include "bench/sim/gps_blocks.h"

namespace bench::sim {

struct Waypoint {
    std::string ident;
    LatLon position;
};

// Where the aircraft stands on the active leg. Bearings and tracks are true here.
struct GpsGuidance {
    bool active = false;             // a flight plan is loaded
    size_t activeIndex = 0;
    const char* ident = "";          // of the active waypoint; lives as long as the navigator
    double distanceM = 0.0;          // to the active waypoint
    double bearingTrueDeg = 0.0;     // to the active waypoint
    double desiredTrackTrueDeg = 0.0;// of the leg, at the point abeam the aircraft
    double crossTrackRightM = 0.0;   // aircraft right of the leg (positive) or left of it
    bool to = false;                 // the active waypoint lies ahead along the leg
};

// Flies legs from waypoint to waypoint. The leg to the first active waypoint starts where the
// aircraft is when the plan is activated (a direct-to), every later one at the waypoint before.
// A waypoint counts as passed once the aircraft crosses the line through it square to the
// leg; the next leg then becomes active at once (no turn anticipation). Past the last waypoint
// the GPS stays on the last leg and shows FROM.
class GpsNavigator {
public:
    GpsNavigator() = default;
    GpsNavigator(std::vector<Waypoint> plan, LatLon aircraft);

    // Makes waypoint `index` active: from the waypoint before it, or from the aircraft for the
    // first one. Throws std::out_of_range for an index past the plan.
    void activate(size_t index, LatLon aircraft);
    // Makes waypoint `index` active on a leg straight from the aircraft.
    void directTo(size_t index, LatLon aircraft);
    // Sequences past waypoints.
    void update(LatLon aircraft);
    GpsGuidance guidance(LatLon aircraft) const;

    const std::vector<Waypoint>& plan() const { return plan_; }
    size_t activeIndex() const { return active_; }

private:
    void requireInPlan(size_t index) const;
    void startLeg(size_t index, LatLon from);
    bool passedActive(LatLon aircraft) const;
    const GeodesicResult& toActive(LatLon aircraft) const;

    std::vector<Waypoint> plan_;
    size_t active_ = 0;
    LatLon legStart_;
    GeodesicResult leg_;  // from legStart_ to the active waypoint
    std::optional<GeodesicPath> legPath_;  // along it, for the desired track abeam the aircraft
    // The geodesic from the aircraft to the active waypoint, kept for the position it was solved
    // for: sequencing and guidance at one position share it.
    mutable std::optional<std::pair<LatLon, GeodesicResult>> toActive_;
};

// The simulator's own GPS. Its block is registered while the unit is installed; dataValidWord
// is 1 while a flight plan is loaded.
class SimulatorGps {
public:
    SimulatorGps(bool installed, uint32_t formatWord);
    void update(const GpsNavigator& navigator);  // block words

    FsGpsDataBlock* block() { return installed_ ? &block_ : nullptr; }
    void setInstalled(bool installed) { installed_ = installed; }
    void setFormatWord(uint32_t word) { block_.formatWord = word; }

private:
    bool installed_;
    FsGpsDataBlock block_{};
};

enum class AddonGpsState { NotInstalled, Inactive, Active };

// The add-on GPS unit. While installed it keeps its block filled from its own navigation,
// active or not; activeWord tells whether it provides navigation. Bearings and courses in the
// block are magnetic; crossTrackErrorNm is positive when the aircraft is RIGHT of the leg (the
// opposite sign to the simulator's cross-track token).
class AddonGps {
public:
    AddonGps(AddonGpsState state, uint32_t versionWord);
    // Fills the block from the navigator's guidance (bearings and tracks true).
    void update(const GpsGuidance& guidance, double variationDeg);

    RxpGpsDataBlock* block() { return state_ == AddonGpsState::NotInstalled ? nullptr : &block_; }
    AddonGpsState state() const { return state_; }
    void setState(AddonGpsState state);
    void setVersionWord(uint32_t word) { block_.versionWord = word; }

private:
    AddonGpsState state_;
    RxpGpsDataBlock block_{};
};

}  // namespace bench::sim
