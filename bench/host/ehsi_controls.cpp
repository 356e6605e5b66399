/*
 * Translates between control names, mouse-area records and mouse events. controls() flattens
 * kEhsiAreaControls into one list, which the lookups of click names walk, while the knob functions
 * read the table itself. The table says what a record means; whether a given gauge declares that
 * record is settled by mouseAreaCentre, which controlsAt and, through it, controlsOf rely on.
 */
#include "bench/host/ehsi_controls.h"

#include <cctype>

#include "bench/host/panel.h"

namespace bench {

namespace {

// Equal sizes are settled first, so one index serves both views. The casts matter because
// std::tolower is undefined for negative char values other than EOF.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// The controls of the gauge's mouse-area table, area by area: a left click, then a right click
// where the area takes one.
const std::vector<ControlClick>& controls() {
    // Built on the first call and kept, so references to it stay valid for later callers.
    static const std::vector<ControlClick> all = [] {
        std::vector<ControlClick> list;
        for (const EhsiAreaControls& a : kEhsiAreaControls) {
            list.push_back({a.leftClick, a.area, MOUSE_LEFTSINGLE});
            if (a.rightClick != nullptr) list.push_back({a.rightClick, a.area, MOUSE_RIGHTSINGLE});
        }
        return list;
    }();
    return all;
}

std::optional<ControlClick> controlByName(std::string_view name) {
    for (const ControlClick& c : controls())
        if (sameName(c.name, name)) return c;
    return std::nullopt;
}

std::string controlNames() {
    std::string names;
    for (const ControlClick& c : controls()) names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

std::string knobName(int area) {
    for (const EhsiAreaControls& a : kEhsiAreaControls)
        if (a.area == area && a.knob != nullptr) return a.knob;
    return {};
}

std::optional<int> knobArea(std::string_view name) {
    // Matched exactly, case included, unlike controlByName.
    for (const EhsiAreaControls& a : kEhsiAreaControls)
        if (a.knob != nullptr && a.knob == name) return a.area;
    return std::nullopt;
}

std::string knobNames() {
    std::string names;
    for (const EhsiAreaControls& a : kEhsiAreaControls)
        if (a.knob != nullptr) names += (names.empty() ? "" : ", ") + std::string(a.knob);
    return names;
}

std::optional<ControlClick> knobClick(int area, bool right) {
    for (const EhsiAreaControls& a : kEhsiAreaControls)
        if (a.area == area && a.knob != nullptr)
            return ControlClick{right ? a.rightClick : a.leftClick, a.area, right ? MOUSE_RIGHTSINGLE : MOUSE_LEFTSINGLE};
    return std::nullopt;
}

std::vector<std::string> controlsAt(const GaugeInfo& gauge, int area) {
    std::vector<std::string> names;
    // The name is tested first because the table's record numbers mean something only for the
    // EHSI.
    if (gauge.name != kEhsiGaugeName || !mouseAreaCentre(gauge, area)) return names;
    for (const ControlClick& c : controls())
        if (c.area == area) names.emplace_back(c.name);
    return names;
}

std::vector<std::string> controlsOf(const GaugeInfo& gauge) {
    std::vector<std::string> names;
    for (const ControlClick& c : controls())
        if (!controlsAt(gauge, c.area).empty()) names.emplace_back(c.name);
    return names;
}

std::optional<PIXPOINT> mouseAreaCentre(const GaugeInfo& gauge, int area) {
    const std::vector<MouseArea>& records = gauge.areas;  // up to and including the end record
    if (area < 1 || static_cast<size_t>(area) >= records.size()) return std::nullopt;
    // An end record before `area` puts it out of reach: for area 3, records 0 to 2 are looked at,
    // and a MOUSE_RECT_END_PARENT at 2 gives nothing even if record 3 is a child. Record 0 is
    // exempt from the end-of-parent test only.
    for (int i = 0; i < area; ++i)
        if (records[i].kind == MOUSE_RECT_EOL || (i > 0 && records[i].kind == MOUSE_RECT_END_PARENT)) return std::nullopt;
    const MouseArea& r = records[area];
    if (r.kind != MOUSE_RECT_CHILD) return std::nullopt;
    // Halves are cut to whole pixels: x 10 with width 25 gives 22.
    return PIXPOINT{r.x + r.width / 2, r.y + r.height / 2};
}

std::optional<PIXPOINT> mouseAreaCentre(const GAUGEHDR& gauge, int area) { return mouseAreaCentre(describeGauge(gauge), area); }

}  // namespace bench
