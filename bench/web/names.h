// Names for people: the key events our gauges send, and the unit in which the gauges read each
// input token.
#pragma once

#include <cstdint>
#include <string>

namespace bench::web {

// "VOR1_SET" for 65716; "KEY" followed by the number for one we do not know.
std::string keyEventName(uint32_t id);
// "deg", "m", "NM", ... ("" for a text or a code).
const char* tokenUnit(int32_t token);

}  // namespace bench::web
