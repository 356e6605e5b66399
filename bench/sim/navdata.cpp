/*
 * Keeps stations and fixes in vectors and answers lookups by ident, frequency, runway name and
 * position. addStation and addFix are where the vectors and their indexes grow, and they must grow
 * together, because the indexes hold vector positions. The searches by ident or name narrow the
 * candidates through a hash index and then compare distances; the frequency search walks a band of
 * latitudes instead. Results are pointers into the vectors, null when nothing fits.
 */
#include "bench/sim/navdata.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "bench/sim/units.h"

namespace bench::sim {

namespace {

// How far a glideslope or DME may stand from the station it belongs to.
constexpr double kPairingDistanceM = 5.0 * kMetresPerNm;
// Rounding allowance at the edge of a latitude band searched.
constexpr double kLatitudeSlackDeg = 0.01;

bool kindIn(StationKind k, std::initializer_list<StationKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// Matches a whole word at `pos` after skipping spaces, and leaves `pos` behind it so that calls
// can be chained. In "KSEA 16L ILS-cat-I", "KSEA" moves pos to 4 and "16L" moves it to 8. `pos`
// may have moved on a failed match too, so it is of use only after true.
bool startsWithWord(std::string_view text, std::string_view word, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (text.substr(pos, word.size()) != word) return false;
    pos += word.size();
    // Without this test "16" would match the start of "16L".
    return pos == text.size() || text[pos] == ' ';
}

}  // namespace

bool isLocalizer(StationKind k) { return k == StationKind::IlsLocalizer || k == StationKind::Localizer; }
bool isMarker(StationKind k) {
    return k == StationKind::OuterMarker || k == StationKind::MiddleMarker || k == StationKind::InnerMarker;
}
bool isDme(StationKind k) { return k == StationKind::Dme || k == StationKind::StandaloneDme; }

std::string_view kindName(StationKind k) {
    switch (k) {
    case StationKind::Ndb: return "NDB";
    case StationKind::Vor: return "VOR";
    case StationKind::IlsLocalizer: return "ILS localizer";
    case StationKind::Localizer: return "localizer";
    case StationKind::Glideslope: return "glideslope";
    case StationKind::OuterMarker: return "outer marker";
    case StationKind::MiddleMarker: return "middle marker";
    case StationKind::InnerMarker: return "inner marker";
    case StationKind::Dme: return "DME";
    case StationKind::StandaloneDme: return "DME";
    }
    // Reached only for a value that is none of the enumerators.
    return "station";
}

std::optional<NavDataPaths> installedNavDataPaths() {
    std::error_code ec;
    // With an error code a missing or unreachable file gives false instead of an exception.
    if (!std::filesystem::is_regular_file(kInstalledNavDatPath, ec)) return std::nullopt;
    NavDataPaths paths{.navDat = kInstalledNavDatPath, .fixDat = std::nullopt, .skipMalformedLines = true};
    if (std::filesystem::is_regular_file(kInstalledFixDatPath, ec)) paths.fixDat = kInstalledFixDatPath;
    return paths;
}

// Enters the station in every index under the position it is about to take. `s` is read
// throughout, so moving it into the vector has to come last.
void NavDatabase::addStation(Station s) {
    const size_t index = stations_.size();
    if (s.kind == StationKind::Vor) vorVariations_.push_back({s.position, s.slavedVariationDeg});
    stationsByIdent_.emplace(s.ident, index);
    FrequencyIndex& onFrequency = stationsByFrequency_[s.frequencyKHz];
    // The upper bound puts a station behind those of equal latitude. The comparison looks up
    // stations_ by index, which works because the new index is not in the list yet.
    const auto later = std::upper_bound(
        onFrequency.byLatitude.begin(), onFrequency.byLatitude.end(), s.position.latDeg,
        [this](double latDeg, size_t i) { return latDeg < stations_[i].position.latDeg; });
    onFrequency.byLatitude.insert(later, index);
    // Covers all kinds on the frequency, so the band searched may be wider than the requested
    // kinds need, never narrower.
    onFrequency.maxRangeNm = std::max(onFrequency.maxRangeNm, s.rangeNm);
    if (isDme(s.kind) || s.kind == StationKind::Glideslope)
        antennaFrames_.emplace_back(std::in_place, s.position, s.elevationFt * kMetresPerFoot);
    else
        antennaFrames_.emplace_back();
    stations_.push_back(std::move(s));
}

void NavDatabase::addFix(Fix f) {
    fixesByName_.emplace(f.name, fixes_.size());
    fixes_.push_back(std::move(f));
}

const Station* NavDatabase::findStation(std::string_view ident, std::initializer_list<StationKind> kinds,
                                        LatLon near, double maxDistanceNm) const {
    const Station* best = nullptr;
    // The limit serves as the first distance to beat; with the `<=` below, a station exactly at
    // the limit still counts.
    double bestM = maxDistanceNm * kMetresPerNm;
    const auto [first, last] = stationsByIdent_.equal_range(std::string(ident));
    for (auto it = first; it != last; ++it) {
        const Station& s = stations_[it->second];
        if (!kindIn(s.kind, kinds)) continue;
        const double d = approxDistanceM(near, s.position);
        if (d <= bestM) {
            bestM = d;
            best = &s;
        }
    }
    return best;
}

const Fix* NavDatabase::findFix(std::string_view name, LatLon near, double maxDistanceNm) const {
    const Fix* best = nullptr;
    double bestM = maxDistanceNm * kMetresPerNm;
    const auto [first, last] = fixesByName_.equal_range(std::string(name));
    for (auto it = first; it != last; ++it) {
        const Fix& f = fixes_[it->second];
        const double d = approxDistanceM(near, f.position);
        if (d <= bestM) {
            bestM = d;
            best = &f;
        }
    }
    return best;
}

// Scans all stations in the order they were added and returns the first match, so its cost grows
// with the whole database.
const Station* NavDatabase::findRunwayLocalizer(std::string_view airport, std::string_view runway) const {
    for (const Station& s : stations_) {
        if (!isLocalizer(s.kind)) continue;
        size_t pos = 0;
        if (startsWithWord(s.name, airport, pos) && startsWithWord(s.name, runway, pos)) return &s;
    }
    return nullptr;
}

// Returns the first station that fits, not the nearest. The distance test is needed because the
// same ident and frequency can occur elsewhere in the world.
const Station* NavDatabase::glideslopeFor(const Station& localizer) const {
    if (!isLocalizer(localizer.kind)) return nullptr;
    const auto [first, last] = stationsByIdent_.equal_range(localizer.ident);
    for (auto it = first; it != last; ++it) {
        const Station& s = stations_[it->second];
        if (s.kind == StationKind::Glideslope &&
            s.frequencyKHz == localizer.frequencyKHz &&
            approxDistanceM(s.position, localizer.position) <= kPairingDistanceM)
            return &s;
    }
    return nullptr;
}

const Station* NavDatabase::dmeFor(const Station& station) const {
    // A DME is its own partner; the pointer returned is then to the caller's object.
    if (isDme(station.kind)) return &station;
    const auto [first, last] = stationsByIdent_.equal_range(station.ident);
    for (auto it = first; it != last; ++it) {
        const Station& s = stations_[it->second];
        if (isDme(s.kind) && s.frequencyKHz == station.frequencyKHz &&
            approxDistanceM(s.position, station.position) <= kPairingDistanceM)
            return &s;
    }
    return nullptr;
}

const LocalFrame* NavDatabase::antennaFrame(const Station& s) const {
    // std::less orders even unrelated pointers, which a plain `<` does not promise. The range test
    // keeps the subtraction below within the array; a copy of a station held elsewhere gets null.
    const std::less<const Station*> before;
    if (stations_.empty() || before(&s, stations_.data()) || !before(&s, stations_.data() + stations_.size()))
        return nullptr;
    const auto& frame = antennaFrames_[static_cast<size_t>(&s - stations_.data())];
    // Points into antennaFrames_, so adding a station can invalidate it.
    return frame ? &*frame : nullptr;
}

const Station* NavDatabase::nearestOnFrequency(int32_t frequencyKHz, std::initializer_list<StationKind> kinds,
                                               LatLon near) const {
    const auto found = stationsByFrequency_.find(frequencyKHz);
    if (found == stationsByFrequency_.end()) return nullptr;
    const FrequencyIndex& onFrequency = found->second;
    // approxDistanceM is never less than the north-south distance: a station farther away in
    // latitude than the longest range cannot be in range.
    const double reachDeg = onFrequency.maxRangeNm * kMetresPerNm / kMeanEarthRadiusM * kDegPerRad + kLatitudeSlackDeg;
    // Starts at the first station not south of the band; the loop ends at the first one north of
    // it. Longitude is left to the distance test.
    auto it = std::lower_bound(onFrequency.byLatitude.begin(), onFrequency.byLatitude.end(), near.latDeg - reachDeg,
                               [this](size_t i, double latDeg) { return stations_[i].position.latDeg < latDeg; });
    const Station* best = nullptr;
    size_t bestIndex = 0;
    double bestM = std::numeric_limits<double>::infinity();
    for (; it != onFrequency.byLatitude.end() && stations_[*it].position.latDeg <= near.latDeg + reachDeg; ++it) {
        const Station& s = stations_[*it];
        if (!kindIn(s.kind, kinds)) continue;
        const double d = approxDistanceM(near, s.position);
        // Each station is held to its own range, not the longest one. The walk runs by latitude,
        // so equal distances are settled by the lower index, which is the station added first.
        if (d <= s.rangeNm * kMetresPerNm && (d < bestM || (d == bestM && *it < bestIndex))) {
            bestM = d;
            bestIndex = *it;
            best = &s;
        }
    }
    return best;
}

// Goes through all VORs on each call. Only the order of distances matters, so squared angles are
// compared without converting them to metres; of equally near VORs the first added wins.
double NavDatabase::magneticVariationDeg(LatLon at) const {
    const NearestSearch search(at);
    double best = std::numeric_limits<double>::infinity();
    double variation = 0.0;
    for (const VorVariation& v : vorVariations_) {
        const double d = search.squaredAngle(v.position);
        if (d < best) {
            best = d;
            variation = v.variationDeg;
        }
    }
    return variation;
}

double NavDatabase::stationVariationDeg(const Station& s) const {
    // A VOR answers for itself, so a neighbouring VOR at the same spot cannot supply its value.
    return s.kind == StationKind::Vor ? s.slavedVariationDeg : magneticVariationDeg(s.position);
}

}  // namespace bench::sim
