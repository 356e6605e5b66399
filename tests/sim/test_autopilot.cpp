// The aircraft and its autopilot: standard-rate turns the short way, climbs and descents that
// level off at the selected altitude, and hands-off VOR, ILS and GPS tracking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

// expectedDeg is the heading after `seconds`, with the turn still under way, so one value tests
// both rate and direction.
struct TurnCase {
    double startDeg;
    double bugDeg;
    double seconds;
    double expectedDeg;
};

class HeadingHold : public ::testing::TestWithParam<TurnCase> {};

TEST_P(HeadingHold, TurnsTheShortWayAtStandardRate) {
    const TurnCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.aircraft.headingDeg = c.startDeg;
    setup.aircraft.groundSpeedMps = 60.0;
    setup.autopilot.lateral = LateralMode::Heading;
    setup.autopilot.headingBugDeg = c.bugDeg;
    World world(setup);
    double previous = world.aircraft().headingDeg;
    // Half-second steps allow at most 3 x 0.5 = 1.5 degrees of change each. Comparing through
    // angleBetween keeps a crossing of north, such as 359 to 0.5, from reading as a jump of 358.5
    // degrees.
    for (double t = 0; t < c.seconds - 1e-9; t += 0.5) {
        world.step(0.5);
        const double now = world.aircraft().headingDeg;
        EXPECT_LE(std::fabs(angleBetween(now, previous)), 1.5 + 1e-9) << "faster than 3 deg/s at " << t;
        EXPECT_GE(now, 0.0);
        EXPECT_LT(now, 360.0);
        previous = now;
    }
    EXPECT_NEAR(angleBetween(number(world, PLANE_HEADING_DEGREES_MAGNETIC), c.expectedDeg), 0.0, 1e-6);
    world.step(120.0);
    EXPECT_NEAR(angleBetween(world.aircraft().headingDeg, c.bugDeg), 0.0, 0.01) << "settles on the bug";
}

// From 10 to 200 is 190 degrees right but 170 left, so ten seconds at 3 degrees per second go 30
// left, through north to 340. From 10 to 180 is 170 right, and twenty seconds reach 70.
INSTANTIATE_TEST_SUITE_P(Turns, HeadingHold, ::testing::Values(
    TurnCase{0, 90, 10, 30}, TurnCase{0, 270, 10, 330}, TurnCase{350, 20, 5, 5}, TurnCase{20, 350, 5, 5},
    TurnCase{10, 200, 10, 340}, TurnCase{10, 180, 20, 70}));

// The aircraft moves along its true track, the heading plus east variation, while the heading
// token stays magnetic. At 100 m/s for 100 s it covers 10 km; variation applied with the wrong
// sign would send it along 070.
TEST(Aircraft, FliesItsTrueTrackAtGroundSpeed) {
    WorldSetup setup = parkedSetup();
    setup.magneticVariationDeg = 10.0;       // magnetic 080 is true 090
    setup.aircraft.headingDeg = 80.0;
    setup.aircraft.groundSpeedMps = 100.0;
    World world(setup);
    world.step(100.0);
    const GeodesicResult moved = inverse(kFarAway, world.aircraft().position);
    EXPECT_NEAR(moved.distanceM, 10000.0, 1e-3);
    EXPECT_NEAR(moved.azimuthDeg, 90.0, 1e-6);
    EXPECT_EQ(number(world, PLANE_HEADING_DEGREES_MAGNETIC), 80.0);
}

// The start is in metres but the selected altitude in feet. verticalSpeedMps is a magnitude,
// positive for descents too: 3048 m to 5000 ft is a descent of 1524 m, about 429 s at 3.556 m/s.
struct LevelOffCase {
    double startM;
    double selectedFt;
    double verticalSpeedMps;
};

class AltitudeHold : public ::testing::TestWithParam<LevelOffCase> {};

TEST_P(AltitudeHold, ClimbsOrDescendsAndLevelsOffWithoutOvershoot) {
    const LevelOffCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.aircraft.altitudeM = c.startM;
    setup.aircraft.groundSpeedMps = 80.0;
    setup.autopilot.altitudeHold = true;
    setup.autopilot.selectedAltitudeFt = c.selectedFt;
    setup.autopilot.verticalSpeedMps = c.verticalSpeedMps;
    World world(setup);
    const double targetM = c.selectedFt * kMetresPerFoot;
    const double direction = targetM > c.startM ? 1.0 : -1.0;
    double reachedRate = 0.0;
    double previousVs = 0.0;
    for (int second = 0; second < 900; ++second) {
        world.step(1.0);
        const double vs = world.aircraft().verticalSpeedMps;
        // Multiplying by direction makes movement towards the target positive, so one maximum and
        // one overshoot limit serve climbs and descents alike.
        reachedRate = std::max(reachedRate, direction * vs);
        EXPECT_LE(std::fabs(vs - previousVs), 1.0 + 1e-9) << "vertical speed jumps at " << second << " s";
        EXPECT_LE(direction * (world.aircraft().altitudeM - targetM), 0.5) << "overshoot at " << second << " s";
        previousVs = vs;
    }
    EXPECT_NEAR(reachedRate, c.verticalSpeedMps, 1e-9) << "the configured rate, no more";
    EXPECT_NEAR(number(world, PLANE_ALTITUDE), targetM, 0.5);
    EXPECT_NEAR(number(world, VERTICAL_SPEED), 0.0, 0.05 * kVerticalSpeedTokenScale);
    EXPECT_EQ(number(world, AUTOPILOT_ALTITUDE_LOCK_VAR), c.selectedFt);
}

