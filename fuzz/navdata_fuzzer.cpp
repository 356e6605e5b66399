// The nav.dat and fix.dat readers on any bytes (plain; the first byte picks the file kind and
// whether malformed lines are skipped): a refusal names the file and line; every station and fix
// read lies on the globe, and the database's searches answer for each.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/sim/navdata.h"
#include "fuzz/fuzz_check.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("navdata_fuzzer_" + std::to_string(getpid()) + ".dat");
    return file;
}

bool onTheGlobe(bench::sim::LatLon p) {
    return std::isfinite(p.latDeg) && std::isfinite(p.lonDeg) && std::abs(p.latDeg) <= 90.0 && std::abs(p.lonDeg) <= 180.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool fixes = (data[0] & 1) != 0;
    const bool skipMalformed = (data[0] & 2) != 0;
    const std::string& file = scratchFile().string();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1), size - 1);
    bench::sim::NavDatabase db;
    try {
        if (fixes) {
            db.readFixes(file, skipMalformed);
        } else {
            db.readNavaids(file, skipMalformed);
        }
    } catch (const bench::sim::DataError& e) {
        fuzz::expectRefusal(e.what(), file + ":");
        return 0;
    }
    for (const std::string& skipped : db.skippedLines()) fuzz::expectRefusal(skipped, file + ":");
    for (const auto& f : db.fixes()) {
        fuzz::expect(onTheGlobe(f.position), "a fix off the globe: " + f.name);
        (void)db.findFix(f.name, f.position);
    }
    size_t searched = 0;
    for (const auto& s : db.stations()) {
        fuzz::expect(onTheGlobe(s.position), "a station off the globe: " + s.ident);
        if (++searched > 64) continue;  // the searches cost a geodesic each: a sample is enough
        (void)db.findStation(s.ident, {s.kind}, s.position);
        (void)db.nearestOnFrequency(s.frequencyKHz, {s.kind}, s.position);
        (void)db.glideslopeFor(s);
        (void)db.dmeFor(s);
        (void)db.stationVariationDeg(s);
    }
    return 0;
}
