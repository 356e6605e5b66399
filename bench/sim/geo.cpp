/*
 * Solves distances, bearings and positions on the WGS84 ellipsoid through GeographicLib, with
 * cheaper spherical formulas beside them. inverse() looks first in a small per-thread cache and
 * keeps there what it solves; crossTrack() takes such a result and goes on from it on a sphere of
 * mean radius. Elevations go through a local east-north-up frame instead, along the straight line
 * and not the surface. Azimuths are handed out in [0, 360), and the longitudes of computed points
 * in [-180, 180).
 */
#include "bench/sim/geo.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/LocalCartesian.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>

#include "bench/sim/units.h"

namespace bench::sim {

namespace {
const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }
}  // namespace

namespace {

// The latest geodesics solved on this thread. A tick asks for the same pair more than once (the
// receivers and the GPS after a key event, the steering and the indications), and solving one
// costs a few microseconds of iteration: a pair given bit for bit as before gets the answer it got.
class RecentGeodesics {
public:
    const GeodesicResult* find(LatLon from, LatLon to) const {
        for (const Entry& e : entries_)
            if (e.used && same(e.from, from) && same(e.to, to)) return &e.result;
        return nullptr;
    }
    // The slots are filled in a ring: the ninth result replaces the first. A pointer from find()
    // therefore lasts only until its slot comes round again, which is why inverse() copies the
    // result at once.
    void keep(LatLon from, LatLon to, const GeodesicResult& result) {
        entries_[next_] = Entry{.from = from, .to = to, .result = result, .used = true};
        next_ = (next_ + 1) % kEntries;
    }

private:
    // Bit for bit: -0 and +0, which compare equal, may give azimuths of another sign.
    static bool same(LatLon a, LatLon b) { return std::memcmp(&a, &b, sizeof(LatLon)) == 0; }
    static constexpr size_t kEntries = 8;
    struct Entry {
        LatLon from;
        LatLon to;
        GeodesicResult result;
        // Keeps a slot not yet filled from answering for its default coordinates.
        bool used = false;
    };
    std::array<Entry, kEntries> entries_{};
    size_t next_ = 0;
};

// One per thread, so neither find() nor keep() needs a lock.
thread_local RecentGeodesics recentGeodesics;

}  // namespace

GeodesicResult inverse(LatLon from, LatLon to) {
    if (const GeodesicResult* known = recentGeodesics.find(from, to)) return *known;
    GeodesicResult r;
    double azi1 = 0.0, azi2 = 0.0;
    wgs84().Inverse(from.latDeg, from.lonDeg, to.latDeg, to.lonDeg, r.distanceM, azi1, azi2);
    r.azimuthDeg = wrap360(azi1);
    // The direction of travel on arriving at `to`, not the bearing back to `from`.
    r.azimuthAtEndDeg = wrap360(azi2);
    recentGeodesics.keep(from, to, r);
    return r;
}

LatLon direct(LatLon from, double azimuthDeg, double distanceM, double* azimuthAtEndDeg) {
    LatLon to;
    double azi2 = 0.0;
    wgs84().Direct(from.latDeg, from.lonDeg, azimuthDeg, distanceM, to.latDeg, to.lonDeg, azi2);
    to.lonDeg = wrap180(to.lonDeg);
    if (azimuthAtEndDeg != nullptr) *azimuthAtEndDeg = wrap360(azi2);
    return to;
}

// Direct() sets up just such a line for its one point.
GeodesicPath::GeodesicPath(LatLon from, double azimuthDeg)
    : line_(std::make_shared<const GeographicLib::GeodesicLine>(
          wgs84(), from.latDeg, from.lonDeg, azimuthDeg,
          GeographicLib::Geodesic::LATITUDE | GeographicLib::Geodesic::LONGITUDE |
              GeographicLib::Geodesic::AZIMUTH | GeographicLib::Geodesic::DISTANCE_IN)) {}

LatLon GeodesicPath::at(double distanceM, double* azimuthAtEndDeg) const {
    LatLon to;
    double azi2 = 0.0;
    // Position by distance works only on a line built with DISTANCE_IN, as the constructor asks.
    line_->Position(distanceM, to.latDeg, to.lonDeg, azi2);
    to.lonDeg = wrap180(to.lonDeg);
    if (azimuthAtEndDeg != nullptr) *azimuthAtEndDeg = wrap360(azi2);
    return to;
}

