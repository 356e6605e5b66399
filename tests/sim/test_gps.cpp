// GPS navigation along a flight plan: the simulator GPS's tokens, sequencing past waypoints,
// and the words of the two named GPS blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

// A box on the equator, clear of every test station: from S north to A, east to B, south to C.
const LatLon kStart{0.0, 0.0};
// Each corner is worked out from the one before, so these definitions must stay in this order:
// objects in one file are initialised from top to bottom. The arguments are a bearing in degrees
// and a distance in nautical miles.
const LatLon kA = at(kStart, 0.0, 10.0);
const LatLon kB = at(kA, 90.0, 10.0);
const LatLon kC = at(kB, 180.0, 10.0);

WorldSetup boxSetup(AddonGpsState addon = AddonGpsState::Active) {
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = kStart;
    setup.gps.flightPlan = {{.ident = "A", .position = kA, .near = std::nullopt},
                            {.ident = "B", .position = kB, .near = std::nullopt},
                            {.ident = "C", .position = kC, .near = std::nullopt}};
    setup.gps.addonState = addon;
    return setup;
}

// Call this only on a world whose add-on is Active or Inactive, since the result is dereferenced
// and a NotInstalled add-on has no block. The block is looked up afresh on each call.
const RxpGpsDataBlock& rxp(World& world) {
    auto* block = static_cast<const RxpGpsDataBlock*>(world.namedBlock(kRxpGpsBlockName));
    EXPECT_NE(block, nullptr);
    return *block;
}

TEST(SimulatorGps, FirstLegRunsStraightFromTheStartToTheFirstWaypoint) {
    World world(boxSetup());
    EXPECT_NEAR(number(world, GPS_WP_DISTANCE), 10.0 * kMetresPerNm, 0.01);
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_BEARING), 0.0), 0.0, 1e-6);
    // This token is in radians, unlike the two in degrees around it. angleBetween takes the
    // difference round the circle, so a reading just below 360 still counts as close to north.
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_BEARING) * kDegPerRad, 0.0), 0.0, 1e-6);
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 0.0), 0.0, 1e-6);
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.0, 1e-6);
    EXPECT_EQ(number(world, HSI_TF_FLAG), 1.0);
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "A");
    EXPECT_EQ(world.token(GPS_WP_STRING)->kind, ValueKind::Text);
}

struct CrossTrackCase {
    double eastNm;         // aircraft east (right) of the northbound leg, halfway along
    double tokenMetres;    // 837: positive when the aircraft is LEFT of the leg
    double addonNm;        // the add-on's crossTrackErrorNm: the opposite sign
};

class GpsCrossTrack : public ::testing::TestWithParam<CrossTrackCase> {};

TEST_P(GpsCrossTrack, SignsOfTheTokenAndTheAddOnBlockAreOpposite) {
    const CrossTrackCase c = GetParam();
    World world(boxSetup());
    // Go 5 nm up the leg first, then sideways at right angles, so the offset is the cross-track
    // distance itself. The two tolerances allow about the same error, 2 m and 0.001 nm (1.85 m).
    place(world, at(at(kStart, 0.0, 5.0), 90.0, c.eastNm), 1000.0);
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), c.tokenMetres, 2.0);
    EXPECT_NEAR(rxp(world).crossTrackErrorNm, c.addonNm, 0.001);
    // The desired track stays the leg's, whatever the offset.
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 0.0), 0.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Offsets, GpsCrossTrack, ::testing::Values(
    CrossTrackCase{1.0, -1852.0, 1.0}, CrossTrackCase{-1.0, 1852.0, -1.0}, CrossTrackCase{0.0, 0.0, 0.0},
    CrossTrackCase{-2.5, 2.5 * 1852.0, -2.5}));

