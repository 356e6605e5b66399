// What the key events our gauges send do in the simulator: step or set a NAV receiver's course
// or the autopilot's heading bug. The simulated world applies them so, and so do the commands that
// drive one gauge by hand (bench frame, bench render), on the variables the gauge reads.
#pragma once

#include <cstdint>

namespace bench::sim {

struct KeyEventTargets {
    double nav1CourseDeg = 0.0;  // the NAV1 course (OBS), also the course in GPS mode
    double nav2CourseDeg = 0.0;
    double headingBugDeg = 0.0;  // the autopilot's heading
};

enum class KeyEventTarget { None, Nav1Course, Nav2Course, HeadingBug };

// What the event changes: None for one the simulator does nothing with.
KeyEventTarget keyEventTarget(uint32_t id);
// Applies the event; false, and nothing changed, for an event that does none of these.
bool applyKeyEvent(uint32_t id, uint32_t value, KeyEventTargets& targets);

}  // namespace bench::sim
