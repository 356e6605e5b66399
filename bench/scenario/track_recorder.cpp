/*
 * Keeps a thinned list of the aircraft's states while a flight runs and turns it into GPX text on
 * request. Each tick overwrites the latest point, and a tick that falls on the recording interval
 * also stores it. The text is built from the stored points, plus the latest one if it was not
 * stored. Points hold seconds from the start of the flight, which become dates only as the text is
 * written.
 */
#include "bench/scenario/track_recorder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "bench/files/atomic_file.h"
#include "bench/sim/track.h"

namespace bench::scenario {

namespace {

// The cast to unsigned char matters where char is signed: the bytes of UTF-8 letters, 0x80 and up,
// would otherwise be negative and be dropped as control characters.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;  // no control characters in XML
        }
    }
    return out;
}

std::string exact(double v) {
    if (v == 0.0) v = 0.0;  // no "-0"
    char text[32];
    // to_chars ignores the locale, so the decimal sign is a point in every setting. It writes no
    // terminating zero, so the string has to end at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

}  // namespace

// The interval is rounded to whole ticks and is at least one, because ticked() takes a remainder
// by it.
TrackRecorder::TrackRecorder(double everyS)
    : everyTicks_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(everyS * kTicksPerSecond)))) {}

void TrackRecorder::ticked(Flight& flight) {
    const sim::World& w = flight.world();
    const sim::AircraftState& a = w.aircraft();
    last_ = Point{.timeS = flight.timeSeconds(), .latDeg = a.position.latDeg, .lonDeg = a.position.lonDeg,
                  .altitudeM = a.altitudeM, .courseTrueDeg = sim::wrap360(a.headingDeg + w.indications().variationDeg),
                  .groundSpeedMps = a.groundSpeedMps, .verticalSpeedMps = a.verticalSpeedMps};
    lastIsRecorded_ = flight.ticks() % everyTicks_ == 0;
    if (lastIsRecorded_) points_.push_back(last_);
}

std::string TrackRecorder::gpx(const std::string& name, const std::string& description) const {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<gpx version=\"1.1\" creator=\"Orvane bench (bench run --record-track)\"\n"
        << "     xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
        << "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
        << "     xmlns:bench=\"urn:orvane-bench:track:1\">\n"
        << "  <metadata>\n    <name>" << escaped(name) << "</name>\n";
    if (!description.empty()) out << "    <desc>" << escaped(description) << "</desc>\n";
    out << "    <time>" << sim::isoTimeText(kEpochS) << "</time>\n  </metadata>\n"
        << "  <trk>\n    <name>" << escaped(name) << "</name>\n    <trkseg>\n";
    std::vector<Point> all = points_;
    // The flag starts out true, so a flight without ticks gets an empty segment and not a point of
    // zeros.
    if (!lastIsRecorded_) all.push_back(last_);
    for (const Point& p : all) {
        // Each number as the shortest text that reads back as the same double, so that a replay
        // of the file puts the aircraft exactly where it was at each point.
        out << "      <trkpt lat=\"" << exact(p.latDeg) << "\" lon=\"" << exact(p.lonDeg) << "\"><ele>" << exact(p.altitudeM)
            << "</ele><time>" << sim::isoTimeText(kEpochS + p.timeS) << "</time><extensions><gpxtpx:TrackPointExtension>"
            << "<gpxtpx:speed>" << exact(p.groundSpeedMps) << "</gpxtpx:speed><gpxtpx:course>" << exact(p.courseTrueDeg)
            << "</gpxtpx:course></gpxtpx:TrackPointExtension><bench:verticalSpeed>" << exact(p.verticalSpeedMps)
            << "</bench:verticalSpeed></extensions></trkpt>\n";
    }
    out << "    </trkseg>\n  </trk>\n</gpx>\n";
    return out.str();
}

void TrackRecorder::write(const std::filesystem::path& file, const std::string& name, const std::string& description) const {
    writeFileAtomically(file, gpx(name, description));
}

}  // namespace bench::scenario
