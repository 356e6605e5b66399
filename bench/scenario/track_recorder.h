// The flown track written as GPX 1.1, so that a flight can be replayed (bench run --track) and
// compared later: one track point a second of simulated time (and the last tick), with the
// altitude, the time (from 2002-01-01T00:00:00Z at the start of the flight), and in the point's
// extensions the true course and ground speed (Garmin's TrackPointExtension v2, which many tools
// read) and the vertical speed (the bench's own namespace).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/scenario/timeline.h"

namespace bench::scenario {

class TrackRecorder : public FlightObserver {
public:
    explicit TrackRecorder(double everyS = 1.0);
    void ticked(Flight& flight) override;
    // The GPX text of what has been recorded, the last tick included.
    std::string gpx(const std::string& name, const std::string& description) const;
    // Written whole or not at all.
    void write(const std::filesystem::path& file, const std::string& name, const std::string& description) const;
    size_t points() const { return points_.size(); }

    static constexpr double kEpochS = 1009843200.0;  // 2002-01-01T00:00:00Z

private:
    struct Point {
        double timeS;
        double latDeg, lonDeg, altitudeM, courseTrueDeg, groundSpeedMps, verticalSpeedMps;
    };
    uint64_t everyTicks_;
    std::vector<Point> points_;
    Point last_{};
    bool lastIsRecorded_ = true;
};

}  // namespace bench::scenario
