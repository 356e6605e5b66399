// The EHSI's bezel controls by name, as a scenario clicks them (the names and what each is are in
// bench/host/ehsi_controls.h), and the knob turns of a scenario.
#pragma once

#include "bench/host/ehsi_controls.h"

namespace bench::scenario {

using bench::ControlClick;
using bench::controlByName;
using bench::controlNames;
using bench::controls;

enum class Knob { Course, Heading };
// The knobs by the names a scenario gives them ("course", "heading").
struct KnobName {
    Knob knob;
    const char* name;
};
inline constexpr KnobName kKnobNames[] = {{Knob::Course, "course"}, {Knob::Heading, "heading"}};
inline const auto& knobNames() { return kKnobNames; }
inline const char* knobName(Knob knob) {
    for (const KnobName& k : kKnobNames)
        if (k.knob == knob) return k.name;
    return "";
}
// A turn of a knob by `clicks` detents: positive turns right (each a right click: step up),
// negative left.
ControlClick knobClick(Knob knob, int clicks);

}  // namespace bench::scenario
