// Small hand-made stations and worlds for the tests of the simulated world.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bench/sim/world.h"

namespace simtest {

using namespace bench;
using namespace bench::sim;

// Test stations, all at elevation 0 ft unless said otherwise:
//   "TVR"  VOR, slaved variation 0, with DME, 110.00 MHz, range 100 nm, at kVorPos
//   "TVE"  VOR, slaved variation +20 (east), with DME (bias 0.5 nm), 111.00 MHz, at kVorEastPos
//   "NOD"  VOR without DME, 112.00 MHz, range 40 nm, at kNodPos
//   "ITST" ILS localizer, course 360 true, 109.50 MHz, range 18 nm, at kLocPos (north end);
//          its glideslope (3.00 degrees, range 10 nm) at kGsPos, 1.5 nm south of it; DME-ILS
//   "ILOC" localizer alone, course 090 true, 108.90 MHz, at kLocOnlyPos
//   "AB"   NDB 350 kHz, range 25 nm, at kNdbPos
//   outer / middle / inner marker at kOmPos, kMmPos, kImPos (elevation 0)
inline const LatLon kVorPos{47.0, -122.0};
inline const LatLon kVorEastPos{46.0, -120.0};
inline const LatLon kNodPos{45.0, -118.0};
inline const LatLon kLocPos{48.0, -124.0};
extern const LatLon kGsPos;
inline const LatLon kLocOnlyPos{49.0, -110.0};
inline const LatLon kNdbPos{44.0, -116.0};
inline const LatLon kOmPos{43.0, -114.0};
inline const LatLon kMmPos{43.0, -113.9};
inline const LatLon kImPos{43.0, -113.8};
inline const LatLon kFarAway{0.0, 0.0};

// A station of the given kind, frequency, range and ident; everything else as a Station starts.
Station station(StationKind kind, LatLon p, int32_t frequencyKHz, double rangeNm, std::string ident);

std::shared_ptr<const NavDatabase> testStations();

// The point `nm` nautical miles from `from` along true azimuth `azimuthDeg`.
LatLon at(LatLon from, double azimuthDeg, double nm);

// A world on the test stations: variation 0, the aircraft parked (ground speed 0) at
// kFarAway at 1000 m, heading 0, autopilot off with no altitude hold.
WorldSetup parkedSetup();

// Puts the aircraft at a position and altitude, keeping the rest.
void place(World& world, LatLon position, double altitudeM, double headingDeg = 0.0);

// The Seattle-area extract shipped with the repository.
std::filesystem::path extractNavDat();
std::filesystem::path extractFixDat();
std::shared_ptr<const NavDatabase> seattle();

double number(const World& world, int32_t token);

// Signed difference a - b of two angles, within -180 .. 180.
double angleBetween(double aDeg, double bDeg);

}  // namespace simtest
