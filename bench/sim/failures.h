// The failures a pilot puts into effect to see the gauges go dark, by the host's number and what
// it stands for. Any other number may be set too; no gauge reads one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contract/panel_abi.h"

namespace bench::sim {

struct FailureKind {
    int32_t id;
    std::string_view label;
};
inline constexpr FailureKind kFailures[] = {
    {.id = FAIL_SYSTEM_ELECTRICAL_PANELS, .label = "panel electrics"},
    {.id = FAIL_SYSTEM_ELECTRICAL_AVIONICS, .label = "avionics"},
};

// "20 panel electrics, 21 avionics", for help texts.
inline std::string failureList() {
    std::string out;
    for (const FailureKind& f : kFailures) out += (out.empty() ? "" : ", ") + std::to_string(f.id) + " " + std::string(f.label);
    return out;
}

}  // namespace bench::sim
