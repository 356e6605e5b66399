// What the parts of the EHSI module share: the descriptor and the element chain's root list.
#pragma once

#include "contract/panel_abi.h"
#include "callbacks.h"

extern GAUGEHDR ehsiGauge;
extern ELEMENT_HEADER* ehsiElementList[];  // { root element, null }
