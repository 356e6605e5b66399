// WGS84 geometry for the simulated world: geodesic distance and azimuth, moving a point along a
// geodesic, the elevation angle of one point seen from another; angle wrapping (angles.h).
// Azimuths here are true (from geographic north, clockwise); magnetic values are formed by the
// callers by subtracting the magnetic variation (east positive).
#pragma once

#include <memory>

#include "bench/sim/angles.h"

namespace GeographicLib {
class GeodesicLine;
class LocalCartesian;
}

namespace bench::sim {

struct LatLon {
    double latDeg = 0.0;
    double lonDeg = 0.0;
    bool operator==(const LatLon&) const = default;
};


struct GeodesicResult {
    double distanceM = 0.0;
    double azimuthDeg = 0.0;         // true azimuth at the start point, [0, 360)
    double azimuthAtEndDeg = 0.0;    // forward true azimuth at the end point, [0, 360)
};

// Inverse problem: shortest geodesic from `from` to `to`.
GeodesicResult inverse(LatLon from, LatLon to);

// Direct problem: the point `distanceM` along the geodesic that leaves `from` at `azimuthDeg`.
// `azimuthAtEndDeg`, when given, receives the forward azimuth there.
LatLon direct(LatLon from, double azimuthDeg, double distanceM, double* azimuthAtEndDeg = nullptr);

// The geodesic that leaves `from` at `azimuthDeg`, set up once for many points along it:
// at(d) gives what direct(from, azimuthDeg, d) gives, for less work.
class GeodesicPath {
public:
    GeodesicPath(LatLon from, double azimuthDeg);
    LatLon at(double distanceM, double* azimuthAtEndDeg = nullptr) const;

private:
    std::shared_ptr<const GeographicLib::GeodesicLine> line_;  // immutable, so copies may share it
};

// Angle in degrees above the local horizontal plane of `origin` (at height `originHeightM`
// above the ellipsoid) of the point `target` at `targetHeightM`, with the horizontal distance in
// that plane. Straight-line geometry, as a radio beam sees it.
struct ElevationResult {
    double elevationDeg = 0.0;
    double horizontalM = 0.0;
    double slantM = 0.0;
    // Direction of the target in that plane, true. Within a few hundred nautical miles it
    // differs from the geodesic's azimuth by far less than a hundredth of a degree.
    double azimuthDeg = 0.0;
};
ElevationResult elevation(LatLon origin, double originHeightM, LatLon target, double targetHeightM);

// The local level frame of `origin` at `heightM`, set up once for many points seen from it:
// elevationOf(...) gives what elevation(origin, heightM, ...) gives, for less work.
class LocalFrame {
public:
    LocalFrame(LatLon origin, double heightM);
    ElevationResult elevationOf(LatLon target, double targetHeightM) const;

private:
    std::shared_ptr<const GeographicLib::LocalCartesian> frame_;  // immutable, so copies may share it
};

// Position of a point relative to a course line through `lineStart` with true direction
// `lineAzimuthDeg`: signed offset (positive right of the line, looking along it) and distance
// along the line from `lineStart` (negative behind it). Spherical formulas fed with geodesic
// distance and azimuth: ample for legs of a few hundred nautical miles.
struct CrossTrack {
    double offsetRightM = 0.0;
    double alongM = 0.0;
};
CrossTrack crossTrack(LatLon lineStart, double lineAzimuthDeg, LatLon point);
// The same from the geodesic already solved from `lineStart` to the point.
CrossTrack crossTrack(const GeodesicResult& lineStartToPoint, double lineAzimuthDeg);

// Roughly the distance between two points, cheap: equirectangular, for nearest-neighbour searches.
double approxDistanceM(LatLon a, LatLon b);

// The same measure for many points around one: compares squared angular distances without
// recomputing the cosine of the latitude each time.
class NearestSearch {
public:
    explicit NearestSearch(LatLon around);
    double squaredAngle(LatLon p) const;  // radians squared
    static double squaredAngleOf(double distanceM);

private:
    LatLon around_;
    double cosLat_;
};

bool isValid(LatLon p);  // finite, latitude within +-90, longitude within +-180

}  // namespace bench::sim
