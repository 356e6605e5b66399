// Course deviation, glideslope, TO/FROM, the annunciators and the automatic course, for each
// navigation source, through the real module on the bench.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ehsi_panel.h"
#include "contract/tokens.h"

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Which GPS unit the scene offers.
enum class Gps {
    // The values after this one register the simulator's block, so AddOn and AddOnIdle also show
    // what happens when both units are present.
    None,       // no block registered
    Sim,        // the simulator's GPS, usable, with data
    SimNoData,  // the simulator's GPS, usable, data not valid
    AddOn,      // an active add-on unit (the simulator's GPS usable too, and shut out)
    AddOnIdle,  // a recognised add-on unit that is not navigating, and the simulator's GPS
};

// A panel with the GPS blocks it offers; the blocks live as long as the bench.
struct Scene {
    // The blocks are declared before the bench and so are destroyed after it. They are registered
    // by address and read in place, and a bench that outlived them would hold dangling pointers.
    bench::RxpGpsDataBlock rxp = ehsi_test::activeRxpUnit();
    bench::FsGpsDataBlock fs = ehsi_test::usableFsGps();
    GaugeBench bench{"orvane_ehsi", ehsiElementNames()};

    // Selects the source first (so that entering GPS mode sends nothing yet), then offers the
    // units and runs the pass that binds them.
    Scene(uint32_t navSource, Gps gps, int abClicks = 0) {
        // Each press moves the deviation factor one step: none leaves 1.0, one gives 5.0 and two
        // give 16.67.
        for (int i = 0; i < abClicks; ++i) bench.press("A-B");
        ehsi_test::selectNavSource(bench, navSource);
        // The words are changed before the units are registered, so the first link pass already
        // finds the block in the state the scene asks for.
        if (gps == Gps::SimNoData) fs.dataValidWord = 0;
        if (gps == Gps::AddOnIdle) rxp.activeWord = 0;
        if (gps != Gps::None) ehsi_test::registerFs(bench, fs);
        if (gps == Gps::AddOn || gps == Gps::AddOnIdle) ehsi_test::registerRxp(bench, rxp);
        // The link is decided after the elements of this pass have been updated, so its result is
        // first seen in the next pass. Without this one, a test's first pass would still run as if
        // no GPS were there.
        bench.pass();
        // Leaves the list empty, so that the events a test counts are those of its own passes.
        bench.host().clearKeyEvents();
    }

    // Runs one pass and returns the named element from it. Other elements of the same pass can
    // then be read with bench.element() without running another, which matters in tests that count
    // the key events sent per pass.
    const bench::ElementFrame& pass(const std::string& element) {
        bench.pass();
        return bench.element(element);
    }
};

}  // namespace

TEST(NavDeviation, PassesTheReceiverDeviationAndShowsTheLateralBarOnALocalizer) {
    struct Case {
        const char* what;
        uint32_t navSource;
        uint32_t code;  // of the selected receiver; the other one has the opposite
        double deviation;
        bool lateralShown;
    };
    // The lateral bar depends on bit 0x80 alone: 0xFFFFFF7F has all the other bits set and still
    // hides it. The deviation of 200 shows that a receiver's value is passed on without the limit
    // of 127 that applies to GPS.
    const Case cases[] = {
        {"NAV1 localizer, unclamped", 1, 0x80, 200, true},
        {"NAV1 ILS", 1, 0xC0, -12.5, true},
        {"NAV1 VOR: bar hidden", 1, 0x00, 200, false},
        {"NAV1 glideslope bit alone", 1, 0x40, 7, false},
        {"NAV1 every bit but the localizer", 1, 0xFFFFFF7F, 7, false},
        {"NAV2 localizer", 2, 0x80, -30, true},
        {"NAV2 VOR", 2, 0x00, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.navSource, Gps::None);
        const bool nav1 = c.navSource == 1;
        scene.bench.vars().setWord(nav1 ? VOR1_CODE : VOR2_CODE, c.code);
        // The exclusive or flips just the localizer bit, so 0xC0 becomes 0x40. A bar that tested
        // the wrong receiver would be shown where it should be hidden, and the other way round.
        // The 99 below does the same for the deviation, as no case uses that value.
        scene.bench.vars().setWord(nav1 ? VOR2_CODE : VOR1_CODE, c.code ^ 0x80);
        scene.bench.vars().setFloat(nav1 ? VOR1_NEEDLE : VOR2_NEEDLE, c.deviation);
        scene.bench.vars().setFloat(nav1 ? VOR2_NEEDLE : VOR1_NEEDLE, 99);
        const bench::ElementFrame& bar = scene.pass("cdiBar");
        EXPECT_EQ(bar.valueX, c.deviation);
        EXPECT_EQ(bar.scaleX, -0.4);
        const bench::ElementFrame& lateral = scene.bench.element("lateralDeviationBar");
        EXPECT_EQ(lateral.hidden, !c.lateralShown);
        // The lateral bar takes the deviation with its sign reversed, and a hidden bar reports 0
        // rather than its last value.
        EXPECT_EQ(lateral.valueX, c.lateralShown ? -c.deviation : 0.0);
        EXPECT_FALSE(bar.hidden);
    }
}

