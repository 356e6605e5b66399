/*
 * Builds a simulated flight from a checked setup and moves it on in time, keeping one set of
 * indications, `ind_`, in agreement with the aircraft, the radios and the flight plan. step()
 * steers by those indications, moves the aircraft in substeps of at most 0.1 s, or puts it where a
 * recorded track has it, and ends in refresh(), which receives them anew and feeds both GPS units.
 * The setters check a request, store it, and call refresh() where the indications depend on it; a
 * rejected request throws before the stored state is touched.
 */
#include "bench/sim/world.h"

#include <cmath>
#include <cstdio>

#include "bench/sim/key_events.h"
#include "bench/sim/units.h"
#include "contract/tokens.h"

namespace bench::sim {

namespace {

constexpr double kMaxTurnRateDegPerS = 30.0;
constexpr double kMinNavFrequencyMHz = 108.0;
constexpr double kMaxNavFrequencyMHz = 118.0;
constexpr double kMinAdfFrequencyKHz = 190.0;
constexpr double kMaxAdfFrequencyKHz = 1750.0;
constexpr double kKHzPerMHz = 1000.0;

// The hemisphere letter carries the sign, so the number is printed without it: latitude -33.5,
// longitude 151.25 gives "33.5000S 151.2500E".
std::string describe(LatLon p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f%c %.4f%c", std::fabs(p.latDeg), p.latDeg < 0 ? 'S' : 'N',
                  std::fabs(p.lonDeg), p.lonDeg < 0 ? 'W' : 'E');
    return text;
}

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value)) throw SetupError(std::string(what) + " must be a finite number");
}

// Both limits are accepted. The finite check has to come first: a NaN compares false with either
// limit and would otherwise pass as in range.
void requireWithin(double value, double low, double high, const char* what) {
    requireFinite(value, what);
    if (value < low || value > high)
        throw SetupError(std::string(what) + " " + std::to_string(value) + " is outside " +
                         std::to_string(low) + " .. " + std::to_string(high));
}

void requirePosition(LatLon p, const std::string& what) {
    if (!isValid(p)) throw SetupError(what + ": latitude/longitude out of range or not finite");
}

// The heading needs only to be finite, because the callers wrap it into one circle after this
// check. Speed over the ground cannot be negative; vertical speed may have either sign.
void validateAircraft(const AircraftState& a) {
    requirePosition(a.position, "aircraft position");
    requireWithin(a.altitudeM, kMinAltitudeM, kMaxAltitudeM, "aircraft altitude (m)");
    requireFinite(a.headingDeg, "aircraft heading");
    requireWithin(a.groundSpeedMps, 0.0, kMaxGroundSpeedMps, "ground speed (m/s)");
    requireWithin(a.verticalSpeedMps, -kMaxVerticalSpeedMps, kMaxVerticalSpeedMps, "vertical speed (m/s)");
}

void validateAutopilot(const AutopilotSettings& s) {
    requireFinite(s.headingBugDeg, "heading bug");
    // The setting is in feet while the limits are in metres, so the limits are converted, not the
    // value; the error message then speaks in the unit of the request.
    requireWithin(s.selectedAltitudeFt, kMinAltitudeM / kMetresPerFoot, kMaxAltitudeM / kMetresPerFoot,
                  "selected altitude (ft)");
    // A magnitude: zero and negative values are refused, so the sign of this setting cannot tell a
    // climb from a descent.
    requireWithin(s.verticalSpeedMps, 0.1, kMaxVerticalSpeedMps, "autopilot vertical speed (m/s)");
    requireWithin(s.turnRateDegPerS, 0.1, kMaxTurnRateDegPerS, "autopilot turn rate (deg/s)");
}

