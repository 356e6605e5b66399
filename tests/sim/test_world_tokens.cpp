// The world's token interface as the bench host uses it: every token of the gauges in its
// kind, time and TICK18, panel lights and failures, and bad input refused with a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

// Checks a World from outside, through the tokens it answers and the errors it throws. Every test
// starts from parkedSetup(), changes the few fields it is about, builds a World of its own and
// reads it back, so no test depends on the order they run in. This table is the expected answer
// for the first test: the ids a world must list, each with its value kind. The later tests cover
// values that follow from time, state that can be set, angles reduced to one circle, refused calls
// and setups, and navigation data read from files.
const std::map<int32_t, ValueKind> kGaugeTokens = {
    {TICK18, ValueKind::Float}, {PANEL_LIGHTS, ValueKind::Float}, {ADF_SIGNAL_STRENGTH, ValueKind::Float},
    {DME1_DISTANCE, ValueKind::Float}, {DME2_DISTANCE, ValueKind::Float}, {ADF_NEEDLE, ValueKind::Float},
    {VOR1_NEEDLE, ValueKind::Float}, {VOR1_GS_NEEDLE, ValueKind::Float}, {VOR1_TF_FLAG, ValueKind::Enumeration},
    {VOR1_GS_FLAG, ValueKind::Float}, {VOR1_OBI, ValueKind::Float}, {VOR1_CODE, ValueKind::Flags},
    {VOR1_IDENTITY, ValueKind::Text}, {VOR1_SIGNAL_STRENGTH, ValueKind::Float}, {VOR2_NEEDLE, ValueKind::Float},
    {VOR2_TF_FLAG, ValueKind::Enumeration}, {VOR2_GS_FLAG, ValueKind::Float}, {VOR2_OBI, ValueKind::Float},
    {VOR2_CODE, ValueKind::Flags}, {VOR2_IDENTITY, ValueKind::Text}, {VOR2_SIGNAL_STRENGTH, ValueKind::Float},
    {VOR2_BEARING_DEGREES, ValueKind::Float}, {VERTICAL_SPEED, ValueKind::Float}, {PLANE_ALTITUDE, ValueKind::Float},
    {PLANE_HEADING_DEGREES_MAGNETIC, ValueKind::Float}, {AUTOPILOT_HEADING_LOCK_DIR, ValueKind::Float},
    {AUTOPILOT_ALTITUDE_LOCK_VAR, ValueKind::Float}, {MARKER_BEACON_STATE, ValueKind::Float},
    {VOR1_BEARING_DEGREES, ValueKind::Float}, {GPS_GROUND_SPEED, ValueKind::Float},
    {GPS_WP_DISTANCE, ValueKind::Float}, {GPS_WP_BEARING, ValueKind::Float}, {GPS_WP_CROSS_TRK, ValueKind::Float},
    {GPS_WP_STRING, ValueKind::Text}, {GPS_WP_TRUE_BEARING, ValueKind::Float},
    {GPS_WP_TRUE_REQ_HDG, ValueKind::Float}, {HSI_TF_FLAG, ValueKind::Float}, {HSI_OBI_NEEDLE, ValueKind::Float},
    {VOR2_GS_NEEDLE, ValueKind::Float},
};

TEST(WorldTokens, EveryGaugeTokenIsSuppliedInItsKind) {
    World world(parkedSetup());
    std::map<int32_t, ValueKind> supplied;
    for (int32_t t : world.suppliedTokens()) {
        const auto v = world.token(t);
        // An ASSERT, because the lines below read through v and the test must stop here when it is
        // empty.
        ASSERT_TRUE(v.has_value()) << "token " << t << " is listed but not answered";
        supplied[t] = v->kind;
        if (v->kind == ValueKind::Float) {
            EXPECT_TRUE(std::isfinite(v->number)) << "token " << t;
        }
    }
    // Whole maps are compared, so a missing token, an extra one or a wrong kind fails. HSI_TF_FLAG
    // has to come as Float, for example, although the TF flags of VOR1 and VOR2 are Enumeration.
    EXPECT_EQ(supplied, kGaugeTokens);
    // Asking for an id that is not supplied gives an empty optional and no exception, even for a
    // negative id or the largest int32_t.
    for (int32_t t : {0, 2, 42, 57, 826, 999, -1, std::numeric_limits<int32_t>::max()})
        EXPECT_FALSE(world.token(t).has_value()) << "token " << t;
}

TEST(WorldTokens, Tick18CountsWholeEighteenthsOfASecond) {
    World world(parkedSetup());
    // Ticks are the total time times 18, rounded down: 0.05 s is 0.9 and gives 0, 0.06 s is 1.08
    // and gives 1, 1.06 s is 19.08 and gives 19. Rounding each step by itself would lose the
    // fractions and still give 0 at 0.06 s.
    struct { double dt; double ticks; } steps[] = {{0.0, 0}, {0.05, 0}, {0.01, 1}, {0.5, 10}, {0.5, 19}, {100.0, 1819}};
    double t = 0.0;
    for (const auto& s : steps) {
        world.step(s.dt);
        t += s.dt;
        EXPECT_DOUBLE_EQ(world.timeSeconds(), t);
        EXPECT_EQ(number(world, TICK18), s.ticks) << "at " << t << " s";
    }
    // A fresh world, since the first has already run for 101.06 s; one step of exactly a second
    // must not fall short at 17.
    World second(parkedSetup());
    second.step(1.0);
    EXPECT_EQ(number(second, TICK18), 18.0);
}

