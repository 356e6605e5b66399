// Names of our gauges' elements in drawing order (bottom layer first), for people and traces:
// the records themselves carry no names.
#pragma once

#include <string>
#include <vector>

namespace bench {

const std::vector<std::string>& ehsiElementNames();
const std::vector<std::string>& tovrelElementNames();

}  // namespace bench
