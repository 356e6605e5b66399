// Conversion constants and scale factors of the simulated world, each defined once.
#pragma once

namespace bench::sim {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kRadPerDeg = kPi / 180.0;
constexpr double kDegreesPerCircle = 360.0;

constexpr double kMetresPerNm = 1852.0;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMeanEarthRadiusM = 6371008.8;  // only for the spherical cross-track formula

constexpr double kSecondsPerMinute = 60.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMpsPerKnot = kMetresPerNm / kSecondsPerHour;
constexpr double kMpsPerFpm = kMetresPerFoot / kSecondsPerMinute;
// The other way, each as one division (not 1 / kMpsPerKnot, which rounds differently).
constexpr double kKnotsPerMps = kSecondsPerHour / kMetresPerNm;
constexpr double kFpmPerMps = kSecondsPerMinute / kMetresPerFoot;

// Token codings.
constexpr double kTicksPerSecond = 18.0;             // TICK18
constexpr double kVerticalSpeedTokenScale = 256.0;   // token 65 = metres per second x 256

// Deviation scales of the NAV receivers.
constexpr double kLateralFullScaleUnits = 127.0;     // needle at full deflection
constexpr double kVorFullScaleDeg = 10.0;            // VOR: 127 units = 10 degrees off the course
constexpr double kLocalizerFullScaleDeg = 2.5;       // localizer: 127 units = 2.5 degrees
constexpr double kGlideslopeFullScaleUnits = 120.0;  // glideslope needle at full deflection
constexpr double kGlideslopeFullScaleDeg = 0.7;      // 120 units = 0.7 degrees off the path

// Standard-rate turn of the autopilot.
constexpr double kStandardTurnRateDegPerS = 3.0;

}  // namespace bench::sim
