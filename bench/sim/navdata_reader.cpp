// Readers of nav.dat ("810" format) and fix.dat. Both: two header lines, then one record a
// line (blank lines allowed), then a line "99"; anything after it is ignored.
#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/sim/line_reader.h"
#include "bench/sim/navdata.h"

namespace bench::sim {

namespace {

constexpr int kHeaderLines = 2;
constexpr std::string_view kEndLine = "99";
// Glideslope field: angle x 100000 + bearing, i.e. the angle in hundredths of a degree x 1000.
constexpr double kGlideslopeFieldScale = 1000.0;
constexpr double kGlideslopeAngleScale = 100.0;
constexpr int32_t kKHzPerVhfCode = 10;               // VHF frequencies are given in MHz x 100
constexpr size_t kQuotedLineMax = 80;

// Splits off the first `count` whitespace-separated fields; `rest` gets what follows, trimmed.
std::vector<std::string_view> split(std::string_view line, size_t count, std::string_view& rest) {
    // The fields are views into `line`, so they hold only while its text stays unchanged. A line
    // that runs out early gives fewer than `count` fields, which is how the callers notice a short
    // record.
    std::vector<std::string_view> fields;
    size_t pos = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (fields.size() < count) {
        while (pos < line.size() && isSpace(line[pos])) ++pos;
        if (pos >= line.size()) break;
        size_t end = pos;
        while (end < line.size() && !isSpace(line[end])) ++end;
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    while (pos < line.size() && isSpace(line[pos])) ++pos;
    // On a short line `pos` equals the line's size here, and `substr` then gives an empty `rest`.
    // Spaces inside `rest` are kept, so a name such as "KSEA 16L ILS-cat-I" comes through in one
    // piece.
    rest = line.substr(pos);
    while (!rest.empty() && isSpace(rest.back())) rest.remove_suffix(1);
    return fields;
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The line for a message: its start, with control bytes (a NUL among them) written as \xNN.
std::string quoted(std::string_view line) {
    std::string s;
    for (const char c : line.substr(0, kQuotedLineMax)) {
        // Where `char` is signed, bytes from 0x80 up are negative: compared directly they would
        // count as control bytes. As unsigned they pass through unescaped. Byte 0x1F is written as
        // \x1F: high half 1, low half 15.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t') {
            const char hex[] = "0123456789ABCDEF";
            s += "\\x";
            s += hex[byte >> 4];
            s += hex[byte & 0xF];
        } else {
            s += c;
        }
    }
    // The limit counts bytes of the line, not of the message: an escaped byte takes four
    // characters there.
    if (line.size() > kQuotedLineMax) s += "...";
    return "'" + s + "'";
}

// Turns fields into checked values for one record. Each failed check throws DataError through
// fail(), so a parse function returns complete records only. It refers to the reader and the line
// without copying them, so it must be used up before the next line is read.
class RecordParser {
public:
    RecordParser(const LineReader& reader, std::string_view line) : reader_(reader), line_(line) {}

    double number(std::string_view field, const char* what) const {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
        // `from_chars` stops at the first character that doesn't fit and still reports success, so
        // the end check is what refuses "12x". It also accepts "inf" and "nan", hence the finite
        // check.
        if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v))
            fail(std::string("bad ") + what + " '" + std::string(field) + "'");
        return v;
    }
    int32_t integer(std::string_view field, const char* what) const {
        int32_t v = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
        // A value beyond 32 bits sets `ec`; "12.5" stops at the point and is refused by the end
        // check.
        if (ec != std::errc() || end != field.data() + field.size())
            fail(std::string("bad ") + what + " '" + std::string(field) + "'");
        return v;
    }
    LatLon position(std::string_view lat, std::string_view lon) const {
        const LatLon p{number(lat, "latitude"), number(lon, "longitude")};
        if (!isValid(p)) fail("position out of range");
        return p;
    }
    [[noreturn]] void fail(const std::string& what) const {
        // The reader puts the file name and the number of the line it read last in front, which is
        // this record's line as long as parsing comes before the next read.
        reader_.fail(what + " in " + quoted(line_));
    }

private:
    const LineReader& reader_;
    std::string_view line_;
};

Station parseStation(const RecordParser& p, std::string_view line) {
    std::string_view rest;
    const auto f = split(line, 8, rest);
    if (f.size() < 8) p.fail("expected 8 fields and a name, found " + std::to_string(f.size()));
    const int32_t code = p.integer(f[0], "row code");
    Station s;
    switch (code) {
    // These are exactly the values of StationKind, so the cast gives a named kind and the second
    // switch below needs no default.
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 12: case 13:
        s.kind = static_cast<StationKind>(code);
        break;
    default:
        p.fail("unknown row code " + std::to_string(code));
    }
    s.position = p.position(f[1], f[2]);
    s.elevationFt = p.integer(f[3], "elevation");
    const int32_t frequency = p.integer(f[4], "frequency");
    const int32_t rangeNm = p.integer(f[5], "range");
    if (frequency < 0 || rangeNm < 0) p.fail("negative frequency or range");
    // Tested before the multiplication, since signed overflow is undefined: the largest code let
    // through is 214748364. A code of 11030 becomes 110300 kHz, while an NDB's 362 stays 362.
    if (s.kind != StationKind::Ndb && frequency > INT32_MAX / kKHzPerVhfCode) p.fail("frequency too large");
    s.frequencyKHz = s.kind == StationKind::Ndb ? frequency : frequency * kKHzPerVhfCode;
    s.rangeNm = rangeNm;
    // Read for an NDB too, which doesn't use it: a field that isn't a number makes the line
    // malformed for any kind.
    const double field = p.number(f[6], "row-specific field");
    switch (s.kind) {
    case StationKind::Vor:
        s.slavedVariationDeg = field;
        break;
    case StationKind::Glideslope: {
        // Example: 300163.5 / 1000 floors to 300, so the angle is 3.00 degrees and the bearing
        // 300163.5 - 300000 = 163.5. A field with no angle part, such as 163.5, gives angle 0 and
        // a negative one gives a negative angle; the check below refuses both.
        const double angleCode = std::floor(field / kGlideslopeFieldScale);
        s.glideslopeAngleDeg = angleCode / kGlideslopeAngleScale;
        s.courseTrueDeg = field - angleCode * kGlideslopeFieldScale;
        if (s.glideslopeAngleDeg <= 0.0 || s.glideslopeAngleDeg >= 90.0)
            p.fail("bad glideslope angle in field '" + std::string(f[6]) + "'");
        break;
    }
    case StationKind::IlsLocalizer: case StationKind::Localizer:
    case StationKind::OuterMarker: case StationKind::MiddleMarker: case StationKind::InnerMarker:
        s.courseTrueDeg = field;
        break;
    case StationKind::Dme: case StationKind::StandaloneDme:
        s.dmeBiasNm = field;
        break;
    case StationKind::Ndb:
        break;
    }
    // Copied, because the views point into the line buffer that the next read overwrites.
    s.ident = std::string(f[7]);
    s.name = std::string(rest);
    return s;
}

Fix parseFix(const RecordParser& p, std::string_view line) {
    std::string_view rest;
    const auto f = split(line, 3, rest);
    // Anything left after the third field makes the line malformed, so a fix name can't contain
    // spaces.
    if (f.size() < 3 || !rest.empty()) p.fail("expected latitude, longitude and name");
    return Fix{.position = p.position(f[0], f[1]), .name = std::string(f[2])};
}

// Runs `onRecord` for each record line of a file in the common layout. With `skipped`, a
// record that fails is left out and its message added there.
template <typename OnRecord>
void readRecords(const std::filesystem::path& path, std::vector<std::string>* skipped, OnRecord onRecord) {
    LineReader reader(path);
    std::string line;
    for (int i = 0; i < kHeaderLines; ++i)
        if (!reader.next(line)) reader.fail("file ends inside the two header lines");
    while (reader.next(line)) {
        // Looked for before the blank and end-line tests, so a "99" with a NUL behind it doesn't
        // end the file.
        if (const size_t nul = line.find('\0'); nul != std::string::npos) {
            // A NUL ends the line for C functions and would cut the record short: a malformed line.
            const std::string what = "a NUL byte at column " + std::to_string(nul + 1) + " in " + bench::sim::quoted(line);
            if (skipped == nullptr) reader.fail(what);
            // Built by hand in the form fail() gives its messages, because fail() would throw and
            // end the reading.
            skipped->push_back(reader.fileName() + ":" + std::to_string(reader.lineNumber()) + ": " + what);
            continue;
        }
        if (isBlank(line)) continue;
        std::string_view rest;
        const auto first = split(line, 1, rest);
        // The end line holds "99" alone. A line with more fields after it goes to the parser like
        // any other record.
        if (first.size() == 1 && first[0] == kEndLine && rest.empty()) return;
        if (skipped == nullptr) {
            onRecord(RecordParser(reader, line), std::string_view(line));
            continue;
        }
        // Covers the parsing only. Errors thrown by reader.next(), such as a damaged gzip stream
        // or an overlong line, still end the whole read when skipping is on.
        try {
            onRecord(RecordParser(reader, line), std::string_view(line));
        } catch (const DataError& e) {
            skipped->push_back(e.what());
        }
    }
    // Reached when the lines run out before the end line, with or without skipping.
    reader.fail("file ends without the end line 99 (truncated?)");
}

// Every record of a file, as `parse` makes it; a file that fails part way gives nothing, and the
// lines it skipped are added to `skippedLines` only once it is read whole.
template <typename Parse>
auto readAllRecords(const std::filesystem::path& path, bool skipMalformedLines, std::vector<std::string>& skippedLines,
                    Parse parse) {
    // The element type is whatever `parse` returns, Station or Fix; the call inside decltype is
    // never run.
    std::vector<decltype(parse(std::declval<const RecordParser&>(), std::string_view()))> read;
    std::vector<std::string> skipped;
    readRecords(path, skipMalformedLines ? &skipped : nullptr,
                [&](const RecordParser& p, std::string_view line) { read.push_back(parse(p, line)); });
    skippedLines.insert(skippedLines.end(), skipped.begin(), skipped.end());
    return read;
}

}  // namespace

void NavDatabase::readNavaids(const std::filesystem::path& navDat, bool skipMalformedLines) {
    // Stations are added after the whole file has been read, so a file that throws part way adds
    // none.
    for (Station& s : readAllRecords(navDat, skipMalformedLines, skippedLines_, parseStation)) addStation(std::move(s));
}

void NavDatabase::readFixes(const std::filesystem::path& fixDat, bool skipMalformedLines) {
    for (Fix& f : readAllRecords(fixDat, skipMalformedLines, skippedLines_, parseFix)) addFix(std::move(f));
}

NavDatabase NavDatabase::load(const NavDataPaths& paths) {
    NavDatabase db;
    // If either file throws, `db` is destroyed on the way out and the caller gets no half-filled
    // database.
    db.readNavaids(paths.navDat, paths.skipMalformedLines);
    if (paths.fixDat) db.readFixes(*paths.fixDat, paths.skipMalformedLines);
    return db;
}

}  // namespace bench::sim
