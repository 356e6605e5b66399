// The EHSI's bezel buttons and knobs, through the bench host with the real module: the mouse-area
// records as declared, and click sequences with the state they change and the key events they send.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/sim/gps_blocks.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "ehsi/structure.h"
#include "ehsi_fixture.h"
#include "support/gauge_bench.h"

namespace bench {
// Compared and printed where the vectors of them are (found by argument-dependent lookup).
inline bool operator==(const KeyEvent& a, const KeyEvent& b) { return a.id == b.id && a.value == b.value; }
inline std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
    return out << "{" << e.id << ", " << e.value << "}";
}
}  // namespace bench

namespace {

// Inputs that have no integer course, used where the module is expected to send no key event.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Point {
    int32_t x, y;
};
// Face points on the legends that have no area.
constexpr Point kMapLegend{5, 145}, kUpArrow{318, 145}, kDownArrow{318, 215};

constexpr uint32_t kKnobMask = MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE | MOUSE_DOWN_REPEAT;

using Events = std::vector<bench::KeyEvent>;

class Controls : public ehsi_test::EhsiFixture {
protected:
    // The centres of the controls' areas, as the loaded module declares them.
    Point navButton{}, brgButton{}, syncButton{}, shftButton{}, abButton{}, vueButton{}, courseKnob{}, headingKnob{};

    void SetUp() override {
        // Asks the module for the points, so tests that click by control name follow a moved area.
        // The boxes themselves are pinned in MouseAreasAsDeclared.
        auto at = [&](const char* control) {
            const PIXPOINT p = bench().controlPoint(control);
            return Point{p.x, p.y};
        };
        navButton = at("NAV"), brgButton = at("BRG"), syncButton = at("SYNC"), shftButton = at("SHFT");
        abButton = at("A-B"), vueButton = at("VUE"), courseKnob = at("course-left"), headingKnob = at("heading-left");
    }

    bench::ClickResult click(Point p, uint32_t bits = MOUSE_LEFTSINGLE) { return bench().click(p.x, p.y, bits); }
    void clicks(Point p, int count) {
        for (int i = 0; i < count; ++i) click(p);
    }
    // Clicks, with the key events they send and nothing before.
    Events eventsOf(Point p, uint32_t bits = MOUSE_LEFTSINGLE) {
        bench().host().clearKeyEvents();
        click(p, bits);
        return bench().host().keyEvents();
    }

    // The add-on unit's block with a waypoint and its courses, registered and bound by a pass.
    void useRxpGps(double desiredCourseDeg, double waypointBearingDeg) {
        rxp.desiredCourseDeg = desiredCourseDeg;
        rxp.waypointBearingDeg = waypointBearingDeg;
        rxp.waypointName = "WPT";
        registerRxpGps();
    }

    // Everything the panel system would draw of the gauge, less the readouts' next ticks.
    std::string visible() {
        // Builds one line per element from the last pass, so two states can be compared as strings
        // and a failure shows which element changed. Numbers print with the stream's default six
        // significant digits. Call refresh() first, or the text describes the state before the
        // latest clicks.
        std::ostringstream out;
        for (const bench::ElementFrame& e : bench().gauge().lastFrame().elements) {
            out << e.index << ' ' << e.drawn << ' ' << e.angleDeg << ' ' << e.valueX << ' ' << e.valueY << ' '
                << e.valueRotation << ' ' << e.imageIndex << " '" << e.text << "' " << e.textColor << '\n';
        }
        return out.str();
    }
};

// ---- the mouse areas ----------------------------------------------------------------------------

