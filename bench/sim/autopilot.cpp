/*
 * Moves the aircraft through one small time step: heading first, then vertical speed, altitude and
 * position, so that each uses the value just updated before it. The commanded heading and vertical
 * speed come from the settings and the guidance, and the step approaches them at limited rates.
 * The one thing kept between steps is whether the glideslope is captured, which changes how the
 * vertical speed is chosen and where the descent ends.
 */
#include "bench/sim/autopilot.h"

#include <algorithm>
#include <cmath>

#include "bench/sim/units.h"

namespace bench::sim {

namespace {

constexpr double kHeadingGainPerS = 1.0;        // turn rate per degree of heading error
constexpr double kLevelOffTimeS = 10.0;
constexpr double kVerticalAccelMps2 = 1.0;
constexpr double kGlideslopeCaptureDeg = 0.1;
constexpr double kGlideslopeCaptureUnits = 0.5 * 127.0;  // localizer within half scale
constexpr double kGlideslopeCorrectionTimeS = 10.0;
constexpr double kMaxDescentOnPathMps = 15.0;

}  // namespace

double Autopilot::commandedHeadingDeg(const AircraftState& ac, const AutopilotSettings& s, const Guidance& g,
                                      double variationDeg) const {
    if (g.steer) return g.steer->headingDeg;
    switch (s.lateral) {
    case LateralMode::Off:
        return ac.headingDeg;
    case LateralMode::Heading:
        return s.headingBugDeg;
    case LateralMode::Nav:
    case LateralMode::Approach:
    case LateralMode::Gps:
        break;
    }
    // Without a usable line the aircraft keeps its heading, just as in Off.
    if (!g.lateralValid) return ac.headingDeg;
    // Half a mile right of the line gives 30 degrees, steered to the left of the line's course;
    // from 0.75 miles on it stays at 45. The angle shrinks to zero with the offset, so the
    // aircraft rolls out on the line.
    const double interceptDeg =
        std::clamp(g.offsetRightM / kMetresPerNm * kInterceptDegPerNm, -kMaxInterceptDeg, kMaxInterceptDeg);
    return wrap360(g.lineTrueDeg - interceptDeg - variationDeg);
}

double Autopilot::commandedVerticalSpeedMps(const AircraftState& ac, const AutopilotSettings& s,
                                            const Guidance& g) {
    // Capture is a latch: once set it outlasts a lost signal or a swinging needle, and ends when
    // the lateral mode leaves Approach or releaseGlideslope() is called.
    if (s.lateral != LateralMode::Approach) glideslopeCaptured_ = false;
    if (s.lateral == LateralMode::Approach && !glideslopeCaptured_ && g.glideslopeValid &&
        std::fabs(g.glideslopeErrorDeg) <= kGlideslopeCaptureDeg &&
        std::fabs(g.lateralDeviationUnits) <= kGlideslopeCaptureUnits)
        glideslopeCaptured_ = true;
    if (glideslopeCaptured_) {
        if (ac.altitudeM <= g.glideslopeAntennaHeightM) return 0.0;
        // With the signal gone there is no path to correct to, so the present descent goes on.
        if (!g.glideslopeValid) return ac.verticalSpeedMps;
        // At 70 m/s on a 3 degree path this is about -3.7 m/s. Being 0.1 degrees high at 5000 m is
        // 8.7 m too high, which adds 0.9 m/s of descent to remove it in ten seconds.
        const double pathRateMps = -ac.groundSpeedMps * std::tan(g.glideslopeAngleDeg * kRadPerDeg);
        const double heightErrorM = g.glideslopeHorizontalM * std::tan(g.glideslopeErrorDeg * kRadPerDeg);
        return std::clamp(pathRateMps - heightErrorM / kGlideslopeCorrectionTimeS, -kMaxDescentOnPathMps,
                          s.verticalSpeedMps);
    }
    if (!s.altitudeHold) return ac.verticalSpeedMps;
    const double toGoM = s.selectedAltitudeFt * kMetresPerFoot - ac.altitudeM;
    // At 3.556 m/s the levelling off starts 35.6 m from the selected altitude. The configured
    // speed must not be negative, or the bounds of clamp would cross.
    return std::clamp(toGoM / kLevelOffTimeS, -s.verticalSpeedMps, s.verticalSpeedMps);
}

void Autopilot::advance(AircraftState& ac, const AutopilotSettings& s, const Guidance& g, double variationDeg,
                        double dt) {
    double headingErrorDeg = wrap180(commandedHeadingDeg(ac, s, g, variationDeg) - ac.headingDeg);
    // For a right turn an error of -90 becomes +270, so the clamp below yields a full-rate right
    // turn.
    if (g.steer && g.steer->direction == TurnDirection::Right && headingErrorDeg < 0.0) headingErrorDeg += 360.0;
    if (g.steer && g.steer->direction == TurnDirection::Left && headingErrorDeg > 0.0) headingErrorDeg -= 360.0;
    const double turnRateDegPerS =
        std::clamp(headingErrorDeg * kHeadingGainPerS, -s.turnRateDegPerS, s.turnRateDegPerS);
    ac.headingDeg = wrap360(ac.headingDeg + turnRateDegPerS * dt);

    const double vsCommandMps = commandedVerticalSpeedMps(ac, s, g);
    const double maxChange = kVerticalAccelMps2 * dt;
    ac.verticalSpeedMps += std::clamp(vsCommandMps - ac.verticalSpeedMps, -maxChange, maxChange);
    ac.altitudeM += ac.verticalSpeedMps * dt;
    // The vertical speed cannot drop to zero at once, so a step may end below the antenna height;
    // the descent is cut off there.
    if (glideslopeCaptured_ && ac.altitudeM < g.glideslopeAntennaHeightM) {
        ac.altitudeM = g.glideslopeAntennaHeightM;
        ac.verticalSpeedMps = 0.0;
    }

    if (ac.groundSpeedMps > 0.0)
        ac.position = direct(ac.position, ac.headingDeg + variationDeg, ac.groundSpeedMps * dt);
}

}  // namespace bench::sim