TEST(SimulatorGps, SequencesWhenTheWaypointIsPassed) {
    World world(boxSetup());
    const char* nameOfA = rxp(world).waypointName;
    EXPECT_STREQ(nameOfA, "A");

    place(world, at(kStart, 0.0, 9.9), 1000.0);   // short of A: still on the first leg
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "A");
    EXPECT_EQ(number(world, HSI_TF_FLAG), 1.0);

    place(world, at(kStart, 0.0, 10.1), 1000.0);  // past A: on to B, along the leg eastwards
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "B");
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 90.0), 0.0, 0.01);
    EXPECT_EQ(number(world, HSI_TF_FLAG), 1.0);
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.1 * kMetresPerNm, 1.0);  // left of the eastbound leg
    EXPECT_STREQ(rxp(world).waypointName, "B");
    // The add-on's word is 1 for TO and 0 for FROM, where the token has 1 and -1. A 0 here also
    // stands for no flight plan, so the word alone does not tell those two apart.
    EXPECT_EQ(rxp(world).toFromWord, 1u);
    EXPECT_STREQ(nameOfA, "A") << "names handed out stay valid";

    // One jump has to sequence twice. Bearing 150 from C puts the aircraft 0.25 nm east of B's
    // meridian, hence past the end of the eastbound leg, and 0.43 nm south of C. With nothing
    // after C the plan stays on it, the flag turns to FROM and the last leg's track is kept.
    place(world, at(kC, 150.0, 0.5), 1000.0);     // past B and past the last waypoint C
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "C");
    EXPECT_EQ(number(world, HSI_TF_FLAG), -1.0);
    EXPECT_EQ(rxp(world).toFromWord, 0u);
    EXPECT_NEAR(number(world, GPS_WP_DISTANCE), 0.5 * kMetresPerNm, 0.5);
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 180.0), 0.0, 0.01);
}

TEST(SimulatorGps, LongLegsFollowTheGreatCircle) {
    // At 60 N a leg 20 degrees of longitude east sets out on about 081 and arrives on about 099.
    const LatLon west{60.0, 0.0}, east{60.0, 20.0};
    const GeodesicResult leg = inverse(west, east);
    ASSERT_LT(leg.azimuthDeg, 82.0);
    ASSERT_GT(leg.azimuthAtEndDeg, 98.0);
    WorldSetup setup = parkedSetup();
    setup.aircraft.position = west;
    setup.gps.flightPlan = {{.ident = "E", .position = east, .near = std::nullopt},
                            {.ident = "F", .position = LatLon{50.0, 20.0}, .near = std::nullopt}};
    World world(setup);

    // Halfway along, the desired track is the great circle's there, near 090.
    double midTrackDeg = 0.0;
    // The last argument receives the track at the point reached. Both ends lie on the same
    // latitude, so by symmetry the halfway track is due east, although the leg set out on about
    // 081.
    const LatLon mid = direct(west, leg.azimuthDeg, leg.distanceM / 2.0, &midTrackDeg);
    place(world, mid, 1000.0);
    EXPECT_NEAR(number(world, GPS_WP_TRUE_REQ_HDG), midTrackDeg, 0.01);
    EXPECT_NEAR(midTrackDeg, 90.0, 0.5);
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.0, 5.0);

    // 5 nm due south of E the aircraft is past the line square to the arriving leg (which runs
    // 189/009 through E), though not past one square to the leg's first course.
    place(world, at(east, 180.0, 5.0), 1000.0);
    // With the arriving course of 099 the aircraft is 81 degrees off the track ahead, so 5 nm x
    // cos 81, or about 0.8 nm, past E. Measured against the first course of 081 it would be 99
    // degrees off, about 0.8 nm short, and E would still be active.
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "F");
}

TEST(SimulatorGps, ActivatingALegOrGoingDirect) {
    World world(boxSetup());
    // Waypoint numbers count from 0, so 1 is B, and the leg begins at the waypoint before it
    // rather than at the aircraft.
    world.activateWaypoint(1);   // the leg A -> B, 10 nm north of the aircraft
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "B");
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 90.0), 0.0, 0.01);
    // The aircraft is still at the start, 10 nm south of an eastbound leg; right of the track is
    // negative, so the reading is about -18520 m.
    EXPECT_LT(number(world, GPS_WP_CROSS_TRK), -9.9 * kMetresPerNm);   // well right of it
    EXPECT_EQ(number(world, HSI_TF_FLAG), 1.0);

    world.directTo(2);           // straight from here to C, due east
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "C");
    EXPECT_NEAR(angleBetween(number(world, GPS_WP_TRUE_REQ_HDG), 90.0), 0.0, 0.01);
    EXPECT_NEAR(number(world, GPS_WP_CROSS_TRK), 0.0, 1e-6);
    EXPECT_THROW(world.activateWaypoint(3), SetupError);

    WorldSetup setup = boxSetup();
    setup.gps.activeWaypoint = 2;
    EXPECT_EQ(World(setup).token(GPS_WP_STRING)->text, "C");
    setup.gps.activeWaypoint = 3;
    // Braces are needed here: World(setup); as a statement would declare a new variable named
    // setup instead of building a world from this one. The constructor itself refuses the bad
    // number.
    EXPECT_THROW(World{setup}, SetupError);
}

