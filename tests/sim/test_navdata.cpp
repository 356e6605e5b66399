// The nav.dat and fix.dat readers: the records they keep, gzip input, malformed files, and the
// look-ups on the Seattle extract.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "bench/sim/navdata.h"
#include "bench/sim/units.h"
#include "sim_fixture.h"
#include "tests/support/test_folder.h"

namespace simtest {
namespace {

using namespace std::string_literals;

const char* const kNavHeader =
    "I\r\n810 Version - test data. This data is free software; GNU General Public License.\r\n\r\n";

class TempDir : public test_support::TestFolder {
protected:

    // Binary mode keeps CR LF and NUL bytes exactly as the test wrote them, on any platform. The
    // stream is a temporary, so it is flushed and closed at the end of that statement, before the
    // path is handed to a reader.
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        const auto path = root_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The gzip twin of write(): same content, so a test can feed one text to the reader both ways.
    // The length is passed explicitly, which carries NUL bytes through. gzclose() writes out what
    // is still buffered and the gzip trailer, so it has to come before the file is read.
    std::filesystem::path writeGz(const std::string& name, const std::string& content) const {
        const auto path = root_ / name;
        gzFile f = gzopen(path.c_str(), "wb");
        gzwrite(f, content.data(), static_cast<unsigned>(content.size()));
        gzclose(f);
        return path;
    }
};

// One record for each row code the tests expect to be kept (2, 3, 4, 6, 7, 12, 13), in the order
// in which ReadsEveryRowKindWithItsOwnField indexes them. The record after 99 is well formed on
// purpose: if reading went on past the end line, the station count would be 8 instead of 7.
const std::string kGoodNav = std::string(kNavHeader) +
    "2  47.41058333 -122.83886111      0   274  50    0.0 CAN  CARNEY NDB\r\n"
    "3  47.43536111 -122.30961111    354 11680 130   19.0 SEA  SEATTLE VORTAC\r\n"
    "4  47.42939200 -122.30805600    338 11030  18     180.343 ISNQ KSEA 16L ILS-cat-I\r\n"
    "6  47.46081700 -122.30939400    425 11030  10  300180.343 ISNQ KSEA 16L GS\r\n"
    "7  47.63248700 -122.38949000    142     0   0     150.281 ---- KBFI 13R OM\r\n"
    "12  47.43569722 -122.30999167    354 11680 130    0.0 SEA  SEATTLE VORTAC\r\n"
    "13  48.35489700 -122.66173600     51 11380 130    0.4 NUW  WHIDBEY ISLAND TACAN\r\n"
    "99\r\n"
    "3  10.0 10.0 0 11000 40 0.0 AFTER  records after the end line are not read\r\n";

// The seventh column means something different for each kind: slaved variation for a VOR, course
// for a localizer or marker, bias for a DME. For a glideslope it packs two values: 300180.343 is
// an angle of 300 hundredths of a degree, 3.00, in front of the course 180.343.
TEST_F(TempDir, ReadsEveryRowKindWithItsOwnField) {
    NavDatabase db;
    db.readNavaids(write("nav.dat", kGoodNav));
    ASSERT_EQ(db.stations().size(), 7u);
    const auto& s = db.stations();
    EXPECT_EQ(s[0].kind, StationKind::Ndb);
    EXPECT_EQ(s[0].frequencyKHz, 274);
    EXPECT_EQ(s[0].name, "CARNEY NDB");
    EXPECT_EQ(s[1].kind, StationKind::Vor);
    // VOR frequencies are stored in the file in units of 10 kHz, so 11680 becomes 116800 kHz,
    // while the NDB's 274 is already in kHz and stays as it is.
    EXPECT_EQ(s[1].frequencyKHz, 116800);
    EXPECT_EQ(s[1].slavedVariationDeg, 19.0);
    EXPECT_EQ(s[1].rangeNm, 130.0);
    EXPECT_EQ(s[1].elevationFt, 354.0);
    EXPECT_DOUBLE_EQ(s[1].position.latDeg, 47.43536111);
    EXPECT_DOUBLE_EQ(s[1].position.lonDeg, -122.30961111);
    EXPECT_EQ(s[2].kind, StationKind::IlsLocalizer);
    EXPECT_DOUBLE_EQ(s[2].courseTrueDeg, 180.343);
    EXPECT_EQ(s[2].name, "KSEA 16L ILS-cat-I");
    EXPECT_EQ(s[3].kind, StationKind::Glideslope);
    EXPECT_DOUBLE_EQ(s[3].glideslopeAngleDeg, 3.0);
    // A tolerance instead of EXPECT_DOUBLE_EQ: the course is what remains of 300180.343 once the
    // angle is taken off, and a double of that size is too coarse to leave 180.343 exact to the
    // last bits.
    EXPECT_NEAR(s[3].courseTrueDeg, 180.343, 1e-9);
    EXPECT_EQ(s[4].kind, StationKind::OuterMarker);
    EXPECT_DOUBLE_EQ(s[4].courseTrueDeg, 150.281);
    EXPECT_EQ(s[6].kind, StationKind::StandaloneDme);
    EXPECT_DOUBLE_EQ(s[6].dmeBiasNm, 0.4);
    // The look-ups return pointers to the database's own records, so addresses are compared, not
    // contents. The ISNQ localizer finds its glideslope and SEA its DME row; ISNQ has no DME row
    // in this text, hence the nullptr.
    EXPECT_EQ(db.glideslopeFor(s[2]), &s[3]);
    EXPECT_EQ(db.dmeFor(s[1]), &s[5]);
    EXPECT_EQ(db.dmeFor(s[2]), nullptr);
}

TEST_F(TempDir, GzipAndPlainFilesReadAlike) {
    NavDatabase plain, packed;
    plain.readNavaids(write("nav.dat", kGoodNav));
    packed.readNavaids(writeGz("nav.dat.gz", kGoodNav));
    ASSERT_EQ(packed.stations().size(), plain.stations().size());
    for (size_t i = 0; i < plain.stations().size(); ++i) {
        EXPECT_EQ(packed.stations()[i].ident, plain.stations()[i].ident);
        EXPECT_EQ(packed.stations()[i].position.latDeg, plain.stations()[i].position.latDeg);
    }
    // Unix line ends read the same as CR LF.
    std::string lfText = kGoodNav;
    std::erase(lfText, '\r');
    NavDatabase lf;
    lf.readNavaids(write("lf.dat", lfText));
    EXPECT_EQ(lf.stations().size(), plain.stations().size());
    // The complete name shows that the reader takes off a CR only where there is one: cutting the
    // last character blindly would turn "ILS-cat-I" into "ILS-cat-".
    EXPECT_EQ(lf.stations()[2].name, "KSEA 16L ILS-cat-I");
}

// The records differ in leading blanks and spacing, and one has a negative latitude. SYDNY is
// found from about 30 nm away but not from Seattle, so a matching name alone is not enough for
// findFix().
TEST_F(TempDir, ReadsFixes) {
    NavDatabase db;
    db.readFixes(write("fix.dat", "I\n600 Version - test\n\n 47.382653 -122.452814 ANVIL\n"
                                  " -33.5  151.25 SYDNY\n99\n"));
    ASSERT_EQ(db.fixes().size(), 2u);
    EXPECT_EQ(db.fixes()[0].name, "ANVIL");
    EXPECT_DOUBLE_EQ(db.fixes()[1].position.latDeg, -33.5);
    EXPECT_EQ(db.findFix("SYDNY", {-34.0, 151.0}), &db.fixes()[1]);
    EXPECT_EQ(db.findFix("SYDNY", {47.0, -122.0}), nullptr);  // too far from where we look
}

struct MalformedCase {
    const char* what;
    // A std::string and not a const char*, because two of the cases hold a NUL and a C string
    // would end there.
    std::string line;          // the bad line, placed as line 5 of the file
    const char* messagePart;
};

// Takes the parameter through WithParamInterface because TempDir already brings in the gtest Test
// base; TestWithParam would add a second one.
class MalformedNav : public TempDir, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedNav, ErrorNamesFileAndLine) {
    const MalformedCase c = GetParam();
    const std::string content = std::string(kNavHeader) +
                                "2  47.41058333 -122.83886111 0 274 50 0.0 CAN  CARNEY NDB\r\n" + c.line +
                                "\r\n99\r\n";
    const auto path = write("bad.dat", content);
    NavDatabase db;
    try {
        db.readNavaids(path);
        // FAIL() leaves the test here when nothing was thrown. An exception of another type is not
        // caught below and fails the test as well.
        FAIL() << "no error for " << c.what;
    } catch (const DataError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path.string() + ":5:"), std::string::npos) << message;
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    }
}