TEST_F(Controls, MouseAreasAsDeclared) {
    struct Expected {
        int32_t kind;
        PIXBOX box;
        int32_t cursor;
        uint32_t mask;
        bool handler;
    };
    // The order of the rows is part of the check: a row's position is the area number that click()
    // reports, from 1 for NAV to 8 for the heading knob. The parent at 0 and the two closing
    // records have empty boxes and no handler.
    const Expected expected[] = {
        {MOUSE_RECT_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, false},
        {MOUSE_RECT_CHILD, {0, 57, 12, 38}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},     // NAV
        {MOUSE_RECT_CHILD, {0, 198, 12, 38}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},    // BRG
        {MOUSE_RECT_CHILD, {148, 312, 36, 11}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},  // SYNC
        {MOUSE_RECT_CHILD, {69, 312, 36, 11}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},   // SHFT
        {MOUSE_RECT_CHILD, {232, 312, 36, 11}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},  // A-B
        {MOUSE_RECT_CHILD, {312, 57, 12, 38}, CURSOR_HAND, MOUSE_LEFTSINGLE, true},   // VUE
        {MOUSE_RECT_CHILD, {10, 265, 30, 30}, CURSOR_HAND, 0xA0200000u, true},        // course knob
        {MOUSE_RECT_CHILD, {280, 260, 35, 35}, CURSOR_HAND, 0xA0200000u, true},       // heading knob
        {MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, false},
        {MOUSE_RECT_EOL, {0, 0, 0, 0}, CURSOR_NONE, 0, false},
    };
    const MOUSERECT* rects = bench().gauge().descriptor()->mouseRects;
    ASSERT_NE(rects, nullptr);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const MOUSERECT& r = rects[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.box.x, e.box.x);
        EXPECT_EQ(r.box.y, e.box.y);
        EXPECT_EQ(r.box.width, e.box.width);
        EXPECT_EQ(r.box.height, e.box.height);
        EXPECT_EQ(r.cursor, e.cursor);
        EXPECT_EQ(r.helpId, 0);
        EXPECT_EQ(r.mouseFlags, e.mask);
        EXPECT_EQ(r.eventId, 0);
        EXPECT_EQ(r.handler != nullptr, e.handler);
        EXPECT_EQ(r.apiData, nullptr);
        // Each control needs a handler of its own, so a row is compared with the controls before
        // it: SYNC, row 3, with rows 1 and 2. Starting at 1 skips the parent, and e.handler skips
        // the closing records, whose null handlers are equal by design.
        for (size_t j = 1; j < i && e.handler; ++j) EXPECT_NE(r.handler, rects[j].handler) << "shared with " << j;
    }
}

// A click lands in an area from its top-left to its bottom-right pixel and nowhere around it.
TEST_F(Controls, EachAreaTakesClicksInsideItsBoxOnly) {
    const MOUSERECT* rects = bench().gauge().descriptor()->mouseRects;
    for (int i = 1; i < ehsi_area::endOfParent; ++i) {
        SCOPED_TRACE(i);
        const PIXBOX& b = rects[i].box;
        const int32_t right = b.x + b.width - 1, bottom = b.y + b.height - 1;
        for (Point inside : {Point{b.x, b.y}, Point{right, bottom}, Point{right, b.y}, Point{b.x, bottom}}) {
            EXPECT_EQ(click(inside).area, i) << inside.x << ", " << inside.y;
        }
        const Point around[] = {{b.x - 1, b.y}, {b.x, b.y - 1}, {right + 1, bottom}, {right, bottom + 1}};
        for (Point outside : around) {
            EXPECT_NE(click(outside).area, i) << outside.x << ", " << outside.y;
        }
    }
}

TEST_F(Controls, ButtonsTakeTheLeftClickOnly) {
    for (Point button : {navButton, brgButton, syncButton, shftButton, abButton, vueButton}) {
        // The buttons' masks hold the left click alone, so these clicks find no area and no
        // handler runs.
        EXPECT_EQ(click(button, MOUSE_RIGHTSINGLE).area, -1);
        EXPECT_EQ(click(button, MOUSE_DOWN_REPEAT).area, -1);
    }
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

// The MAP legend and the arrows have no area; VUE takes the click and does nothing.
TEST_F(Controls, MapArrowsAndVueChangeNothingVisible) {
    // Gives the readouts and the compass something to show, so that a change has content to
    // disturb. The snapshot is taken after two passes, which leaves time for values that need a
    // second one to settle.
    bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);
    bench().vars().setText(VOR1_IDENTITY, "SEA");
    bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 33);
    refresh();
    refresh();
    const std::string before = visible();
    for (Point p : {kMapLegend, kUpArrow, kDownArrow, vueButton}) {
        for (uint32_t bits : {MOUSE_LEFTSINGLE, MOUSE_RIGHTSINGLE, kKnobMask}) {
            const bench::ClickResult result = click(p, bits);
            EXPECT_EQ(result.returned, 0);
            // VUE is left out by its coordinates because it does have an area, which takes the
            // left click. The other three points must find none with any of the button bits.
            if (p.x != vueButton.x || p.y != vueButton.y) EXPECT_EQ(result.area, -1);
        }
        refresh();
        EXPECT_EQ(visible(), before) << "after clicks at " << p.x << ", " << p.y;
    }
    // Shows that the click really reaches VUE's area, so the unchanged display above is not the
    // result of a miss.
    EXPECT_EQ(click(vueButton).area, 6);
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