TEST(WorldTokens, PanelLightsAndFailuresAreSettableState) {
    WorldSetup setup = parkedSetup();
    setup.failures = {21};
    World world(setup);
    EXPECT_EQ(number(world, PANEL_LIGHTS), 0.0);
    world.setPanelLights(true);
    EXPECT_EQ(number(world, PANEL_LIGHTS), 1.0);
    EXPECT_TRUE(world.failureActive(21));
    EXPECT_FALSE(world.failureActive(20));
    world.setFailure(20, true);
    world.setFailure(21, false);
    // The set began as {21} from the setup; 20 was added and 21 cleared, so exactly {20} must
    // remain.
    EXPECT_EQ(world.activeFailures(), std::set<int32_t>{20});
}

TEST(WorldTokens, HeadingsAndCoursesComeWithinACircle) {
    WorldSetup setup = parkedSetup();
    // Each angle is brought into 0 up to but not including 360: -90 becomes 270, 720.5 loses two
    // turns and becomes 0.5, 360 becomes 0 and -1 becomes 359. These values are exact in binary,
    // so EXPECT_EQ can compare them.
    setup.aircraft.headingDeg = -90.0;
    setup.autopilot.headingBugDeg = 720.5;
    setup.radios.nav1CourseDeg = 360.0;
    setup.radios.nav2CourseDeg = -1.0;
    World world(setup);
    EXPECT_EQ(number(world, PLANE_HEADING_DEGREES_MAGNETIC), 270.0);
    EXPECT_EQ(number(world, AUTOPILOT_HEADING_LOCK_DIR), 0.5);
    EXPECT_EQ(number(world, VOR1_OBI), 0.0);
    EXPECT_EQ(number(world, VOR2_OBI), 359.0);
    EXPECT_EQ(number(world, HSI_OBI_NEEDLE), 0.0);
}

TEST(WorldInput, BadNumbersAreRefusedWithAClearError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    World world(parkedSetup());
    // A step must be finite, not negative and no longer than kMaxStepSeconds. A refused step must
    // leave the clock alone, which the check after the loop shows.
    for (double dt : {nan, inf, -0.1, World::kMaxStepSeconds + 1.0, 1e300})
        EXPECT_THROW(world.step(dt), std::invalid_argument) << dt;
    EXPECT_EQ(world.timeSeconds(), 0.0);
    EXPECT_THROW(world.setHeadingBug(nan), SetupError);
    EXPECT_THROW(world.setNavCourse(1, inf), SetupError);
    // The course of 10 degrees is a good one, so the refusal can only come from the receiver
    // number 3.
    EXPECT_THROW(world.setNavCourse(3, 10.0), SetupError);
    // Being finite is not enough for an altitude: unlike an angle it cannot be wrapped, so a value
    // out of range is refused.
    EXPECT_THROW(world.setSelectedAltitude(1e12), SetupError);
    EXPECT_THROW(world.setGroundSpeed(-1.0), SetupError);
    EXPECT_THROW(world.setGroundSpeed(nan), SetupError);
    EXPECT_THROW(world.setAutopilotVerticalSpeed(0.0), SetupError);
    EXPECT_THROW(place(world, {91.0, 0.0}, 1000.0), SetupError);
    EXPECT_THROW(place(world, {0.0, 0.0}, nan), SetupError);
    // Huge but finite angles are reduced, not refused.
    world.setHeadingBug(1e300);
    // Only the range is checked, as the exact remainder of 1e300 says nothing useful; 360 itself
    // would fail.
    const double bug = number(world, AUTOPILOT_HEADING_LOCK_DIR);
    EXPECT_GE(bug, 0.0);
    EXPECT_LT(bug, 360.0);
    // Nothing refused has changed the world.
    EXPECT_EQ(world.aircraft().groundSpeedMps, 0.0);
    // A NaN kept from the refused place() call would fail here too, because NaN equals nothing.
    EXPECT_EQ(world.aircraft().altitudeM, 1000.0);
}

// One way to spoil a good setup. what is printed if the world accepts it, and messagePart is text
// the error must contain.
struct BadSetupCase {
    const char* what;
    // A plain function pointer, so the lambdas below must not capture anything; they can still use
    // constants of namespace scope such as kFarAway.
    void (*spoil)(WorldSetup&);
    const char* messagePart;
};

class BadSetup : public ::testing::TestWithParam<BadSetupCase> {};