// Each line breaks one rule. The first has 7 fields; the over-long one has only two, so it fails
// on the count and not on its length. 180.343 in a glideslope row has no angle digits in front of
// the course. The s suffix keeps the bytes after a NUL, and "\0" stands in a literal of its own
// because "\03" would be read as a single octal escape. Column 42 counts from 1: "SEA SEA" ends at
// column 41.
INSTANTIATE_TEST_SUITE_P(Lines, MalformedNav, ::testing::Values(
    MalformedCase{"too few fields", "3  47.4 -122.3 354 11680 130 19.0", "expected 8 fields"},
    MalformedCase{"text for a number", "3  47.4 -122.3 354 11680 far 19.0 SEA SEATTLE", "bad range 'far'"},
    MalformedCase{"latitude out of range", "3  95.0 -122.3 354 11680 130 19.0 SEA SEATTLE", "out of range"},
    MalformedCase{"longitude out of range", "3  47.0 -190.3 354 11680 130 19.0 SEA SEATTLE", "out of range"},
    MalformedCase{"not a number", "3  nan -122.3 354 11680 130 19.0 SEA SEATTLE", "bad latitude"},
    MalformedCase{"trailing junk in a number", "3  47.4x -122.3 354 11680 130 19.0 SEA SEATTLE", "bad latitude"},
    MalformedCase{"unknown row code", "17  47.4 -122.3 354 11680 130 19.0 SEA SEATTLE", "unknown row code 17"},
    MalformedCase{"negative frequency", "3  47.4 -122.3 354 -11680 130 19.0 SEA SEATTLE", "negative"},
    MalformedCase{"huge frequency", "3  47.4 -122.3 354 99999999999 130 19.0 SEA SEATTLE", "bad frequency"},
    MalformedCase{"glideslope without angle", "6  47.4 -122.3 425 11030 10 180.343 ISNQ GS", "glideslope angle"},
    MalformedCase{"over-long line", "3 " + std::string(10000, '7'), "expected 8 fields"},
    MalformedCase{"a NUL in the name", "3  47.4 -122.3 354 11680 130 19.0 SEA SEA\0TTLE"s,
                  "a NUL byte at column 42 in '3  47.4 -122.3 354 11680 130 19.0 SEA SEA\\x00TTLE'"},
    MalformedCase{"a NUL at the start", "\0" "3  47.4 -122.3 354 11680 130 19.0 SEA SEATTLE"s,
                  "a NUL byte at column 1"}));

