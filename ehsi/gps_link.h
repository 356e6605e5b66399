// The GPS link: which GPS unit the EHSI listens to, kept in the link values of the instrument
// state (state.h) by the gauge callback before every drawing pass, and the fields of the add-on
// unit's block, read in place.
#pragma once

#include <cstdint>

#include "state.h"

// The simulator's GPS is bound, not shut out by an add-on unit, and has data.
inline bool fsGpsUsable() { return fsGpsAvailable != 0 && fsGpsDataValid != 0; }

// Fields of the bound "RXP GPS DATA" block. Only meaningful while rxpGpsActive is set (which
// implies the block is bound); read afresh on every call.
double rxpWaypointDistanceNm();
double rxpWaypointBearingDeg();
double rxpDesiredCourseDeg();
double rxpCrossTrackErrorNm();
uint32_t rxpToFromWord();
const char* rxpWaypointName();  // may be null: the unit's pointer as it stands
