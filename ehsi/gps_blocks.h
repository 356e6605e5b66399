// The two named GPS blocks as far as the EHSI reads them. Other gauges own and lay out these
// blocks; the EHSI reads single fields in place, at these byte offsets from the block's start
// (little-endian 32-bit words, 64-bit IEEE floats, 32-bit pointers).
#pragma once

#include <cstddef>
#include <cstdint>

// "RXP GPS DATA": registered by an add-on GPS unit.
constexpr const char kRxpGpsBlockName[] = "RXP GPS DATA";
constexpr uint32_t kRxpGpsExpectedVersion = 0x12000;  // any other version: the block is not used

constexpr size_t kRxpVersionWordOffset      = 0;   // uint32
constexpr size_t kRxpActiveWordOffset       = 4;   // uint32, not 0 while the unit navigates
constexpr size_t kRxpWaypointDistanceOffset = 16;  // double, nautical miles
constexpr size_t kRxpWaypointBearingOffset  = 40;  // double, degrees from north
constexpr size_t kRxpDesiredCourseOffset    = 48;  // double, degrees
constexpr size_t kRxpCrossTrackErrorOffset  = 56;  // double, nautical miles, opposite sign to token 837
constexpr size_t kRxpToFromWordOffset       = 72;  // uint32, not 0 = TO
constexpr size_t kRxpWaypointNameOffset     = 80;  // const char*, NUL-terminated

// "FS2002 GPS DATA": registered by the simulator's own GPS.
constexpr const char kFsGpsBlockName[] = "FS2002 GPS DATA";
constexpr uint32_t kFsGpsMinimumFormat = 176;  // older formats are not used

constexpr size_t kFsFormatWordOffset    = 0;   // uint32
constexpr size_t kFsDataValidWordOffset = 68;  // uint32, not 0 while the GPS has usable data
