// The three track formats: GPX (XML, read with expat), IGC B records and CSV with a header of
// named columns and units.
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/files/input_file.h"
#include "bench/sim/track.h"
#include "bench/sim/units.h"

namespace bench::sim {

namespace {

// Folds case byte by byte. Extensions and CSV column names both pass through here, so `.GPX` and
// `Lat_Deg` match their lower-case spellings.
std::string lower(std::string s) {
    // The cast to unsigned char comes first because std::tolower is undefined for negative values,
    // which a plain char holding a non-ASCII byte can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips blanks, tabs and line ends from both ends and keeps those inside. Text made up of blanks
// gives an empty string, decided before the second search so that the length is computed from two
// real positions: " 12 " gives a = 1, last = 2, length 2.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A decimal number taking the whole text (blanks around it allowed).
std::optional<double> decimal(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    double v = 0.0;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over: "+12.5" is
    // read from the '1'.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
    // Demanding that parsing stopped at the last character refuses "12ft" or "1,5". The isfinite
    // test is needed because std::from_chars also accepts "inf" and "nan", and a NaN would slip
    // through range checks written as `<` and `>`.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Builds the "file:line:column: " prefix of the error messages. Columns count from 1, so 0 means
// that no column is known and is left out: `where("a.csv", 3)` gives "a.csv:3: ".
std::string where(const std::string& source, long line, long column = 0) {
    return source + ":" + std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : std::string()) + ": ";
}

// ---- GPX ----------------------------------------------------------------------------------

// Element names arrive as "namespace-URI local-name" (or just the local name without a namespace).
std::string localName(const XML_Char* name) {
    // Searches from the right, so whatever precedes the last blank is dropped. Elements are thus
    // matched by local name in whatever namespace they stand.
    const std::string s = name;
    const size_t space = s.rfind(' ');
    return space == std::string::npos ? s : s.substr(space + 1);
}

// State shared by the expat callbacks during one parse. `start` opens a point and picks the child
// whose text is wanted, the character handler fills `text`, and `end` converts it and finally
// stores the point. Errors are kept in `error` instead of being thrown, since the callbacks are
// called from expat's C code; parseGpx throws once XML_Parse has returned.
struct GpxReader {
    std::string source;
    XML_Parser parser = nullptr;
    std::vector<TrackPoint> points;
    // Number of elements open at the moment: raised on entry to `start`, lowered at the end of
    // `end`, so both see the same value for the same element.
    int depth = 0;
    bool sawRoot = false;
    bool inPoint = false;
    // Depth of the open <trkpt>. Comparing depths finds its own end tag even if an element of the
    // same name were nested inside.
    int pointDepth = 0;
    TrackPoint point;
    std::string element;   // the element inside a track point whose text is being collected
    std::string text;
    // Kept apart from `point.timeS`, whose default of 0 could not tell a missing <time> from a
    // real time of 0.
    std::optional<double> timeS;
    std::string error;

    // Records a message at the parser's current position and aborts the parse for good (XML_FALSE:
    // not resumable). Expat may still deliver a callback after the stop, so the first message is
    // kept. Expat counts columns from 0, hence the + 1.
    void fail(const std::string& what) {
        if (error.empty())
            error = where(source, static_cast<long>(XML_GetCurrentLineNumber(parser)),
                          static_cast<long>(XML_GetCurrentColumnNumber(parser)) + 1) + what;
        XML_StopParser(parser, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        ++depth;
        const std::string n = localName(name);
        // The root is judged before anything else, so another XML format is refused by its name
        // and not for lacking track points.
        if (depth == 1) {
            if (n != "gpx") return fail("not a GPX file: the document is <" + n + ">, not <gpx>");
            sawRoot = true;
            return;
        }
        if (n == "trkpt" && !inPoint) {
            inPoint = true;
            pointDepth = depth;
            // Starts from a fresh point so that optional values of the previous one, such as its
            // heading, don't carry over.
            point = TrackPoint{};
            point.line = static_cast<int>(XML_GetCurrentLineNumber(parser));
            timeS.reset();
            std::optional<double> lat, lon;
            // Expat passes attributes as alternating names and values ended by a null pointer,
            // hence the steps of two. Attributes other than lat and lon are ignored.
            for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
                const std::string key = localName(a[0]);
                if (key == "lat") {
                    lat = decimal(a[1]);
                    if (!lat || *lat < -90.0 || *lat > 90.0) return fail("lat=\"" + std::string(a[1]) + "\" is not a latitude");
                } else if (key == "lon") {
                    lon = decimal(a[1]);
                    if (!lon || *lon < -180.0 || *lon > 180.0) return fail("lon=\"" + std::string(a[1]) + "\" is not a longitude");
                }
            }
            if (!lat || !lon) return fail("a <trkpt> needs both lat and lon");
            point.position = {*lat, *lon};
            return;
        }
        // A deeper element replaces the one being collected. With <extensions><speed>, `element`
        // goes from "extensions" to "speed", so values are found at whatever depth inside the
        // point they lie.
        if (inPoint) {
            element = n;
            text.clear();
        }
    }

    void end(const XML_Char* name) {
        const std::string n = localName(name);
        // Checked before the child elements: at this depth the tag closes the point itself, and
        // its children have all been converted by then.
        if (inPoint && depth == pointDepth) {
            inPoint = false;
            if (!timeS) return fail("a <trkpt> without <time>: a track replays by its times");
            point.timeS = *timeS;
            points.push_back(point);
        } else if (inPoint && n == element) {
            // Tried for each collected element but judged in `number`, so text that isn't a number
            // does no harm in <time> or in elements that aren't used here, such as <name>.
            const std::optional<double> v = decimal(text);
            // Gives back the parsed value, or records the error and returns nothing, in which case
            // the callers leave the point untouched.
            const auto number = [&](const char* what) -> std::optional<double> {
                if (!v) fail("<" + n + "> is not a number" + (what[0] ? std::string(" of ") + what : std::string()) +
                             ": '" + trimmed(text) + "'");
                return v;
            };
            if (n == "time") {
                timeS = isoTimeSeconds(trimmed(text));
                if (!timeS) fail("<time> is not an ISO 8601 time: '" + trimmed(text) + "'");
            } else if (n == "ele") {
                if (auto m = number("metres")) point.altitudeM = *m;
            } else if (n == "course") {
                if (auto c = number("degrees")) point.headingDeg = *c;
            } else if (n == "speed") {
                if (auto s = number("metres per second")) point.groundSpeedMps = *s;
            } else if (n == "verticalSpeed") {
                if (auto s = number("metres per second")) point.verticalSpeedMps = *s;
            }
            // With no element chosen, the blanks between children are not collected, and the end
            // tag of an enclosing element such as <extensions> matches nothing.
            element.clear();
        }
        --depth;
    }
};

// ---- CSV ----------------------------------------------------------------------------------

struct CsvField {
    std::string text;
    // Counted in bytes of the line, and for a quoted field it is the position of the opening
    // quote.
    long column = 1;  // where it starts, 1-based
};

// One line split at commas, with "quoted" fields ("" for a quote inside).
std::vector<CsvField> splitCsv(const std::string& line, const std::string& source, long lineNo) {
    // Each pass reads one field and leaves `i` on the comma after it or at the end of the line. An
    // empty line gives one empty field; "a,,b" gives "a", "" and "b".
    std::vector<CsvField> fields;
    size_t i = 0;
    for (;;) {
        CsvField f;
        f.column = static_cast<long>(i) + 1;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                // The callers' lines come from std::getline, so a quoted field can't run on into
                // the next line: the end of the line before the closing quote is an error,
                // reported where the field began.
                if (i >= line.size()) throw DataError(where(source, lineNo, f.column) + "a quoted field is not closed");
                if (line[i] == '"') {
                    // Two quotes in a row stand for one and the field goes on; a single quote ends
                    // it. So "a ""b"" c" in quotes yields a "b" c.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f.text += line[i++];
            }
            // After the closing quote the next character has to be a comma, with no blanks allowed
            // between.
            if (i < line.size() && line[i] != ',')
                throw DataError(where(source, lineNo, static_cast<long>(i) + 1) + "text after a quoted field");
        } else {
            const size_t comma = line.find(',', i);
            f.text = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
            i = comma == std::string::npos ? line.size() : comma;
        }
        fields.push_back(std::move(f));
        if (i >= line.size()) break;
        // Stepping over a comma at the very end leaves `i` at line.size(), and the next pass adds
        // an empty last field: "1," gives two fields.
        ++i;  // the comma
    }
    return fields;
}

// What a column measures, apart from its unit. It is the key of the column map in parseTrackCsv,
// so two units of one quantity collide there, and the order here is the order in which a row's
// fields are converted.
enum class Quantity { Time, Lat, Lon, Altitude, Heading, GroundSpeed, VerticalSpeed };

// Ties a column name to its quantity and unit. parseTrackCsv keeps pointers to entries of the
// table below, which lives as long as the program.
struct ColumnUnit {
    const char* name;
    Quantity quantity;
    // 0 is no factor but the mark of a time written as ISO 8601 text, which parseTrackCsv tests
    // before it multiplies.
    double toSi;      // multiplies the value into seconds, degrees, metres, metres per second
    bool magnetic;    // a heading
};

// One table: every column a track CSV may name, with its unit.
constexpr ColumnUnit kColumns[] = {
    {"time_s", Quantity::Time, 1.0, false},
    {"time", Quantity::Time, 0.0, false},  // ISO 8601 text
    {"lat_deg", Quantity::Lat, 1.0, false},
    {"lon_deg", Quantity::Lon, 1.0, false},
    {"altitude_ft", Quantity::Altitude, kMetresPerFoot, false},
    {"altitude_m", Quantity::Altitude, 1.0, false},
    {"heading_deg", Quantity::Heading, 1.0, true},
    {"heading_true_deg", Quantity::Heading, 1.0, false},
    {"ground_speed_kt", Quantity::GroundSpeed, kMpsPerKnot, false},
    {"ground_speed_mps", Quantity::GroundSpeed, 1.0, false},
    {"vertical_speed_fpm", Quantity::VerticalSpeed, kMpsPerFpm, false},
    {"vertical_speed_mps", Quantity::VerticalSpeed, 1.0, false},
};
// Column names that start like one of ours but carry a unit we do not know are refused.
constexpr const char* kQuantityPrefixes[] = {"time_", "lat_", "lon_", "altitude_", "heading_", "ground_speed_",
                                             "vertical_speed_"};

// Lists the names from the table itself, so the error messages follow when a column is added.
std::string knownColumns() {
    std::string s;
    for (const ColumnUnit& c : kColumns) s += (s.empty() ? "" : ", ") + std::string(c.name);
    return s;
}

// ---- IGC ----------------------------------------------------------------------------------

constexpr size_t kBRecordLength = 35;  // B HHMMSS DDMMmmmN DDDMMmmmE V PPPPP GGGGG

// Reads exactly `n` characters at offset `at`; a minus in the first place counts towards the
// width, so "-0042" with n = 5 gives -42. Returns false when the text is too short or holds
// another character, and `out` may then hold a partial value.
bool numberAt(const std::string& s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    bool negative = false;
    for (size_t i = at; i < at + n; ++i) {
        if (i == at && s[i] == '-') {
            negative = true;
            continue;
        }
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    if (negative) out = -out;
    return true;
}

}  // namespace

// Runs the whole text through expat with a GpxReader as user data, then turns its outcome into a
// track or a DataError. Tracks and segments are not told apart: the points of all of them form one
// list in file order.
RecordedTrack parseGpx(const std::string& text, const std::string& source) {
    GpxReader r;
    r.source = source;
    // The blank is the separator expat puts between namespace URI and local name; `localName`
    // splits at the same character.
    r.parser = XML_ParserCreateNS(nullptr, ' ');
    if (r.parser == nullptr) throw DataError(source + ": out of memory for the XML parser");
    // Frees the parser on each way out, the throws below included. The error branch still asks the
    // parser for position and code, so it can't be freed right after XML_Parse.
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } freeParser{r.parser};
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(
        r.parser, [](void* u, const XML_Char* n, const XML_Char** a) { static_cast<GpxReader*>(u)->start(n, a); },
        [](void* u, const XML_Char* n) { static_cast<GpxReader*>(u)->end(n); });
    XML_SetCharacterDataHandler(r.parser, [](void* u, const XML_Char* s, int len) {
        GpxReader* g = static_cast<GpxReader*>(u);
        // Expat may hand over the text of one element in several pieces, so they are appended;
        // `start` clears the buffer for each new element.
        if (g->inPoint && !g->element.empty()) g->text.append(s, static_cast<size_t>(len));
    });
    const XML_Status status = XML_Parse(r.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Comes before the status check: a parse stopped by `fail` also returns an error status, and
    // its message would merely say that parsing was aborted.
    if (!r.error.empty()) throw DataError(r.error);
    if (status != XML_STATUS_OK)
        throw DataError(where(source, static_cast<long>(XML_GetCurrentLineNumber(r.parser)),
                              static_cast<long>(XML_GetCurrentColumnNumber(r.parser)) + 1) +
                        "not valid XML: " + XML_ErrorString(XML_GetErrorCode(r.parser)));
    if (!r.sawRoot) throw DataError(source + ": not a GPX file");
    if (r.points.empty()) throw DataError(source + ": no track points (<trk><trkseg><trkpt>)");
    return RecordedTrack(source, std::move(r.points));
}

// Takes the date from HFDTE records and one point from each B record, by fixed character
// positions; other records are skipped. Without a date record the times count from midnight of the
// first day, which is enough because a track starts at its first point.
RecordedTrack parseIgc(const std::string& text, const std::string& source) {
    std::istringstream in(text);
    std::string line;
    long lineNo = 0;
    std::optional<double> dateS;
    std::vector<TrackPoint> points;
    std::vector<int> pressureAltitudes;
    bool anyGnssAltitude = false;
    // -1 lies before every time of day, so the first record can't look like a passage of midnight.
    double dayOffsetS = 0.0, previousS = -1.0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("HFDTE", 0) == 0) {
            // HFDTEDDMMYY, or HFDTEDATE:DDMMYY[,NN]
            const size_t at = line.rfind("DATE:", 10) == 5 ? 10 : 5;
            int dd = 0, mm = 0, yy = 0;
            if (!numberAt(line, at, 2, dd) || !numberAt(line, at + 2, 2, mm) || !numberAt(line, at + 4, 2, yy))
                throw DataError(where(source, lineNo) + "the date record is not HFDTEDDMMYY or HFDTEDATE:DDMMYY");
            char iso[32];
            // Two-digit years below 80 belong to the 2000s, the rest to the 1900s: 79 gives 2079,
            // 80 gives 1980. Going through ISO text leaves the calendar check, such as day 31 in a
            // short month, to isoTimeSeconds.
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT00:00:00Z", yy < 80 ? 2000 + yy : 1900 + yy, mm, dd);
            dateS = isoTimeSeconds(iso);
            if (!dateS) throw DataError(where(source, lineNo) + "the date " + line.substr(at, 6) + " is not a date");
            continue;
        }
        if (line.empty() || line[0] != 'B') continue;
        int hh = 0, mi = 0, ss = 0, latD = 0, latM = 0, lonD = 0, lonM = 0, pressure = 0, gnss = 0;
        // Throws on every call, so the code after a failed check can rely on the fields. `column`
        // counts from 1, one more than the offset in the line: the latitude at offset 7 is
        // reported as column 8.
        const auto bad = [&](long column, const std::string& what) {
            throw DataError(where(source, lineNo, column) + "a B record " + what +
                            " (B HHMMSS DDMMmmm N/S DDDMMmmm E/W A/V PPPPP GGGGG)");
        };
        // Has to come first: the checks below index the line directly, up to offset 24. Longer
        // lines are accepted and what follows the 35 characters is ignored.
        if (line.size() < kBRecordLength) bad(static_cast<long>(line.size()) + 1, "is cut short");
        if (!numberAt(line, 1, 2, hh) || !numberAt(line, 3, 2, mi) || !numberAt(line, 5, 2, ss) || hh > 23 || mi > 59 ||
            ss > 59)
            bad(2, "has no time HHMMSS");
        if (!numberAt(line, 7, 2, latD) || !numberAt(line, 9, 5, latM) || latD > 90 || latM >= 60000 ||
            (line[14] != 'N' && line[14] != 'S'))
            bad(8, "has no latitude DDMMmmm N/S");
        if (!numberAt(line, 15, 3, lonD) || !numberAt(line, 18, 5, lonM) || lonD > 180 || lonM >= 60000 ||
            (line[23] != 'E' && line[23] != 'W'))
            bad(16, "has no longitude DDDMMmmm E/W");
        if (line[24] != 'A' && line[24] != 'V') bad(25, "has no fix validity A or V");
        if (!numberAt(line, 25, 5, pressure)) bad(26, "has no pressure altitude PPPPP");
        if (!numberAt(line, 30, 5, gnss)) bad(31, "has no GNSS altitude GGGGG");
        double timeS = hh * kSecondsPerHour + mi * kSecondsPerMinute + ss + dayOffsetS;
        // B records carry a time of day alone. After 23:59:50 (86390) a record at 00:00:05 (5)
        // lies more than twelve hours back, so a day is added: 86405, and the offset stays for
        // later records. A smaller step back is not taken for midnight and is left for
        // RecordedTrack to judge.
        if (timeS < previousS - kSecondsPerHour * 12.0) {  // past midnight UTC
            dayOffsetS += kSecondsPerDay;
            timeS += kSecondsPerDay;
        }
        previousS = timeS;
        TrackPoint p;
        p.timeS = timeS + dateS.value_or(0.0);
        // The minutes are stored in thousandths without a decimal point: 4730500 is 47 degrees and
        // 30500 / 1000 = 30.5 minutes, so 47 + 30.5 / 60 = 47.50833.
        const double latDeg = latD + latM / 1000.0 / 60.0;
        const double lonDeg = lonD + lonM / 1000.0 / 60.0;
        p.position = {line[14] == 'S' ? -latDeg : latDeg, line[23] == 'W' ? -lonDeg : lonDeg};
        p.altitudeM = gnss;
        p.line = static_cast<int>(lineNo);
        if (gnss != 0) anyGnssAltitude = true;
        // Filled in step with `points`, one entry per fix, so that the fallback below can pair
        // them by index.
        pressureAltitudes.push_back(pressure);
        points.push_back(p);
    }
    if (points.empty()) throw DataError(source + ": no B records (fixes) in the IGC file");
    // The GNSS altitude, unless the logger wrote none (then the pressure altitude).
    if (!anyGnssAltitude)
        for (size_t i = 0; i < points.size(); ++i) points[i].altitudeM = pressureAltitudes[i];
    return RecordedTrack(source, std::move(points));
}

