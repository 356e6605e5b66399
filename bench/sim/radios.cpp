#include "bench/sim/radios.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bench/sim/units.h"
#include "contract/tokens.h"

namespace bench::sim {

namespace {

double clampUnits(double units, double fullScale) {
    return std::clamp(units, -fullScale, fullScale);
}

bool inRange(double distanceM, const Station& s) { return distanceM <= s.rangeNm * kMetresPerNm; }

// The cheap distance of NearestSearch (a sphere of the mean radius) stays within 1 % of the
// geodesic over a few kilometres anywhere but right by a pole.
constexpr double kApproxDistanceSlack = 1.02;

const Station* resolve(const NavDatabase& db, Tuning tuning, std::initializer_list<StationKind> kinds,
                       LatLon at) {
    if (tuning.station != nullptr) return tuning.station;
    if (tuning.frequencyKHz <= 0) return nullptr;
    return db.nearestOnFrequency(tuning.frequencyKHz, kinds, at);
}

// The aircraft seen from a station's antenna, in the frame the database keeps for it.
ElevationResult seenFromAntenna(const NavDatabase& db, const Station& s, const AircraftFix& ac) {
    if (const LocalFrame* frame = db.antennaFrame(s)) return frame->elevationOf(ac.position, ac.altitudeM);
    return elevation(s.position, s.elevationFt * kMetresPerFoot, ac.position, ac.altitudeM);
}

// TO when the bearing to the station is within 90 degrees of the course.
uint32_t toFrom(double bearingToStationDeg, double courseDeg) {
    return std::fabs(wrap180(bearingToStationDeg - courseDeg)) <= 90.0 ? kToFromTo : kToFromFrom;
}

void receiveVor(const Station& s, const GeodesicResult& fromStation, double courseDeg,
                const AircraftFix& ac, NavIndication& ind) {
    const double variation = s.slavedVariationDeg;
    ind.radialDeg = wrap360(fromStation.azimuthDeg - variation);
    const double bearingToDeg = wrap360(ind.radialDeg + 180.0);
    ind.relativeBearingDeg = wrap360(bearingToDeg - ac.headingDeg);
    ind.toFrom = toFrom(bearingToDeg, courseDeg);
    // Inbound the needle shows how far the bearing to the station is right of the course;
    // outbound, how far the course lies right of the radial the aircraft is on.
    const double angleOffDeg = ind.toFrom == kToFromTo ? wrap180(bearingToDeg - courseDeg)
                                                       : wrap180(courseDeg - ind.radialDeg);
    ind.deviationUnits =
        clampUnits(angleOffDeg / kVorFullScaleDeg * kLateralFullScaleUnits, kLateralFullScaleUnits);
    ind.courseLineTrueDeg = wrap360(courseDeg + variation);
    ind.offsetRightM = crossTrack(fromStation, ind.courseLineTrueDeg).offsetRightM;
}

// In front of a glideslope antenna: the geodesic from it to the aircraft leaves within 90
// degrees of the reverse approach course. The direction in the antenna's level frame answers the
// same unless the aircraft is almost abeam or above the antenna; only then is the geodesic solved.
constexpr double kAbeamMarginDeg = 1.0;
constexpr double kOverheadM = 100.0;

bool inFrontOfAntenna(const Station& gs, const ElevationResult& seen, LatLon aircraft) {
    const double outboundDeg = gs.courseTrueDeg + 180.0;
    const double offDeg = std::fabs(wrap180(seen.azimuthDeg - outboundDeg));
    if (seen.horizontalM > kOverheadM && std::fabs(offDeg - 90.0) > kAbeamMarginDeg) return offDeg < 90.0;
    return std::fabs(wrap180(inverse(gs.position, aircraft).azimuthDeg - outboundDeg)) < 90.0;
}

// The glideslope is received in front of its antenna, within its range, while the localizer
// sees the aircraft within kGlideslopeCoverageDeg of the approach course (measured at the
// localizer, which stands on the runway's centre line; the glideslope antenna stands beside it).
void receiveGlideslope(const NavDatabase& db, const Station& gs, double localizerOffCourseDeg, const AircraftFix& ac,
                       NavIndication& ind) {
    const ElevationResult e = seenFromAntenna(db, gs, ac);
    ind.glideslopeHorizontalM = e.horizontalM;
    if (!inFrontOfAntenna(gs, e, ac.position) || std::fabs(localizerOffCourseDeg) > kGlideslopeCoverageDeg ||
        !inRange(e.horizontalM, gs))
        return;
    ind.glideslopeFlag = 1.0;
    ind.glideslopeErrorDeg = e.elevationDeg - gs.glideslopeAngleDeg;
    ind.glideslopeUnits = clampUnits(
        ind.glideslopeErrorDeg / kGlideslopeFullScaleDeg * kGlideslopeFullScaleUnits, kGlideslopeFullScaleUnits);
}

void receiveLocalizer(const NavDatabase& db, const Station& s, const GeodesicResult& fromStation,
                      double courseDeg, const AircraftFix& ac, NavIndication& ind) {
    // The bearing to the station: the geodesic from it, reversed at the aircraft.
    const double bearingToTrueDeg = wrap360(fromStation.azimuthAtEndDeg + 180.0);
    ind.relativeBearingDeg = wrap360(bearingToTrueDeg - (ac.headingDeg + ac.variationDeg));
    ind.toFrom = toFrom(bearingToTrueDeg - ac.variationDeg, courseDeg);
    // The needle follows the side of the course line the aircraft is on, in front of the antenna
    // and behind it alike (so the back course reads reversed, as on a real receiver).
    const double fromCentreLineDeg = wrap180(fromStation.azimuthDeg - (s.courseTrueDeg + 180.0));
    const double angleOffDeg = std::fabs(fromCentreLineDeg) <= 90.0
                                   ? fromCentreLineDeg
                                   : std::copysign(180.0 - std::fabs(fromCentreLineDeg), fromCentreLineDeg);
    ind.deviationUnits = clampUnits(angleOffDeg / kLocalizerFullScaleDeg * kLateralFullScaleUnits,
                                    kLateralFullScaleUnits);
    ind.courseLineTrueDeg = s.courseTrueDeg;
    ind.offsetRightM = crossTrack(fromStation, s.courseTrueDeg).offsetRightM;
    ind.receiverCode = RECEIVER_CODE_LOCALIZER;
    ind.glideslope = db.glideslopeFor(s);
    if (ind.glideslope != nullptr) {
        ind.receiverCode |= RECEIVER_CODE_GLIDESLOPE;
        receiveGlideslope(db, *ind.glideslope, fromCentreLineDeg, ac, ind);
    }
}

void receiveDme(const NavDatabase& db, const Station& s, const AircraftFix& ac, NavIndication& ind) {
    const Station* dme = db.dmeFor(s);
    if (dme == nullptr) return;
    const ElevationResult e = seenFromAntenna(db, *dme, ac);
    if (!inRange(e.horizontalM, *dme)) return;
    ind.dmeNm = e.slantM / kMetresPerNm - dme->dmeBiasNm;
}

}  // namespace

NavIndication receiveNav(const NavDatabase& db, Tuning tuning, double selectedCourseDeg,
                         const AircraftFix& aircraft) {
    NavIndication ind;
    const Station* s = resolve(db, tuning, {StationKind::Vor, StationKind::IlsLocalizer, StationKind::Localizer},
                               aircraft.position);
    if (s == nullptr) return ind;
    const GeodesicResult fromStation = inverse(s->position, aircraft.position);
    if (!inRange(fromStation.distanceM, *s)) return ind;
    ind.station = s;
    ind.signal = 1.0;
    ind.ident = s->ident;
    if (isLocalizer(s->kind))
        receiveLocalizer(db, *s, fromStation, selectedCourseDeg, aircraft, ind);
    else
        receiveVor(*s, fromStation, selectedCourseDeg, aircraft, ind);
    receiveDme(db, *s, aircraft, ind);
    return ind;
}

AdfIndication receiveAdf(const NavDatabase& db, Tuning tuning, const AircraftFix& aircraft) {
    AdfIndication ind;
    const Station* s = resolve(db, tuning, {StationKind::Ndb}, aircraft.position);
    if (s == nullptr) return ind;
    const GeodesicResult toStation = inverse(aircraft.position, s->position);
    if (!inRange(toStation.distanceM, *s)) return ind;
    ind.station = s;
    ind.signal = 1.0;
    ind.relativeBearingDeg = wrap360(toStation.azimuthDeg - (aircraft.headingDeg + aircraft.variationDeg));
    return ind;
}

MarkerReceiver::MarkerReceiver(const NavDatabase& db) {
    for (const Station& s : db.stations())
        if (isMarker(s.kind)) markers_.push_back(&s);
    std::sort(markers_.begin(), markers_.end(),
              [](const Station* a, const Station* b) { return a->position.latDeg < b->position.latDeg; });
}

uint32_t MarkerReceiver::state(const AircraftFix& aircraft) const {
    const double ceilingM = kMarkerCeilingFt * kMetresPerFoot;
    const double coneSlope = std::tan(kMarkerConeHalfAngleDeg * kRadPerDeg);
    const double searchLatDeg = 2.0 * ceilingM * coneSlope / kMeanEarthRadiusM * kDegPerRad;  // generous
    const NearestSearch search(aircraft.position);
    uint32_t result = 0;
    double nearestM = std::numeric_limits<double>::infinity();
    auto it = std::lower_bound(markers_.begin(), markers_.end(), aircraft.position.latDeg - searchLatDeg,
                               [](const Station* m, double lat) { return m->position.latDeg < lat; });
    for (; it != markers_.end() && (*it)->position.latDeg <= aircraft.position.latDeg + searchLatDeg; ++it) {
        const Station* m = *it;
        const double heightM = aircraft.altitudeM - m->elevationFt * kMetresPerFoot;
        if (heightM <= 0.0 || heightM >= ceilingM) continue;
        const double coneRadiusM = heightM * coneSlope;
        if (search.squaredAngle(m->position) > NearestSearch::squaredAngleOf(coneRadiusM * kApproxDistanceSlack))
            continue;  // surely outside the cone: no geodesic needed
        const double horizontalM = inverse(m->position, aircraft.position).distanceM;
        if (horizontalM >= coneRadiusM || horizontalM >= nearestM) continue;
        nearestM = horizontalM;
        result = static_cast<uint32_t>(m->kind) - static_cast<uint32_t>(StationKind::OuterMarker) + 1;
    }
    return result;
}

}  // namespace bench::sim
