// The EHSI's module-level simulator variables, one record per token, and the four ways of reading
// a value slot. A callback refreshes a record with lookup_var right before it reads it; the heading
// is the exception: only the compass card (every update) and SYNC refresh it.
#pragma once

#include <cstdint>

#include "contract/panel_abi.h"
#include "contract/panel_services.h"

extern SimVar headingDegVar;          // 81, degrees
extern SimVar panelLightsVar;         // 10, exactly 1.0 = on
extern SimVar groundSpeedMpsVar;      // 832, metres per second
extern SimVar nav1DeviationVar;       // 40, deviation units
extern SimVar nav2DeviationVar;       // 50
extern SimVar nav1GlideslopeVar;      // 41
extern SimVar nav2GlideslopeVar;      // 882
extern SimVar nav1ToFromVar;          // 43, enumeration
extern SimVar nav2ToFromVar;          // 52
extern SimVar nav1GlideslopeFlagVar;  // 44, 1.0 valid
extern SimVar nav2GlideslopeFlagVar;  // 53
extern SimVar nav1CourseDegVar;       // 45, degrees; also the course in GPS mode
extern SimVar nav2CourseDegVar;       // 54
extern SimVar nav1CodeVar;            // 46, receiver code
extern SimVar nav2CodeVar;            // 55
extern SimVar nav1SignalVar;          // 49, > 0 = received
extern SimVar nav2SignalVar;          // 58
extern SimVar nav1BearingDegVar;      // 550, degrees relative to the nose
extern SimVar nav2BearingDegVar;      // 59
extern SimVar adfBearingDegVar;       // 39
extern SimVar adfSignalVar;           // 20
extern SimVar gpsDistanceMetresVar;   // 835, metres
extern SimVar gpsBearingRadVar;       // 836, radians
extern SimVar gpsCrossTrackMetresVar; // 837, metres
extern SimVar gpsIdentVar;            // 839, text
extern SimVar gpsBearingDegVar;       // 846, degrees
extern SimVar gpsDesiredTrackDegVar;  // 847, degrees
extern SimVar gpsToFromVar;           // 853, about +1 TO, about -1 FROM

// Conversions, each named once. The instrument works with short factors, not the exact ones: its
// metres to nautical miles is 1 / 1852 rounded to two figures.
constexpr double kDegreesPerRadian             = 57.29578;
constexpr double kNauticalMilesPerMetreRounded = 0.00054;
constexpr double kKnotsPerMetrePerSecond       = 1.944;

// Reading a value slot.
inline double readFloat(const SimVar& var) { return var.value.number; }
inline uint32_t readEnum(const SimVar& var) { return var.value.enumeration; }
inline bool hasBit(const SimVar& var, uint32_t bit) { return (var.value.flags & bit) != 0; }
inline const char* readText(const SimVar& var) { return static_cast<const char*>(var.value.pointer); }

// Refresh, then read.
inline double lookupFloat(SimVar& var) {
    lookup_var(&var);
    return readFloat(var);
}

inline uint32_t lookupEnum(SimVar& var) {
    lookup_var(&var);
    return readEnum(var);
}

inline bool lookupBit(SimVar& var, uint32_t bit) {
    lookup_var(&var);
    return hasBit(var, bit);
}

inline const char* lookupText(SimVar& var) {
    lookup_var(&var);
    return readText(var);
}
