// Radio geometry against hand-computed cases: VOR radials and TO/FROM, localizer and glideslope
// scales, DME, ADF and marker beacons.
#include <gtest/gtest.h>

#include <cmath>

#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

struct VorCase {
    double courseDeg;
    double radialDeg;   // the aircraft stands on this radial, 20 nm out
    uint32_t toFrom;
    double deviation;   // +: course line to the right of the aircraft
};

class VorGeometry : public ::testing::TestWithParam<VorCase> {};

TEST_P(VorGeometry, DeviationAndToFromFollowTheRadial) {
    const VorCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = kVorPos};
    setup.radios.nav1CourseDeg = c.courseDeg;
    World world(setup);
    place(world, at(kVorPos, c.radialDeg, 20.0), 1000.0);

    EXPECT_NEAR(angleBetween(world.indications().nav[0].radialDeg, c.radialDeg), 0.0, 1e-6);
    EXPECT_EQ(world.token(VOR1_TF_FLAG)->word, c.toFrom);
    EXPECT_EQ(world.token(VOR1_TF_FLAG)->kind, ValueKind::Enumeration);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), c.deviation, 0.01);
    EXPECT_EQ(number(world, VOR1_SIGNAL_STRENGTH), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Radials, VorGeometry, ::testing::Values(
    // Outbound on course 090: a radial north of it puts the course line to the right.
    VorCase{90, 90, 2, 0.0}, VorCase{90, 85, 2, 63.5}, VorCase{90, 95, 2, -63.5},
    // Inbound on course 090 from the west: north of the line is left of it, fly right.
    VorCase{90, 270, 1, 0.0}, VorCase{90, 275, 1, 63.5}, VorCase{90, 265, 1, -63.5},
    // 10 degrees is full scale; more is clamped.
    VorCase{90, 100, 2, -127.0}, VorCase{90, 70, 2, 127.0}, VorCase{90, 250, 1, -127.0},
    // Across north in both directions.
    VorCase{0, 10, 2, -127.0}, VorCase{5, 355, 2, 127.0}, VorCase{5, 180, 1, -63.5},
    VorCase{355, 180, 1, 63.5},
    // Abeam the station: just either side of 90 degrees off the course.
    VorCase{90, 1, 2, 127.0}, VorCase{90, 181, 1, -127.0}));

TEST(VorGeometry, RadialsFollowTheStationsSlavedVariation) {
    // TVE is slaved to 20 degrees east: true azimuth 110 from it is its radial 090.
    WorldSetup setup = parkedSetup();
    setup.radios.nav2 = {.ident = "TVE", .frequency = 0, .near = kVorEastPos};
    setup.radios.nav2CourseDeg = 90.0;
    World world(setup);
    place(world, at(kVorEastPos, 110.0, 30.0), 1000.0, 270.0);
    EXPECT_NEAR(angleBetween(world.indications().nav[1].radialDeg, 90.0), 0.0, 1e-6);
    EXPECT_NEAR(number(world, VOR2_NEEDLE), 0.0, 0.01);
    EXPECT_EQ(world.token(VOR2_TF_FLAG)->word, 2u);
    // The station's magnetic bearing 270 straight ahead on a magnetic heading of 270.
    EXPECT_NEAR(angleBetween(number(world, VOR2_BEARING_DEGREES), 0.0), 0.0, 1e-6);
}

struct BearingCase {
    double radialDeg;
    double headingDeg;
    double relativeDeg;
};

class VorRelativeBearing : public ::testing::TestWithParam<BearingCase> {};

TEST_P(VorRelativeBearing, ClockwiseFromTheNoseWithinACircle) {
    const BearingCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = std::nullopt};
    setup.aircraft.position = at(kVorPos, c.radialDeg, 10.0);
    setup.aircraft.headingDeg = c.headingDeg;
    World world(setup);
    const double relative = number(world, VOR1_BEARING_DEGREES);
    EXPECT_GE(relative, 0.0);
    EXPECT_LT(relative, 360.0);
    EXPECT_NEAR(angleBetween(relative, c.relativeDeg), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Bearings, VorRelativeBearing, ::testing::Values(
    BearingCase{180, 0, 0}, BearingCase{270, 0, 90}, BearingCase{0, 0, 180}, BearingCase{90, 0, 270},
    BearingCase{270, 350, 100}, BearingCase{90, 300, 330}, BearingCase{180, 10, 350}));