TEST_F(TempDir, ALineWithANulIsKeptWholeAndNamedByItsNumber) {
    // The NUL is in line 5; the record after it is line 6 and is read on its own.
    const std::string content = std::string(kNavHeader) +
                                "2  47.41058333 -122.83886111 0 274 50 0.0 CAN  CARNEY NDB\r\n" +
                                "3  47.4 -122.3 354 11680 130 19.0 SEA SEA\0TTLE\r\n"s +
                                "13  48.35489700 -122.66173600 51 11380 130 0.4 NUW  WHIDBEY ISLAND TACAN\r\n99\r\n";
    // Both forms go through the same checks, since the NUL must neither end the line early nor
    // shift the count of lines in either of them.
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const auto path = gzip ? writeGz("nul.dat.gz", content) : write("nul.dat", content);
        NavDatabase db;
        // The second argument turns on skipping: a bad record goes to skippedLines() with its
        // message instead of raising DataError.
        db.readNavaids(path, true);
        ASSERT_EQ(db.stations().size(), 2u);
        EXPECT_EQ(db.stations()[0].ident, "CAN");
        EXPECT_EQ(db.stations()[1].ident, "NUW");
        EXPECT_EQ(db.stations()[1].name, "WHIDBEY ISLAND TACAN");
        ASSERT_EQ(db.skippedLines().size(), 1u);
        // rfind() with position 0 can match only at the very start, so this checks that the entry
        // begins with the path and line number.
        EXPECT_EQ(db.skippedLines()[0].rfind(path.string() + ":5: a NUL byte at column 42", 0), 0u) << db.skippedLines()[0];
        EXPECT_THROW(NavDatabase().readNavaids(path), DataError) << "without skipping, the line is an error";
    }
}

