// The EHSI's bezel controls by name, and where a click on each lands: the centre of its mouse
// area on the 325 by 325 face, with the mouse button that the name implies.
//
//   NAV, BRG, SYNC, SHFT, A-B, VUE       buttons (left click)
//   course-left, course-right            the course knob, left click (step down) or right click (step up)
//   heading-left, heading-right          the heading knob, likewise
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench::scenario {

struct ControlClick {
    const char* name;
    int32_t x, y;     // face pixels
    uint32_t bits;    // mouse event bits
};

// The control of that name (compared without regard to case), or nothing.
std::optional<ControlClick> controlByName(std::string_view name);
// Every control, in the order of the list above.
const std::vector<ControlClick>& controls();
// "NAV, BRG, ..." for messages.
std::string controlNames();

enum class Knob { Course, Heading };
// A turn of a knob by `clicks` detents: positive turns right (each a right click: step up),
// negative left.
ControlClick knobClick(Knob knob, int clicks);

}  // namespace bench::scenario
