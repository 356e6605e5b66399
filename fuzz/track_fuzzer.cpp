// The three track readers on any text (the first byte picks GPX, IGC or CSV): a refusal names the
// file; an accepted track starts at 0, keeps its times in order, has every value filled in and
// finite, and puts the aircraft somewhere valid at any time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/sim/track.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* const sources[] = {"fuzz/track.gpx", "fuzz/track.igc", "fuzz/track.csv"};
    const int format = data[0] % 3;
    const std::string source = sources[format];
    try {
        const bench::sim::RecordedTrack t = format == 0   ? bench::sim::parseGpx(text, source)
                                            : format == 1 ? bench::sim::parseIgc(text, source)
                                                          : bench::sim::parseTrackCsv(text, source);
        fuzz::expect(!t.points().empty() && t.points().front().timeS == 0.0, "a track that does not start at 0");
        double previous = -1.0;
        for (const bench::sim::TrackPoint& p : t.points()) {
            fuzz::expect(p.timeS > previous, "track times out of order");
            previous = p.timeS;
            fuzz::expect(p.headingDeg && p.groundSpeedMps && p.verticalSpeedMps, "a point left without a value");
            fuzz::expect(std::isfinite(*p.headingDeg) && std::isfinite(*p.groundSpeedMps) &&
                             std::isfinite(*p.verticalSpeedMps) && std::isfinite(p.altitudeM),
                         "a point with a value that is not a number");
        }
        size_t hint = 0;
        for (const double f : {-1.0, 0.0, 0.25, 0.5, 0.999, 1.0, 2.0}) {
            const bench::sim::TrackSample s = t.at(f * t.durationS(), &hint);
            fuzz::expect(bench::sim::isValid(s.position) && std::isfinite(s.altitudeM) && std::isfinite(s.headingDeg) &&
                             std::isfinite(s.groundSpeedMps) && std::isfinite(s.verticalSpeedMps),
                         "the aircraft nowhere on the track");
        }
        for (const std::string& note : t.notes()) fuzz::expectRefusal(note, source);
    } catch (const bench::sim::DataError& e) {
        fuzz::expectRefusal(e.what(), source);
    }
    return 0;
}
