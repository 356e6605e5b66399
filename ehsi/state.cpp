/*
 * Holds the one copy of the shared instrument state and its values at loading: NAV1 selected, both
 * bearing pointers off, no GPS block bound.
 */
#include "state.h"

uint32_t navSource      = NAV_SOURCE_NAV1;
int32_t  gpsAutoCourse  = 1;
// Code and factor are a pair and change together: 50 goes with 1.0.
int32_t  cdiScaleCode   = CDI_SCALE_CODE_5NM;
double   cdiScaleFactor = CDI_SCALE_FACTOR_5NM;
uint32_t bearingSource1 = BEARING_SOURCE_OFF;
uint32_t bearingSource2 = BEARING_SOURCE_OFF;
int32_t  shiftActive    = 0;
int32_t  lastAutoCourse = 0;

int32_t navLocalizerTuned       = 0;
int32_t nav1GlideslopeAvailable = 0;
int32_t nav2GlideslopeAvailable = 0;

const uint8_t* rxpGpsBlock = nullptr;
const uint8_t* fsGpsBlock  = nullptr;
int32_t rxpGpsPresent  = 0;
int32_t rxpGpsActive   = 0;
int32_t fsGpsAvailable = 0;
int32_t fsGpsDataValid = 0;
