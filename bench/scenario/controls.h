// The EHSI's bezel controls by name, as a scenario clicks them (the names and what each is are in
// bench/host/ehsi_controls.h), and the knob turns of a scenario.
#pragma once

#include "bench/host/ehsi_controls.h"

namespace bench::scenario {

using bench::ControlClick;
using bench::controlByName;
using bench::controlNames;
using bench::controls;

using bench::knobArea;
using bench::knobName;
using bench::knobNames;

// A knob of the bezel, by the record of its mouse area.
enum class Knob : int { Course = ehsi_area::courseKnob, Heading = ehsi_area::headingKnob };
// A turn of a knob by `clicks` detents: positive turns right (each a right click: step up),
// negative left.
ControlClick knobClick(Knob knob, int clicks);

}  // namespace bench::scenario