TEST_F(TempDir, WhatIsNotAFileIsNamedForWhatItIs) {
    // The messages are compared whole and carry no line number, as no line was read. /dev/null is
    // the subtle case: it can be opened and reads as empty, so only a look at the file's type
    // tells it from an empty file.
    const struct {
        std::filesystem::path path;
        const char* expected;
    } cases[] = {
        {root_ / "missing.dat", ": cannot be read: no such file"},
        {root_, ": cannot be read: a directory, not a file"},
        {"/dev/null", ": cannot be read: not a regular file (a device)"},
    };
    for (const auto& c : cases) {
        try {
            NavDatabase().readNavaids(c.path);
            // ADD_FAILURE() and not FAIL(), so that the remaining cases still run.
            ADD_FAILURE() << c.path << " was read";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.path.string() + c.expected);
        }
    }
}

TEST_F(TempDir, SkippingLeavesOutBadLinesAndListsThem) {
    // As in the 2013.10 data: a glideslope line without its frequency, between good lines.
    const std::string content = std::string(kNavHeader) +
                                "2  47.41058333 -122.83886111 0 274 50 0.0 CAN  CARNEY NDB\r\n"
                                "6  40.75644400  016.94085000   1184        10  300321.163  LIBV 32L GS\r\n"
                                "3  47.43536111 -122.30961111 354 11680 130 19.0 SEA  SEATTLE VORTAC\r\n99\r\n";
    const auto path = write("nav.dat", content);
    NavDatabase strict;
    EXPECT_THROW(strict.readNavaids(path), DataError);
    EXPECT_TRUE(strict.stations().empty());

    NavDatabase lenient;
    lenient.readNavaids(path, true);
    ASSERT_EQ(lenient.stations().size(), 2u);
    EXPECT_EQ(lenient.stations()[1].ident, "SEA");
    ASSERT_EQ(lenient.skippedLines().size(), 1u);
    EXPECT_NE(lenient.skippedLines()[0].find(path.string() + ":5: bad range '300321.163'"), std::string::npos)
        << lenient.skippedLines()[0];

    // A file cut short stays an error: skipping is for single records only.
    const auto cut = write("cut.dat", std::string(kNavHeader) + "2  47.4 -122.8 0 274 50 0.0 CAN  CARNEY NDB\r\n");
    EXPECT_THROW(lenient.readNavaids(cut, true), DataError);
}

