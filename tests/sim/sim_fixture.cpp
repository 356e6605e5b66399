/*
 * Builds the stations, starting state and readings that tests of the simulated world share.
 * testStations fills a small database in code, and parkedSetup puts it in a setup that a test
 * adjusts before constructing its World. seattle is the separate route, with data loaded from
 * disk.
 */
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bench/sim/units.h"

namespace simtest {

// Set by a function call at start-up, so a static initialiser in another source file may run
// before it.
const LatLon kGsPos = at(kLocPos, 180.0, 1.5);

Station station(StationKind kind, LatLon p, int32_t frequencyKHz, double rangeNm, std::string ident) {
    Station s;
    s.kind = kind;
    s.position = p;
    s.frequencyKHz = frequencyKHz;
    s.rangeNm = rangeNm;
    s.ident = std::move(ident);
    return s;
}

std::shared_ptr<const NavDatabase> testStations() {
    auto db = std::make_shared<NavDatabase>();
    db->addStation(station(StationKind::Vor, kVorPos, 110000, 100, "TVR"));
    db->addStation(station(StationKind::Dme, kVorPos, 110000, 100, "TVR"));
    Station tve = station(StationKind::Vor, kVorEastPos, 111000, 100, "TVE");
    // Differs from the world variation of 0 in parkedSetup, so using the wrong one shows as a 20
    // degree error.
    tve.slavedVariationDeg = 20.0;
    db->addStation(tve);
    Station tveDme = station(StationKind::Dme, kVorEastPos, 111000, 100, "TVE");
    tveDme.dmeBiasNm = 0.5;
    db->addStation(tveDme);
    db->addStation(station(StationKind::Vor, kNodPos, 112000, 40, "NOD"));

    Station loc = station(StationKind::IlsLocalizer, kLocPos, 109500, 18, "ITST");
    loc.courseTrueDeg = 360.0;
    db->addStation(loc);
    Station gs = station(StationKind::Glideslope, kGsPos, 109500, 10, "ITST");
    gs.courseTrueDeg = 360.0;
    gs.glideslopeAngleDeg = 3.0;
    db->addStation(gs);
    // Stands at the localizer, so over the glideslope it measures about 1.5 nm, not 0.
    db->addStation(station(StationKind::Dme, kLocPos, 109500, 18, "ITST"));
    Station locOnly = station(StationKind::Localizer, kLocOnlyPos, 108900, 18, "ILOC");
    locOnly.courseTrueDeg = 90.0;
    db->addStation(locOnly);

    db->addStation(station(StationKind::Ndb, kNdbPos, 350, 25, "AB"));
    db->addStation(station(StationKind::OuterMarker, kOmPos, 0, 0, "----"));
    db->addStation(station(StationKind::MiddleMarker, kMmPos, 0, 0, "----"));
    db->addStation(station(StationKind::InnerMarker, kImPos, 0, 0, "----"));
    return db;
}

LatLon at(LatLon from, double azimuthDeg, double nm) { return direct(from, azimuthDeg, nm * kMetresPerNm); }

WorldSetup parkedSetup() {
    WorldSetup setup;
    setup.navData = testStations();
    setup.magneticVariationDeg = 0.0;
    // At latitude 0 the nearest test station is over 2500 nm away, far beyond the longest range of
    // 100 nm.
    setup.aircraft = AircraftState{.position = kFarAway, .altitudeM = 1000.0, .headingDeg = 0.0,
                                   .groundSpeedMps = 0.0, .verticalSpeedMps = 0.0};
    setup.autopilot.lateral = LateralMode::Off;
    setup.autopilot.altitudeHold = false;
    return setup;
}

// Speeds carry over, but leaving out headingDeg turns the aircraft to 0.
void place(World& world, LatLon position, double altitudeM, double headingDeg) {
    AircraftState a = world.aircraft();
    a.position = position;
    a.altitudeM = altitudeM;
    a.headingDeg = headingDeg;
    world.setAircraft(a);
}

std::filesystem::path extractNavDat() { return std::filesystem::path(SIM_NAVDATA_DIR) / "nav.dat"; }
std::filesystem::path extractFixDat() { return std::filesystem::path(SIM_NAVDATA_DIR) / "fix.dat"; }

std::shared_ptr<const NavDatabase> seattle() {
    // Loaded on the first call and shared afterwards; if loading throws, the next call tries
    // again.
    static const auto db = std::make_shared<const NavDatabase>(
        NavDatabase::load(NavDataPaths{.navDat = extractNavDat(), .fixDat = extractFixDat()}));
    return db;
}

double number(const World& world, int32_t token) {
    const auto v = world.token(token);
    EXPECT_TRUE(v.has_value()) << "token " << token;
    // NaN makes later EXPECT_NEAR checks on the value fail too.
    return v ? v->number : std::nan("");
}

// Wrapping keeps differences across north small: 10 - 350 = -340 becomes 20.
double angleBetween(double aDeg, double bDeg) { return wrap180(aDeg - bDeg); }

}  // namespace simtest
