// Key events applied as the simulator applies them: course selectors and the heading bug,
// stepped by one degree with wrap-around or set to a value.
#include <gtest/gtest.h>

#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

struct KeyCase {
    uint32_t id;
    uint32_t value;
    double before;   // of the selector the event acts on
    int32_t token;   // where the selector is read back
    double after;
};

class KeyEvents : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEvents, MoveTheirSelectorOnly) {
    const KeyCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.radios.nav1CourseDeg = c.token == VOR1_OBI ? c.before : 111.0;
    setup.radios.nav2CourseDeg = c.token == VOR2_OBI ? c.before : 222.0;
    setup.autopilot.headingBugDeg = c.token == AUTOPILOT_HEADING_LOCK_DIR ? c.before : 333.0;
    World world(setup);

    EXPECT_TRUE(world.applyKeyEvent(c.id, c.value));
    EXPECT_EQ(number(world, c.token), c.after);
    // The other two selectors stay where they were.
    if (c.token != VOR1_OBI) {
        EXPECT_EQ(number(world, VOR1_OBI), 111.0);
    }
    if (c.token != VOR2_OBI) {
        EXPECT_EQ(number(world, VOR2_OBI), 222.0);
    }
    if (c.token != AUTOPILOT_HEADING_LOCK_DIR) {
        EXPECT_EQ(number(world, AUTOPILOT_HEADING_LOCK_DIR), 333.0);
    }
}

constexpr uint32_t minus(uint32_t n) { return ~n + 1u; }  // a negative value as the event carries it

INSTANTIATE_TEST_SUITE_P(Steps, KeyEvents, ::testing::Values(
    KeyCase{KEY_VOR1_OBI_DEC, 0, 100, VOR1_OBI, 99}, KeyCase{KEY_VOR1_OBI_INC, 0, 100, VOR1_OBI, 101},
    KeyCase{KEY_VOR1_OBI_DEC, 0, 0, VOR1_OBI, 359}, KeyCase{KEY_VOR1_OBI_INC, 0, 359, VOR1_OBI, 0},
    KeyCase{KEY_VOR2_OBI_DEC, 0, 0, VOR2_OBI, 359}, KeyCase{KEY_VOR2_OBI_INC, 0, 359, VOR2_OBI, 0},
    KeyCase{KEY_VOR2_OBI_INC, 0, 45, VOR2_OBI, 46},
    KeyCase{KEY_HEADING_BUG_INC, 0, 359, AUTOPILOT_HEADING_LOCK_DIR, 0},
    KeyCase{KEY_HEADING_BUG_DEC, 0, 0, AUTOPILOT_HEADING_LOCK_DIR, 359},
    KeyCase{KEY_HEADING_BUG_DEC, 0, 180, AUTOPILOT_HEADING_LOCK_DIR, 179},
    // The step events carry 0 but a stray value changes nothing about the step.
    KeyCase{KEY_HEADING_BUG_INC, 77, 10, AUTOPILOT_HEADING_LOCK_DIR, 11}));

INSTANTIATE_TEST_SUITE_P(Sets, KeyEvents, ::testing::Values(
    KeyCase{KEY_VOR1_SET, 123, 0, VOR1_OBI, 123}, KeyCase{KEY_VOR2_SET, 7, 300, VOR2_OBI, 7},
    KeyCase{KEY_HEADING_BUG_SET, 270, 0, AUTOPILOT_HEADING_LOCK_DIR, 270},
    // Reduced into 0..359: 360 is north, larger values go round, negative ones come back.
    KeyCase{KEY_HEADING_BUG_SET, 360, 90, AUTOPILOT_HEADING_LOCK_DIR, 0},
    KeyCase{KEY_HEADING_BUG_SET, 725, 90, AUTOPILOT_HEADING_LOCK_DIR, 5},
    KeyCase{KEY_HEADING_BUG_SET, minus(5), 90, AUTOPILOT_HEADING_LOCK_DIR, 355},
    KeyCase{KEY_VOR1_SET, 360, 90, VOR1_OBI, 0}, KeyCase{KEY_VOR2_SET, 371, 90, VOR2_OBI, 11},
    KeyCase{KEY_VOR1_SET, 0xFFFFFFFFu, 90, VOR1_OBI, 359}));

TEST(KeyEvents, RepeatedStepsGoRoundTheCircle) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1CourseDeg = 358.0;
    World world(setup);
    for (int i = 0; i < 3; ++i) world.applyKeyEvent(KEY_VOR1_OBI_INC, 0);
    EXPECT_EQ(number(world, VOR1_OBI), 1.0);
    for (int i = 0; i < 362; ++i) world.applyKeyEvent(KEY_VOR1_OBI_DEC, 0);
    EXPECT_EQ(number(world, VOR1_OBI), 359.0);
}

TEST(KeyEvents, UnknownIdsAreIgnored) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1CourseDeg = 10.0;
    setup.autopilot.headingBugDeg = 20.0;
    World world(setup);
    for (uint32_t id : {0u, 65661u, 65666u, 65715u, 65718u, 65878u, 65881u, 66041u, 66043u, 0xFFFFFFFFu})
        EXPECT_FALSE(world.applyKeyEvent(id, 90)) << id;
    EXPECT_EQ(number(world, VOR1_OBI), 10.0);
    EXPECT_EQ(number(world, AUTOPILOT_HEADING_LOCK_DIR), 20.0);
}

TEST(KeyEvents, NewCourseMovesTheNeedleAtOnce) {
    // On radial 100 of TVR, course 090 outbound is 10 degrees off (full scale left); setting
    // the course to the radial centres the needle without a step of time.
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = kVorPos};
    setup.radios.nav1CourseDeg = 90.0;
    setup.aircraft.position = at(kVorPos, 100.0, 20.0);
    World world(setup);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), -127.0, 0.01);
    world.applyKeyEvent(KEY_VOR1_SET, 100);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), 0.0, 0.01);
}

TEST(KeyEvents, HeadingBugSteersTheAutopilot) {
    WorldSetup setup = parkedSetup();
    setup.autopilot.lateral = LateralMode::Heading;
    setup.autopilot.headingBugDeg = 0.0;
    setup.aircraft.groundSpeedMps = 60.0;
    World world(setup);
    world.applyKeyEvent(KEY_HEADING_BUG_SET, 30);
    world.step(20.0);
    EXPECT_NEAR(number(world, PLANE_HEADING_DEGREES_MAGNETIC), 30.0, 0.01);
}

}  // namespace
}  // namespace simtest
