// How the simulator delivers each token the bench knows: as a float, an enumeration, a flag word
// or a text pointer in the low 32 bits of the value slot.
#pragma once

#include <cstdint>
#include <string_view>

namespace bench {

enum class ValueKind { Float, Enumeration, Flags, Text };

ValueKind tokenKind(int32_t token);
std::string_view kindName(ValueKind kind);

}  // namespace bench
