// Flight modes: the hold's entry by sector, holds, arcs, turns in a named direction, direct-to
// and intercepts, flown in the world over the test stations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr double kStep = 1.0 / 18.0;

struct EntryCase {
    double inboundDeg;
    TurnDirection turns;
    double headingDeg;
    HoldEntry expected;
};

// The standard sectors, written out by hand: for right turns, a heading 0 to 110 degrees right
// of the inbound course (and 70 left of it) is a direct entry, 110 to 180 teardrop, 180 to 290
// parallel; left turns mirror them.
TEST(HoldEntry, IsChosenBySectorFromTheHeadingAtTheFix) {
    const EntryCase cases[] = {
        {360, TurnDirection::Right, 0, HoldEntry::Direct},     {360, TurnDirection::Right, 45, HoldEntry::Direct},
        {360, TurnDirection::Right, 110, HoldEntry::Direct},   {360, TurnDirection::Right, 111, HoldEntry::Teardrop},
        {360, TurnDirection::Right, 150, HoldEntry::Teardrop}, {360, TurnDirection::Right, 180, HoldEntry::Teardrop},
        {360, TurnDirection::Right, 181, HoldEntry::Parallel}, {360, TurnDirection::Right, 225, HoldEntry::Parallel},
        {360, TurnDirection::Right, 290, HoldEntry::Parallel}, {360, TurnDirection::Right, 291, HoldEntry::Direct},
        {360, TurnDirection::Right, 330, HoldEntry::Direct},
        {360, TurnDirection::Left, 315, HoldEntry::Direct},    {360, TurnDirection::Left, 250, HoldEntry::Direct},
        {360, TurnDirection::Left, 249, HoldEntry::Teardrop},  {360, TurnDirection::Left, 180, HoldEntry::Teardrop},
        {360, TurnDirection::Left, 179, HoldEntry::Parallel},  {360, TurnDirection::Left, 70, HoldEntry::Parallel},
        {360, TurnDirection::Left, 69, HoldEntry::Direct},     {360, TurnDirection::Left, 30, HoldEntry::Direct},
        // Across north: inbound 250, right turns.
        {250, TurnDirection::Right, 355, HoldEntry::Direct},   {250, TurnDirection::Right, 5, HoldEntry::Teardrop},
        {250, TurnDirection::Right, 75, HoldEntry::Parallel},  {250, TurnDirection::Right, 185, HoldEntry::Direct},
        // Inbound 160, left turns: teardrop from 340 to 050, parallel from 230 to 340.
        {160, TurnDirection::Left, 35, HoldEntry::Teardrop},   {160, TurnDirection::Left, 10, HoldEntry::Teardrop},
        {160, TurnDirection::Left, 300, HoldEntry::Parallel},  {160, TurnDirection::Left, 51, HoldEntry::Direct},
        {160, TurnDirection::Left, 100, HoldEntry::Direct},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(holdEntry(c.inboundDeg, c.turns, c.headingDeg), c.expected)
            << "inbound " << c.inboundDeg << " " << turnDirectionName(c.turns) << " turns, heading " << c.headingDeg;
}

ModeFix tvr(const World& world) { return world.findModeFix("TVR"); }

// A world with the aircraft 6 nm from TVR, heading straight at it on `headingDeg`, at 70 m/s.
WorldSetup arriving(double headingDeg) {
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = at(kVorPos, headingDeg + 180.0, 6.0);
    setup.aircraft.headingDeg = headingDeg;
    setup.aircraft.groundSpeedMps = 70.0;
    return setup;
}

struct HoldTrack {
    std::vector<double> inboundPassagesS;   // times the aircraft passed the fix on the inbound leg
    double mostHoldingSideNm = 0.0;         // farthest out on the holding side, once in the racetrack
    double mostOtherSideNm = 0.0;           // farthest out on the other side, the same
    std::optional<HoldEntry> entry;
};

// Flies the hold for `seconds` and watches where the aircraft goes relative to the inbound line.
HoldTrack flyHold(World& world, const HoldMode& hold, double seconds) {
    HoldTrack track;
    const double lineTrueDeg = hold.inboundCourseDeg;  // variation 0
    const double side = hold.turns == TurnDirection::Right ? 1.0 : -1.0;
    std::string previousPhase;
    for (double t = 0.0; t < seconds; t += kStep) {
        world.step(kStep);
        const CrossTrack x = crossTrack(kVorPos, lineTrueDeg, world.aircraft().position);
        const std::string phase = world.flightMode()->describe();
        if (previousPhase == "hold inbound" && phase == "hold outbound") {
            // The first time over the fix may come before the aircraft is quite on the course
            // after a parallel or teardrop entry; from then on it is a racetrack.
            if (!track.inboundPassagesS.empty()) {
                EXPECT_LT(std::fabs(x.offsetRightM), 0.1 * kMetresPerNm) << "passes the fix off the inbound course";
                EXPECT_NEAR(angleBetween(world.aircraft().headingDeg, hold.inboundCourseDeg), 0.0, 3.0);
            }
            track.inboundPassagesS.push_back(world.timeSeconds());
        }
        if (!track.inboundPassagesS.empty()) {
            track.mostHoldingSideNm = std::max(track.mostHoldingSideNm, side * x.offsetRightM / kMetresPerNm);
            track.mostOtherSideNm = std::max(track.mostOtherSideNm, -side * x.offsetRightM / kMetresPerNm);
        }
        previousPhase = phase;
    }
    track.entry = world.flightMode()->entry();
    return track;
}

// From each sector the hold settles into the same racetrack: four-minute circuits (two
// one-minute legs, two standard-rate half circles), on the holding side of the inbound course.
TEST(Hold, EveryEntryEndsInTheSameRacetrackOnTheHoldingSide) {
    const EntryCase cases[] = {
        {360, TurnDirection::Right, 20, HoldEntry::Direct},    {360, TurnDirection::Right, 300, HoldEntry::Direct},
        {360, TurnDirection::Right, 150, HoldEntry::Teardrop}, {360, TurnDirection::Right, 230, HoldEntry::Parallel},
        {90, TurnDirection::Left, 290, HoldEntry::Teardrop},   {90, TurnDirection::Left, 200, HoldEntry::Parallel},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "inbound " << c.inboundDeg << " " << turnDirectionName(c.turns)
                                        << ", arriving on " << c.headingDeg);
        World world(arriving(c.headingDeg));
        HoldMode hold{.fix = tvr(world), .inboundCourseDeg = c.inboundDeg, .turns = c.turns, .legMinutes = 1.0, .legNm = {}};
        world.fly(hold);
        const HoldTrack t = flyHold(world, hold, 20 * 60.0);
        EXPECT_EQ(t.entry, c.expected);
        ASSERT_GE(t.inboundPassagesS.size(), 3u);
        for (size_t i = 1; i < t.inboundPassagesS.size(); ++i)
            EXPECT_NEAR(t.inboundPassagesS[i] - t.inboundPassagesS[i - 1], 240.0, 8.0) << "circuit " << i;
        // Two turn radii at 70 m/s and 3 deg/s: 1.44 nm wide.
        EXPECT_GT(t.mostHoldingSideNm, 1.3);
        EXPECT_LT(t.mostHoldingSideNm, 1.8);
        EXPECT_LT(t.mostOtherSideNm, 0.3);
    }
}