// A database handed in is shared, not read again, so several worlds can use one. When nothing is
// found the world still gets an empty database, never null, which is why the rest of the code
// dereferences navData_ unchecked. A radio can then still be tuned by frequency, but tuning by
// ident throws.
std::shared_ptr<const NavDatabase> loadNavData(const WorldSetup& setup) {
    if (setup.navData) return setup.navData;
    if (setup.navDataPaths) return std::make_shared<const NavDatabase>(NavDatabase::load(*setup.navDataPaths));
    if (const auto installed = installedNavDataPaths())
        return std::make_shared<const NavDatabase>(NavDatabase::load(*installed));
    return std::make_shared<const NavDatabase>();
}

// Callers count receivers from 1, the arrays from 0: receiver 2 is index 1. Anything else throws
// before an array is touched.
int receiverIndex(int receiver) {
    if (receiver != 1 && receiver != 2) throw SetupError("NAV receiver must be 1 or 2, not " + std::to_string(receiver));
    return receiver - 1;
}

}  // namespace

// navData_ is declared ahead of the other members, so it is loaded before markers_ is built from
// it. In the body the order matters too: the aircraft's position must be settled and checked
// before radios and waypoints are resolved, since it is the default centre of their searches.
World::World(const WorldSetup& setup)
    : navData_(loadNavData(setup)),
      variationOverrideDeg_(setup.magneticVariationDeg),
      aircraft_(setup.aircraft),
      autopilotSettings_(setup.autopilot),
      markers_(*navData_),
      simGps_(setup.gps.simulatorGpsInstalled, setup.gps.simulatorFormatWord),
      addonGps_(setup.gps.addonState, setup.gps.addonVersionWord),
      panelLights_(setup.panelLightsOn),
      failures_(setup.failures.begin(), setup.failures.end()) {
    track_ = setup.track;
    // Overwrites the setup's aircraft with the track's state at time 0, ahead of the validation,
    // so that the checks below apply to the state really flown.
    if (track_) followTrack();
    validateAircraft(aircraft_);
    validateAutopilot(autopilotSettings_);
    if (variationOverrideDeg_) requireWithin(*variationOverrideDeg_, -180.0, 180.0, "magnetic variation");
    aircraft_.headingDeg = wrap360(aircraft_.headingDeg);
    autopilotSettings_.headingBugDeg = wrap360(autopilotSettings_.headingBugDeg);
    // Each of these calls runs refresh() while the radios are still untuned and the plan is empty;
    // the indications that count come from the refresh() at the end.
    setNavCourse(1, setup.radios.nav1CourseDeg);
    setNavCourse(2, setup.radios.nav2CourseDeg);
    navTuning_[0] = resolveTuning(setup.radios.nav1, false, "NAV1");
    navTuning_[1] = resolveTuning(setup.radios.nav2, false, "NAV2");
    adfTuning_ = resolveTuning(setup.radios.adf, true, "ADF");

    const std::vector<Waypoint> plan = resolvePlan(setup.gps.flightPlan);
    // Index 0 is let through even for an empty plan, since it is the default of a setup without
    // one. With three waypoints, 0 to 2 are accepted and 3 throws.
    if (setup.gps.activeWaypoint != 0 && setup.gps.activeWaypoint >= plan.size())
        throw SetupError("active waypoint " + std::to_string(setup.gps.activeWaypoint) +
                         " is past the flight plan of " + std::to_string(plan.size()));
    gps_ = GpsNavigator(plan, aircraft_.position);
    // activateWaypoint() rejects every index of an empty plan, hence the condition. The refresh()
    // after it covers that case.
    if (!plan.empty()) activateWaypoint(setup.gps.activeWaypoint);
    refresh();
}

