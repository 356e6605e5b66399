#include "bench/scenario/controls.h"

#include <cctype>

#include "contract/panel_abi.h"

namespace bench::scenario {

namespace {

// A mouse area of the bezel: x, y, width, height on the face.
struct Area {
    int32_t x, y, width, height;
    int32_t centreX() const { return x + width / 2; }
    int32_t centreY() const { return y + height / 2; }
};

constexpr Area kNavButton{0, 57, 12, 38};
constexpr Area kBrgButton{0, 198, 12, 38};
constexpr Area kSyncButton{148, 312, 36, 11};
constexpr Area kShftButton{69, 312, 36, 11};
constexpr Area kAbButton{232, 312, 36, 11};
constexpr Area kVueButton{312, 57, 12, 38};
constexpr Area kCourseKnob{10, 265, 30, 30};
constexpr Area kHeadingKnob{280, 260, 35, 35};

ControlClick at(const char* name, Area area, uint32_t bits) {
    return ControlClick{.name = name, .x = area.centreX(), .y = area.centreY(), .bits = bits};
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

const std::vector<ControlClick>& controls() {
    static const std::vector<ControlClick> all = {
        at("NAV", kNavButton, MOUSE_LEFTSINGLE),
        at("BRG", kBrgButton, MOUSE_LEFTSINGLE),
        at("SYNC", kSyncButton, MOUSE_LEFTSINGLE),
        at("SHFT", kShftButton, MOUSE_LEFTSINGLE),
        at("A-B", kAbButton, MOUSE_LEFTSINGLE),
        at("VUE", kVueButton, MOUSE_LEFTSINGLE),
        at("course-left", kCourseKnob, MOUSE_LEFTSINGLE),
        at("course-right", kCourseKnob, MOUSE_RIGHTSINGLE),
        at("heading-left", kHeadingKnob, MOUSE_LEFTSINGLE),
        at("heading-right", kHeadingKnob, MOUSE_RIGHTSINGLE),
    };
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

ControlClick knobClick(Knob knob, int clicks) {
    const bool right = clicks > 0;
    if (knob == Knob::Course) return *controlByName(right ? "course-right" : "course-left");
    return *controlByName(right ? "heading-right" : "heading-left");
}

}  // namespace bench::scenario
