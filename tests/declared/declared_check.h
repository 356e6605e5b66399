// Reads a loaded module's Linkage and ImportTable, and everything they lead to, byte by byte at
// the offsets of declared_records.h, and lists every value that differs from the declaration
// there. The same code runs in the native test on the .so and under Wine on the .gau.
#pragma once

#include <string>
#include <vector>

#include "declared_records.h"

namespace declared {

// One line per difference, naming the module, the record, the offset and both values; empty when
// the module declares exactly what `expected` says.
std::vector<std::string> checkModule(const Module& expected, const void* linkage, const void* importTable);

}  // namespace declared