// Building the World must throw a SetupError. Reaching FAIL means the setup was accepted, and an
// exception of an unrelated type is not caught here and fails the test as well.
TEST_P(BadSetup, NamesWhatIsWrong) {
    const BadSetupCase c = GetParam();
    WorldSetup setup = parkedSetup();
    c.spoil(setup);
    try {
        World world(setup);
        FAIL() << "accepted: " << c.what;
    } catch (const SetupError& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

// Every case breaks one thing, so the message can be tied to it. Idents are looked up by kind of
// station: 'AB' is refused for NAV1 and 'TVR' for ADF, though each is given a position to search
// near. Waypoints are numbered from 0 in the messages. A longitude of 200 or a variation of 400 is
// refused, not wrapped as headings are.
INSTANTIATE_TEST_SUITE_P(Setups, BadSetup, ::testing::Values(
    BadSetupCase{"unknown VOR", [](WorldSetup& s) { s.radios.nav1.ident = "XYZ"; }, "NAV1: no VOR or localizer 'XYZ'"},
    BadSetupCase{"VOR too far away", [](WorldSetup& s) { s.radios.nav2 = {.ident = "TVR", .frequency = 0, .near = kFarAway}; },
                 "NAV2: no VOR or localizer 'TVR' within 300 nm of 0.0000N 0.0000E"},
    BadSetupCase{"an NDB is no VOR", [](WorldSetup& s) { s.radios.nav1 = {.ident = "AB", .frequency = 0, .near = kNdbPos}; },
                 "NAV1: no VOR or localizer 'AB'"},
    BadSetupCase{"unknown NDB", [](WorldSetup& s) { s.radios.adf = {.ident = "TVR", .frequency = 0, .near = kVorPos}; },
                 "ADF: no NDB 'TVR'"},
    BadSetupCase{"NAV frequency off the band", [](WorldSetup& s) { s.radios.nav1.frequency = 120.0; }, "NAV frequency"},
    BadSetupCase{"ADF frequency not a number", [](WorldSetup& s) { s.radios.adf.frequency = std::nan(""); }, "ADF frequency"},
    BadSetupCase{"waypoint without name or place", [](WorldSetup& s) { s.gps.flightPlan = {WaypointSetup{}}; },
                 "waypoint 0 '': needs an ident or a position"},
    BadSetupCase{"waypoint off the earth",
                 [](WorldSetup& s) { s.gps.flightPlan = {{.ident = "X", .position = LatLon{0.0, 200.0}, .near = std::nullopt}}; },
                 "waypoint 0 'X'"},
    BadSetupCase{"ground speed", [](WorldSetup& s) { s.aircraft.groundSpeedMps = 5000.0; }, "ground speed"},
    BadSetupCase{"altitude", [](WorldSetup& s) { s.aircraft.altitudeM = std::numeric_limits<double>::infinity(); }, "altitude"},
    BadSetupCase{"turn rate", [](WorldSetup& s) { s.autopilot.turnRateDegPerS = 0.0; }, "turn rate"},
    BadSetupCase{"variation", [](WorldSetup& s) { s.magneticVariationDeg = 400.0; }, "magnetic variation"}));

TEST(WorldInput, MissingNavigationFileIsADataErrorNamingIt) {
    WorldSetup setup = parkedSetup();
    // Without ready navigation data the world has to load it from navDataPaths, which is what this
    // test and the next one exercise.
    setup.navData = nullptr;
    setup.navDataPaths = NavDataPaths{.navDat = "/nonexistent/nav.dat.gz", .fixDat = std::nullopt};
    try {
        World world(setup);
        FAIL() << "no error for a missing file";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/nav.dat.gz"), std::string::npos) << e.what();
    }
}

TEST(WorldInput, WorldReadsTheExtractFromItsPaths) {
    WorldSetup setup = parkedSetup();
    setup.navData = nullptr;
    setup.navDataPaths = NavDataPaths{.navDat = extractNavDat(), .fixDat = extractFixDat()};
    setup.aircraft.position = {47.5, -122.3};
    setup.radios.nav1 = {.ident = "SEA", .frequency = 0, .near = std::nullopt};
    setup.radios.nav2 = {.ident = "", .frequency = 110.30, .near = std::nullopt};   // ISNQ or ISEA
    setup.radios.adf = {.ident = "RNT", .frequency = 0, .near = std::nullopt};
    World world(setup);
    EXPECT_EQ(world.token(VOR1_IDENTITY)->text, "SEA");
    EXPECT_EQ(world.token(VOR1_CODE)->word, 0u);
    EXPECT_GT(number(world, DME1_DISTANCE), 0.0);
    // Two stations fit the frequency, so the test accepts either and does not fix which one wins.
    const std::string nav2 = world.token(VOR2_IDENTITY)->text;
    EXPECT_TRUE(nav2 == "ISNQ" || nav2 == "ISEA") << nav2;
    // The whole word is compared: both bits must be set and no other, whereas SEA above has none.
    EXPECT_EQ(world.token(VOR2_CODE)->word, RECEIVER_CODE_LOCALIZER | RECEIVER_CODE_GLIDESLOPE);
    EXPECT_EQ(number(world, ADF_SIGNAL_STRENGTH), 1.0);
}

}  // namespace
}  // namespace simtest
