// Recorded flights that the aircraft can replay instead of being flown by the autopilot: the
// track points of a GPX 1.1 file, the B records of an IGC file, or the rows of a CSV file whose
// header names the columns and their units (see scenarios/README.md for the three formats).
//
// Between two points the aircraft moves along the geodesic from one to the other, and altitude,
// heading, ground speed and vertical speed change linearly. Heading, ground speed and vertical
// speed come from the file where it has them, else from the neighbouring points (the mean of the
// legs before and after a point: exact at the point for steady turns, climbs and speeds). No wind:
// heading and track are the same. What is odd about a track (a gap in time, a jump of position
// or height faster than any aircraft flies, a second point at the same time) is kept as a note
// naming the file and the line; what makes it unusable (no points, time going backwards, a
// malformed line) is a DataError naming the file, the line and, where there is one, the column.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/sim/geo.h"
#include "bench/sim/navdata.h"

namespace bench::sim {

struct TrackPoint {
    double timeS = 0.0;                   // seconds, from any origin (the track starts at its first point)
    LatLon position;
    double altitudeM = 0.0;
    std::optional<double> headingDeg;     // true, or magnetic when the track says so
    std::optional<double> groundSpeedMps;
    std::optional<double> verticalSpeedMps;
    int line = 0;                         // where it stands in its file
};

// The aircraft on the track at one moment.
struct TrackSample {
    LatLon position;
    double altitudeM = 0.0;
    double headingDeg = 0.0;              // true, or magnetic when RecordedTrack::headingsMagnetic()
    double groundSpeedMps = 0.0;
    double verticalSpeedMps = 0.0;
};

class RecordedTrack {
public:
    // Checks the points (times in order, values in range), notes gaps and jumps, and fills in
    // what the file leaves out. Throws DataError.
    RecordedTrack(std::string source, std::vector<TrackPoint> points, bool headingsMagnetic = false);

    const std::string& source() const { return source_; }
    const std::vector<TrackPoint>& points() const { return points_; }  // times from 0, everything filled in
    const std::vector<std::string>& notes() const { return notes_; }   // "file:line: what is odd"
    double durationS() const { return points_.back().timeS; }
    bool headingsMagnetic() const { return headingsMagnetic_; }

    // The aircraft `timeS` after the first point; before it the first point, after the last the
    // last point at rest. `hint`, when given, is where the last look-up found itself and is
    // updated (a replay goes forward: the next look-up starts there).
    TrackSample at(double timeS, size_t* hint = nullptr) const;

    // Says so when the track leaves the area the navigation data covers (the box around its
    // stations and fixes, with a margin of the longest station range): nothing when it stays inside.
    std::optional<std::string> outsideNote(const NavDatabase& data) const;

    static constexpr double kGapS = 10.0;           // a longer interval between points is a gap ...
    static constexpr double kGapIntervals = 5.0;    // ... when it is also this many usual intervals
    static constexpr double kJumpSpeedMps = 600.0;  // faster over the ground is a jump
    static constexpr double kJumpClimbMps = 150.0;  // faster up or down is a jump

private:
    std::string source_;
    std::vector<TrackPoint> points_;
    std::vector<std::string> notes_;
    bool headingsMagnetic_ = false;
};

// Reads a track by its extension (.gpx, .igc, .csv, in any case). Throws DataError.
RecordedTrack readTrack(const std::filesystem::path& file);
RecordedTrack parseGpx(const std::string& text, const std::string& source);
RecordedTrack parseIgc(const std::string& text, const std::string& source);
RecordedTrack parseTrackCsv(const std::string& text, const std::string& source);

// Seconds since 1970-01-01T00:00:00Z of an ISO 8601 time ("2002-10-19T14:03:05.25Z", offsets
// "+02:00" allowed, no zone read as UTC); nothing when the text is not one.
std::optional<double> isoTimeSeconds(const std::string& text);
// The same written out, to the millisecond: "2002-01-01T00:03:05.250Z".
std::string isoTimeText(double secondsSinceEpoch);

}  // namespace bench::sim
