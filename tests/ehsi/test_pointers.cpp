// The compass card and what turns over it: course pointer, heading bug and the bearing pointers,
// as the panel system receives their angles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ehsi_panel.h"
#include "contract/tokens.h"

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

// The tests below count on a new bench starting in NAV1 with automatic course on and both bearing
// pointers off, because their selection helpers step on from whatever is already set.
GaugeBench makeBench() { return GaugeBench("orvane_ehsi", ehsiElementNames()); }

}  // namespace

TEST(CompassCard, TurnsByTheHeadingAndRefreshesIt) {
    GaugeBench bench = makeBench();
    // The last two headings lie outside 0 to 360, so a card that wrapped its angle would fail
    // here. One bench serves them all, so a heading that was read once and kept would fail too.
    for (double headingDeg : {0.0, 90.0, 359.9, -10.0, 720.0}) {
        SCOPED_TRACE(headingDeg);
        bench.vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, headingDeg);
        bench.pass();
        const bench::ElementFrame& card = bench.element("compassCard");
        EXPECT_EQ(card.valueRotation, headingDeg);
        EXPECT_EQ(card.scaleRotation, 1.0) << "counter-clockwise by the heading: 90 brings E to the top";
        // The card fetches the heading itself, once per pass, and the pointers work from the value
        // it leaves behind.
        EXPECT_EQ(card.lookups, 1);
    }
}

// The expected angle is course - heading + 0.5, with no wrap: course 10 at heading 350 gives 10 -
// 350 + 0.5 = -339.5.
TEST(CoursePointer, IsTheSelectedCourseLessTheHeadingWithHalfADegree) {
    struct Case {
        const char* what;
        uint32_t navSource;
        double headingDeg, nav1CourseDeg, nav2CourseDeg;
        double angleDeg;
    };
    // The inputs are whole numbers or quarters, which a double holds exactly, so the results can
    // be compared with EXPECT_EQ. The two courses differ in each row, so taking the wrong
    // receiver's course shows up.
    const Case cases[] = {
        {"NAV1 course 90 at heading 0 points right", 1, 0, 90, 200, 90.5},
        {"not reduced to a circle", 1, 350, 10, 200, -339.5},
        {"course equal to the heading stands up", 1, 123.25, 123.25, 0, 0.5},
        {"NAV2 flies its own course", 2, 0, 90, 200, 200.5},
        {"GPS flies the NAV1 course", 3, 10, 250, 200, 240.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bench per case is needed because the next call is a toggle: on a reused bench
        // every second case would run with automatic course switched back on.
        GaugeBench bench = makeBench();
        ehsi_test::toggleAutoCourse(bench);  // no automatic course: the course stays as set
        ehsi_test::selectNavSource(bench, c.navSource);
        bench.vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.headingDeg);
        bench.vars().setFloat(VOR1_OBI, c.nav1CourseDeg);
        bench.vars().setFloat(VOR2_OBI, c.nav2CourseDeg);
        bench.pass();
        EXPECT_EQ(bench.element("coursePointer").angleDeg, c.angleDeg);
        EXPECT_EQ(bench.element("coursePointer").lookups, 1) << "the course only: the heading is the card's";
        // The deviation bar turns with the pointer (its rotation counts clockwise by -1.0).
        EXPECT_EQ(bench.element("cdiBar").valueRotation, c.angleDeg);
    }
}

TEST(HeadingBug, IsTheAutopilotHeadingLessTheHeadingAndAQuarterTurn) {
    struct Case {
        double headingDeg, bugDeg, angleDeg;
    };
    const Case cases[] = {
        {0, 0, -89.5},       // at the top, half a degree right
        {90, 90, -89.5},
        {0, 90, 0.5},        // bug on the right
        {350, 10, -429.5},   // not reduced
        {10, 350, 250.5},
    };
    // The heading changes between cases and a single pass must be enough, so this also fails if
    // the bug is worked out before the card has stored the new heading.
    GaugeBench bench = makeBench();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bugDeg);
        bench.vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.headingDeg);
        bench.vars().setFloat(AUTOPILOT_HEADING_LOCK_DIR, c.bugDeg);
        bench.pass();
        EXPECT_EQ(bench.element("headingBugNeedle").angleDeg, c.angleDeg);
        EXPECT_EQ(bench.element("headingBugNeedle").lookups, 0) << "it reads its own source";
    }
}