TEST(NavReceiver, NothingReceivedOutsideTheStationsRange) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "NOD", .frequency = 0, .near = kNodPos};   // range 40 nm
    World world(setup);
    place(world, at(kNodPos, 45.0, 39.0), 1000.0);
    EXPECT_GT(number(world, VOR1_SIGNAL_STRENGTH), 0.0);
    EXPECT_EQ(world.token(VOR1_IDENTITY)->text, "NOD");

    place(world, at(kNodPos, 45.0, 41.0), 1000.0);
    EXPECT_EQ(number(world, VOR1_SIGNAL_STRENGTH), 0.0);
    EXPECT_EQ(world.token(VOR1_TF_FLAG)->word, 0u);
    EXPECT_EQ(number(world, VOR1_NEEDLE), 0.0);
    EXPECT_EQ(world.token(VOR1_CODE)->word, 0u);
    EXPECT_EQ(world.token(VOR1_IDENTITY)->text, "");
    EXPECT_EQ(number(world, DME1_DISTANCE), -1.0);
}

TEST(NavReceiver, TunedByFrequencyReceivesTheStationInRange) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav2 = {.ident = "", .frequency = 110.00, .near = std::nullopt};
    World world(setup);
    EXPECT_EQ(number(world, VOR2_SIGNAL_STRENGTH), 0.0);
    place(world, at(kVorPos, 200.0, 50.0), 1000.0);
    EXPECT_EQ(world.token(VOR2_IDENTITY)->text, "TVR");
}

// Localizer ITST: course 360 true, antenna at the north end; the aircraft south of it.
struct LocalizerCase {
    double azimuthFromAntennaDeg;
    double nm;
    double deviation;
};

class LocalizerGeometry : public ::testing::TestWithParam<LocalizerCase> {};

TEST_P(LocalizerGeometry, FullScaleAtTwoAndAHalfDegrees) {
    const LocalizerCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    setup.radios.nav1CourseDeg = 123.0;  // the selected course does not move a localizer needle
    World world(setup);
    place(world, at(kLocPos, c.azimuthFromAntennaDeg, c.nm), 600.0);
    EXPECT_NEAR(number(world, VOR1_NEEDLE), c.deviation, 0.05);
    EXPECT_EQ(world.token(VOR1_CODE)->word, RECEIVER_CODE_LOCALIZER | RECEIVER_CODE_GLIDESLOPE);
}

INSTANTIATE_TEST_SUITE_P(Angles, LocalizerGeometry, ::testing::Values(
    LocalizerCase{180.0, 5, 0.0},
    // West of the centre line, flying north: the course lies to the right.
    LocalizerCase{182.5, 5, 127.0}, LocalizerCase{181.25, 8, 63.5}, LocalizerCase{180.5, 12, 25.4},
    LocalizerCase{178.75, 5, -63.5}, LocalizerCase{175.0, 5, -127.0}, LocalizerCase{190.0, 3, 127.0},
    // Beyond the antenna the needle keeps to the side of the line: reversed on the back course.
    LocalizerCase{2.5, 3, -127.0}, LocalizerCase{358.75, 3, 63.5}));

TEST(LocalizerGeometry, LocalizerWithoutGlideslopeHasOnlyTheLocalizerBit) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav2 = {.ident = "ILOC", .frequency = 0, .near = kLocOnlyPos};
    World world(setup);
    // Course 090 true, antenna at the east end: 1.25 degrees north of the line, flying east, is
    // left of it.
    place(world, at(kLocOnlyPos, 270.0 + 1.25, 6.0), 600.0);
    EXPECT_EQ(world.token(VOR2_CODE)->word, RECEIVER_CODE_LOCALIZER);
    EXPECT_NEAR(number(world, VOR2_NEEDLE), 63.5, 0.05);
    EXPECT_EQ(number(world, VOR2_GS_FLAG), 0.0);
    EXPECT_EQ(number(world, VOR2_GS_NEEDLE), 0.0);
}

// Height above the antenna at which a point `nm` out along the ground sees the antenna at
// `angleDeg`: the straight beam rises above the curving ground by d^2 / 2R.
double heightForElevation(double nm, double angleDeg) {
    const double d = nm * kMetresPerNm;
    return d * std::tan(angleDeg * kRadPerDeg) + d * d / (2.0 * kMeanEarthRadiusM);
}

struct GlideslopeCase {
    double angleDeg;   // elevation of the aircraft seen from the glideslope antenna
    double units;      // +: aircraft above the path
};

class GlideslopeGeometry : public ::testing::TestWithParam<GlideslopeCase> {};