// An ident takes precedence over a frequency. It is looked up once, so the radio stays on that
// station as the aircraft moves away; the stored pointer refers into navData_, which the world
// keeps alive. A tuning by frequency stores no station and leaves the choice to the receiver.
Tuning World::resolveTuning(const RadioTuning& t, bool adf, const char* radioName) const {
    if (!t.ident.empty()) {
        const LatLon near = t.near.value_or(aircraft_.position);
        requirePosition(near, std::string(radioName) + " search position");
        const Station* s =
            adf ? navData_->findStation(t.ident, {StationKind::Ndb}, near)
                : navData_->findStation(t.ident, {StationKind::Vor, StationKind::IlsLocalizer, StationKind::Localizer},
                                        near);
        if (s == nullptr)
            throw SetupError(std::string(radioName) + ": no " + (adf ? "NDB" : "VOR or localizer") + " '" + t.ident +
                             "' within " + std::to_string(static_cast<int>(NavDatabase::kDefaultSearchNm)) +
                             " nm of " + describe(near));
        return Tuning{.station = s, .frequencyKHz = s->frequencyKHz};
    }
    // Zero means not tuned, so it has to be caught before the range checks, which would reject it.
    if (t.frequency == 0.0) return Tuning{};
    if (adf) {
        requireWithin(t.frequency, kMinAdfFrequencyKHz, kMaxAdfFrequencyKHz, "ADF frequency (kHz)");
        return Tuning{.station = nullptr, .frequencyKHz = static_cast<int32_t>(std::lround(t.frequency))};
    }
    requireWithin(t.frequency, kMinNavFrequencyMHz, kMaxNavFrequencyMHz, "NAV frequency (MHz)");
    // Rounded, not truncated: a decimal such as 110.3 has no exact binary form, and a product a
    // hair below 110300 would lose a whole kHz in the cast.
    return Tuning{.station = nullptr, .frequencyKHz = static_cast<int32_t>(std::lround(t.frequency * kKHzPerMHz))};
}

// Waypoints are resolved in order because each one is the default search centre for the next. An
// ident used in several regions thus resolves to the one closest to the route so far, not to the
// aircraft.
std::vector<Waypoint> World::resolvePlan(const std::vector<WaypointSetup>& setupPlan) const {
    std::vector<Waypoint> plan;
    for (size_t i = 0; i < setupPlan.size(); ++i) {
        const WaypointSetup& w = setupPlan[i];
        const std::string what = "flight plan waypoint " + std::to_string(i) + " '" + w.ident + "'";
        // A given position wins and skips the search; the ident is then only a label and may be
        // empty.
        if (w.position) {
            requirePosition(*w.position, what);
            plan.push_back({.ident = w.ident, .position = *w.position});
            continue;
        }
        if (w.ident.empty()) throw SetupError(what + ": needs an ident or a position");
        const LatLon near = w.near.value_or(plan.empty() ? aircraft_.position : plan.back().position);
        requirePosition(near, what + " search position");
        const Fix* f = navData_->findFix(w.ident, near);
        const Station* s = navData_->findStation(
            w.ident, {StationKind::Vor, StationKind::Ndb, StationKind::StandaloneDme}, near);
        if (f == nullptr && s == nullptr)
            throw SetupError(what + ": no fix or navaid of that name within " +
                             std::to_string(static_cast<int>(NavDatabase::kDefaultSearchNm)) + " nm of " +
                             describe(near));
        // The nearer of the two is taken, and the fix when both are equally far. With only one
        // found, the null tests decide before a distance is computed from a null pointer.
        const bool useFix =
            f != nullptr && (s == nullptr || approxDistanceM(near, f->position) <= approxDistanceM(near, s->position));
        plan.push_back({.ident = w.ident, .position = useFix ? f->position : s->position});
    }
    return plan;
}

// The distance is measured from where the cached value was looked up, not from the last call, so
// small moves add up until they pass 1852 m. This const method writes the cache, so two threads
// must not call it at once; refresh() calls it before it starts the side worker.
double World::variationAt(LatLon position) const {
    if (variationOverrideDeg_) return *variationOverrideDeg_;
    // The nearest VOR changes only every few miles: look it up again after each one.
    if (!variationCache_ || approxDistanceM(variationCache_->first, position) > kMetresPerNm)
        variationCache_ = std::make_pair(position, navData_->magneticVariationDeg(position));
    return variationCache_->second;
}

// The variation is passed in so that all receivers working from one fix use the same value.
AircraftFix World::fix(double variationDeg) const {
    return AircraftFix{.position = aircraft_.position, .altitudeM = aircraft_.altitudeM,
                       .headingDeg = aircraft_.headingDeg, .variationDeg = variationDeg};
}

