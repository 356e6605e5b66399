// The build's gauges folder, where commands find the modules they are given by name.
#pragma once

#include <filesystem>

namespace bench {

// Beside the bench's own folder (build/linux32/bench/bench -> build/linux32/gauges), else the one
// this bench was built with.
std::filesystem::path defaultGaugesDir();

}  // namespace bench
