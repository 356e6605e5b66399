// What the key events our gauges send do in the simulator: step or set a NAV receiver's course
// or the autopilot's heading bug. The simulated world applies them so, and so do the commands that
// drive one gauge by hand (bench frame, bench render), on the variables the gauge reads.
#pragma once

#include <cstdint>

#include "contract/tokens.h"

namespace bench::sim {

struct KeyEventTargets {
    double nav1CourseDeg = 0.0;  // the NAV1 course (OBS), also the course in GPS mode
    double nav2CourseDeg = 0.0;
    double headingBugDeg = 0.0;  // the autopilot's heading
};

enum class KeyEventTarget { None, Nav1Course, Nav2Course, HeadingBug };

// Each target: where KeyEventTargets holds it, and the variable the simulator shows it in.
struct KeyEventTargetRow {
    KeyEventTarget target;
    double KeyEventTargets::*degrees;
    int32_t token;
};
inline constexpr KeyEventTargetRow kKeyEventTargetRows[] = {
    {.target = KeyEventTarget::Nav1Course, .degrees = &KeyEventTargets::nav1CourseDeg, .token = VOR1_OBI},
    {.target = KeyEventTarget::Nav2Course, .degrees = &KeyEventTargets::nav2CourseDeg, .token = VOR2_OBI},
    {.target = KeyEventTarget::HeadingBug, .degrees = &KeyEventTargets::headingBugDeg, .token = AUTOPILOT_HEADING_LOCK_DIR},
};
// The row of a target; null for None.
const KeyEventTargetRow* targetRow(KeyEventTarget target);

// What the event changes: None for one the simulator does nothing with.
KeyEventTarget keyEventTarget(uint32_t id);
// Applies the event; false, and nothing changed, for an event that does none of these.
bool applyKeyEvent(uint32_t id, uint32_t value, KeyEventTargets& targets);

}  // namespace bench::sim