TEST(SimulatorGps, BearingsAndTracksAreMagnetic) {
    WorldSetup setup = boxSetup();
    setup.magneticVariationDeg = 20.0;  // east: magnetic = true - 20
    World world(setup);
    // The course to A is true north, so 0 - 20 wraps to 340. The tokens with TRUE in their names
    // carry this magnetic value too.
    EXPECT_NEAR(number(world, GPS_WP_TRUE_BEARING), 340.0, 1e-6);
    EXPECT_NEAR(number(world, GPS_WP_BEARING), 340.0 * kRadPerDeg, 1e-8);
    EXPECT_NEAR(number(world, GPS_WP_TRUE_REQ_HDG), 340.0, 1e-6);
    EXPECT_NEAR(rxp(world).waypointBearingDeg, 340.0, 1e-6);
    EXPECT_NEAR(rxp(world).desiredCourseDeg, 340.0, 1e-6);
    EXPECT_NEAR(rxp(world).waypointDistanceNm, 10.0, 1e-6);
}

TEST(SimulatorGps, WithoutAFlightPlanEverythingReadsEmpty) {
    WorldSetup setup = parkedSetup();
    setup.gps.addonState = AddonGpsState::Active;
    World world(setup);
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "");
    // Zero is a third state of the flag, neither TO (1) nor FROM (-1).
    EXPECT_EQ(number(world, HSI_TF_FLAG), 0.0);
    EXPECT_EQ(number(world, GPS_WP_DISTANCE), 0.0);
    auto* fs = static_cast<const FsGpsDataBlock*>(world.namedBlock(kFsGpsBlockName));
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->dataValidWord, 0u);
    // The name is an empty string, not a null pointer, so a reader of the block can use it without
    // a test of its own.
    ASSERT_NE(rxp(world).waypointName, nullptr);
    EXPECT_STREQ(rxp(world).waypointName, "");
    EXPECT_EQ(rxp(world).toFromWord, 0u);
}

// The first group of fields is the input, the second what the world must show. A word expected of
// an unregistered block is not compared, so its 0 in the table has no meaning.
struct BlockCase {
    const char* what;
    bool simulatorInstalled;
    uint32_t formatWord;
    bool withPlan;
    AddonGpsState addon;
    uint32_t versionWord;
    // expected
    bool fsRegistered;
    uint32_t dataValidWord;
    bool rxpRegistered;
    uint32_t activeWord;
};

class GpsBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(GpsBlocks, RegisteredWithTheirWords) {
    const BlockCase c = GetParam();
    WorldSetup setup = c.withPlan ? boxSetup(c.addon) : parkedSetup();
    setup.gps.addonState = c.addon;
    setup.gps.simulatorGpsInstalled = c.simulatorInstalled;
    setup.gps.simulatorFormatWord = c.formatWord;
    setup.gps.addonVersionWord = c.versionWord;
    World world(setup);
    auto* fs = static_cast<const FsGpsDataBlock*>(world.namedBlock(kFsGpsBlockName));
    auto* addon = static_cast<const RxpGpsDataBlock*>(world.namedBlock(kRxpGpsBlockName));
    ASSERT_EQ(fs != nullptr, c.fsRegistered) << c.what;
    ASSERT_EQ(addon != nullptr, c.rxpRegistered) << c.what;
    if (fs != nullptr) {
        EXPECT_EQ(fs->formatWord, c.formatWord) << c.what;
        EXPECT_EQ(fs->dataValidWord, c.dataValidWord) << c.what;
    }
    if (addon != nullptr) {
        EXPECT_EQ(addon->versionWord, c.versionWord) << c.what;
        EXPECT_EQ(addon->activeWord, c.activeWord) << c.what;
        EXPECT_STREQ(addon->waypointName, c.withPlan ? "A" : "") << c.what;
    }
    // Names are matched whole: one extra space at the end is enough to find nothing.
    EXPECT_EQ(world.namedBlock("RXP GPS DATA "), nullptr);
    EXPECT_EQ(world.namedBlock(""), nullptr);
}

