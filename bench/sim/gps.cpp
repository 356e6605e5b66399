/*
 * Follows a flight plan leg by leg and turns the aircraft's position into guidance, which the
 * add-on unit then publishes as magnetic values in its data block. GpsNavigator::update moves to
 * the next leg, while guidance only reads the current one, so update has to run first for guidance
 * to reflect a waypoint just passed. The bearing to the active waypoint is cached, since both
 * calls need it for the same position.
 */
#include "bench/sim/gps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bench/sim/units.h"

namespace bench::sim {

namespace {
constexpr double kZeroLegM = 1.0;  // shorter legs have no direction of their own
}  // namespace

GpsNavigator::GpsNavigator(std::vector<Waypoint> plan, LatLon aircraft) : plan_(std::move(plan)) {
    if (!plan_.empty()) activate(0, aircraft);
}

// The first waypoint has no predecessor, so its leg starts at the aircraft; later legs start at
// the waypoint before, wherever the aircraft is.
void GpsNavigator::activate(size_t index, LatLon aircraft) {
    requireInPlan(index);
    startLeg(index, index == 0 ? aircraft : plan_[index - 1].position);
}

void GpsNavigator::directTo(size_t index, LatLon aircraft) {
    requireInPlan(index);
    startLeg(index, aircraft);
}

// Guards the plan_ indexing in startLeg. With an empty plan, every index throws.
void GpsNavigator::requireInPlan(size_t index) const {
    if (index >= plan_.size())
        throw std::out_of_range("waypoint " + std::to_string(index) + " is past the flight plan");
}

// The leg's own geometry is fixed until the next leg starts: solved once here.
void GpsNavigator::startLeg(size_t index, LatLon from) {
    active_ = index;
    legStart_ = from;
    leg_ = inverse(legStart_, plan_[active_].position);
    legPath_.emplace(legStart_, leg_.azimuthDeg);
    // The cache is keyed by aircraft position alone, so a new target must clear it.
    toActive_.reset();
}

// Requires a non-empty plan. The reference holds until a call with another position or the start
// of another leg.
const GeodesicResult& GpsNavigator::toActive(LatLon aircraft) const {
    if (!toActive_ || toActive_->first != aircraft)
        toActive_.emplace(aircraft, inverse(aircraft, plan_[active_].position));
    return toActive_->second;
}

// Compares the bearing to the waypoint with the leg's arrival direction. Arriving on 090, a
// bearing of 085 is still ahead and 270 is behind; exactly 90 degrees off is not yet passed.
bool GpsNavigator::passedActive(LatLon aircraft) const {
    // Counting a zero-length leg as passed lets update skip a waypoint repeated in the plan.
    if (leg_.distanceM < kZeroLegM) return true;
    return std::fabs(wrap180(toActive(aircraft).azimuthDeg - leg_.azimuthAtEndDeg)) > 90.0;
}

// Loops because one position can lie beyond several waypoints. The last waypoint stays active
// after it is passed.
void GpsNavigator::update(LatLon aircraft) {
    while (active_ + 1 < plan_.size() && passedActive(aircraft)) startLeg(active_ + 1, plan_[active_].position);
}

GpsGuidance GpsNavigator::guidance(LatLon aircraft) const {
    GpsGuidance g;
    if (plan_.empty()) return g;
    const Waypoint& wp = plan_[active_];
    g.active = true;
    g.activeIndex = active_;
    g.ident = wp.ident.c_str();
    const GeodesicResult& toWp = toActive(aircraft);
    g.distanceM = toWp.distanceM;
    g.bearingTrueDeg = toWp.azimuthDeg;
    // A leg this short has no usable azimuth, so the track points straight at the waypoint and no
    // cross-track is computed.
    if (leg_.distanceM < kZeroLegM) {
        g.desiredTrackTrueDeg = toWp.azimuthDeg;
        g.to = true;
        return g;
    }
    const CrossTrack ct = crossTrack(legStart_, leg_.azimuthDeg, aircraft);
    g.crossTrackRightM = ct.offsetRightM;
    // Before the start or beyond the end of the leg, the track is taken at the nearer end.
    const double alongM = std::clamp(ct.alongM, 0.0, leg_.distanceM);
    double trackDeg = leg_.azimuthDeg;
    // A geodesic's true azimuth changes along its length, so the desired track is read abeam the
    // aircraft, not at the leg start.
    legPath_->at(alongM, &trackDeg);
    g.desiredTrackTrueDeg = trackDeg;
    g.to = std::fabs(wrap180(toWp.azimuthDeg - leg_.azimuthAtEndDeg)) <= 90.0;
    return g;
}

SimulatorGps::SimulatorGps(bool installed, uint32_t formatWord) : installed_(installed) {
    block_.formatWord = formatWord;
}

// Validity depends only on the plan having waypoints, not on position or progress.
void SimulatorGps::update(const GpsNavigator& navigator) {
    block_.dataValidWord = navigator.plan().empty() ? 0u : 1u;
}

AddonGps::AddonGps(AddonGpsState state, uint32_t versionWord) : state_(state) {
    block_.versionWord = versionWord;
    block_.waypointName = "";
    setState(state);
}

void AddonGps::setState(AddonGpsState state) {
    state_ = state;
    block_.activeWord = state == AddonGpsState::Active ? 1u : 0u;
}

// Fills in guidance whatever the unit's state; activeWord changes only in setState. A true bearing
// of 5 with 15 degrees east variation becomes 350.
void AddonGps::update(const GpsGuidance& g, double variationDeg) {
    block_.waypointDistanceNm = g.distanceM / kMetresPerNm;
    block_.waypointBearingDeg = g.active ? wrap360(g.bearingTrueDeg - variationDeg) : 0.0;
    block_.desiredCourseDeg = g.active ? wrap360(g.desiredTrackTrueDeg - variationDeg) : 0.0;
    block_.crossTrackErrorNm = g.crossTrackRightM / kMetresPerNm;
    block_.toFromWord = g.active && g.to ? 1u : 0u;
    block_.waypointName = g.ident;
}

}  // namespace bench::sim