// A step of 0 is allowed and merely refreshes the indications. The finite check is needed because
// NaN would pass both comparisons.
void World::step(double dtSeconds) {
    if (!std::isfinite(dtSeconds) || dtSeconds < 0.0 || dtSeconds > kMaxStepSeconds)
        throw std::invalid_argument("step of " + std::to_string(dtSeconds) + " s: must lie within 0 .. " +
                                    std::to_string(kMaxStepSeconds) + " s");
    // On a track the position depends on time alone, so no substeps are needed and the autopilot
    // is not run. Time must advance first, since followTrack() reads timeS_.
    if (track_) {
        timeS_ += dtSeconds;
        followTrack();
        gps_.update(aircraft_.position);
        refresh();
        return;
    }
    // The indications hold for the present state (every change of it ends in refresh()), so the
    // first substep steers by them; the later substeps of a long step navigate afresh.
    double variationDeg = ind_.variationDeg;
    Guidance g = steering(&ind_, variationDeg);
    double remaining = dtSeconds;
    while (remaining > 0.0) {
        // The last substep takes what is left: a step of 0.25 s runs as 0.1, 0.1 and about 0.05 s.
        const double h = std::min(kSubstepSeconds, remaining);
        if (flightMode_) {
            // timeS_ stays at the start of the step throughout the loop, so the time already flown
            // is added: in a 0.25 s step the second substep passes timeS_ + 0.1. Only `steer` is
            // replaced; the rest of the guidance remains that of the lateral mode.
            g.steer = flightMode_->steer(aircraft_, variationDeg, timeS_ + (dtSeconds - remaining));
            // A mode that has just ended does not steer this substep: the guidance is rebuilt for
            // the follow-on mode, which also drops the `steer` set above. It is received afresh
            // because the aircraft may have moved since `ind_` was filled.
            if (flightMode_->finished()) {
                flightMode_.reset();
                autopilotSettings_.lateral = afterFlightMode_;
                g = steering(nullptr, variationDeg);
            }
        }
        autopilot_.advance(aircraft_, autopilotSettings_, g, variationDeg, h);
        gps_.update(aircraft_.position);
        remaining -= h;
        // Skipped after the last substep, where refresh() does the same work for the final
        // position.
        if (remaining > 0.0) {
            variationDeg = variationAt(aircraft_.position);
            g = steering(nullptr, variationDeg);
        }
    }
    timeS_ += dtSeconds;
    refresh();
}

// Only the first NAV receiver can steer, and Nav and Approach get identical guidance here.
// Whenever there is nothing to follow, the result is a Guidance as constructed, apart from what
// the cases below fill in.
Guidance World::steering(const Indications* current, double variationDeg) const {
    Guidance g;
    switch (autopilotSettings_.lateral) {
    case LateralMode::Nav:
    case LateralMode::Approach: {
        const NavIndication n = current != nullptr
                                    ? current->nav[0]
                                    : receiveNav(*navData_, navTuning_[0], navCourseDeg_[0], fix(variationDeg));
        if (n.station == nullptr) break;
        g.lateralValid = true;
        g.lineTrueDeg = n.courseLineTrueDeg;
        g.offsetRightM = n.offsetRightM;
        g.lateralDeviationUnits = n.deviationUnits;
        if (n.glideslope != nullptr) {
            // Lateral guidance does not depend on this flag: a localizer whose glideslope is not
            // usable still steers.
            g.glideslopeValid = n.glideslopeFlag == 1.0;
            g.glideslopeErrorDeg = n.glideslopeErrorDeg;
            g.glideslopeHorizontalM = n.glideslopeHorizontalM;
            g.glideslopeAngleDeg = n.glideslope->glideslopeAngleDeg;
            g.glideslopeAntennaHeightM = n.glideslope->elevationFt * kMetresPerFoot;
        }
        break;
    }
    // Supplies a line to follow but neither deviation units nor a glideslope.
    case LateralMode::Gps: {
        const GpsGuidance gps = current != nullptr ? current->gps : gps_.guidance(aircraft_.position);
        g.lateralValid = gps.active;
        g.lineTrueDeg = gps.desiredTrackTrueDeg;
        g.offsetRightM = gps.crossTrackRightM;
        break;
    }
    case LateralMode::Off:
    case LateralMode::Heading:
        break;
    }
    return g;
}