TEST_P(GlideslopeGeometry, FullScaleAtSevenTenthsOfADegree) {
    const GlideslopeCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    World world(setup);
    place(world, at(kGsPos, 180.0, 4.0), heightForElevation(4.0, c.angleDeg));
    EXPECT_EQ(number(world, VOR1_GS_FLAG), 1.0);
    EXPECT_NEAR(number(world, VOR1_GS_NEEDLE), c.units, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Angles, GlideslopeGeometry, ::testing::Values(
    GlideslopeCase{3.0, 0.0}, GlideslopeCase{3.35, 60.0}, GlideslopeCase{2.65, -60.0},
    GlideslopeCase{3.7, 120.0}, GlideslopeCase{2.3, -120.0}, GlideslopeCase{4.5, 120.0},
    GlideslopeCase{1.0, -120.0}));

TEST(GlideslopeGeometry, FlaggedOutsideItsCoverage) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav2 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    World world(setup);
    // Positions by the localizer antenna, 1.5 nm north of the glideslope antenna.
    struct { double azimuthFromLocDeg, nm; double flag; } cases[] = {
        {180.0, 11.0, 1.0}, {180.0, 12.0, 0.0},   // glideslope range 10 nm
        {187.5, 6.0, 1.0}, {188.5, 6.0, 0.0},     // 8 degrees either side of the course
        {172.5, 6.0, 1.0}, {171.5, 6.0, 0.0},
        {180.0, 1.6, 1.0}, {180.0, 1.4, 0.0},     // in front of the glideslope antenna only
        {0.0, 3.0, 0.0},                          // and not on the back course
    };
    for (const auto& c : cases) {
        const LatLon p = at(kLocPos, c.azimuthFromLocDeg, c.nm);
        const double toGsNm = inverse(kGsPos, p).distanceM / kMetresPerNm;
        place(world, p, heightForElevation(toGsNm, 3.0));
        EXPECT_GT(number(world, VOR2_SIGNAL_STRENGTH), 0.0);
        EXPECT_EQ(number(world, VOR2_GS_FLAG), c.flag) << c.azimuthFromLocDeg << " deg, " << c.nm << " nm";
        if (c.flag == 0.0) {
            EXPECT_EQ(number(world, VOR2_GS_NEEDLE), 0.0);
        } else {
            EXPECT_NEAR(number(world, VOR2_GS_NEEDLE), 0.0, 0.5);
        }
    }
}

// In front of the glideslope antenna or behind it, decided right up to the line abeam it and
// straight above it. ITST's course is 360: in front means south of the line east-west through
// the antenna. 300 m east of it the localizer, 1.5 nm north, still sees the aircraft within
// 8 degrees of the course.
TEST(GlideslopeGeometry, InFrontOfTheAntennaRightUpToAbeamAndOverhead) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    World world(setup);
    struct { double eastM, southM; double flag; } cases[] = {
        {300.0, 30.0, 1.0}, {300.0, 2.0, 1.0}, {300.0, 0.2, 1.0},     // abeam, just in front
        {300.0, -0.2, 0.0}, {300.0, -2.0, 0.0}, {300.0, -30.0, 0.0},  // just behind
        {0.0, 40.0, 1.0}, {0.0, -40.0, 0.0},                          // almost overhead
        {-300.0, 1.0, 1.0}, {-300.0, -1.0, 0.0},                      // abeam on the other side
    };
    for (const auto& c : cases) {
        const LatLon p = direct(direct(kGsPos, 90.0, c.eastM), 180.0, c.southM);
        place(world, p, 300.0);
        EXPECT_EQ(number(world, VOR1_GS_FLAG), c.flag) << c.eastM << " m east, " << c.southM << " m south";
    }
}

TEST(Dme, SlantDistanceLessBiasOrExactlyMinusOne) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "TVR", .frequency = 0, .near = kVorPos};
    setup.radios.nav2 = {.ident = "TVE", .frequency = 0, .near = kVorEastPos};
    World world(setup);
    // 10 nm out at one nautical mile up: the straight line is sqrt(101) nm.
    place(world, at(kVorPos, 30.0, 10.0), heightForElevation(10.0, 0.0) + kMetresPerNm);
    EXPECT_NEAR(number(world, DME1_DISTANCE), std::sqrt(101.0), 0.005);
    // Overhead the station the DME reads the height.
    place(world, kVorPos, 3.0 * kMetresPerNm);
    EXPECT_NEAR(number(world, DME1_DISTANCE), 3.0, 1e-6);

    // TVE's DME has a bias of 0.5 nm.
    place(world, at(kVorEastPos, 200.0, 20.0), heightForElevation(20.0, 0.0));
    EXPECT_NEAR(number(world, DME2_DISTANCE), 19.5, 0.002);

    // NOD has no DME at all: exactly -1.0 while its VOR is received.
    world.tuneNav(1, {.ident = "NOD", .frequency = 0, .near = kNodPos});
    place(world, at(kNodPos, 10.0, 5.0), 1000.0);
    EXPECT_GT(number(world, VOR1_SIGNAL_STRENGTH), 0.0);
    EXPECT_EQ(number(world, DME1_DISTANCE), -1.0);
}

