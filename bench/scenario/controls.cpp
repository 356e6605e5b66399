/*
 * Maps a knob turn to one click's control by sign alone; zero clicks count as left.
 */
#include "bench/scenario/controls.h"

namespace bench::scenario {

ControlClick knobClick(Knob knob, int clicks) {
    const bool right = clicks > 0;
    if (knob == Knob::Course) return *controlByName(right ? "course-right" : "course-left");
    return *controlByName(right ? "heading-right" : "heading-left");
}

}  // namespace bench::scenario
