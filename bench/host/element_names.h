// Names of our gauges' elements in drawing order (bottom layer first), for people and traces:
// the records themselves carry no names. They come from the gauges' own layer tables
// (ehsi/structure.h, range/structure.h), whose ids index them.
#pragma once

#include <string>
#include <vector>

#include "ehsi/structure.h"
#include "range/structure.h"

namespace bench {

const std::vector<std::string>& ehsiElementNames();    // indexed by ehsi_layer::Id
const std::vector<std::string>& tovrelElementNames();  // indexed by tovrel_layer::Id

// The name of element `index` of one of our gauges (kEhsiGaugeName, kTovrelGaugeName); empty for
// another gauge or an index beyond its elements.
std::string elementName(const std::string& gauge, int index);

// The element names of one of our gauges, or null for another gauge.
const std::vector<std::string>* elementNamesOf(const std::string& gauge);

}  // namespace bench