void World::followTrack() {
    const TrackSample t = track_->at(timeS_, &trackSegment_);
    aircraft_.position = t.position;
    aircraft_.altitudeM = t.altitudeM;
    // The world keeps magnetic headings, so a track recorded in true degrees is converted with
    // east variation positive: true 5 at variation 10 gives -5, wrapped to 355.
    aircraft_.headingDeg = track_->headingsMagnetic() ? t.headingDeg : wrap360(t.headingDeg - variationAt(t.position));
    aircraft_.groundSpeedMps = t.groundSpeedMps;
    aircraft_.verticalSpeedMps = t.verticalSpeedMps;
}

// Guards the changes that a track would undo, as followTrack() overwrites the whole aircraft state
// in the next step.
void World::requireNoTrack(const char* what) const {
    if (track_) throw SetupError(std::string(what) + ": the aircraft follows the recorded track " + track_->source());
}

// Must be called from one thread at a time. The two shares write different members of `ind_` and
// read different tunings, so they need no lock; the variation is looked up and stored before they
// part, because the lookup may write its cache.
void World::refresh() {
    const double variationDeg = variationAt(aircraft_.position);
    const AircraftFix f = fix(variationDeg);
    ind_.variationDeg = variationDeg;
    // Each receiver solves its own geodesics from the same fix: the second NAV and the ADF on the
    // side worker, the first NAV, the markers and the GPS here. The answers are the same either way.
    struct SideShare {
        // Holds references to the world and to a local of refresh(), so the worker must be done
        // with it before refresh() returns.
        World& world;
        const AircraftFix& fix;
        static void run(void* context) {
            SideShare& s = *static_cast<SideShare*>(context);
            World& w = s.world;
            w.ind_.nav[1] = receiveNav(*w.navData_, w.navTuning_[1], w.navCourseDeg_[1], s.fix);
            w.ind_.adf = receiveAdf(*w.navData_, w.adfTuning_, s.fix);
        }
    } side{*this, f};
    // Without a worker the same function runs here to its end, before the first receiver is read.
    if (side_) side_->start(&SideShare::run, &side);
    else SideShare::run(&side);
    // Keep this declared after `f` and `side`: locals are destroyed in reverse order, so it goes
    // first if a receiver below throws, while what the worker reads still exists.
    const SideWorker::Joined joined{side_.get()};
    ind_.nav[0] = receiveNav(*navData_, navTuning_[0], navCourseDeg_[0], f);
    ind_.marker = markers_.state(f);
    gps_.update(aircraft_.position);
    ind_.gps = gps_.guidance(aircraft_.position);
    // From here on `ind_` is complete. The add-on unit is fed from `ind_.gps`, so its update has
    // to follow the guidance above.
    if (side_) side_->wait();
    simGps_.update(gps_);
    addonGps_.update(ind_.gps, variationDeg);
}

// The handler works on a copy of the three settings, written back only when it accepts the id. An
// ignored id therefore changes nothing and costs no refresh().
bool World::applyKeyEvent(uint32_t id, uint32_t value) {
    KeyEventTargets targets{.nav1CourseDeg = navCourseDeg_[0], .nav2CourseDeg = navCourseDeg_[1],
                            .headingBugDeg = autopilotSettings_.headingBugDeg};
    // The qualifier is needed: within the class the plain name would find this member, not the
    // free function with three parameters.
    if (!sim::applyKeyEvent(id, value, targets)) return false;
    navCourseDeg_[0] = targets.nav1CourseDeg;
    navCourseDeg_[1] = targets.nav2CourseDeg;
    autopilotSettings_.headingBugDeg = targets.headingBugDeg;
    refresh();
    return true;
}

