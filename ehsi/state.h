// The EHSI's instrument state: one set of module-level variables shared by every instance of the
// gauge. The controls, the GPS link and a few indications write it; every callback reads it.
#pragma once

#include <cstdint>

// navSource
constexpr uint32_t NAV_SOURCE_NAV1 = 1;
constexpr uint32_t NAV_SOURCE_NAV2 = 2;
constexpr uint32_t NAV_SOURCE_GPS  = 3;

// bearingSource1, bearingSource2
constexpr uint32_t BEARING_SOURCE_OFF  = 0;
constexpr uint32_t BEARING_SOURCE_NAV1 = 1;
constexpr uint32_t BEARING_SOURCE_NAV2 = 2;
constexpr uint32_t BEARING_SOURCE_GPS  = 3;
constexpr uint32_t BEARING_SOURCE_ADF  = 4;

// cdiScaleCode and the factor that goes with it (GPS full scale 5, 1 and 0.3 nautical miles).
constexpr int32_t CDI_SCALE_CODE_5NM   = 50;
constexpr int32_t CDI_SCALE_CODE_1NM   = 10;
constexpr int32_t CDI_SCALE_CODE_0_3NM = 3;
constexpr double  CDI_SCALE_FACTOR_5NM   = 1.0;
constexpr double  CDI_SCALE_FACTOR_1NM   = 5.0;
constexpr double  CDI_SCALE_FACTOR_0_3NM = 16.67;  // the double nearest 16.67, not 50/3

extern uint32_t navSource;
extern int32_t  gpsAutoCourse;
extern int32_t  cdiScaleCode;
extern double   cdiScaleFactor;
extern uint32_t bearingSource1;
extern uint32_t bearingSource2;
extern int32_t  shiftActive;
extern int32_t  lastAutoCourse;

// Capability flags, kept by the source annunciator and the glideslope scale, read by SYNC.
extern int32_t navLocalizerTuned;
extern int32_t nav1GlideslopeAvailable;
extern int32_t nav2GlideslopeAvailable;

// GPS link (bound and recomputed before each drawing pass).
extern const uint8_t* rxpGpsBlock;
extern const uint8_t* fsGpsBlock;
extern int32_t rxpGpsPresent;
extern int32_t rxpGpsActive;
extern int32_t fsGpsAvailable;
extern int32_t fsGpsDataValid;