TEST(Hold, ALegByDistanceEndsTheOutboundLegThatFarFromTheFix) {
    World world(arriving(10.0));
    HoldMode hold{.fix = tvr(world), .inboundCourseDeg = 360, .turns = TurnDirection::Right, .legMinutes = 1.0, .legNm = 4.0};
    world.fly(hold);
    std::vector<double> legEndsNm;
    std::string previousPhase;
    for (double t = 0.0; t < 20 * 60.0; t += kStep) {
        world.step(kStep);
        const std::string phase = world.flightMode()->describe();
        if (previousPhase == "hold outbound" && phase == "hold inbound")
            legEndsNm.push_back(inverse(kVorPos, world.aircraft().position).distanceM / kMetresPerNm);
        previousPhase = phase;
    }
    ASSERT_GE(legEndsNm.size(), 2u);
    for (double d : legEndsNm) EXPECT_NEAR(d, 4.0, 0.02);
}

struct ArcCase {
    TurnDirection direction;
    double untilRadialDeg;
};

// A 10 DME arc joined from 5 nm out: the DME the gauges read stays at 10 within 0.1 nm, the
// radial moves the named way, the arc ends on its radial and the heading is held from there.
TEST(Arc, HoldsItsDmeAndEndsOnItsRadial) {
    for (const ArcCase c : {ArcCase{TurnDirection::Right, 300.0}, ArcCase{TurnDirection::Left, 60.0}}) {
        SCOPED_TRACE(turnDirectionName(c.direction));
        WorldSetup setup = parkedSetup();
        setup.aircraft.position = at(kVorPos, 180.0, 5.0);
        setup.aircraft.headingDeg = 180.0;
        setup.aircraft.groundSpeedMps = 80.0;
        setup.radios.nav1.ident = "TVR";
        World world(setup);
        world.fly(ArcMode{.centre = tvr(world), .radiusNm = 10.0, .direction = c.direction,
                          .untilRadialDeg = c.untilRadialDeg});
        bool established = false;
        double previousRadial = 180.0, turnedDeg = 0.0;
        while (world.flightMode() != nullptr && world.timeSeconds() < 3600.0) {
            world.step(kStep);
            const double dmeNm = number(world, DME1_DISTANCE);
            const double radial = inverse(kVorPos, world.aircraft().position).azimuthDeg;
            if (std::fabs(dmeNm - 10.0) < 0.05) established = true;
            if (!established) continue;
            ASSERT_NEAR(dmeNm, 10.0, 0.1) << "at " << world.timeSeconds();
            const double movedDeg = angleBetween(radial, previousRadial);
            ASSERT_GE(c.direction == TurnDirection::Right ? movedDeg : -movedDeg, 0.0) << "at " << world.timeSeconds();
            turnedDeg += std::fabs(movedDeg);
            previousRadial = radial;
        }
        ASSERT_EQ(world.flightMode(), nullptr) << "the arc never ended";
        EXPECT_GT(turnedDeg, 100.0);
        EXPECT_NEAR(angleBetween(inverse(kVorPos, world.aircraft().position).azimuthDeg, c.untilRadialDeg), 0.0, 0.5);
        EXPECT_EQ(world.autopilot().lateral, LateralMode::Off);
        const double headingAtEnd = world.aircraft().headingDeg;
        world.step(60.0);
        EXPECT_NEAR(angleBetween(world.aircraft().headingDeg, headingAtEnd), 0.0, 1e-9);
    }
}

