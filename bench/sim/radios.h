// The aircraft's radio receivers: two NAV receivers (VOR or localizer, with glideslope and DME),
// the ADF and the marker beacon receiver. Each turns the geometry between the aircraft and the
// station into the indications the simulator delivers.
//
// Conventions:
// - Lateral deviation, deviation units: +127 full scale, positive when the course line lies to
//   the RIGHT of the aircraft (fly right), as a CDI needle shows. VOR: 127 = 10 degrees off the
//   selected course; localizer: 127 = 2.5 degrees off the localizer course. Clamped at +-127.
// - Glideslope deviation: +120 full scale = 0.7 degrees, positive when the aircraft is ABOVE the
//   glideslope (the path lies below it, so the pointer moves down on the face). Clamped at +-120.
// - VOR radials are measured at the station against its slaved variation; the relative bearing
//   of a VOR is the station's magnetic bearing (radial + 180) less the magnetic heading, as an RMI
//   shows it. Localizer and NDB bearings are geometric: true bearing less true heading.
// - TO/FROM (VOR and localizer alike): TO when the bearing to the station lies within 90 degrees
//   of the selected course, else FROM; 0 without signal.
// - Without signal: signal 0, deviation 0, TO/FROM 0, receiver code 0, ident "", DME -1.0,
//   glideslope 0 with flag 0.0, and the relative bearing parked at 90 (the 3 o'clock position).
// - Signal: 1.0 while the aircraft is within the station's range (horizontal distance), else 0.
// - Glideslope: received in front of its antenna and within its range while the localizer sees
//   the aircraft within 8 degrees of the approach course; flag 1.0 then, else 0.0.
// - DME: slant distance to the DME antenna in nautical miles less its bias; exactly -1.0 when
//   the station has no DME or the DME is out of range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/sim/geo.h"
#include "bench/sim/navdata.h"

namespace bench::sim {

// What the receivers need to know of the aircraft.
struct AircraftFix {
    LatLon position;
    double altitudeM = 0.0;
    double headingDeg = 0.0;   // magnetic
    double variationDeg = 0.0; // magnetic variation at the aircraft, east positive
};

// A NAV receiver or the ADF tuned either to one station (chosen by ident) or to a frequency,
// on which it receives the nearest station of a fitting kind within range.
struct Tuning {
    const Station* station = nullptr;
    int32_t frequencyKHz = 0;
};

constexpr double kNoSignalRelativeBearingDeg = 90.0;
constexpr double kNoDmeDistanceNm = -1.0;
constexpr double kGlideslopeCoverageDeg = 8.0;  // glideslope received within 8 deg of the course

struct NavIndication {
    const Station* station = nullptr;     // the station received, null without signal
    const Station* glideslope = nullptr;  // its glideslope, when it has one
    double signal = 0.0;
    double radialDeg = 0.0;               // VOR: magnetic radial the aircraft is on
    double deviationUnits = 0.0;
    uint32_t toFrom = 0;                  // 0 none, 1 TO, 2 FROM
    double relativeBearingDeg = kNoSignalRelativeBearingDeg;
    uint32_t receiverCode = 0;
    double dmeNm = kNoDmeDistanceNm;
    double glideslopeUnits = 0.0;
    double glideslopeFlag = 0.0;          // 1.0 valid, 0.0 flagged
    std::string ident;

    // Guidance for the autopilot: the course line and where the aircraft stands from it.
    double courseLineTrueDeg = 0.0;       // direction of the line the needle centres on
    double offsetRightM = 0.0;            // aircraft right of that line (positive) or left
    double glideslopeErrorDeg = 0.0;      // aircraft elevation angle less the path angle
    double glideslopeHorizontalM = 0.0;   // horizontal distance to the glideslope antenna
};

enum : uint32_t { kToFromNone = 0, kToFromTo = 1, kToFromFrom = 2 };

NavIndication receiveNav(const NavDatabase& db, Tuning tuning, double selectedCourseDeg,
                         const AircraftFix& aircraft);

struct AdfIndication {
    const Station* station = nullptr;
    double signal = 0.0;
    double relativeBearingDeg = kNoSignalRelativeBearingDeg;
};

AdfIndication receiveAdf(const NavDatabase& db, Tuning tuning, const AircraftFix& aircraft);

// Marker beacons: received while the aircraft is above a marker within a cone whose half angle
// is 40 degrees from the vertical, and less than 5000 ft above it.
constexpr double kMarkerConeHalfAngleDeg = 40.0;
constexpr double kMarkerCeilingFt = 5000.0;

class MarkerReceiver {
public:
    explicit MarkerReceiver(const NavDatabase& db);
    // 0 none, 1 outer, 2 middle, 3 inner; over several markers, the nearest one.
    uint32_t state(const AircraftFix& aircraft) const;

private:
    std::vector<const Station*> markers_;  // sorted by latitude
};

}  // namespace bench::sim
