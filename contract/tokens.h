// Simulator variable numbers and key events that our gauges use, as the panel system numbers them
// (the rows are in token_table.h).
#pragma once

#include <cstdint>

#include "contract/token_table.h"

// Variable tokens, one per row of the token table (with its kind, unit and meaning there).
enum : int32_t {
    TOKEN_NONE = 0,
#define PANEL_TOKEN_ENUMERATOR(name, number, kind, alias, unit, meaning) name = number,
    PANEL_TOKEN_ROWS(PANEL_TOKEN_ENUMERATOR)
#undef PANEL_TOKEN_ENUMERATOR
};

// Receiver code bits (VOR1_CODE, VOR2_CODE).
constexpr uint32_t RECEIVER_CODE_LOCALIZER  = 0x80;
constexpr uint32_t RECEIVER_CODE_GLIDESLOPE = 0x40;

// Key events. The value travels with the event.
enum : uint32_t {
#define PANEL_KEY_EVENT_ENUMERATOR(name, id, meaning) KEY_##name = id,
    PANEL_KEY_EVENT_ROWS(PANEL_KEY_EVENT_ENUMERATOR)
#undef PANEL_KEY_EVENT_ENUMERATOR
};

static_assert(KEY_VOR1_SET == 0x100B4 && KEY_VOR2_SET == 0x100B5 && KEY_HEADING_BUG_SET == 0x101FA);
static_assert(KEY_VOR1_OBI_DEC == 0x1007E && KEY_HEADING_BUG_DEC == 0x10158);
