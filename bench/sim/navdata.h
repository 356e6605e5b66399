// Radio navigation stations and named fixes, read from the "810" navaid text format (nav.dat)
// and from fix.dat, plain or gzip-compressed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/sim/geo.h"

namespace bench::sim {

// A data file that cannot be read or holds a malformed line. The message names the file and,
// where there is one, the line.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The row codes of nav.dat.
enum class StationKind : uint8_t {
    Ndb = 2,
    Vor = 3,
    IlsLocalizer = 4,     // localizer of an ILS
    Localizer = 5,        // localizer alone (LOC, LDA, SDF)
    Glideslope = 6,
    OuterMarker = 7,
    MiddleMarker = 8,
    InnerMarker = 9,
    Dme = 12,             // DME paired with a VOR or an ILS
    StandaloneDme = 13,
};

bool isLocalizer(StationKind k);
bool isMarker(StationKind k);
bool isDme(StationKind k);
std::string_view kindName(StationKind k);

struct Station {
    StationKind kind = StationKind::Vor;
    LatLon position;
    double elevationFt = 0.0;
    int32_t frequencyKHz = 0;      // NDB as given; VHF stations: MHz x 100 in the file, x 10 here
    double rangeNm = 0.0;
    double slavedVariationDeg = 0.0;   // VOR: the variation its radials are aligned to, east positive
    double courseTrueDeg = 0.0;        // localizer, glideslope, marker: bearing in degrees true
    double glideslopeAngleDeg = 0.0;   // glideslope: path angle above the horizontal
    double dmeBiasNm = 0.0;            // DME: subtracted from the measured distance
    std::string ident;
    std::string name;                  // the rest of the line, e.g. "KSEA 16L ILS-cat-I"
};

struct Fix {
    LatLon position;
    std::string name;
};

// Where the full data sets usually live on a Debian machine with FlightGear's data installed.
struct NavDataPaths {
    std::filesystem::path navDat;
    std::optional<std::filesystem::path> fixDat;
    // Malformed record lines are errors unless this is set; then they are left out and listed in
    // NavDatabase::skippedLines(). A file that cannot be read or is cut short is an error always.
    bool skipMalformedLines = false;
};
inline constexpr const char* kInstalledNavDatPath = "/usr/share/games/flightgear/Navaids/nav.dat.gz";
inline constexpr const char* kInstalledFixDatPath = "/usr/share/games/flightgear/Navaids/fix.dat.gz";
// Those paths when nav.dat.gz is present there (and fix.dat.gz, when it is), else nothing.
// They skip malformed lines: the 2013.10 nav.dat has four glideslope lines without a frequency.
std::optional<NavDataPaths> installedNavDataPaths();

// Station and fix pointers handed out stay valid until the next station or fix is added.
class NavDatabase {
public:
    // Reads both files; throws DataError on anything unreadable or malformed.
    static NavDatabase load(const NavDataPaths& paths);

    // Append a file's stations or fixes. With `skipMalformedLines` a bad record line is left out
    // and its error message kept in skippedLines(); otherwise it throws DataError.
    void readNavaids(const std::filesystem::path& navDat, bool skipMalformedLines = false);
    void readFixes(const std::filesystem::path& fixDat, bool skipMalformedLines = false);
    void addStation(Station s);
    void addFix(Fix f);

    const std::vector<Station>& stations() const { return stations_; }
    const std::vector<Fix>& fixes() const { return fixes_; }
    const std::vector<std::string>& skippedLines() const { return skippedLines_; }

    // The station with this ident and one of these kinds nearest to `near`, if it lies within
    // `maxDistanceNm`. Idents repeat around the world, hence the position.
    const Station* findStation(std::string_view ident, std::initializer_list<StationKind> kinds,
                               LatLon near, double maxDistanceNm = kDefaultSearchNm) const;
    const Fix* findFix(std::string_view name, LatLon near,
                       double maxDistanceNm = kDefaultSearchNm) const;
    // The localizer of an airport's runway, e.g. ("KSEA", "16L"): the name field starts with both.
    const Station* findRunwayLocalizer(std::string_view airport, std::string_view runway) const;

    // The glideslope or DME that belongs to a station: same ident and frequency, within a few
    // nautical miles.
    const Station* glideslopeFor(const Station& localizer) const;
    const Station* dmeFor(const Station& station) const;
    // The level frame at the antenna of one of this database's DMEs or glideslopes, set up when
    // it was added: receivers measure slant distances and elevation angles from it every step.
    // Null for other stations.
    const LocalFrame* antennaFrame(const Station& s) const;

    // The station of the given kinds on this frequency nearest to `near` within its own range
    // (of equally near ones, the one read first).
    const Station* nearestOnFrequency(int32_t frequencyKHz, std::initializer_list<StationKind> kinds,
                                      LatLon near) const;

    // Magnetic variation (east positive) near a position: the slaved variation of the nearest
    // VOR, or 0 when the data holds no VOR.
    double magneticVariationDeg(LatLon at) const;
    // A station's own variation: a VOR's slaved variation, else the variation near it.
    double stationVariationDeg(const Station& s) const;

    static constexpr double kDefaultSearchNm = 300.0;

private:
    std::vector<Station> stations_;
    std::vector<Fix> fixes_;
    std::vector<std::string> skippedLines_;
    std::vector<std::optional<LocalFrame>> antennaFrames_;  // by station index
    // Indexes into stations_ and fixes_ (positions, so that they survive the vectors growing).
    struct VorVariation {
        LatLon position;
        double variationDeg;
    };
    std::vector<VorVariation> vorVariations_;  // compact, for the nearest-VOR search
    std::unordered_multimap<std::string, size_t> stationsByIdent_;
    // The stations on each frequency sorted by latitude, with the longest range among them: a
    // frequency search looks only at the band of latitudes that range can reach.
    struct FrequencyIndex {
        std::vector<size_t> byLatitude;
        double maxRangeNm = 0.0;
    };
    std::unordered_map<int32_t, FrequencyIndex> stationsByFrequency_;
    std::unordered_multimap<std::string, size_t> fixesByName_;
};

}  // namespace bench::sim