struct NamedTurn {
    double fromDeg;
    double toDeg;
    TurnDirection direction;
    double turnDeg;   // the way round, by hand
};

TEST(Turn, GoesTheNamedWayAtStandardRateAndHoldsTheHeading) {
    const NamedTurn cases[] = {
        {100, 90, TurnDirection::Right, 350}, {100, 90, TurnDirection::Left, 10},
        {350, 20, TurnDirection::Left, 330},  {350, 20, TurnDirection::Right, 30},
        {0, 180, TurnDirection::Left, 180},   {0, 180, TurnDirection::Right, 180},
    };
    for (const NamedTurn& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromDeg << " " << turnDirectionName(c.direction) << " to " << c.toDeg);
        WorldSetup setup = parkedSetup();
        setup.aircraft.headingDeg = c.fromDeg;
        setup.aircraft.groundSpeedMps = 60.0;
        setup.autopilot.lateral = LateralMode::Heading;
        setup.autopilot.headingBugDeg = c.fromDeg + 90.0;  // the bug is left alone
        World world(setup);
        world.fly(TurnMode{.headingDeg = c.toDeg, .direction = c.direction});
        const double sign = c.direction == TurnDirection::Right ? 1.0 : -1.0;
        double turned = 0.0, previous = c.fromDeg;
        while (world.flightMode() != nullptr && world.timeSeconds() < 600.0) {
            world.step(0.5);
            const double d = angleBetween(world.aircraft().headingDeg, previous);
            ASSERT_GE(sign * d, -1e-9) << "turned the other way at " << world.timeSeconds();
            ASSERT_LE(std::fabs(d), 1.5 + 1e-9) << "faster than standard rate";
            turned += std::fabs(d);
            previous = world.aircraft().headingDeg;
        }
        EXPECT_NEAR(turned, c.turnDeg, 0.05);
        EXPECT_GE(world.timeSeconds(), c.turnDeg / kStandardTurnRateDegPerS);
        EXPECT_EQ(world.autopilot().lateral, LateralMode::Off);
        world.step(60.0);
        EXPECT_NEAR(angleBetween(world.aircraft().headingDeg, c.toDeg), 0.0, 0.02);
        EXPECT_EQ(world.autopilot().headingBugDeg, wrap360(c.fromDeg + 90.0));
    }
}

