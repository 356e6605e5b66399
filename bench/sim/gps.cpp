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

void GpsNavigator::activate(size_t index, LatLon aircraft) {
    if (index >= plan_.size()) throw std::out_of_range("waypoint " + std::to_string(index) + " is past the flight plan");
    active_ = index;
    legStart_ = index == 0 ? aircraft : plan_[index - 1].position;
}

void GpsNavigator::directTo(size_t index, LatLon aircraft) {
    activate(index, aircraft);
    legStart_ = aircraft;
}

bool GpsNavigator::passedActive(LatLon aircraft) const {
    const LatLon target = plan_[active_].position;
    const GeodesicResult leg = inverse(legStart_, target);
    if (leg.distanceM < kZeroLegM) return true;
    const double bearingDeg = inverse(aircraft, target).azimuthDeg;
    return std::fabs(wrap180(bearingDeg - leg.azimuthAtEndDeg)) > 90.0;
}

void GpsNavigator::update(LatLon aircraft) {
    while (active_ + 1 < plan_.size() && passedActive(aircraft)) {
        legStart_ = plan_[active_].position;
        ++active_;
    }
}

GpsGuidance GpsNavigator::guidance(LatLon aircraft) const {
    GpsGuidance g;
    if (plan_.empty()) return g;
    const Waypoint& wp = plan_[active_];
    g.active = true;
    g.activeIndex = active_;
    g.ident = wp.ident.c_str();
    const GeodesicResult toWp = inverse(aircraft, wp.position);
    g.distanceM = toWp.distanceM;
    g.bearingTrueDeg = toWp.azimuthDeg;
    const GeodesicResult leg = inverse(legStart_, wp.position);
    if (leg.distanceM < kZeroLegM) {
        g.desiredTrackTrueDeg = toWp.azimuthDeg;
        g.to = true;
        return g;
    }
    const CrossTrack ct = crossTrack(legStart_, leg.azimuthDeg, aircraft);
    g.crossTrackRightM = ct.offsetRightM;
    const double alongM = std::clamp(ct.alongM, 0.0, leg.distanceM);
    double trackDeg = leg.azimuthDeg;
    direct(legStart_, leg.azimuthDeg, alongM, &trackDeg);
    g.desiredTrackTrueDeg = trackDeg;
    g.to = std::fabs(wrap180(toWp.azimuthDeg - leg.azimuthAtEndDeg)) <= 90.0;
    return g;
}

SimulatorGps::SimulatorGps(GpsNavigator navigator, bool installed, uint32_t formatWord)
    : navigator_(std::move(navigator)), installed_(installed) {
    block_.formatWord = formatWord;
}

void SimulatorGps::update(LatLon aircraft) {
    navigator_.update(aircraft);
    block_.dataValidWord = navigator_.plan().empty() ? 0u : 1u;
}

AddonGps::AddonGps(GpsNavigator navigator, AddonGpsState state, uint32_t versionWord)
    : navigator_(std::move(navigator)), state_(state) {
    block_.versionWord = versionWord;
    block_.waypointName = "";
    setState(state);
}

void AddonGps::setState(AddonGpsState state) {
    state_ = state;
    block_.activeWord = state == AddonGpsState::Active ? 1u : 0u;
}

void AddonGps::update(LatLon aircraft, double variationDeg) {
    navigator_.update(aircraft);
    const GpsGuidance g = navigator_.guidance(aircraft);
    block_.waypointDistanceNm = g.distanceM / kMetresPerNm;
    block_.waypointBearingDeg = g.active ? wrap360(g.bearingTrueDeg - variationDeg) : 0.0;
    block_.desiredCourseDeg = g.active ? wrap360(g.desiredTrackTrueDeg - variationDeg) : 0.0;
    block_.crossTrackErrorNm = g.crossTrackRightM / kMetresPerNm;
    block_.toFromWord = g.active && g.to ? 1u : 0u;
    block_.waypointName = g.ident;
}

}  // namespace bench::sim