ElevationResult elevation(LatLon origin, double originHeightM, LatLon target, double targetHeightM) {
    return LocalFrame(origin, originHeightM).elevationOf(target, targetHeightM);
}

LocalFrame::LocalFrame(LatLon origin, double heightM)
    : frame_(std::make_shared<const GeographicLib::LocalCartesian>(origin.latDeg, origin.lonDeg, heightM)) {}

ElevationResult LocalFrame::elevationOf(LatLon target, double targetHeightM) const {
    double east = 0.0, north = 0.0, up = 0.0;
    frame_->Forward(target.latDeg, target.lonDeg, targetHeightM, east, north, up);
    ElevationResult r;
    r.horizontalM = std::hypot(east, north);
    r.slantM = std::hypot(r.horizontalM, up);
    // `up` is measured from the plane level at the origin, so a target at the origin's own height
    // 100 km away comes out about 0.45 degrees below it.
    r.elevationDeg = std::atan2(up, r.horizontalM) * kDegPerRad;
    r.azimuthDeg = wrap360(std::atan2(east, north) * kDegPerRad);
    return r;
}

CrossTrack crossTrack(LatLon lineStart, double lineAzimuthDeg, LatLon point) {
    return crossTrack(inverse(lineStart, point), lineAzimuthDeg);
}

CrossTrack crossTrack(const GeodesicResult& toPoint, double lineAzimuthDeg) {
    const double angularDistance = toPoint.distanceM / kMeanEarthRadiusM;
    const double angleOff = (toPoint.azimuthDeg - lineAzimuthDeg) * kRadPerDeg;
    // Positive to the right: on a line of 090, a point 10 km away at 120 is off by 30 degrees, so
    // about 5 km right and 8.7 km along. The angle needs no wrapping, as only its sine and cosine
    // are used.
    const double xt = std::asin(std::sin(angularDistance) * std::sin(angleOff));
    const double cosXt = std::cos(xt);
    double along = 0.0;
    if (cosXt > 0.0) {
        // Rounding can push the quotient just past 1, where acos would give NaN.
        const double c = std::clamp(std::cos(angularDistance) / cosXt, -1.0, 1.0);
        along = std::acos(c);
        // acos loses the sign; a point more than 90 degrees off the line's direction lies behind
        // its start.
        if (std::cos(angleOff) < 0.0) along = -along;
    }
    return {.offsetRightM = xt * kMeanEarthRadiusM, .alongM = along * kMeanEarthRadiusM};
}

double approxDistanceM(LatLon a, LatLon b) {
    const double meanLat = 0.5 * (a.latDeg + b.latDeg) * kRadPerDeg;
    const double dLat = (b.latDeg - a.latDeg) * kRadPerDeg;
    // Wrapped so that 179 to -179 counts as 2 degrees, not 358.
    const double dLon = wrap180(b.lonDeg - a.lonDeg) * kRadPerDeg * std::cos(meanLat);
    return std::hypot(dLat, dLon) * kMeanEarthRadiusM;
}

NearestSearch::NearestSearch(LatLon around) : around_(around), cosLat_(std::cos(around.latDeg * kRadPerDeg)) {}

// Left squared to save a root per candidate: compare it with another such value or with
// squaredAngleOf() of a distance. The cosine is taken once, at the centre's latitude.
double NearestSearch::squaredAngle(LatLon p) const {
    const double dLat = (p.latDeg - around_.latDeg) * kRadPerDeg;
    double dLonDeg = p.lonDeg - around_.lonDeg;  // both within +-180: one turn at most
    if (dLonDeg > 180.0) dLonDeg -= 360.0;
    if (dLonDeg < -180.0) dLonDeg += 360.0;
    const double dLon = dLonDeg * kRadPerDeg * cosLat_;
    return dLat * dLat + dLon * dLon;
}

double NearestSearch::squaredAngleOf(double distanceM) {
    const double a = distanceM / kMeanEarthRadiusM;
    return a * a;
}

// The longitude limit is what lets squaredAngle() manage with a single turn.
bool isValid(LatLon p) {
    return std::isfinite(p.latDeg) && std::isfinite(p.lonDeg) && std::fabs(p.latDeg) <= 90.0 &&
           std::fabs(p.lonDeg) <= 180.0;
}

}  // namespace bench::sim
