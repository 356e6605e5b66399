// The aircraft's motion and its autopilot. No wind: the aircraft tracks where it heads.
//
// Lateral modes: Off holds the present heading; Heading turns to the heading bug; Nav intercepts
// and tracks the NAV1 course line (VOR radial through the selected course, or the localizer);
// Approach is Nav on a localizer plus the glideslope; Gps tracks the simulator GPS's leg.
// Intercepts steer at 60 degrees per nautical mile off the line, at most 45 degrees. Turns go
// the short way at up to the standard rate, easing in over the last few degrees. A flight mode
// (autopilot_modes.h) takes the place of the lateral mode when one flies: it hands over the
// heading to steer and, for a turn that must go one way, its direction.
//
// Vertical: with altitude hold the aircraft climbs or descends to the selected altitude at the
// configured vertical speed and levels off smoothly (the commanded rate shrinks over the last
// ten seconds' worth of height); without it the vertical speed stays as set. In Approach mode
// the glideslope is captured once the aircraft is within 0.1 degrees of it while the localizer
// needle is within half scale; the aircraft then rides the path down to the height of the
// glideslope antenna. Vertical speed changes at up to 1 m/s per second.
#pragma once

#include <optional>

#include "bench/sim/geo.h"
#include "bench/sim/units.h"

namespace bench::sim {

struct AircraftState {
    LatLon position;
    double altitudeM = 0.0;
    double headingDeg = 0.0;       // magnetic
    double groundSpeedMps = 0.0;
    double verticalSpeedMps = 0.0; // positive climbing
};

// What an aircraft state may hold, from a scenario's start or a recorded track's point alike.
constexpr double kMinAltitudeM = -1000.0;
constexpr double kMaxAltitudeM = 30000.0;
constexpr double kMaxGroundSpeedMps = 1000.0;
constexpr double kMaxVerticalSpeedMps = 150.0;

// Course intercepts: the intercept angle grows by this much per nautical mile off the line, up
// to the maximum.
constexpr double kInterceptDegPerNm = 60.0;
constexpr double kMaxInterceptDeg = 45.0;

enum class LateralMode { Off, Heading, Nav, Approach, Gps };

// The mode's name as scenarios, traces and the live bench write it.
constexpr const char* lateralModeName(LateralMode m) {
    switch (m) {
    case LateralMode::Off: return "off";
    case LateralMode::Heading: return "heading";
    case LateralMode::Nav: return "nav";
    case LateralMode::Approach: return "approach";
    case LateralMode::Gps: return "gps";
    }
    return "?";
}

enum class TurnDirection { Left, Right };

// A heading to steer (magnetic), and the way to turn to it when not simply the short way.
struct Steering {
    double headingDeg = 0.0;
    std::optional<TurnDirection> direction;
};

struct AutopilotSettings {
    LateralMode lateral = LateralMode::Heading;
    bool altitudeHold = true;
    double headingBugDeg = 0.0;
    double selectedAltitudeFt = 0.0;
    double verticalSpeedMps = 3.556;   // 700 ft/min, climbing and descending alike
    double turnRateDegPerS = kStandardTurnRateDegPerS;
};

// What the navigation gives the autopilot for one moment.
struct Guidance {
    bool lateralValid = false;
    double lineTrueDeg = 0.0;      // course line to track
    double offsetRightM = 0.0;     // aircraft right of it (positive)
    double lateralDeviationUnits = 0.0;
    bool glideslopeValid = false;
    double glideslopeErrorDeg = 0.0;   // aircraft above the path (positive)
    double glideslopeHorizontalM = 0.0;
    double glideslopeAngleDeg = 0.0;
    double glideslopeAntennaHeightM = 0.0;
    std::optional<Steering> steer;     // a flight mode's: steered instead of the lateral mode
};

class Autopilot {
public:
    // Moves the aircraft by `dtSeconds` (small: the caller sub-steps) under the settings.
    void advance(AircraftState& aircraft, const AutopilotSettings& settings, const Guidance& guidance,
                 double variationDeg, double dtSeconds);
    bool glideslopeCaptured() const { return glideslopeCaptured_; }
    void releaseGlideslope() { glideslopeCaptured_ = false; }

private:
    double commandedHeadingDeg(const AircraftState& aircraft, const AutopilotSettings& settings,
                               const Guidance& guidance, double variationDeg) const;
    double commandedVerticalSpeedMps(const AircraftState& aircraft, const AutopilotSettings& settings,
                                     const Guidance& guidance);

    bool glideslopeCaptured_ = false;
};

}  // namespace bench::sim
