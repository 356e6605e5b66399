// The simulated world the bench flies: stations, aircraft and autopilot, radios, the two GPS
// units, the key events the gauges send, and time. It answers every token the gauges read.
//
// Token conventions that the world chooses (the radios' own are in radios.h):
// - 81 heading and 107 heading bug, 45/54 courses: magnetic degrees, 0 up to 360.
// - 836 bearing to the active waypoint in radians, 846 the same in degrees, 847 the desired
//   track of the active leg in degrees: all magnetic, against the variation at the aircraft.
// - 837 cross-track error in metres, positive when the aircraft is LEFT of the leg (the track
//   lies to its right: fly right, as the NAV needles read). The add-on block's
//   crossTrackErrorNm has the opposite sign.
// - 853: +1.0 TO, -1.0 FROM, 0.0 without a flight plan. The simulator GPS's tokens follow its
//   flight plan whether or not its block is registered (GpsSetup::simulatorGpsInstalled).
// - Magnetic variation at the aircraft: the scenario's value when it gives one, else the
//   slaved variation of the nearest VOR in the data (0 with no VOR). A VOR's radials always
//   use its own slaved variation.
// - Failures (the host's failure numbers, failures.h) are state only: the host reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/sim/autopilot.h"
#include "bench/sim/autopilot_modes.h"
#include "bench/sim/gps.h"
#include "bench/sim/navdata.h"
#include "bench/sim/radios.h"
#include "bench/sim/side_worker.h"
#include "bench/sim/track.h"

namespace bench::sim {

// A setup or a timeline request that cannot be carried out (unknown station, bad number...).
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ValueKind { Float, Enumeration, Flags, Text };

// One token's value. Float: `number`. Enumeration and Flags: `word` (and `number` the same
// value). Text: `text`, a copy: whoever hands a pointer to it to a gauge keeps it alive.
struct TokenValue {
    ValueKind kind = ValueKind::Float;
    double number = 0.0;
    uint32_t word = 0;
    std::string text;
};

// Tuning of a radio. By ident: the station of that ident nearest to `near` (or to the aircraft),
// fixed from then on. By frequency (MHz for NAV, kHz for ADF): whatever station of a fitting kind
// on it is nearest and within range, as the aircraft moves. Neither: not tuned.
struct RadioTuning {
    std::string ident;
    double frequency = 0.0;
    std::optional<LatLon> near;
};

// A flight-plan waypoint: at `position` when given, else the fix or navaid (VOR, NDB, lone DME) called
// `ident` nearest to `near`, or to the waypoint before, or to the aircraft.
struct WaypointSetup {
    std::string ident;
    std::optional<LatLon> position;
    std::optional<LatLon> near;
};

struct GpsSetup {
    std::vector<WaypointSetup> flightPlan;
    size_t activeWaypoint = 0;   // 0: direct from the start position; n: on the leg from n - 1
    bool simulatorGpsInstalled = true;
    uint32_t simulatorFormatWord = 176;
    AddonGpsState addonState = AddonGpsState::NotInstalled;
    uint32_t addonVersionWord = kRxpGpsVersionWord;
};

struct RadioSetup {
    RadioTuning nav1;
    RadioTuning nav2;
    RadioTuning adf;
    double nav1CourseDeg = 0.0;
    double nav2CourseDeg = 0.0;
};

struct WorldSetup {
    // The navigation data. When null, read from `navDataPaths`; when those are not given either,
    // from the installed FlightGear data if present, else the world has no stations.
    std::shared_ptr<const NavDatabase> navData;
    std::optional<NavDataPaths> navDataPaths;
    std::optional<double> magneticVariationDeg;
    AircraftState aircraft;
    AutopilotSettings autopilot;
    RadioSetup radios;
    GpsSetup gps;
    bool panelLightsOn = false;
    std::vector<int32_t> failures;
    // A recorded flight: when given, the aircraft follows it (from its first point at time 0)
    // instead of the autopilot, and `aircraft` is not used.
    std::shared_ptr<const RecordedTrack> track;
};

struct Indications {
    double variationDeg = 0.0;
    NavIndication nav[2];
    AdfIndication adf;
    uint32_t marker = 0;
    GpsGuidance gps;  // the simulator's GPS
};

class World {
public:
    explicit World(const WorldSetup& setup);  // throws SetupError, DataError
    World(const World&) = delete;             // blocks handed out point into the world
    World& operator=(const World&) = delete;

    // Advances time; throws std::invalid_argument unless 0 <= dt <= kMaxStepSeconds.
    void step(double dtSeconds);
    double timeSeconds() const { return timeS_; }
    std::optional<TokenValue> token(int32_t token) const;  // nothing for tokens not supplied
    const std::vector<int32_t>& suppliedTokens() const;
    bool applyKeyEvent(uint32_t id, uint32_t value);       // false for ids the world ignores
    void* namedBlock(std::string_view name);               // nullptr while that unit is not installed