INSTANTIATE_TEST_SUITE_P(Levels, AltitudeHold, ::testing::Values(
    LevelOffCase{0.0, 3000.0, 5.0}, LevelOffCase{3048.0, 5000.0, 3.556}, LevelOffCase{1000.0, 2000.0, 5.0},
    LevelOffCase{500.0, 10000.0, 10.0}));

// With altitude hold off nothing levels the aircraft: -5 m/s for 2 s takes the parked 1000 m down
// to 990, and the token stays at -5 x 256 = -1280.
TEST(AltitudeHold, VerticalSpeedTokenIsMetresPerSecondTimes256) {
    WorldSetup setup = parkedSetup();
    setup.aircraft.verticalSpeedMps = -5.0;
    World world(setup);
    EXPECT_EQ(number(world, VERTICAL_SPEED), -1280.0);
    world.step(2.0);   // no altitude hold: the rate stays as set
    EXPECT_EQ(number(world, VERTICAL_SPEED), -1280.0);
    EXPECT_NEAR(number(world, PLANE_ALTITUDE), 990.0, 1e-9);
}

TEST(NavMode, InterceptsAndTracksAVorRadial) {
    // Course 090 outbound from TVR, starting on radial 060 20 nm out, 10 nm north of the line.
    // TVR's radials are slaved to true north; the aircraft's compass has 15 degrees east.
    WorldSetup setup = parkedSetup();
    setup.magneticVariationDeg = 15.0;
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = kVorPos};
    setup.radios.nav1CourseDeg = 90.0;
    setup.aircraft.position = at(kVorPos, 60.0, 20.0);
    setup.aircraft.headingDeg = 75.0;
    setup.aircraft.groundSpeedMps = 60.0;
    setup.autopilot.lateral = LateralMode::Nav;
    World world(setup);
    // Course 090 true is 075 on this compass, and cutting south towards the line adds 45, giving
    // 120. The turn needs 15 s, so it is over by 30 s with the line still miles away.
    world.step(30.0);
    EXPECT_NEAR(world.aircraft().headingDeg, 120.0, 0.5) << "a 45 degree intercept";
    // Closing 10 nm at 45 degrees takes about 14 nm of flight, some 440 s at 60 m/s. The remaining
    // time is for tracking, and the aircraft ends about 52 nm out, within TVR's 100 nm range.
    world.step(1200.0);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), 0.0, 1.0);
    EXPECT_NEAR(world.indications().nav[0].radialDeg, 90.0, 0.1);
    EXPECT_NEAR(world.aircraft().headingDeg, 75.0, 1.0) << "true 090 on a magnetic heading";

    // Inbound: course 270 back to the station, from the south side of the line.
    world.setNavCourse(1, 270.0);
    // place keeps the ground speed and leaves NAV mode on, so the same world goes on from about 7
    // nm south of the line. Ten minutes cover some 19 nm, which leaves the station still ahead
    // when the TO/FROM flag is read.
    place(world, at(kVorPos, 100.0, 40.0), 1000.0, 255.0);
    world.step(600.0);
    EXPECT_EQ(world.token(VOR1_TF_FLAG)->word, 1u);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), 0.0, 1.0);
}