TEST(GpsDeviation, ConvertsTheScaledCrossTrackErrorToWholeDeviationUnits) {
    struct Case {
        const char* what;
        Gps gps;
        int abClicks;      // 0: factor 1.0, 1: 5.0, 2: 16.67
        double crossTrack;  // metres (token 837) for the simulator, nautical miles for the add-on
        // The numbers fit 127 units for 5 nautical miles at factor 1, or 25.4 a mile, cut towards
        // zero: 500 m is 0.27 nm, which gives 6.86 and so 6. The add-on's sign is reversed, so 0.1
        // nm becomes -2.54 and then -2.
        int32_t units;
        bool lateralShown;
    };
    // The limit of 127 has to be applied before the conversion to a whole number, since converting
    // 1e300 or an infinity to an integer is undefined in C++. For the factor row, 0.2362 * 25.4 *
    // 16.67 is 100.01 and gives 100, while 50/3 would give 99.99 and so 99.
    const Case cases[] = {
        {"1852 m at factor 1", Gps::Sim, 0, 1852, 25, true},
        {"-500 m at factor 1", Gps::Sim, 0, -500, -6, true},
        {"1852 m at factor 5 clamps", Gps::Sim, 1, 1852, 127, true},
        {"-1852 m at factor 5 clamps", Gps::Sim, 1, -1852, -127, true},
        {"100 m at factor 16.67", Gps::Sim, 2, 100, 22, true},
        {"centred", Gps::Sim, 0, 0, 0, true},
        {"huge", Gps::Sim, 0, 1e300, 127, true},
        {"minus infinity", Gps::Sim, 0, -kInf, -127, true},
        {"not a number reads as centred", Gps::Sim, 0, kNaN, 0, true},
        {"no valid data: the bar still follows 837", Gps::SimNoData, 0, 1852, 25, false},
        {"no GPS at all: the bar still follows 837", Gps::None, 0, 1852, 25, false},
        {"recognised idle unit shuts the simulator out", Gps::AddOnIdle, 0, 1852, 25, false},
        {"add-on 0.1 nm at factor 1, sign reversed", Gps::AddOn, 0, 0.1, -2, true},
        {"add-on -0.5 nm at factor 5", Gps::AddOn, 1, -0.5, 63, true},
        {"add-on 0.3 nm at factor 16.67 clamps", Gps::AddOn, 2, 0.3, -127, true},
        {"factor is 16.67, not 50/3", Gps::AddOn, 2, -0.2362, 100, true},
        {"add-on not a number", Gps::AddOn, 0, kNaN, 0, true},
        {"add-on infinity", Gps::AddOn, 0, kInf, -127, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(3, c.gps, c.abClicks);
        const bool addOn = c.gps == Gps::AddOn;
        // The source that should not be used gets a value of its own. Reading the add-on by
        // mistake would give -17 from 0.7 nm, and reading token 837 by mistake would give 25 from
        // 1852 m, a result that no add-on case expects.
        scene.rxp.crossTrackErrorNm = addOn ? c.crossTrack : 0.7;
        scene.bench.vars().setFloat(GPS_WP_CROSS_TRK, addOn ? 1852 : c.crossTrack);
        EXPECT_EQ(scene.pass("cdiBar").valueX, c.units);
        const bench::ElementFrame& lateral = scene.bench.element("lateralDeviationBar");
        EXPECT_EQ(lateral.hidden, !c.lateralShown);
        // The value is the negative of the whole units already limited for the cdiBar, so 127
        // becomes -127. Without a usable GPS the lateral bar is hidden at 0 while the cdiBar keeps
        // moving.
        EXPECT_EQ(lateral.valueX, c.lateralShown ? -c.units : 0);
        EXPECT_EQ(lateral.scaleX, -0.5);
    }
}

TEST(GpsDeviation, FollowsTheAddOnBlockFromPassToPass) {
    Scene scene(3, Gps::AddOn);
    scene.rxp.crossTrackErrorNm = 1.0;
    // One mile is 25.4 units, cut to 25 and reversed in sign; two miles the other way give 50.8
    // and so 50.
    EXPECT_EQ(scene.pass("cdiBar").valueX, -25);
    scene.rxp.crossTrackErrorNm = -2.0;  // read in place, no copy kept
    EXPECT_EQ(scene.pass("cdiBar").valueX, 50);
    scene.rxp.activeWord = 0;            // seen by the link on this pass, by the bar on the next
    scene.bench.pass();
    EXPECT_TRUE(scene.pass("lateralDeviationBar").hidden);
}

TEST(AutomaticCourse, KeepsTheNav1CourseOnTheGpsCourse) {
    struct Case {
        const char* what;
        Gps gps;
        double desiredDeg;  // the add-on's desired course, or token 847
        // Holds one entry per event, so its length tells in how many of the three passes a course
        // was sent.
        std::vector<uint32_t> sent;  // values of 65716 over three passes
    };
    // The conversion wraps modulo 2 to the 32nd, which gives 4294967291. That is also why the
    // negative course is sent again each time: -5.0 is never equal to the large unsigned number
    // kept as the last course.
    const uint32_t minusFive = static_cast<uint32_t>(-5);
    // The add-on's course is compared with the last one sent before it is cut to whole degrees. So
    // 123.0 equals 123 and is sent once, while 123.4 never does. The simulator's course is sent on
    // every pass. Its range is that of a signed 32-bit number: 3e9 would fit unsigned and is still
    // refused, and 2147483647.6 fits when cut but not once rounded to 2147483648.
    const Case cases[] = {
        {"add-on whole course: sent once", Gps::AddOn, 123.0, {123}},
        {"add-on fraction never equals: sent every pass", Gps::AddOn, 123.4, {123, 123, 123}},
        {"add-on course above 360 is not reduced", Gps::AddOn, 400.0, {400}},
        {"add-on 0 equals the initial last course", Gps::AddOn, 0.0, {}},
        {"add-on negative course compared unsigned", Gps::AddOn, -5.0, {minusFive, minusFive, minusFive}},
        {"add-on not a number sends nothing", Gps::AddOn, kNaN, {}},
        {"add-on infinity sends nothing", Gps::AddOn, kInf, {}},
        {"add-on beyond 32 bits sends nothing", Gps::AddOn, 1e10, {}},
        {"simulator rounds, every pass", Gps::Sim, 123.7, {124, 124, 124}},
        {"simulator rounds half up", Gps::Sim, 123.5, {124, 124, 124}},
        {"simulator not reduced", Gps::Sim, 359.6, {360, 360, 360}},
        {"simulator without valid data still sends", Gps::SimNoData, 10.2, {10, 10, 10}},
        {"simulator not a number sends nothing", Gps::Sim, kNaN, {}},
        {"simulator beyond 32 bits sends nothing", Gps::Sim, 3e9, {}},
        {"simulator rounding beyond 32 bits sends nothing", Gps::Sim, 2147483647.6, {}},
        {"idle add-on shuts the simulator out", Gps::AddOnIdle, 123.7, {}},
        {"no GPS sends nothing", Gps::None, 123.7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(3, c.gps);
        // Both units are given the same number, so it is the scene's choice of GPS, and not the
        // data, that decides which rule is applied.
        scene.rxp.desiredCourseDeg = c.desiredDeg;
        scene.bench.vars().setFloat(GPS_WP_TRUE_REQ_HDG, c.desiredDeg);
        scene.bench.vars().setFloat(VOR1_OBI, 250);
        // Three passes tell a course sent once from one sent every time. The expected rotation is
        // the NAV1 course of 250 plus the fixed half degree.
        for (int i = 0; i < 3; ++i) {
            // The course angle stays the NAV1 course whatever is sent.
            EXPECT_EQ(scene.pass("cdiBar").valueRotation, 250.5);
        }
        std::vector<uint32_t> sent;
        for (const bench::KeyEvent& event : scene.bench.host().keyEvents()) {
            EXPECT_EQ(event.id, KEY_VOR1_SET);
            sent.push_back(event.value);
        }
        // Comparing the lists checks the values, their order and their number at once, and an
        // empty list proves that nothing was sent.
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(scene.bench.element("autoCourseAnnunciator").iconValue, 0);
    }
}

TEST(AutomaticCourse, SimulatorTrackRoundsOnlyWhenItsWholeDegreeChanges) {
    Scene scene(3, Gps::Sim);
    // Runs one pass for the given track and returns the course it sent. If there was not exactly
    // one event it returns 0xDEAD, which is 57005 and matches no expected course. The last course
    // stays in the gauge between calls, so the order of the calls below is part of the test.
    auto sendFor = [&](double trackDeg) {
        scene.bench.host().clearKeyEvents();
        scene.bench.vars().setFloat(GPS_WP_TRUE_REQ_HDG, trackDeg);
        scene.bench.pass();
        const auto& events = scene.bench.host().keyEvents();
        return events.size() == 1 ? events[0].value : 0xDEADu;
    };
    // The whole degree 123 differs from the initial last course 0, so the track is rounded to 124.
    // Next, 124.6 has the whole degree 124, which is already the last course, so 124 is sent again
    // and not 125. At the end 126 differs from 125, and 126.6 rounds to 127.
    EXPECT_EQ(sendFor(123.7), 124u);
    EXPECT_EQ(sendFor(124.6), 124u) << "124 is the last course: no new rounding";
    EXPECT_EQ(sendFor(125.2), 125u);
    EXPECT_EQ(sendFor(125.9), 125u) << "still the whole degree of the last course";
    EXPECT_EQ(sendFor(126.6), 127u);
}

TEST(AutomaticCourse, StaysSilentOffAndOutsideGpsMode) {
    for (uint32_t navSource : {1u, 2u}) {
        // A usable simulator GPS with a course is present, so it is the choice of NAV1 or NAV2
        // that keeps the gauge silent, not a lack of data.
        Scene scene(navSource, Gps::Sim);
        scene.bench.vars().setFloat(GPS_WP_TRUE_REQ_HDG, 123.7);
        scene.pass("cdiBar");
        EXPECT_TRUE(scene.bench.host().keyEvents().empty()) << "source " << navSource;
        EXPECT_EQ(scene.bench.element("autoCourseAnnunciator").iconValue, -1);
    }
    for (Gps gps : {Gps::Sim, Gps::AddOn}) {
        Scene scene(3, gps);
        // The automatic course is on after the scene is built, so one toggle turns it off. The
        // courses set below, 123.4 and 123.7, are fractions that would be sent on each pass if it
        // were still on.
        ehsi_test::toggleAutoCourse(scene.bench);
        scene.rxp.desiredCourseDeg = 123.4;
        scene.bench.vars().setFloat(GPS_WP_TRUE_REQ_HDG, 123.7);
        scene.bench.vars().setFloat(VOR1_OBI, 42);
        EXPECT_EQ(scene.pass("cdiBar").valueRotation, 42.5);
        EXPECT_TRUE(scene.bench.host().keyEvents().empty());
        EXPECT_EQ(scene.bench.element("autoCourseAnnunciator").iconValue, -1);
    }
}

TEST(Glideslope, PointerAndScaleFollowTheSelectedReceiver) {
    struct Case {
        const char* what;
        uint32_t navSource;
        uint32_t code;
        double deviation, flag;
        bool pointerShown;
        double scale;  // what the scale's callback returns
    };
    // With NAV1 the scale's value is 1 minus the flag, so 0.25 gives 0.75. With NAV2 it is 0 when
    // the flag is exactly 1.0 and 1 otherwise, so 0.999, 2.0 and NaN all give the crossed image.
    // Without a glideslope, and in GPS mode, it is -1 and nothing is shown.
    const Case cases[] = {
        {"NAV1 glideslope, flag valid", 1, 0x40, 12.5, 1.0, true, 0},
        {"NAV1 ILS, flag flagged: crossed scale, pointer still shows", 1, 0xC0, -3, 0.0, true, 1},
        {"NAV1 flag fraction passes through", 1, 0x40, 1, 0.25, true, 0.75},
        {"NAV1 localizer only", 1, 0x80, 12.5, 1.0, false, -1},
        {"NAV1 VOR", 1, 0x00, 12.5, 1.0, false, -1},
        {"NAV2 glideslope, flag valid", 2, 0x40, -7, 1.0, true, 0},
        {"NAV2 flag nearly valid is crossed", 2, 0x40, -7, 0.999, true, 1},
        {"NAV2 flag 2.0 is crossed", 2, 0x40, -7, 2.0, true, 1},
        {"NAV2 flag not a number is crossed", 2, 0x40, -7, kNaN, true, 1},
        {"NAV2 without glideslope", 2, 0x80, -7, 1.0, false, -1},
        {"GPS", 3, 0x40, 5, 1.0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.navSource, Gps::Sim);
        auto& vars = scene.bench.vars();
        // Both receivers carry the case, the other one with its deviation and flag spoiled.
        const bool nav2 = c.navSource == 2;
        // In GPS mode VOR1_CODE still gets the glideslope bit, so that row shows that the source
        // is looked at before the receiver.
        vars.setWord(VOR1_CODE, nav2 ? 0 : c.code);
        vars.setWord(VOR2_CODE, nav2 ? c.code : 0);
        vars.setFloat(VOR1_GS_NEEDLE, nav2 ? 99 : c.deviation);
        vars.setFloat(VOR2_GS_NEEDLE, nav2 ? c.deviation : 99);
        vars.setFloat(VOR1_GS_FLAG, nav2 ? 0.5 : c.flag);
        vars.setFloat(VOR2_GS_FLAG, nav2 ? c.flag : 0.5);
        const bench::ElementFrame& pointer = scene.pass("glideslopePointer");
        EXPECT_EQ(pointer.hidden, !c.pointerShown);
        // A hidden pointer reports 0 and not the deviation, although the variable still holds 12.5
        // in the NAV1 rows.
        EXPECT_EQ(pointer.valueY, c.pointerShown ? c.deviation : 0.0);
        EXPECT_EQ(pointer.valueX, 0.0);
        EXPECT_EQ(scene.bench.element("glideslopeScale").iconValue, c.scale);
    }
}

TEST(ToFrom, ShowsTheSelectedSourcesTriangle) {
    struct Case {
        const char* what;
        uint32_t navSource;
        Gps gps;
        uint32_t nav1, nav2, addOnWord;
        double simToFrom;
        double image;  // -1 nothing, 0 TO, 1 FROM
    };
    // A receiver's word less 1 is the image, so 0 gives -1 and 3 gives 2, which is beyond the two
    // images. The simulator needs more than 0.9 for TO and less than -0.9 for FROM, so the limits
    // themselves and NaN show nothing. Sources not selected often hold a contrary value: in the
    // NAV1 TO row NAV2, the add-on and the simulator would each give FROM.
    const Case cases[] = {
        {"NAV1 none", 1, Gps::Sim, 0, 2, 1, 1.0, -1},
        {"NAV1 TO", 1, Gps::Sim, 1, 2, 0, -1.0, 0},
        {"NAV1 FROM", 1, Gps::Sim, 2, 1, 1, 1.0, 1},
        {"NAV1 out of range passes through", 1, Gps::Sim, 3, 1, 1, 1.0, 2},
        {"NAV2 none", 2, Gps::Sim, 1, 0, 1, 1.0, -1},
        {"NAV2 TO", 2, Gps::Sim, 2, 1, 0, -1.0, 0},
        {"NAV2 FROM", 2, Gps::Sim, 1, 2, 1, 1.0, 1},
        {"add-on TO", 3, Gps::AddOn, 2, 2, 1, 0.0, 0},
        {"add-on FROM", 3, Gps::AddOn, 1, 1, 0, 0.0, 1},
        {"add-on any word but 0 is TO", 3, Gps::AddOn, 2, 2, 0x80000000, -1.0, 0},
        {"simulator 0.5: neither", 3, Gps::Sim, 1, 1, 1, 0.5, -1},
        {"simulator 0.95 TO", 3, Gps::Sim, 2, 2, 0, 0.95, 0},
        {"simulator -0.95 FROM", 3, Gps::Sim, 1, 1, 1, -0.95, 1},
        {"simulator exactly 0.9: neither", 3, Gps::Sim, 1, 1, 1, 0.9, -1},
        {"simulator exactly -0.9: neither", 3, Gps::Sim, 1, 1, 1, -0.9, -1},
        {"simulator not a number: neither", 3, Gps::Sim, 1, 1, 1, kNaN, -1},
        {"simulator without valid data still shows", 3, Gps::SimNoData, 2, 2, 0, 0.95, 0},
        {"idle add-on: no simulator either", 3, Gps::AddOnIdle, 1, 1, 1, 1.0, -1},
        {"no GPS", 3, Gps::None, 1, 1, 1, 1.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.navSource, c.gps);
        scene.bench.vars().setWord(VOR1_TF_FLAG, c.nav1);
        scene.bench.vars().setWord(VOR2_TF_FLAG, c.nav2);
        scene.bench.vars().setFloat(HSI_TF_FLAG, c.simToFrom);
        // Set after the scene has registered the block, which works because the gauge reads the
        // word in place on each update.
        scene.rxp.toFromWord = c.addOnWord;
        const bench::ElementFrame& triangle = scene.pass("toFromIndicator");
        EXPECT_EQ(triangle.iconValue, c.image);
        EXPECT_LE(triangle.lookups, 1);
    }
}

TEST(MarkerAnnunciator, ShowsTheBeaconOfItsOwnSource) {
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    const struct {
        double marker;
        int32_t bitmap;
    } cases[] = {{0, -1}, {1, 0x1200}, {2, 0x1201}, {3, 0x1202}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        bench.vars().setFloat(MARKER_BEACON_STATE, c.marker);
        bench.pass();
        // The beacon state less 1 is the image number, so state 2 gives image 1 and bitmap 0x1201,
        // while state 0 gives -1 and no bitmap.
        EXPECT_EQ(bench.element("markerAnnunciator").iconValue, c.marker - 1);
        EXPECT_EQ(bench.element("markerAnnunciator").shownBitmap(), c.bitmap);
        // The value comes with the element's own declared source, so the callback has nothing to
        // look up.
        EXPECT_EQ(bench.element("markerAnnunciator").lookups, 0);
    }
}

TEST(SourceAnnunciator, NamesTheReceiverByWhatItReceives) {
    struct Case {
        const char* what;
        uint32_t navSource;
        uint32_t code;  // the selected receiver's; the other has no bits
        double image;
    };
    // The glideslope bit decides first, giving 2 even without the localizer bit. The localizer
    // alone gives 1 and neither bit gives 0. NAV2 adds 3 to these, and GPS is 6 whatever the code
    // says.
    const Case cases[] = {
        {"NAV1 VOR", 1, 0x00, 0},  {"NAV1 localizer", 1, 0x80, 1}, {"NAV1 ILS", 1, 0xC0, 2},
        {"NAV1 glideslope bit alone", 1, 0x40, 2},
        {"NAV2 VOR", 2, 0x00, 3},  {"NAV2 localizer", 2, 0x80, 4}, {"NAV2 ILS", 2, 0xC0, 5},
        {"GPS", 3, 0xC0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.navSource, Gps::None);
        // In the GPS row this puts 0xC0 on NAV1, which would give image 2 if the selected source
        // were ignored.
        scene.bench.vars().setWord(c.navSource == 2 ? VOR2_CODE : VOR1_CODE, c.code);
        const bench::ElementFrame& legend = scene.pass("navSourceAnnunciator");
        EXPECT_EQ(legend.iconValue, c.image) << "in the first update: the scale sets the flag first";
        EXPECT_EQ(legend.shownBitmap(), 0x1110 + static_cast<int32_t>(c.image));
    }
}

TEST(Annunciators, AutoGpsLostAndShiftFollowTheState) {
    struct Case {
        const char* what;
        uint32_t navSource;
        Gps gps;
        double autoCourse, gpsLost;
    };
    // A lost GPS is reported only in GPS mode, as the first row shows with NAV1 and no unit. Both
    // an idle add-on and a simulator without valid data count as lost, even though the simulator's
    // data is valid in the first of these cases.
    const Case cases[] = {
        {"NAV1 without GPS: nothing lost", 1, Gps::None, -1, -1},
        {"GPS with the simulator's data", 3, Gps::Sim, 0, -1},
        {"GPS without valid data", 3, Gps::SimNoData, 0, 0},
        {"GPS with the add-on", 3, Gps::AddOn, 0, -1},
        {"GPS with an idle add-on", 3, Gps::AddOnIdle, 0, 0},
        {"GPS without any unit", 3, Gps::None, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.navSource, c.gps);
        scene.bench.pass();
        EXPECT_EQ(scene.bench.element("autoCourseAnnunciator").iconValue, c.autoCourse);
        EXPECT_EQ(scene.bench.element("gpsLostAnnunciator").iconValue, c.gpsLost);
        // Checked before the press, so the change to image 0 in the next pass can come only from
        // the SHFT button.
        EXPECT_EQ(scene.bench.element("shiftAnnunciator").iconValue, -1);
        scene.bench.press("SHFT");
        EXPECT_EQ(scene.pass("shiftAnnunciator").iconValue, 0);
        EXPECT_EQ(scene.bench.element("shiftAnnunciator").shownBitmap(), 0x1090);
    }
}

TEST(LookupBudget, EachDeviationCallbackRefreshesAtMostTwoVariables) {
    struct Setting {
        uint32_t navSource;
        Gps gps;
        uint32_t code;
    };
    const Setting settings[] = {
        {1, Gps::None, 0xC0}, {1, Gps::None, 0}, {2, Gps::Sim, 0xC0}, {2, Gps::Sim, 0x80},
        {3, Gps::Sim, 0}, {3, Gps::SimNoData, 0}, {3, Gps::AddOn, 0}, {3, Gps::None, 0},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(testing::Message() << "source " << s.navSource << " code " << s.code);
        Scene scene(s.navSource, s.gps);
        scene.bench.vars().setWord(VOR1_CODE, s.code);
        scene.bench.vars().setWord(VOR2_CODE, s.code);
        scene.bench.vars().setFloat(GPS_WP_TRUE_REQ_HDG, 77.7);
        // Brings the gauge's state up to date with the words set above, so that the callbacks
        // called directly below take the branches the setting is meant to reach.
        scene.bench.pass();
        bench::PanelHost& host = scene.bench.host();
        // Measures one call by the difference of the host's running count, so lookups made by the
        // passes before it are not included.
        auto lookups = [&](auto call) {
            const uint64_t before = host.lookupCount();
            call();
            return host.lookupCount() - before;
        };
        auto* cdi = ehsi_test::layer<ELEMENT_SPRITE>(scene.bench, "cdiBar");
        auto* lateral = ehsi_test::layer<ELEMENT_SLIDER>(scene.bench, "lateralDeviationBar");
        auto* glideslope = ehsi_test::layer<ELEMENT_SLIDER>(scene.bench, "glideslopePointer");
        // Fatal, because the callbacks are called through these pointers straight away.
        ASSERT_TRUE(cdi && lateral && glideslope);
        // Calling the callback directly, outside a pass, separates the cost of the shift from that
        // of the rotation, which belongs to the same element.
        EXPECT_LE(lookups([&] { cdi->updateXCallback(cdi); }), 2u) << "cdiBar shift";
        EXPECT_LE(lookups([&] { cdi->updateRotationCallback(cdi); }), 2u) << "cdiBar rotation";
        EXPECT_LE(lookups([&] { lateral->updateXCallback(lateral); }), 2u) << "lateralDeviationBar";
        EXPECT_LE(lookups([&] { glideslope->updateYCallback(glideslope); }), 2u) << "glideslopePointer";
        for (const char* name : {"glideslopeScale", "toFromIndicator", "markerAnnunciator", "navSourceAnnunciator",
                                 "autoCourseAnnunciator", "gpsLostAnnunciator", "shiftAnnunciator"}) {
            auto* icon = ehsi_test::layer<ELEMENT_ICON>(scene.bench, name);
            ASSERT_NE(icon, nullptr);
            EXPECT_LE(lookups([&] { icon->updateCallback(icon); }), 2u) << name;
        }
    }
}
