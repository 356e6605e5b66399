/*
 * Only the sign of `clicks` chooses the single click returned: 3 gives the same as 1, and 0 counts
 * as left.
 */
#include "bench/scenario/controls.h"

namespace bench::scenario {

ControlClick knobClick(Knob knob, int clicks) { return *bench::knobClick(static_cast<int>(knob), clicks > 0); }

}  // namespace bench::scenario