TEST(ApproachMode, FliesTheIlsHandsOff) {
    // 14 nm south of the glideslope, 2 nm west of the centre line, at 2000 ft below the path.
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    // This is about 15.6 nm from the localizer, within its 18 nm range, but beyond the
    // glideslope's 10 nm, so the approach begins level on the localizer alone.
    setup.aircraft.position = at(at(kGsPos, 180.0, 14.0), 270.0, 2.0);
    setup.aircraft.altitudeM = 2000.0 * kMetresPerFoot;
    setup.aircraft.headingDeg = 30.0;
    setup.aircraft.groundSpeedMps = 70.0;
    setup.autopilot.lateral = LateralMode::Approach;
    setup.autopilot.altitudeHold = true;
    setup.autopilot.selectedAltitudeFt = 2000.0;
    World world(setup);
    bool checkedAtOneNm = false;
    for (int second = 0; second < 900 && !checkedAtOneNm; ++second) {
        world.step(1.0);
        const double toGsNm = inverse(world.aircraft().position, kGsPos).distanceM / kMetresPerNm;
        // A 3 degree path rises about 318 ft per nm and so reaches 2000 ft some 6.3 nm from the
        // antenna. Beyond 7 nm the aircraft is still under it, and altitude hold must keep
        // control.
        if (toGsNm > 7.0) {
            EXPECT_FALSE(world.glideslopeCaptured()) << "captured above the path at " << second;
        }
        if (toGsNm < 1.0) {
            // Setting the flag ends the loop, so these checks run once, on the first sample inside
            // 1 nm. The expectation after the loop keeps the test from passing if that sample
            // never comes.
            checkedAtOneNm = true;
            EXPECT_TRUE(world.glideslopeCaptured());
            EXPECT_NEAR(number(world, VOR1_NEEDLE), 0.0, 3.0);
            EXPECT_NEAR(number(world, VOR1_GS_NEEDLE), 0.0, 5.0);
            EXPECT_EQ(number(world, VOR1_GS_FLAG), 1.0);
            EXPECT_LT(number(world, VERTICAL_SPEED), 0.0);
            EXPECT_NEAR(world.aircraft().headingDeg, 0.0, 1.0);
        }
    }
    EXPECT_TRUE(checkedAtOneNm) << "never came within a mile of the glideslope antenna";
}

TEST(GpsMode, FollowsTheFlightPlanAroundItsCorners) {
    const LatLon start{0.0, 0.0};
    const LatLon a = at(start, 0.0, 10.0);
    const LatLon b = at(a, 90.0, 10.0);
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = start;
    // The first leg runs due north, so the aircraft must first turn 60 degrees right to join it.
    setup.aircraft.headingDeg = 300.0;
    setup.aircraft.groundSpeedMps = 60.0;
    setup.autopilot.lateral = LateralMode::Gps;
    setup.gps.flightPlan = {{.ident = "A", .position = a, .near = std::nullopt},
                            {.ident = "B", .position = b, .near = std::nullopt}};
    World world(setup);
    world.step(250.0);   // about 8 nm up the first leg
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "A");
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.0, 30.0);
    world.step(250.0);   // round the corner and some 5 nm along the second leg
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "B");
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.0, 100.0);
    EXPECT_NEAR(world.aircraft().headingDeg, 90.0, 2.0);
}

// One long step flies as the same time in short steps: its first substep steers by the
// indications of the moment, every later one navigates afresh where the aircraft has got to
// (and a waypoint passed on the way is sequenced there). Each mode turns during the minute.
struct LongStepCase {
    const char* what;
    LateralMode mode;
    const char* waypointAfter;
};

class LongSteps : public ::testing::TestWithParam<LongStepCase> {};

TEST_P(LongSteps, FlyAsTheSameTimeInShortSteps) {
    const LatLon corner = at(kVorPos, 90.0, 1.0);
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = kVorPos};
    setup.radios.nav1CourseDeg = 0.0;
    setup.aircraft.position = at(kVorPos, 200.0, 1.0);   // left of the 360 radial, 1.6 nm from the corner
    setup.aircraft.headingDeg = 20.0;
    setup.aircraft.groundSpeedMps = 70.0;
    setup.autopilot.lateral = GetParam().mode;
    setup.gps.flightPlan = {{.ident = "C", .position = corner, .near = std::nullopt},
                            {.ident = "D", .position = at(corner, 90.0, 10.0), .near = std::nullopt}};
    setup.gps.activeWaypoint = 0;
    // Both worlds start from the same setup, so only the step size can make them differ.
    World longStep(setup), shortSteps(setup);
    longStep.step(60.0);
    for (int i = 0; i < 600; ++i) shortSteps.step(0.1);
    const double apartM = inverse(longStep.aircraft().position, shortSteps.aircraft().position).distanceM;
    EXPECT_LT(apartM, 0.01) << GetParam().what;
    EXPECT_NEAR(angleBetween(longStep.aircraft().headingDeg, shortSteps.aircraft().headingDeg), 0.0, 1e-6);
    EXPECT_EQ(longStep.token(GPS_WP_STRING)->text, GetParam().waypointAfter);
    EXPECT_EQ(shortSteps.token(GPS_WP_STRING)->text, GetParam().waypointAfter);
    // Two aircraft flying straight on would agree whatever the step size, so the comparison counts
    // only if a turn took place.
    EXPECT_GT(std::fabs(angleBetween(longStep.aircraft().headingDeg, 20.0)), 10.0) << "it turned";
}

// In 60 s the aircraft covers 4200 m, about 2.3 nm. GPS mode passes C after some 1.6 nm and moves
// on to D; NAV mode follows the 360 radial north, away from C, which stays active.
INSTANTIATE_TEST_SUITE_P(Modes, LongSteps, ::testing::Values(
    LongStepCase{"NAV on a VOR radial", LateralMode::Nav, "C"},
    LongStepCase{"GPS round a corner", LateralMode::Gps, "D"}));

}  // namespace
}  // namespace simtest