// Both pointers subtract the heading the card last stored, not the simulator's current one. Until
// the card runs that is 0, so the course pointer gives 90 - 0 + 0.5 = 90.5 and the bug 90 - 0 -
// 89.5 = 0.5.
TEST(HeadingReference, IsZeroUntilTheCardHasRun) {
    GaugeBench bench = makeBench();
    bench.vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 90);
    bench.vars().setFloat(VOR1_OBI, 90);
    bench.vars().setFloat(AUTOPILOT_HEADING_LOCK_DIR, 90);
    // The course pointer and the heading bug called before the card ever ran.
    bench.gauge();
    auto* course = ehsi_test::layer<ELEMENT_NEEDLE>(bench, "coursePointer");
    auto* bug = ehsi_test::layer<ELEMENT_NEEDLE>(bench, "headingBugNeedle");
    ASSERT_TRUE(course && bug);
    // Only the bug needs this: its callback takes the value from its own source, while the course
    // pointer looks its course up.
    bug->source.value.number = 90;  // as the host refreshes it before the call
    EXPECT_EQ(course->updateCallback(course), 90.5);
    EXPECT_EQ(bug->updateCallback(bug), 0.5);
    // After one pass the heading of 90 counts.
    bench.pass();
    EXPECT_EQ(bench.element("coursePointer").angleDeg, 0.5);
    EXPECT_EQ(bench.element("headingBugNeedle").angleDeg, -89.5);
}

namespace {

struct BearingCase {
    const char* what;
    // Also the number of selection steps from off, so it names a source only on a bench whose
    // pointer is still off.
    uint32_t source;
    bool hidden;
    // Relative bearings lose 90 and ignore the heading; the GPS bearing loses heading + 89.5, here
    // 200 - 109.5 = 90.5. A hidden pointer reports 0.
    double angleDeg;
    int lookups;
};

// Heading 20; relative bearings NAV1 30, NAV2 60, ADF 120; simulator GPS bearing 200 from north.
// No signal is tested: every station is off the air.
const BearingCase kBearingCases[] = {
    {"off: hidden", 0, true, 0, 0},
    {"NAV1 relative", 1, false, 30 - 90, 1},
    {"NAV2 relative", 2, false, 60 - 90, 1},
    {"GPS from north, heading taken off", 3, false, 200 - (20 + 89.5), 1},
    {"ADF relative", 4, false, 120 - 90, 1},
};

// Every source gets a different bearing, so a pointer that reads the wrong one cannot pass by
// chance. The heading is not 0, so taking it off a relative bearing by mistake shows as well.
void setBearings(GaugeBench& bench) {
    bench.vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 20);
    bench.vars().setFloat(VOR1_BEARING_DEGREES, 30);
    bench.vars().setFloat(VOR2_BEARING_DEGREES, 60);
    bench.vars().setFloat(ADF_NEEDLE, 120);
    bench.vars().setFloat(GPS_WP_TRUE_BEARING, 200);
    bench.vars().setFloat(VOR1_SIGNAL_STRENGTH, 0);
    bench.vars().setFloat(VOR2_SIGNAL_STRENGTH, 0);
    bench.vars().setFloat(ADF_SIGNAL_STRENGTH, 0);
}

void expectPointer(GaugeBench& bench, const char* name, const BearingCase& c) {
    const bench::ElementFrame& pointer = bench.element(name);
    EXPECT_EQ(pointer.hidden, c.hidden) << name;
    EXPECT_EQ(pointer.angleDeg, c.angleDeg) << name;
    EXPECT_EQ(pointer.lookups, c.lookups) << name;
}

}  // namespace

TEST(BearingPointers, EachFollowsItsOwnSource) {
    // Each pointer with its source selected, the other left at the first case's.
    const struct {
        void (*select)(GaugeBench&, uint32_t);
        const char* pointer;
        const char* other;
    } pointers[] = {
        {ehsi_test::selectBearingSource1, "bearingPointer1", "bearingPointer2"},
        {ehsi_test::selectBearingSource2, "bearingPointer2", "bearingPointer1"},
    };
    for (const BearingCase& c : kBearingCases) {
        SCOPED_TRACE(c.what);
        for (const auto& p : pointers) {
            SCOPED_TRACE(p.pointer);
            // The new bench puts both pointers back to off, which the step count and the check of
            // the other pointer depend on.
            GaugeBench bench = makeBench();
            setBearings(bench);
            p.select(bench, c.source);
            bench.pass();
            expectPointer(bench, p.pointer, c);
            // Row 0 has to stay the "off" row, as it is the expectation for the pointer that was
            // not selected.
            expectPointer(bench, p.other, kBearingCases[0]);
        }
    }
}