// ---- NAV ----------------------------------------------------------------------------------------

TEST_F(Controls, NavCyclesNav1Nav2GpsWithoutAGpsSendingNothing) {
    bench().vars().setFloat(VOR1_OBI, 100);
    bench().vars().setFloat(VOR2_OBI, 200);
    struct Step {
        const char* course;
        const char* scaleLabel;  // shows in GPS mode only
    };
    // Row n is the state after n clicks, since the loop checks before it clicks. In the third row,
    // GPS mode without a unit, the course readout shows the NAV1 course of 100 and the scale label
    // appears. The fourth row is NAV1 again.
    const Step steps[] = {{"100", "  "}, {"200", "  "}, {"100", "5"}, {"100", "  "}, {"200", "  "}};
    for (const Step& step : steps) {
        refresh();
        EXPECT_EQ(text("courseText"), step.course);
        EXPECT_EQ(text("cdiScaleText"), step.scaleLabel);
        EXPECT_EQ(click(navButton).returned, 0);
    }
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

// The second NAV click from NAV1 enters GPS mode and, with auto course on, sets the NAV1 course to
// the GPS course at once.
TEST_F(Controls, EnteringGpsModeSendsTheGpsCourse) {
    struct Case {
        const char* what;
        std::optional<double> rxpDesiredCourse;   // the add-on unit, active
        std::optional<double> simDesiredTrack;    // the simulator's GPS, usable
        std::optional<uint32_t> sent;
    };
    // The add-on course is truncated and the simulator's track is rounded, so 123.9 gives 123 from
    // one and 123.5 gives 124 from the other. Neither is brought into 0 to 359: 725.5 goes out as
    // 725 and 359.6 as 360. The -5 goes out as 4294967291. A value that has no 32-bit integer
    // sends no event.
    const Case cases[] = {
        {"add-on course truncated", 123.9, {}, 123u},
        {"add-on course whole", 123.0, {}, 123u},
        {"add-on 360 or more is not reduced", 725.5, {}, 725u},
        {"add-on below 0 goes out as the 32-bit value", -5.5, {}, static_cast<uint32_t>(-5)},
        {"add-on course not a number", kNaN, {}, {}},
        {"add-on course beyond 32 bits", 1e10, {}, {}},
        {"add-on wins over the simulator GPS", 10.2, 200.0, 10u},
        {"simulator track rounded up", {}, 123.5, 124u},
        {"simulator track rounded down", {}, 123.4, 123u},
        {"simulator track 359.6", {}, 359.6, 360u},
        {"simulator track infinite", {}, kInf, {}},
        {"no GPS", {}, {}, {}},
    };
    for (const Case& c : cases) {
        reload();
        SCOPED_TRACE(c.what);
        if (c.simDesiredTrack) {
            // Set before useFsGps(), whose pass then already sees this track.
            bench().vars().setFloat(GPS_WP_TRUE_REQ_HDG, *c.simDesiredTrack);
            useFsGps();
        }
        // Registered after the simulator's block when a case has both, and still preferred: 10.2
        // against 200.0 must send 10.
        if (c.rxpDesiredCourse) useRxpGps(*c.rxpDesiredCourse, 0);
        // The first click goes from NAV1 to NAV2 and must send nothing, which ties the event below
        // to the step into GPS mode.
        EXPECT_TRUE(eventsOf(navButton).empty());  // NAV2
        const Events sent = eventsOf(navButton);  // GPS
        if (c.sent) {
            EXPECT_EQ(sent, (Events{{KEY_VOR1_SET, *c.sent}}));
        } else {
            EXPECT_TRUE(sent.empty()) << sent.size() << " events";
        }
        EXPECT_TRUE(eventsOf(navButton).empty());  // back to NAV1
    }
}

// The NAV button stores the course it sent: the automatic course then finds the add-on course of
// 123.0 already set and sends nothing more.
TEST_F(Controls, EnteringGpsModeStoresTheCourseSent) {
    useRxpGps(123.0, 0);
    clicks(navButton, 2);
    // Drops the event sent on entering GPS mode, so that what remains can come just from the
    // automatic course during the two passes.
    bench().host().clearKeyEvents();
    refresh();
    refresh();
    EXPECT_TRUE(bench().host().keyEvents().empty());

    reload();
    useRxpGps(kNaN, 0);  // nothing sent, the stored course stays 0
    clicks(navButton, 2);
    bench().host().clearKeyEvents();
    // Written straight into the registered block. The new course equals the stored 0, so the pass
    // has nothing to send; had the NaN entry stored some other value, the 0 would count as a
    // change and be sent.
    rxp.desiredCourseDeg = 0.0;
    refresh();
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

// Auto course is on after loading. The first shifted click turns it off, and GPS mode is then
// entered without an event. Three more shifted clicks, an odd number, turn it on again, and the
// last entry sends the add-on course of 42. The course text of 100 in between shows that shifted
// clicks leave the source at NAV1.
TEST_F(Controls, ShiftedNavTogglesAutoCourseAndKeepsTheSource) {
    useRxpGps(42.0, 0);
    bench().vars().setFloat(VOR1_OBI, 100);
    bench().vars().setFloat(VOR2_OBI, 200);
    click(shftButton);
    EXPECT_TRUE(eventsOf(navButton).empty());  // auto course off
    refresh();
    EXPECT_EQ(text("courseText"), "100");  // still NAV1
    click(shftButton);
    // SHFT is off again, so this click steps to NAV2 and the next one enters GPS mode.
    clicks(navButton, 1);
    EXPECT_TRUE(eventsOf(navButton).empty()) << "GPS mode entered with auto course off";
    click(navButton);  // NAV1
    click(shftButton);
    click(navButton);  // auto course on again
    click(navButton);  // SHFT still set: toggles it off
    click(navButton);  // and on
    refresh();
    EXPECT_EQ(text("courseText"), "100");
    click(shftButton);
    click(navButton);
    EXPECT_EQ(eventsOf(navButton), (Events{{KEY_VOR1_SET, 42}}));
}

// ---- BRG, SHFT, A-B -----------------------------------------------------------------------------

TEST_F(Controls, BrgStepsBearingPointerOneAndWithShiftPointerTwo) {
    // There are five sources, so the last two labels check the wrap back to off and NAV1. The
    // labels are padded to four characters and compared with their blanks.
    const char* labels[] = {"    ", "NAV1", "NAV2", "GPS ", "ADF ", "    ", "NAV1"};
    // Seven clicks on a cycle of five leave pointer 1 at position 2, NAV2. Pointer 2 must stay off
    // throughout.
    for (int i = 0; i < 7; ++i) {
        refresh();
        EXPECT_EQ(text("bearing1SourceText"), labels[i]) << i << " clicks";
        EXPECT_EQ(text("bearing2SourceText"), "    ");
        click(brgButton, i == 3 ? MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE : MOUSE_LEFTSINGLE);  // buttons ignore other bits
    }
    // Pointer 1 now on NAV2. SHFT stays set across BRG clicks: each steps pointer 2.
    click(shftButton);
    // Six shifted clicks go once round and one further, leaving pointer 2 on NAV1, while pointer 1
    // stays where the first loop left it.
    for (int i = 0; i < 6; ++i) {
        refresh();
        EXPECT_EQ(text("bearing2SourceText"), labels[i]) << i << " shifted clicks";
        EXPECT_EQ(text("bearing1SourceText"), "NAV2");
        click(brgButton);
    }
    click(shftButton);
    // With SHFT off again the click goes to pointer 1, from NAV2 to GPS, and pointer 2 keeps NAV1.
    click(brgButton);
    refresh();
    EXPECT_EQ(text("bearing1SourceText"), "GPS ");
    EXPECT_EQ(text("bearing2SourceText"), "NAV1");
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

TEST_F(Controls, ShftTogglesTheLatchAndItsAnnunciator) {
    for (int i = 0; i < 4; ++i) {
        refresh();
        // The annunciator has image -1 while the latch is off and image 0 while it is on. It
        // starts off, so even counts of clicks expect -1.
        EXPECT_EQ(bench().element("shiftAnnunciator").imageIndex, i % 2 == 0 ? -1 : 0) << i;
        EXPECT_EQ(click(shftButton).returned, 0);
    }
}

// Code and factor change together: the label in GPS mode and the deviation the factor scales
// (simulator GPS: cross-track metres x factor x 0.00054, clamped to 5, x 25.4, truncated).
TEST_F(Controls, AbCyclesTheCdiScaleCodeWithItsFactor) {
    struct Step {
        const char* label;
        double crossTrackMetres;
        double deviation;
    };
    // The values fit a factor of 1 for label 5 and 5 for label 1. 1852 x 1 x 0.00054 = 1.00008,
    // times 25.4 is 25.4, truncated to 25. 100 x 5 x 0.00054 = 0.27, times 25.4 is 6.858,
    // truncated to 6. In the last row -1852 x 5 x 0.00054 = -5.0004 is just past the limit, so -5
    // x 25.4 gives -127.
    const Step steps[] = {
        {"5", 1852, 25}, {"1", 100, 6}, {".3", 100, 22}, {"5", 1852, 25}, {"1", -1852, -127},  // clamped
    };
    clicks(navButton, 2);  // GPS, no unit
    for (const Step& step : steps) {
        bench().vars().setFloat(GPS_WP_CROSS_TRK, step.crossTrackMetres);
        refresh();
        EXPECT_EQ(text("cdiScaleText"), step.label);
        EXPECT_EQ(bench().element("cdiBar").valueX, step.deviation) << step.label;
        // Each A-B click is made with SHFT set, and the scale must still move one step. The second
        // SHFT click clears the latch for the NAV clicks after the loop.
        click(shftButton);  // SHFT has no effect on A-B
        click(abButton);
        click(shftButton);
    }
    // In NAV1 the button still steps the scale (code 3 -> 50), which shows on returning to GPS.
    clicks(navButton, 1);
    // The loop's fifth A-B click left the scale at .3, so this one wraps it to 5, the label
    // expected back in GPS mode.
    click(abButton);
    clicks(navButton, 2);
    refresh();
    EXPECT_EQ(text("cdiScaleText"), "5");
    EXPECT_TRUE(bench().host().keyEvents().empty());
}

// ---- SYNC ---------------------------------------------------------------------------------------

// Without SHFT: the heading bug to the heading, rounded and not reduced. SYNC refreshes the
// heading itself, so no pass is needed between setting it and the click.
TEST_F(Controls, SyncSetsTheHeadingBugToTheHeading) {
    struct Case {
        double headingDeg;
        std::optional<uint32_t> sent;
    };
    // Rounding comes before the test for a negative value: -0.4 becomes 0 and is sent, while -5
    // sends nothing. 359.6 goes out as 360 and 725 as it is. NaN, infinity and 1e10, which exceeds
    // 32 bits, send nothing.
    const Case cases[] = {
        {359.6, 360u}, {359.4, 359u}, {0, 0u},     {123.5, 124u}, {725, 725u}, {-0.4, 0u},
        {-5, {}},      {kNaN, {}},    {-kInf, {}}, {1e10, {}},
    };
    // Repeats the table in NAV1, NAV2 and GPS mode, because without SHFT the selected source must
    // make no difference.
    for (int navClicks = 0; navClicks < 3; ++navClicks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.headingDeg << " after " << navClicks << " NAV clicks");
            bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.headingDeg);
            const Events sent = eventsOf(syncButton);
            if (c.sent) {
                EXPECT_EQ(sent, (Events{{KEY_HEADING_BUG_SET, *c.sent}}));
            } else {
                EXPECT_TRUE(sent.empty());
            }
        }
        click(navButton);
    }
}

