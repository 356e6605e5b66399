#pragma once

#include <stdexcept>

namespace bench::scenario {

// A scenario that cannot be read or makes no sense. The message names the file, the place (line
// and column, or the JSON path such as timeline[3].action) and what is wrong.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace bench::scenario
