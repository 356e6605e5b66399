// What the parts of the EHSI module share: the descriptor, the element chain's root list, the
// mouse areas and the gauge callback.
#pragma once

#include "../host/panel_abi.h"

extern GAUGEHDR ehsiGauge;
extern ELEMENT_HEADER* ehsiElementList[];  // { root element, null }

// Filled in as the controls and the GPS link land.
#define EHSI_MOUSE_RECTS nullptr
#define EHSI_GAUGE_CALLBACK nullptr