// With SHFT: the course of the selected source.
TEST_F(Controls, ShiftedSyncSetsTheCourseOfTheSelectedSource) {
    enum Gps { kNoGps, kRxp, kSim };
    struct Case {
        const char* what;
        int navClicks;      // 0 NAV1, 1 NAV2, 2 GPS
        uint32_t receiverCode;
        double headingDeg;
        // One number is written to both receivers' bearing variables and to the GPS bearing, so a
        // case shows by its result which input and which unit the module used.
        double bearing;     // relative bearing (NAV), add-on degrees or simulator radians (GPS)
        Gps gps;
        std::optional<bench::KeyEvent> sent;
    };
    const uint32_t kLoc = RECEIVER_CODE_LOCALIZER, kGs = RECEIVER_CODE_GLIDESLOPE;
    auto toNav1 = [](uint32_t course) { return std::optional(bench::KeyEvent{KEY_VOR1_SET, course}); };
    auto toNav2 = [](uint32_t course) { return std::optional(bench::KeyEvent{KEY_VOR2_SET, course}); };
    // A VOR course is heading + relative bearing + 1, truncated, then less 360 once if above 360:
    // 350 + 20.3 + 1 = 371.3 gives 11, and 0 + 359.5 + 1 = 360.5 gives 360. With a localizer or
    // glideslope the rounded heading is used, so 360.6 becomes 361 and then 1. GPS values are
    // truncated and reduced from 360 upwards, so 360 gives 0, and 725 gives 365 as 360 comes off
    // once. One radian is 57.3 degrees, hence 57. Without a GPS the heading is truncated: 45.9
    // gives 45.
    const Case cases[] = {
        {"NAV1 VOR: direct course", 0, 0, 350, 20.3, kNoGps, toNav1(11)},
        {"NAV1 VOR sum of exactly 360 stays", 0, 0, 339, 20, kNoGps, toNav1(360)},
        {"NAV1 VOR 359.5 + 0 + 1", 0, 0, 0, 359.5, kNoGps, toNav1(360)},
        {"NAV1 VOR above 360 reduced", 0, 0, 10, 355, kNoGps, toNav1(6)},
        {"NAV1 VOR reduced only once", 0, 0, 359, 360, kNoGps, toNav1(360)},
        {"NAV1 VOR negative course", 0, 0, 0, -5, kNoGps, {}},
        {"NAV1 VOR bearing not a number", 0, 0, 0, kNaN, kNoGps, {}},
        {"NAV1 localizer: heading", 0, kLoc, 45.2, 90, kNoGps, toNav1(45)},
        {"NAV1 localizer heading 359.6", 0, kLoc, 359.6, 90, kNoGps, toNav1(360)},
        {"NAV1 localizer heading 360.6", 0, kLoc, 360.6, 90, kNoGps, toNav1(1)},
        {"NAV1 ILS", 0, 0xC0, 100.7, 90, kNoGps, toNav1(101)},
        {"NAV1 glideslope alone", 0, kGs, 100.2, 90, kNoGps, toNav1(100)},
        {"NAV1 localizer heading infinite", 0, kLoc, kInf, 90, kNoGps, {}},
        {"NAV2 VOR", 1, 0, 350, 20.3, kNoGps, toNav2(11)},
        {"NAV2 localizer: heading, as on NAV1", 1, kLoc, 45.2, 90, kNoGps, toNav2(45)},
        {"NAV2 ILS", 1, 0xC0, 270.5, 90, kNoGps, toNav2(271)},
        {"GPS add-on bearing truncated", 2, 0, 10, 359.99, kRxp, toNav1(359)},
        {"GPS add-on 360 becomes 0", 2, 0, 10, 360.0, kRxp, toNav1(0)},
        {"GPS add-on 400", 2, 0, 10, 400, kRxp, toNav1(40)},
        {"GPS add-on 725 reduced once", 2, 0, 10, 725, kRxp, toNav1(365)},
        {"GPS add-on negative", 2, 0, 10, -1, kRxp, {}},
        {"GPS add-on not a number", 2, 0, 10, kNaN, kRxp, {}},
        {"GPS simulator radians", 2, 0, 10, 1.0, kSim, toNav1(57)},
        {"GPS simulator 360 becomes 0", 2, 0, 10, 6.2832, kSim, toNav1(0)},
        {"GPS simulator beyond 32 bits", 2, 0, 10, 1e9, kSim, {}},
        {"GPS none: heading", 2, 0, 45.9, 1.0, kNoGps, toNav1(45)},
        {"GPS none: heading 370.2 reduced", 2, 0, 370.2, 1.0, kNoGps, toNav1(10)},
    };
    for (const Case& c : cases) {
        reload();
        SCOPED_TRACE(c.what);
        bench().vars().setWord(VOR1_CODE, c.receiverCode);
        bench().vars().setWord(VOR2_CODE, c.receiverCode);
        bench().vars().setFloat(VOR1_GS_FLAG, 1.0);
        bench().vars().setFloat(VOR2_GS_FLAG, 1.0);
        bench().vars().setFloat(VOR1_BEARING_DEGREES, c.bearing);
        bench().vars().setFloat(VOR2_BEARING_DEGREES, c.bearing);
        bench().vars().setFloat(GPS_WP_BEARING, c.bearing);
        if (c.gps == kRxp) useRxpGps(0, c.bearing);
        if (c.gps == kSim) useFsGps();
        // The source is selected before the pass and before SHFT is set, since a shifted NAV click
        // would toggle auto course and not move on.
        clicks(navButton, c.navClicks);
        refresh();  // the receiver's localizer and glideslope flags
        bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.headingDeg);  // SYNC reads it afresh
        click(shftButton);
        const Events sent = eventsOf(syncButton);
        if (c.sent) {
            EXPECT_EQ(sent, (Events{*c.sent}));
        } else {
            EXPECT_TRUE(sent.empty()) << sent.size() << " events";
        }
        // A second click must send the same event again, which it would not if the first had
        // cleared the latch: an unshifted SYNC sends the heading bug event.
        EXPECT_EQ(eventsOf(syncButton), sent) << "SHFT stays set";
    }
}