    // Timeline. Numbers must be finite (std::invalid_argument otherwise); tuning throws SetupError.
    void tuneNav(int receiver, const RadioTuning& tuning);  // receiver 1 or 2
    void tuneAdf(const RadioTuning& tuning);
    void setNavCourse(int receiver, double courseDeg);
    void setHeadingBug(double headingDeg);
    void setSelectedAltitude(double altitudeFt);
    void setAutopilotVerticalSpeed(double verticalSpeedMps);
    void setLateralMode(LateralMode mode);  // ends a flight mode
    // Flies a flight mode instead of the lateral mode; when it ends (an arc at its radial, a
    // direct-to at its fix, a turn on its heading) the autopilot goes on in `then`.
    void fly(const FlightModeSpec& mode, LateralMode then = LateralMode::Off);
    // The station (VOR, NDB, DME) or fix of that ident nearest to `near` (default the aircraft),
    // as flight modes fly by it: a VOR's DME antenna, a VOR's own variation. Throws SetupError.
    ModeFix findModeFix(const std::string& ident, std::optional<LatLon> near = {}) const;
    void setAltitudeHold(bool on);
    // The aircraft's state and speeds, and flight modes, cannot change while it follows a track:
    // those throw SetupError then.
    void setAircraft(const AircraftState& state);
    void setGroundSpeed(double groundSpeedMps);
    void setVerticalSpeed(double verticalSpeedMps);
    void setPanelLights(bool on);
    void setFailure(int32_t id, bool active);
    void setAddonGpsState(AddonGpsState state);
    void setAddonGpsVersionWord(uint32_t word);
    void setSimulatorGpsInstalled(bool installed);
    void setSimulatorGpsFormatWord(uint32_t word);
    void activateWaypoint(size_t index);  // both GPS units, as GpsSetup::activeWaypoint
    void directTo(size_t index);          // both GPS units, straight from the aircraft

    // Views for the bench and tests.
    const AircraftState& aircraft() const { return aircraft_; }
    const AutopilotSettings& autopilot() const { return autopilotSettings_; }
    bool glideslopeCaptured() const { return autopilot_.glideslopeCaptured(); }
    const FlightMode* flightMode() const { return flightMode_ ? &*flightMode_ : nullptr; }
    const RecordedTrack* track() const { return track_.get(); }
    double navCourseDeg(int receiver) const;
    const Indications& indications() const { return ind_; }
    const NavDatabase& navData() const { return *navData_; }
    const std::vector<Waypoint>& flightPlan() const { return gps_.plan(); }
    bool panelLightsOn() const { return panelLights_; }
    bool failureActive(int32_t id) const { return failures_.count(id) != 0; }
    const std::set<int32_t>& activeFailures() const { return failures_; }

    static constexpr double kMaxStepSeconds = 3600.0;
    static constexpr double kSubstepSeconds = 0.1;

private:
    Tuning resolveTuning(const RadioTuning& tuning, bool adf, const char* radioName) const;
    std::vector<Waypoint> resolvePlan(const std::vector<WaypointSetup>& plan) const;
    double variationAt(LatLon position) const;
    AircraftFix fix(double variationDeg) const;
    // What the autopilot steers by in its lateral mode: from `current` when the indications hold
    // for the present state, else received afresh.
    Guidance steering(const Indications* current, double variationDeg) const;
    // Receives every indication for the present state. Whatever changes what they depend on
    // calls it, so that `ind_` always holds for the present state.
    void refresh();
    // The aircraft where the track has it at the present time.
    void followTrack();
    void requireNoTrack(const char* what) const;

    std::shared_ptr<const NavDatabase> navData_;
    std::optional<double> variationOverrideDeg_;
    mutable std::optional<std::pair<LatLon, double>> variationCache_;  // where it was looked up, value
    AircraftState aircraft_;
    AutopilotSettings autopilotSettings_;
    Autopilot autopilot_;
    std::optional<FlightMode> flightMode_;
    std::shared_ptr<const RecordedTrack> track_;
    size_t trackSegment_ = 0;
    LateralMode afterFlightMode_ = LateralMode::Off;
    Tuning navTuning_[2];
    double navCourseDeg_[2] = {0.0, 0.0};
    Tuning adfTuning_;
    MarkerReceiver markers_;
    GpsNavigator gps_;  // the plan both GPS units fly
    SimulatorGps simGps_;
    AddonGps addonGps_;
    double timeS_ = 0.0;
    bool panelLights_ = false;
    std::set<int32_t> failures_;
    Indications ind_;
    // The second receiver and the ADF are read on it while this thread reads the rest, where it
    // pays (SideWorker::worthwhile()).
    std::unique_ptr<SideWorker> side_ = SideWorker::worthwhile() ? std::make_unique<SideWorker>() : nullptr;
};

}  // namespace bench::sim