// Registration follows what is installed, and the format and version words are passed through as
// set, even 175 and 0x11000. The add-on alone, without a plan, still reads active: its active word
// follows its state, while the simulator's data-valid word follows the plan.
INSTANTIATE_TEST_SUITE_P(Units, GpsBlocks, ::testing::Values(
    BlockCase{"simulator GPS only", true, 176, true, AddonGpsState::NotInstalled, 0x12000, true, 1, false, 0},
    BlockCase{"old simulator format", true, 175, true, AddonGpsState::NotInstalled, 0x12000, true, 1, false, 0},
    BlockCase{"no flight plan", true, 176, false, AddonGpsState::NotInstalled, 0x12000, true, 0, false, 0},
    BlockCase{"no simulator GPS", false, 176, true, AddonGpsState::NotInstalled, 0x12000, false, 0, false, 0},
    BlockCase{"add-on inactive", true, 176, true, AddonGpsState::Inactive, 0x12000, true, 1, true, 0},
    BlockCase{"add-on active", true, 176, true, AddonGpsState::Active, 0x12000, true, 1, true, 1},
    BlockCase{"add-on of another version", true, 176, true, AddonGpsState::Active, 0x11000, true, 1, true, 1},
    BlockCase{"add-on alone", false, 176, false, AddonGpsState::Active, 0x12000, false, 0, true, 1}));

// This plain TEST can share the name GpsBlocks with the parameterised fixture, because the
// latter's tests are registered under Units/GpsBlocks.
TEST(GpsBlocks, TheTimelineSwitchesUnitsAndWordsInPlace) {
    World world(boxSetup(AddonGpsState::NotInstalled));
    EXPECT_EQ(world.namedBlock(kRxpGpsBlockName), nullptr);
    world.setAddonGpsState(AddonGpsState::Inactive);
    void* block = world.namedBlock(kRxpGpsBlockName);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<RxpGpsDataBlock*>(block)->activeWord, 0u);
    world.setAddonGpsState(AddonGpsState::Active);
    EXPECT_EQ(world.namedBlock(kRxpGpsBlockName), block) << "the same block, updated in place";
    EXPECT_EQ(static_cast<RxpGpsDataBlock*>(block)->activeWord, 1u);
    world.setAddonGpsVersionWord(0x12001);
    EXPECT_EQ(static_cast<RxpGpsDataBlock*>(block)->versionWord, 0x12001u);

    void* fs = world.namedBlock(kFsGpsBlockName);
    world.setSimulatorGpsFormatWord(175);
    EXPECT_EQ(static_cast<FsGpsDataBlock*>(fs)->formatWord, 175u);
    world.setSimulatorGpsInstalled(false);
    EXPECT_EQ(world.namedBlock(kFsGpsBlockName), nullptr);
    world.setSimulatorGpsInstalled(true);
    EXPECT_EQ(world.namedBlock(kFsGpsBlockName), fs);
}

TEST(GpsFlightPlan, WaypointsByNameFromTheNavigationData) {
    WorldSetup setup;
    setup.navData = seattle();
    setup.aircraft.position = {47.45, -122.30};
    setup.aircraft.altitudeM = 1000.0;
    setup.gps.flightPlan = {{.ident = "SEA", .position = std::nullopt, .near = std::nullopt},
                            {.ident = "ANVIL", .position = std::nullopt, .near = std::nullopt},
                            {.ident = "PAE", .position = std::nullopt, .near = std::nullopt}};
    World world(setup);
    ASSERT_EQ(world.flightPlan().size(), 3u);
    EXPECT_DOUBLE_EQ(world.flightPlan()[0].position.latDeg, 47.43536111);  // the VORTAC
    EXPECT_DOUBLE_EQ(world.flightPlan()[1].position.latDeg, 47.605753);
    EXPECT_DOUBLE_EQ(world.flightPlan()[2].position.latDeg, 47.91983333);
    EXPECT_EQ(world.token(GPS_WP_STRING)->text, "SEA");

    // It becomes the fourth entry, which the message calls waypoint 3 because it counts from 0.
    setup.gps.flightPlan.push_back({.ident = "NOSUCH", .position = std::nullopt, .near = std::nullopt});
    try {
        World bad(setup);
        FAIL() << "an unknown waypoint was accepted";
    } catch (const SetupError& e) {
        EXPECT_NE(std::string(e.what()).find("waypoint 3 'NOSUCH'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace simtest