// An unknown name gives nullptr, the same answer as for a unit that is not installed.
void* World::namedBlock(std::string_view name) {
    if (name == kRxpGpsBlockName) return addonGps_.block();
    if (name == kFsGpsBlockName) return simGps_.block();
    return nullptr;
}

double World::navCourseDeg(int receiver) const { return navCourseDeg_[receiverIndex(receiver)]; }

// The tuning is resolved before it is assigned, so an unknown station throws and leaves the radio
// on its former one.
void World::tuneNav(int receiver, const RadioTuning& tuning) {
    const int i = receiverIndex(receiver);
    navTuning_[i] = resolveTuning(tuning, false, i == 0 ? "NAV1" : "NAV2");
    refresh();
}

void World::tuneAdf(const RadioTuning& tuning) {
    adfTuning_ = resolveTuning(tuning, true, "ADF");
    refresh();
}

// Wrapped to 0 up to 360: 360 is stored as 0 and -10 as 350.
void World::setNavCourse(int receiver, double courseDeg) {
    requireFinite(courseDeg, "course");
    navCourseDeg_[receiverIndex(receiver)] = wrap360(courseDeg);
    refresh();
}

// Needs no refresh(): no indication depends on the bug, and the autopilot reads the setting in
// each substep.
void World::setHeadingBug(double headingDeg) {
    requireFinite(headingDeg, "heading bug");
    autopilotSettings_.headingBugDeg = wrap360(headingDeg);
}

// The change is tried on a copy, so a value out of range throws with the settings in use
// untouched.
void World::setSelectedAltitude(double altitudeFt) {
    AutopilotSettings s = autopilotSettings_;
    s.selectedAltitudeFt = altitudeFt;
    validateAutopilot(s);
    autopilotSettings_ = s;
}

void World::setAutopilotVerticalSpeed(double verticalSpeedMps) {
    AutopilotSettings s = autopilotSettings_;
    s.verticalSpeedMps = verticalSpeedMps;
    validateAutopilot(s);
    autopilotSettings_ = s;
}

// The flight mode has to go as well: it would keep steering in step() and, on ending, replace this
// mode with its own follow-on.
void World::setLateralMode(LateralMode mode) {
    flightMode_.reset();
    autopilotSettings_.lateral = mode;
}

// The checks come before the mode is stored, so a rejected request leaves a running flight mode in
// place. The lateral setting is not changed here; step() sets it to `then` when the mode finishes.
void World::fly(const FlightModeSpec& mode, LateralMode then) {
    requireNoTrack("a flight mode");
    std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ArcMode>) {
                requirePosition(m.centre.position, "arc centre");
                requireWithin(m.radiusNm, 0.1, NavDatabase::kDefaultSearchNm, "arc radius (nm)");
                if (m.untilRadialDeg) requireFinite(*m.untilRadialDeg, "arc end radial");
            } else if constexpr (std::is_same_v<M, HoldMode>) {
                requirePosition(m.fix.position, "hold fix");
                requireFinite(m.inboundCourseDeg, "hold inbound course");
                // Checked even when a leg length in miles is given as well.
                requireWithin(m.legMinutes, 0.1, 60.0, "hold leg time (min)");
                if (m.legNm) requireWithin(*m.legNm, 0.1, 100.0, "hold leg length (nm)");
            } else if constexpr (std::is_same_v<M, DirectMode>) {
                requirePosition(m.fix.position, "direct-to fix");
            } else if constexpr (std::is_same_v<M, InterceptMode>) {
                requirePosition(m.fix.position, "intercept fix");
                requireFinite(m.radialDeg, "intercept radial");
                requireWithin(m.angleDeg, 1.0, 90.0, "intercept angle");
            } else {
                // Serves whatever alternative is not named above, so a new one without a
                // `headingDeg` will not compile until it gets its own branch.
                requireFinite(m.headingDeg, "turn heading");
            }
        },
        mode);
    flightMode_.emplace(mode);
    afterFlightMode_ = then;
}