// ---- the knobs ----------------------------------------------------------------------------------

TEST_F(Controls, KnobsSendStepEventsByButtonLeftFirst) {
    struct Case {
        int navClicks;
        uint32_t bits;
        std::optional<uint32_t> course;
        std::optional<uint32_t> heading;
    };
    const uint32_t left = MOUSE_LEFTSINGLE, right = MOUSE_RIGHTSINGLE, held = MOUSE_DOWN_REPEAT;
    // The left bit wins when both are set, and the held bit changes nothing beside a button and
    // sends nothing alone. The course event follows the selected source, with GPS mode using NAV1,
    // while the heading event is the same for all sources.
    const Case cases[] = {
        {0, left, KEY_VOR1_OBI_DEC, KEY_HEADING_BUG_DEC},  // 65662, 65880
        {0, right, KEY_VOR1_OBI_INC, KEY_HEADING_BUG_INC}, // 65663, 65879
        {1, left, KEY_VOR2_OBI_DEC, KEY_HEADING_BUG_DEC},  // 65664
        {1, right, KEY_VOR2_OBI_INC, KEY_HEADING_BUG_INC}, // 65665
        {2, left, KEY_VOR1_OBI_DEC, KEY_HEADING_BUG_DEC},  // GPS mode steps the NAV1 course
        {2, right, KEY_VOR1_OBI_INC, KEY_HEADING_BUG_INC},
        {0, left | right, KEY_VOR1_OBI_DEC, KEY_HEADING_BUG_DEC},
        {1, left | held, KEY_VOR2_OBI_DEC, KEY_HEADING_BUG_DEC},
        {1, right | held, KEY_VOR2_OBI_INC, KEY_HEADING_BUG_INC},
        {0, held, {}, {}},
    };
    for (const Case& c : cases) {
        reload();
        SCOPED_TRACE(testing::Message() << c.navClicks << " NAV clicks, bits 0x" << std::hex << c.bits);
        clicks(navButton, c.navClicks);
        // The first round runs with SHFT off; the click at its end sets the latch for the second.
        for (bool shifted : {false, true}) {  // SHFT has no effect on the knobs
            const Events course = eventsOf(courseKnob, c.bits);
            const Events heading = eventsOf(headingKnob, c.bits);
            // One test serves both knobs, because each row gives either both events or neither.
            if (c.course) {
                EXPECT_EQ(course, (Events{{*c.course, 0}})) << shifted;
                EXPECT_EQ(heading, (Events{{*c.heading, 0}})) << shifted;
            } else {
                EXPECT_TRUE(course.empty());
                EXPECT_TRUE(heading.empty());
            }
            click(shftButton);
        }
    }
}

TEST_F(Controls, EachHeldCallStepsOnceMore) {
    bench().host().clearKeyEvents();
    for (int i = 0; i < 5; ++i) click(courseKnob, MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT);
    // Built with parentheses, this is five copies of the event: one step for each call, with none
    // merged or dropped. Auto-repeat therefore turns the course by one step per call.
    EXPECT_EQ(bench().host().keyEvents(), Events(5, bench::KeyEvent{KEY_VOR1_OBI_DEC, 0}));
}

}  // namespace