// The bearing falls back differently from the link flags: an idle add-on unit of the known version
// leaves the link without any GPS, yet the pointer still turns to the simulator's bearing, 200 -
// 89.5 = 110.5.
TEST(BearingPointers, GpsTakesTheAddOnBearingWhileTheUnitIsActive) {
    struct Case {
        const char* what;
        uint32_t version, active;
        double angleDeg;
    };
    // Add-on bearing 45, simulator bearing 200, heading 0.
    const Case cases[] = {
        {"active unit", 0x12000, 1, 45 - 89.5},
        {"present but inactive: the simulator's bearing", 0x12000, 0, 200 - 89.5},
        {"unknown version: the simulator's bearing", 0x11000, 1, 200 - 89.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the bench so that it outlives it: the gauge reads the registered block
        // in place on every pass.
        bench::RxpGpsDataBlock unit = ehsi_test::activeRxpUnit();
        unit.versionWord = c.version;
        unit.activeWord = c.active;
        unit.waypointBearingDeg = 45;
        GaugeBench bench = makeBench();
        ehsi_test::registerRxp(bench, unit);
        bench.vars().setFloat(GPS_WP_TRUE_BEARING, 200);
        ehsi_test::selectBearingSource1(bench, 3);
        bench.pass();  // binds the unit
        // The update in a pass runs ahead of its link step, so only this second pass draws with
        // the unit bound.
        bench.pass();
        EXPECT_EQ(bench.element("bearingPointer1").angleDeg, c.angleDeg);
        EXPECT_LE(bench.element("bearingPointer1").lookups, 1);
        EXPECT_FALSE(bench.element("bearingPointer1").hidden);
    }
}

TEST(BearingPointers, ShowAgainWhenTheSourceComesBackRound) {
    GaugeBench bench = makeBench();
    setBearings(bench);
    ehsi_test::selectBearingSource1(bench, 4);
    bench.pass();
    EXPECT_FALSE(bench.element("bearingPointer1").hidden);
    // The count is relative to the current source: four steps from off reached ADF, one more wraps
    // to off, and the next gives NAV1 again at 30 - 90 = -60.
    ehsi_test::selectBearingSource1(bench, 1);  // ADF -> off
    bench.pass();
    EXPECT_TRUE(bench.element("bearingPointer1").hidden);
    EXPECT_EQ(bench.element("bearingPointer1").angleDeg, 0);
    EXPECT_FALSE(bench.element("bearingPointer2").drawn);
    ehsi_test::selectBearingSource1(bench, 1);  // off -> NAV1
    bench.pass();
    EXPECT_FALSE(bench.element("bearingPointer1").hidden);
    EXPECT_EQ(bench.element("bearingPointer1").angleDeg, -60);
}

TEST(BearingPointers, PassOddBearingsThroughUntouched) {
    // Whatever the simulator gives is turned to, not reduced or checked.
    const double kInf = std::numeric_limits<double>::infinity();
    GaugeBench bench = makeBench();
    ehsi_test::selectBearingSource1(bench, 1);
    for (double bearingDeg : {-400.0, 1e12, kInf}) {
        SCOPED_TRACE(bearingDeg);
        bench.vars().setFloat(VOR1_BEARING_DEGREES, bearingDeg);
        bench.pass();
        EXPECT_EQ(bench.element("bearingPointer1").angleDeg, bearingDeg - 90);
    }
    // NaN is kept out of the loop because it never equals itself, so EXPECT_EQ would fail even on
    // a correct result. Infinity can stay in, since infinity - 90 is still infinity.
    bench.vars().setFloat(VOR1_BEARING_DEGREES, std::numeric_limits<double>::quiet_NaN());
    bench.pass();
    EXPECT_TRUE(std::isnan(bench.element("bearingPointer1").angleDeg));
}