// Stations and fixes are searched separately and the nearer one is used.
ModeFix World::findModeFix(const std::string& ident, std::optional<LatLon> near) const {
    const LatLon around = near.value_or(aircraft_.position);
    requirePosition(around, "'" + ident + "' search position");
    const Station* s = navData_->findStation(ident, {StationKind::Vor, StationKind::Ndb, StationKind::StandaloneDme}, around);
    // A DME of this kind is only a fallback: it is not considered when the first search found a
    // station, even one farther away.
    if (s == nullptr) s = navData_->findStation(ident, {StationKind::Dme}, around);
    const Fix* f = navData_->findFix(ident, around);
    if (s == nullptr && f == nullptr)
        throw SetupError("no station or fix '" + ident + "' within " +
                         std::to_string(static_cast<int>(NavDatabase::kDefaultSearchNm)) + " nm of " + describe(around));
    // At equal distance the station wins here, while resolvePlan() prefers the fix.
    if (s != nullptr && (f == nullptr || approxDistanceM(around, s->position) <= approxDistanceM(around, f->position))) {
        const Station* dme = navData_->dmeFor(*s);
        // A station without a DME measures distance from its own position, so dmePosition is
        // always set.
        return ModeFix{.ident = ident, .position = s->position, .dmePosition = dme != nullptr ? dme->position : s->position,
                       .variationDeg = navData_->stationVariationDeg(*s)};
    }
    // Uses the variation from the navigation data at the fix, not the one the scenario may set for
    // the aircraft.
    return ModeFix{.ident = ident, .position = f->position, .dmePosition = f->position,
                   .variationDeg = navData_->magneticVariationDeg(f->position)};
}
void World::setAltitudeHold(bool on) { autopilotSettings_.altitudeHold = on; }

void World::setAircraft(const AircraftState& state) {
    requireNoTrack("a change of the aircraft");
    validateAircraft(state);
    aircraft_ = state;
    aircraft_.headingDeg = wrap360(aircraft_.headingDeg);
    refresh();
}

// Going through setAircraft() with a changed copy brings the track check, the range check, and the
// refresh() along.
void World::setGroundSpeed(double groundSpeedMps) {
    AircraftState a = aircraft_;
    a.groundSpeedMps = groundSpeedMps;
    setAircraft(a);
}

void World::setVerticalSpeed(double verticalSpeedMps) {
    AircraftState a = aircraft_;
    a.verticalSpeedMps = verticalSpeedMps;
    setAircraft(a);
}

void World::setPanelLights(bool on) { panelLights_ = on; }

// Setting an active failure again, or clearing one that is not active, has no effect.
void World::setFailure(int32_t id, bool active) {
    if (active)
        failures_.insert(id);
    else
        failures_.erase(id);
}

// The refresh() updates the unit in its new state at once, without waiting for the next step.
void World::setAddonGpsState(AddonGpsState state) {
    addonGps_.setState(state);
    refresh();
}

void World::setAddonGpsVersionWord(uint32_t word) { addonGps_.setVersionWord(word); }
void World::setSimulatorGpsInstalled(bool installed) { simGps_.setInstalled(installed); }
void World::setSimulatorGpsFormatWord(uint32_t word) { simGps_.setFormatWord(word); }

// The bounds check also covers an empty plan, where every index throws. The aircraft's present
// position is passed along because waypoint 0 has no waypoint before it to start a leg from.
void World::activateWaypoint(size_t index) {
    if (index >= flightPlan().size())
        throw SetupError("waypoint " + std::to_string(index) + " is past the flight plan of " +
                         std::to_string(flightPlan().size()));
    gps_.activate(index, aircraft_.position);
    refresh();
}

void World::directTo(size_t index) {
    if (index >= flightPlan().size())
        throw SetupError("waypoint " + std::to_string(index) + " is past the flight plan of " +
                         std::to_string(flightPlan().size()));
    gps_.directTo(index, aircraft_.position);
    refresh();
}

}  // namespace bench::sim
