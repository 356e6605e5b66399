// The two named GPS blocks as their owners lay them out in memory. Other gauges read them in
// place, so each field keeps its byte offset: little-endian words, 64-bit IEEE floats, 32-bit
// pointers, 4-byte packing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

constexpr const char* kRxpGpsBlockName = "RXP GPS DATA";
constexpr const char* kFsGpsBlockName  = "FS2002 GPS DATA";

constexpr uint32_t kRxpGpsVersionWord = 0x12000;   // the only version the EHSI accepts
constexpr uint32_t kFsGpsMinFormatWord = 176;      // older formats are not used

#pragma pack(push, 4)

// "RXP GPS DATA", published by an add-on GPS unit.
struct RxpGpsDataBlock {
    uint32_t    versionWord;          // 0   0x12000
    uint32_t    activeWord;           // 4   not 0 while the unit provides navigation
    uint8_t     unused8[8];           // 8
    double      waypointDistanceNm;   // 16
    uint8_t     unused24[16];         // 24
    double      waypointBearingDeg;   // 40
    double      desiredCourseDeg;     // 48
    double      crossTrackErrorNm;    // 56  opposite sign to the simulator's cross-track token
    uint8_t     unused64[8];          // 64
    uint32_t    toFromWord;           // 72  not 0 = TO
    uint8_t     unused76[4];          // 76
    const char* waypointName;         // 80  NUL-terminated
    uint8_t     unused84[44];         // 84  the rest of the unit's block
};

// "FS2002 GPS DATA", registered by the simulator's own GPS.
struct FsGpsDataBlock {
    uint32_t formatWord;     // 0   176 or more
    uint8_t  unused4[64];    // 4
    uint32_t dataValidWord;  // 68  not 0 while the GPS has usable data
    uint8_t  unused72[56];   // 72
};

#pragma pack(pop)

static_assert(offsetof(RxpGpsDataBlock, activeWord) == 4);
static_assert(offsetof(RxpGpsDataBlock, waypointDistanceNm) == 16);
static_assert(offsetof(RxpGpsDataBlock, waypointBearingDeg) == 40);
static_assert(offsetof(RxpGpsDataBlock, desiredCourseDeg) == 48);
static_assert(offsetof(RxpGpsDataBlock, crossTrackErrorNm) == 56);
static_assert(offsetof(RxpGpsDataBlock, toFromWord) == 72);
static_assert(offsetof(RxpGpsDataBlock, waypointName) == 80);
static_assert(offsetof(FsGpsDataBlock, dataValidWord) == 68);

}  // namespace bench