// The first line that isn't blank is the header and settles which field holds which quantity; each
// later one becomes a point, converted to SI units through that map. Columns may stand in any
// order.
RecordedTrack parseTrackCsv(const std::string& text, const std::string& source) {
    std::istringstream in(text);
    std::string line;
    long lineNo = 0;
    std::map<Quantity, std::pair<size_t, const ColumnUnit*>> columns;  // quantity: field index, unit
    bool header = false;
    std::vector<TrackPoint> points;
    bool magnetic = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Drops a UTF-8 byte order mark, which would otherwise become part of the first column's
        // name and keep it from being recognised.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        // Blank lines are skipped but already counted, so reported line numbers still agree with
        // the file.
        if (trimmed(line).empty()) continue;
        const std::vector<CsvField> fields = splitCsv(line, source, lineNo);
        if (!header) {
            header = true;
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string name = lower(trimmed(fields[i].text));
                const ColumnUnit* unit = nullptr;
                for (const ColumnUnit& c : kColumns)
                    if (name == c.name) unit = &c;
                if (unit == nullptr) {
                    for (const char* prefix : kQuantityPrefixes)
                        if (name.rfind(prefix, 0) == 0)
                            throw DataError(where(source, lineNo, fields[i].column) + "column '" + name +
                                            "': a unit this reader does not know (columns: " + knownColumns() + ")");
                    continue;  // another column: not part of the track
                }
                // The map holds one column per quantity. With both altitude_ft and altitude_m in
                // the header, the second insertion fails and the file is refused, since it would
                // be unclear which one counts.
                if (!columns.try_emplace(unit->quantity, i, unit).second)
                    throw DataError(where(source, lineNo, fields[i].column) + "column '" + name +
                                    "' says again what another column says");
                // Handed to RecordedTrack at the end: heading_deg is magnetic, heading_true_deg is
                // not. One flag is enough because the map admits a single heading column.
                if (unit->quantity == Quantity::Heading) magnetic = unit->magnetic;
            }
            for (const auto& [q, what] : {std::pair{Quantity::Time, "time (time_s or time)"}, std::pair{Quantity::Lat, "lat_deg"},
                                          std::pair{Quantity::Lon, "lon_deg"},
                                          std::pair{Quantity::Altitude, "altitude (altitude_ft or altitude_m)"}})
                if (!columns.count(q))
                    throw DataError(where(source, lineNo) + "the header names no " + what + " column (columns: " +
                                    knownColumns() + ")");
            continue;
        }
        TrackPoint p;
        p.line = static_cast<int>(lineNo);
        for (const auto& [q, column] : columns) {
            const auto [index, unit] = column;
            // Tested per named column, so a short row passes as long as it reaches the columns in
            // use, and surplus fields are ignored. The error points just past the end of the line,
            // where the field would have been.
            if (index >= fields.size())
                throw DataError(where(source, lineNo, static_cast<long>(line.size()) + 1) + "the row has no '" +
                                unit->name + "' field");
            const CsvField& f = fields[index];
            const bool optional = q == Quantity::Heading || q == Quantity::GroundSpeed || q == Quantity::VerticalSpeed;
            if (optional && trimmed(f.text).empty() && q != Quantity::Heading) continue;
            std::optional<double> v;
            if (q == Quantity::Time && unit->toSi == 0.0) {
                v = isoTimeSeconds(trimmed(f.text));
                if (!v) throw DataError(where(source, lineNo, f.column) + "'" + f.text + "' is not an ISO 8601 time");
            } else {
                v = decimal(f.text);
                if (!v) throw DataError(where(source, lineNo, f.column) + "'" + f.text + "' is not a number (" + unit->name + ")");
                *v *= unit->toSi;
            }
            switch (q) {
            case Quantity::Time: p.timeS = *v; break;
            case Quantity::Lat: p.position.latDeg = *v; break;
            case Quantity::Lon: p.position.lonDeg = *v; break;
            case Quantity::Altitude: p.altitudeM = *v; break;
            case Quantity::Heading: p.headingDeg = *v; break;
            case Quantity::GroundSpeed: p.groundSpeedMps = *v; break;
            case Quantity::VerticalSpeed: p.verticalSpeedMps = *v; break;
            }
        }
        // Checked after the loop, when both coordinates are set. The message points at the
        // latitude field, whichever of the two is out of range.
        if (!isValid(p.position))
            throw DataError(where(source, lineNo, fields[columns.at(Quantity::Lat).first].column) +
                            "latitude/longitude out of range");
        points.push_back(p);
    }
    if (!header) throw DataError(source + ": empty: a track CSV starts with a header naming its columns");
    if (points.empty()) throw DataError(source + ": no rows after the header");
    return RecordedTrack(source, std::move(points), magnetic);
}

// Picks the parser by extension alone, without looking at the content. An unsupported extension is
// refused before the file is read.
RecordedTrack readTrack(const std::filesystem::path& file) {
    const std::string extension = lower(file.extension().string());
    if (extension != ".gpx" && extension != ".igc" && extension != ".csv")
        throw DataError(file.string() + ": not a track file this bench reads (.gpx, .igc or .csv)");
    std::string bytes;
    try {
        bytes = readInputFile(file, kTrackFile);
    } catch (const InputFileError& e) {
        // Rethrown as DataError so that callers meet a failed read and a malformed track as the
        // same type, with the original message kept.
        throw DataError(e.what());
    }
    if (extension == ".gpx") return parseGpx(bytes, file.string());
    if (extension == ".igc") return parseIgc(bytes, file.string());
    return parseTrackCsv(bytes, file.string());
}

}  // namespace bench::sim
