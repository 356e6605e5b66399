// The EHSI's bezel controls by name, with the record of its mouse-area array each one is and the
// mouse button that the name implies, as the gauge's mouse-area table (ehsi/structure.h) gives
// them:
//
//   NAV, BRG, SYNC, SHFT, A-B, VUE       buttons (left click)
//   course-left, course-right            the course knob, left click (step down) or right click (step up)
//   heading-left, heading-right          the heading knob, likewise
//
// The boxes are not taken from the table: a click goes to the centre of the box that the loaded
// module itself declares for that record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/host/gauge_info.h"
#include "contract/panel_abi.h"
#include "ehsi/structure.h"

namespace bench {

struct ControlClick {
    const char* name;
    int area;       // index of the record in the EHSI's mouse-area array (ehsi_area::Id; 0 is the parent)
    uint32_t bits;  // mouse event bits
};

// The control of that name (compared without regard to case), or nothing.
std::optional<ControlClick> controlByName(std::string_view name);
// Every control, in the order of the list above.
const std::vector<ControlClick>& controls();
// "NAV, BRG, ..." for messages.
std::string controlNames();

// The EHSI's knobs by name ("course", "heading"), as a scenario turns them: the name of the knob
// on record `area` (empty for an area that is no knob), the record of the knob of a name, and
// "course, heading" for messages.
std::string knobName(int area);
std::optional<int> knobArea(std::string_view name);
std::string knobNames();
// The control one detent of the knob on record `area` is: a right click (a turn to the right, a
// step up) or a left click. Nothing when the area is no knob.
std::optional<ControlClick> knobClick(int area, bool right);

// The controls a gauge has, in the order of the list: on the EHSI, each whose record its
// mouse-area array declares; on any other gauge, none.
std::vector<std::string> controlsOf(const GaugeInfo& gauge);
// The controls on record `area` of a gauge's mouse-area array (a knob has two), likewise.
std::vector<std::string> controlsAt(const GaugeInfo& gauge, int area);

// Where a click on record `area` of a gauge's mouse-area array lands: the centre of the box the
// gauge declares for it. Nothing when the array has no child record there (it ends before it,
// or has none at all).
std::optional<PIXPOINT> mouseAreaCentre(const GaugeInfo& gauge, int area);
std::optional<PIXPOINT> mouseAreaCentre(const GAUGEHDR& gauge, int area);

}  // namespace bench
