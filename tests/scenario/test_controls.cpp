// The bezel controls by name: each lands in its own mouse area of the real EHSI with the button
// its name implies, and knob turns step the courses and the heading bug the named way.
#include <gtest/gtest.h>

#include "bench/scenario/controls.h"
#include "flight_fixture.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

struct ControlCase {
    const char* name;
    int area;           // index of the EHSI's mouse-area record
    uint32_t bits;
    int32_t keyEvent;   // sent by the click in NAV1 mode, 0 for none
};

const ControlCase kControls[] = {
    {"NAV", 1, MOUSE_LEFTSINGLE, 0},
    {"BRG", 2, MOUSE_LEFTSINGLE, 0},
    {"SYNC", 3, MOUSE_LEFTSINGLE, KEY_HEADING_BUG_SET},
    {"SHFT", 4, MOUSE_LEFTSINGLE, 0},
    {"A-B", 5, MOUSE_LEFTSINGLE, 0},
    {"VUE", 6, MOUSE_LEFTSINGLE, 0},
    {"course-left", 7, MOUSE_LEFTSINGLE, KEY_VOR1_OBI_DEC},
    {"course-right", 7, MOUSE_RIGHTSINGLE, KEY_VOR1_OBI_INC},
    {"heading-left", 8, MOUSE_LEFTSINGLE, KEY_HEADING_BUG_DEC},
    {"heading-right", 8, MOUSE_RIGHTSINGLE, KEY_HEADING_BUG_INC},
};

const char* const kQuietFlight = R"({
  "duration": 1,
  "aircraft": {"lat": 47.60, "lon": -122.30, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
  "autopilot": {"headingBugDeg": 100},
  "radios": {"nav1": {"ident": "SEA", "courseDeg": 200}}
})";

TEST(Controls, EachNameHitsItsOwnAreaOfTheEhsiWithItsButton) {
    const Scenario s = scenarioFrom(kQuietFlight);
    Flight flight(testPanel(), GAUGES_DIR, worldSetup(s));
    flight.runPasses();
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        const auto control = controlByName(c.name);
        ASSERT_TRUE(control.has_value());
        EXPECT_EQ(control->bits, c.bits);
        flight.takeKeyEvents();
        const bench::ClickResult hit = flight.click("ehsi", *control);
        EXPECT_EQ(hit.area, c.area);
        const auto events = flight.takeKeyEvents();
        if (c.keyEvent == 0) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].event.id, static_cast<uint32_t>(c.keyEvent));
        }
        // The buttons that change modes are put back, so that every row starts from NAV1.
        if (std::string(c.name) == "NAV") {
            flight.click("ehsi", *control);
            flight.click("ehsi", *control);
        }
        if (std::string(c.name) == "SHFT") flight.click("ehsi", *control);
    }
}

TEST(Controls, NamesAreMatchedWithoutRegardToCaseAndUnknownOnesAreRefused) {
    ASSERT_TRUE(controlByName("sync").has_value());
    EXPECT_STREQ(controlByName("sync")->name, "SYNC");
    EXPECT_STREQ(controlByName("Course-Right")->name, "course-right");
    for (const char* bad : {"", "NAV ", "MAP", "course", "a-b-", "heading-up"}) EXPECT_FALSE(controlByName(bad)) << bad;
}

TEST(Controls, KnobTurnsStepTheNamedWayByTheirClicks) {
    // Left turns step down, right turns step up, one step per click, wrapping through north.
    const auto ticks = fly(R"({
      "duration": 2,
      "aircraft": {"lat": 47.60, "lon": -122.30, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
      "autopilot": {"lateralMode": "off", "headingBugDeg": 358},
      "radios": {"nav1": {"ident": "SEA", "courseDeg": 2}},
      "timeline": [
        {"at": 0.5, "action": "turn", "knob": "course", "clicks": -5},
        {"at": 1.0, "action": "turn", "knob": "heading", "clicks": 4},
        {"at": 1.5, "action": "turn", "knob": "course", "clicks": 2}
      ]
    })");
    struct Step { double atS; double nav1CourseDeg; const char* headingBug; };
    for (const Step& s : {Step{0.4, 2, "358"}, Step{0.9, 357, "358"}, Step{1.4, 357, "002"}, Step{2.0, 359, "002"}}) {
        const TickRecord& t = *std::find_if(ticks.rbegin(), ticks.rend(), [&](const TickRecord& r) { return r.timeS <= s.atS; });
        EXPECT_DOUBLE_EQ(t.nav1CourseDeg, s.nav1CourseDeg) << "at " << s.atS;
        EXPECT_EQ(t.ehsi.headingBug, s.headingBug) << "at " << s.atS;
    }
    size_t courseSteps = 0;
    for (const TickRecord& t : ticks)
        for (const auto& e : t.keyEvents)
            if (e.event.id == KEY_VOR1_OBI_DEC || e.event.id == KEY_VOR1_OBI_INC) ++courseSteps;
    EXPECT_EQ(courseSteps, 7u);
}

}  // namespace
}  // namespace scenario_tests