// One database goes through all the failing reads in turn, so the last check covers the whole
// series: a record left behind by any of them would show up there.
TEST_F(TempDir, TruncatedAndUnreadableFilesAreErrorsNotCrashes) {
    NavDatabase db;
    // No end line: the file was cut short.
    const auto cut = write("cut.dat", std::string(kNavHeader) + "2  47.4 -122.8 0 274 50 0.0 CAN  CARNEY NDB\r\n");
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // DataError. The line named is 4, the last one present: three of header and one record.
    EXPECT_THROW(
        {
            try {
                db.readNavaids(cut);
            } catch (const DataError& e) {
                EXPECT_NE(std::string(e.what()).find(cut.string() + ":4: file ends without the end line 99"),
                          std::string::npos)
                    << e.what();
                throw;
            }
        },
        DataError);
    // Only a header line.
    EXPECT_THROW(db.readNavaids(write("short.dat", "I\n")), DataError);
    // No such file.
    EXPECT_THROW(db.readNavaids(root_ / "missing.dat"), DataError);
    // A gzip file broken off in the middle.
    std::string big = kNavHeader;
    for (int i = 0; i < 2000; ++i) big += "2  47.41058333 -122.83886111 0 274 50 0.0 N" + std::to_string(i) + " NDB\r\n";
    big += "99\r\n";
    const auto gz = writeGz("broken.dat.gz", big);
    std::filesystem::resize_file(gz, std::filesystem::file_size(gz) / 2);
    try {
        db.readNavaids(gz);
        FAIL() << "no error for a truncated gzip file";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(gz.string() + ":"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(db.stations().empty()) << "a file that fails adds nothing";
}

TEST(SeattleExtract, HoldsTheStationsTheScenariosFly) {
    const auto db = seattle();
    // The exact counts tie the test to this extract; they have to be updated together with the
    // data files.
    EXPECT_EQ(db->stations().size(), 92u);
    EXPECT_EQ(db->fixes().size(), 607u);

    const Station* sea = db->findStation("SEA", {StationKind::Vor}, {47.43, -122.31});
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->name, "SEATTLE VORTAC");
    EXPECT_EQ(sea->frequencyKHz, 116800);
    EXPECT_EQ(sea->slavedVariationDeg, 19.0);
    ASSERT_NE(db->dmeFor(*sea), nullptr);

    const Station* isnq = db->findRunwayLocalizer("KSEA", "16L");
    ASSERT_NE(isnq, nullptr);
    EXPECT_EQ(isnq->ident, "ISNQ");
    // Searching by runway and searching by ident must lead to the same record, not just to equal
    // ones, so the pointers are compared.
    EXPECT_EQ(isnq, db->findStation("ISNQ", {StationKind::IlsLocalizer}, {47.4, -122.3}));
    const Station* gs = db->glideslopeFor(*isnq);
    ASSERT_NE(gs, nullptr);
    EXPECT_DOUBLE_EQ(gs->glideslopeAngleDeg, 3.0);
    EXPECT_NE(db->dmeFor(*isnq), nullptr);
    // 34R shares ISNQ's frequency and DME site but is a different localizer.
    const Station* isea = db->findRunwayLocalizer("KSEA", "34R");
    ASSERT_NE(isea, nullptr);
    EXPECT_EQ(isea->ident, "ISEA");
    EXPECT_EQ(isea->frequencyKHz, isnq->frequencyKHz);
    EXPECT_EQ(db->findRunwayLocalizer("KSEA", "16"), nullptr);  // a whole runway name, not a prefix

    // The variation near Seattle is the nearest VOR's.
    EXPECT_EQ(db->magneticVariationDeg({47.44, -122.31}), 19.0);
    EXPECT_EQ(db->magneticVariationDeg({47.15, -122.48}), 22.0);  // McChord VORTAC
    EXPECT_NE(db->findFix("ANVIL", {47.4, -122.4}), nullptr);
}

// A frequency search looks only at a band of latitudes: it must still find what a search of
// every station finds, at the band's edges, by the pole and across the date line alike.
constexpr int32_t kFrequencyKHz = 110300;

// Compares nearestOnFrequency() with a plain scan of all stations over a grid of positions, then
// checks chosen spots by name. The stations are placed for the hard cases: unequal ranges, the
// pole, the date line, a tie, a kind not asked for and another frequency.
TEST(FrequencySearch, FindsWhatASearchOfEveryStationFinds) {
    NavDatabase db;
    const auto add = [&db](StationKind kind, LatLon p, double rangeNm, std::string ident,
                           int32_t frequencyKHz = kFrequencyKHz) {
        db.addStation(station(kind, p, frequencyKHz, rangeNm, std::move(ident)));
    };
    // The order of these calls matters: A and A2 stand at the same place with the same range, and
    // only the order of adding decides which one is found.
    add(StationKind::Vor, {60.0, 10.0}, 100, "A");
    add(StationKind::IlsLocalizer, {61.5, 10.0}, 18, "B");
    add(StationKind::Vor, {62.0, 10.5}, 200, "C");     // the longest range sets the band
    add(StationKind::Vor, {89.5, 0.0}, 60, "D");
    add(StationKind::Vor, {10.0, 179.9}, 40, "E");
    add(StationKind::Localizer, {10.0, -179.9}, 40, "F");
    add(StationKind::Dme, {60.0, 10.05}, 100, "G");    // not a kind a NAV receiver tunes
    add(StationKind::Vor, {60.0, 10.0}, 100, "A2");    // read after A at the same place
    add(StationKind::Vor, {57.0, 10.0}, 100, "I");
    add(StationKind::Vor, {60.2, 10.0}, 100, "J", 110350);  // another frequency
    const std::initializer_list<StationKind> kinds = {StationKind::Vor, StationKind::IlsLocalizer,
                                                      StationKind::Localizer};

    // The reference answer: the nearest station among those whose own range reaches the position.
    // A closer station with a short range does not hide a farther one with a long range, as with B
    // (18 nm) and C (200 nm). The strict d < bestM keeps the first of two equally distant
    // stations.
    const auto searchOfAll = [&](LatLon near) -> const Station* {
        const Station* best = nullptr;
        double bestM = 0.0;
        for (const Station& s : db.stations()) {
            if (s.frequencyKHz != kFrequencyKHz || std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end())
                continue;
            const double d = approxDistanceM(near, s.position);
            if (d <= s.rangeNm * kMetresPerNm && (best == nullptr || d < bestM)) {
                best = &s;
                bestM = d;
            }
        }
        return best;
    };
    // Turns a missing station into "none", so that null results can be compared too and a failure
    // prints idents instead of addresses.
    const auto ident = [](const Station* s) { return s == nullptr ? std::string("none") : s->ident; };

    int received = 0;
    // 0.25 is exact in binary, so the loop hits 90.0 itself and the pole is included: 341
    // latitudes by 11 longitudes, 3751 positions.
    for (double latDeg = 5.0; latDeg <= 90.0; latDeg += 0.25) {
        for (const double lonDeg : {-179.99, -179.5, -120.0, 0.0, 9.0, 10.0, 10.5, 12.0, 90.0, 179.5, 179.99}) {
            const LatLon near{latDeg, lonDeg};
            const Station* found = db.nearestOnFrequency(kFrequencyKHz, kinds, near);
            EXPECT_EQ(ident(found), ident(searchOfAll(near))) << latDeg << ", " << lonDeg;
            received += found != nullptr;
        }
    }
    // Guards against an empty success: if both searches found nothing anywhere, the comparisons
    // above would all pass.
    EXPECT_GT(received, 100);

    // Right at the edge of the longest range (C's) and of a shorter one (I's); on the date line;
    // over the pole.
    const double degPerNm = kMetresPerNm / kMeanEarthRadiusM * kDegPerRad;
    // A nautical mile is about 1/60 degree of latitude, so C's 200 nm end near 65.33 north. The
    // factors 0.9999 and 1.0001 put the position 0.02 nm inside and outside that edge, where no
    // other station reaches.
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {62.0 + 200.0 * degPerNm * 0.9999, 10.5})), "C");
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {62.0 + 200.0 * degPerNm * 1.0001, 10.5})), "none");
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {57.0 - 100.0 * degPerNm * 0.9999, 10.0})), "I");
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {57.0 - 100.0 * degPerNm * 1.0001, 10.0})), "none");
    // F is 0.09 degrees of longitude away and E, across the date line, 0.11; the next line is the
    // mirror image. Subtracting longitudes without wrapping would put the farther side nearly 360
    // degrees off.
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {10.0, -179.99})), "F");
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {10.0, 179.99})), "E");
    // D lies at 89.5 on the other side of the pole: about 0.1 + 0.5 degrees, some 36 nm, within
    // its 60 nm.
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {89.9, -170.0})), "D");
    EXPECT_EQ(ident(db.nearestOnFrequency(kFrequencyKHz, kinds, {60.0, 10.0})), "A") << "the one read first";
    // A is right here and J 12 nm away, but only J is on 110350.
    EXPECT_EQ(ident(db.nearestOnFrequency(110350, kinds, {60.0, 10.0})), "J");
    EXPECT_EQ(db.nearestOnFrequency(110400, kinds, {60.0, 10.0}), nullptr);
}

}  // namespace
}  // namespace simtest