TEST(Direct, FliesOverTheFixThenGoesOnInTheNextMode) {
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = at(kNodPos, 200.0, 8.0);
    setup.aircraft.headingDeg = 300.0;  // the fix lies behind the right wing
    setup.aircraft.groundSpeedMps = 70.0;
    setup.autopilot.headingBugDeg = 123.0;
    World world(setup);
    world.fly(DirectMode{.fix = world.findModeFix("NOD")}, LateralMode::Heading);
    double nearestNm = 1e9;
    while (world.flightMode() != nullptr && world.timeSeconds() < 1800.0) {
        world.step(kStep);
        nearestNm = std::min(nearestNm, inverse(kNodPos, world.aircraft().position).distanceM / kMetresPerNm);
    }
    ASSERT_EQ(world.flightMode(), nullptr);
    EXPECT_LT(nearestNm, 0.05);
    EXPECT_EQ(world.autopilot().lateral, LateralMode::Heading);
    world.step(180.0);
    EXPECT_NEAR(angleBetween(world.aircraft().headingDeg, 123.0), 0.0, 0.01) << "then: heading mode to the bug";
}

// Outbound on TVR's 090 radial from 5 nm north of it: at the given angle while far, then on it.
TEST(Intercept, JoinsTheRadialAtTheGivenAngleThenTracksIt) {
    for (const double angleDeg : {30.0, 60.0, 90.0}) {
        SCOPED_TRACE(angleDeg);
        WorldSetup setup = parkedSetup();
        setup.aircraft.position = at(at(kVorPos, 90.0, 4.0), 0.0, 5.0);
        setup.aircraft.headingDeg = 90.0 + angleDeg;
        setup.aircraft.groundSpeedMps = 70.0;
        World world(setup);
        world.fly(InterceptMode{.fix = tvr(world), .radialDeg = 90.0, .toFix = false, .angleDeg = angleDeg});
        for (double t = 0; t < 30.0; t += kStep) world.step(kStep);
        EXPECT_NEAR(world.aircraft().headingDeg, 90.0 + angleDeg, 0.01) << "flies the intercept heading";
        for (double t = 0; t < 900.0; t += kStep) world.step(kStep);
        const CrossTrack x = crossTrack(kVorPos, 90.0, world.aircraft().position);
        EXPECT_LT(std::fabs(x.offsetRightM), 30.0);
        EXPECT_NEAR(angleBetween(world.aircraft().headingDeg + 0.0, 90.0), 0.0, 1.5);
        EXPECT_NE(world.flightMode(), nullptr) << "an intercept goes on tracking";
    }
    // Inbound on the 270 radial: the same line flown west, to the fix.
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = at(at(kVorPos, 90.0, 20.0), 180.0, 3.0);
    setup.aircraft.headingDeg = 270.0;
    setup.aircraft.groundSpeedMps = 70.0;
    World world(setup);
    world.fly(InterceptMode{.fix = tvr(world), .radialDeg = 90.0, .toFix = true, .angleDeg = 45.0});
    for (double t = 0; t < 30.0; t += kStep) world.step(kStep);
    EXPECT_NEAR(world.aircraft().headingDeg, 315.0, 0.01) << "south of the westbound line: 45 degrees right of it";
}

TEST(FlightModes, AnAutopilotModeEndsThemAndBadValuesAreRefused) {
    WorldSetup setup = arriving(90.0);
    World world(setup);
    world.fly(HoldMode{.fix = tvr(world), .inboundCourseDeg = 90.0, .turns = TurnDirection::Right, .legMinutes = 1.0, .legNm = {}});
    world.step(1.0);
    ASSERT_NE(world.flightMode(), nullptr);
    world.setLateralMode(LateralMode::Heading);
    EXPECT_EQ(world.flightMode(), nullptr);
    EXPECT_THROW(world.fly(ArcMode{.centre = tvr(world), .radiusNm = 0.0, .direction = TurnDirection::Left, .untilRadialDeg = {}}), SetupError);
    EXPECT_THROW(world.fly(InterceptMode{.fix = tvr(world), .radialDeg = 90.0, .toFix = true, .angleDeg = 120.0}), SetupError);
    EXPECT_THROW(world.fly(TurnMode{.headingDeg = std::nan(""), .direction = TurnDirection::Left}), SetupError);
    EXPECT_THROW(world.findModeFix("NOWHERE"), SetupError);
    // A VOR's arc is flown by its DME: TVE's stands where the VOR does; its variation is its own.
    EXPECT_DOUBLE_EQ(world.findModeFix("TVE").variationDeg, 20.0);
}

}  // namespace
}  // namespace simtest