TEST(Dme, IlsDmeReadsWithTheLocalizer) {
    WorldSetup setup = parkedSetup();
    setup.radios.nav1 = {.ident = "ITST", .frequency = 0, .near = kLocPos};
    World world(setup);
    place(world, at(kLocPos, 180.0, 6.0), heightForElevation(6.0, 0.0));
    EXPECT_NEAR(number(world, DME1_DISTANCE), 6.0, 0.002);
}

struct AdfCase {
    double bearingToNdbDeg;   // true, from the aircraft
    double headingDeg;        // magnetic
    double variationDeg;
    double relativeDeg;
};

class AdfGeometry : public ::testing::TestWithParam<AdfCase> {};

TEST_P(AdfGeometry, RelativeBearingToTheNdb) {
    const AdfCase c = GetParam();
    WorldSetup setup = parkedSetup();
    setup.magneticVariationDeg = c.variationDeg;
    setup.radios.adf = {.ident = "AB", .frequency = 0, .near = kNdbPos};
    // Stand 10 nm from the NDB on the far side of the bearing to it.
    const LatLon away = at(kNdbPos, c.bearingToNdbDeg + 180.0, 10.0);
    setup.aircraft.position = away;
    setup.aircraft.headingDeg = c.headingDeg;
    World world(setup);
    const double trueBearing = inverse(away, kNdbPos).azimuthDeg;
    EXPECT_NEAR(angleBetween(number(world, ADF_NEEDLE), trueBearing - c.headingDeg - c.variationDeg), 0.0, 1e-9);
    // By hand, within the meridians' convergence over 10 nm.
    EXPECT_NEAR(angleBetween(number(world, ADF_NEEDLE), c.relativeDeg), 0.0, 0.3);
    EXPECT_EQ(number(world, ADF_SIGNAL_STRENGTH), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Bearings, AdfGeometry, ::testing::Values(
    AdfCase{270, 90, 0, 180}, AdfCase{0, 20, 0, 340}, AdfCase{45, 0, 0, 45}, AdfCase{45, 90, 0, 315},
    AdfCase{90, 80, 10, 0}, AdfCase{10, 350, -15, 35}));

TEST(AdfGeometry, NoSignalBeyondTheNdbsRange) {
    WorldSetup setup = parkedSetup();
    setup.radios.adf = {.ident = "", .frequency = 350, .near = std::nullopt};
    World world(setup);
    place(world, at(kNdbPos, 0.0, 24.0), 1000.0);
    EXPECT_EQ(number(world, ADF_SIGNAL_STRENGTH), 1.0);
    place(world, at(kNdbPos, 0.0, 26.0), 1000.0);
    EXPECT_EQ(number(world, ADF_SIGNAL_STRENGTH), 0.0);
    EXPECT_EQ(number(world, ADF_NEEDLE), kNoSignalRelativeBearingDeg);
}

struct MarkerCase {
    LatLon marker;
    double offsetM;   // horizontally from the marker
    double heightFt;
    double state;
};

class MarkerBeacons : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerBeacons, ReceivedInsideTheConeAboveTheSite) {
    const MarkerCase c = GetParam();
    World world(parkedSetup());
    place(world, direct(c.marker, 90.0, c.offsetM), c.heightFt * kMetresPerFoot);
    EXPECT_EQ(number(world, MARKER_BEACON_STATE), c.state);
}

// At 1000 ft (304.8 m) the cone reaches 304.8 x tan 40 = 255.8 m out.
INSTANTIATE_TEST_SUITE_P(Cone, MarkerBeacons, ::testing::Values(
    MarkerCase{kOmPos, 0.0, 1000, 1}, MarkerCase{kOmPos, 250.0, 1000, 1}, MarkerCase{kOmPos, 262.0, 1000, 0},
    MarkerCase{kMmPos, 0.0, 300, 2}, MarkerCase{kImPos, 50.0, 200, 3}, MarkerCase{kOmPos, 0.0, 4900, 1},
    MarkerCase{kOmPos, 0.0, 5100, 0}, MarkerCase{kImPos, 0.0, -10, 0}, MarkerCase{kOmPos, 5000.0, 3000, 0},
    MarkerCase{kOmPos, 254.0, 1000, 1}, MarkerCase{kOmPos, 258.0, 1000, 0}));  // either side of the edge

}  // namespace
}  // namespace simtest
