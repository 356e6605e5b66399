// Recorded tracks: the three formats, what is derived from successive points, the gaps, jumps and
// faults reported with their lines, a track outside the data's area, and the world following one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bench/sim/track.h"
#include "bench/sim/units.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

// Runs short GPX, IGC and CSV texts and hand-built point lists through the track code and checks
// times, positions, units, derived motion and messages. The readers turn text into a RecordedTrack
// whose points keep their source line; input that cannot be used throws DataError, which errorOf
// turns into text, while gaps and jumps stay in the track's notes, which hasNote searches. Points
// built in the tests skip the readers, so the derived values can be held against an exactly known
// motion. The replay test hands a track to a World and moves it by successive steps, so each of
// its checks depends on the steps before it.
std::string csvOf(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& r : rows) text += r + "\n";
    return text;
}

// Looks for a part of a note, so a test can pin the file, line and opening words without repeating
// the whole text. A track without notes gives false.
bool hasNote(const RecordedTrack& t, const std::string& part) {
    for (const std::string& n : t.notes())
        if (n.find(part) != std::string::npos) return true;
    return false;
}

// Catches DataError only; another exception type escapes and fails the test by itself. The message
// is returned as text so that callers can search it for the expected part.
std::string errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const DataError& e) {
        return e.what();
    }
    // Reached when the input was accepted. The marker contains none of the expected message parts,
    // so a missing error shows up as a failed search.
    return "(taken)";
}

TEST(TrackFormats, GpxPointsWithAndWithoutCourseAndSpeed) {
    const std::string gpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"
     xmlns:tpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v2">
  <trk><name>t</name><trkseg>
    <trkpt lat="47.5" lon="-122.3"><ele>1000</ele><time>2024-05-01T23:59:58Z</time>
      <extensions><tpx:TrackPointExtension><tpx:speed>50</tpx:speed><tpx:course>90</tpx:course></tpx:TrackPointExtension></extensions></trkpt>
    <trkpt lat="47.5" lon="-122.29"><ele>1010</ele><time>2024-05-02T00:00:02.5+00:00</time></trkpt>
  </trkseg><trkseg>
    <trkpt lat="47.5" lon="-122.28"><ele>1020</ele><time>2024-05-02T02:00:07.5+02:00</time></trkpt>
  </trkseg></trk>
</gpx>)";
    const RecordedTrack t = parseGpx(gpx, "t.gpx");
    ASSERT_EQ(t.points().size(), 3u);
    EXPECT_EQ(t.points()[0].line, 5);
    // Times count from the first point: 23:59:58 to 00:00:02.5 on the next day is 4.5 s. In the
    // last point 02:00:07.5 at +02:00 is 00:00:07.5 UTC, hence 9.5 s.
    EXPECT_DOUBLE_EQ(t.points()[1].timeS, 4.5);     // across midnight
    EXPECT_DOUBLE_EQ(t.points()[2].timeS, 9.5);     // a zone offset, in the next segment
    EXPECT_EQ(t.points()[0].headingDeg, 90.0);      // from the file
    EXPECT_EQ(t.points()[0].groundSpeedMps, 50.0);
    EXPECT_NEAR(*t.points()[2].headingDeg, 90.0, 0.01);  // from the points: due east
    // The last leg runs from 4.5 s to 9.5 s, so it takes 5 s. With an even change of speed, a
    // leg's average is the mean of the speeds at its ends, so the end speed is twice the average
    // less the speed at the middle point.
    const double legM = inverse({47.5, -122.29}, {47.5, -122.28}).distanceM;
    // The last point has a leg on one side only: carried on by the change from the point before.
    EXPECT_NEAR(*t.points()[2].groundSpeedMps, 2.0 * legM / 5.0 - *t.points()[1].groundSpeedMps, 1e-9);
    // The plain mean of the two legs' climb rates: 10 m in 4.5 s and 10 m in 5 s give about 2.111
    // m/s. Dividing the whole 20 m by 9.5 s would give about 2.105 and miss the tolerance.
    EXPECT_NEAR(*t.points()[1].verticalSpeedMps, 0.5 * (10.0 / 4.5 + 10.0 / 5.0), 1e-9);
    EXPECT_FALSE(t.headingsMagnetic());
    EXPECT_TRUE(t.notes().empty());
}

TEST(TrackFormats, IgcBRecordsWithTheDateAndMidnight) {
    // The fifth line stops after the pressure altitude, so it has no GNSS altitude. One such
    // record refuses the whole file instead of being skipped.
    const std::string igc =
        "AXXXABC flight recorder\r\n"
        "HFDTEDATE:311223,01\r\n"
        "I013638FXA\r\n"
        "B2359584730000N12218000WA0030000350000\r\n"
        "B2359594730000N12217900WA00300\r\n"   // cut short
        "B0000004730000N12217800WA0030000370\r\n";
    EXPECT_NE(errorOf([&] { parseIgc(igc, "t.igc"); }).find("t.igc:5:"), std::string::npos);
    const std::string good =
        "AXXXABC flight recorder\r\n"
        "HFDTE311223\r\n"
        "B2359584730000N12218000WA0030000350\r\n"
        "LXXX a comment\r\n"
        "B0000004730500S12217000EV-001500360\r\n";
    const RecordedTrack t = parseIgc(good, "t.igc");
    ASSERT_EQ(t.points().size(), 2u);
    // The clock falls from 23:59:58 to 00:00:00 under a single date record, and this has to be
    // read as the next day, not as time going back.
    EXPECT_DOUBLE_EQ(t.points()[1].timeS, 2.0);
    EXPECT_NEAR(t.points()[0].position.latDeg, 47.5, 1e-12);
    EXPECT_NEAR(t.points()[0].position.lonDeg, -122.3, 1e-12);
    // Latitude is two digits of degrees, then minutes in thousandths: 4730500S is 47 degrees
    // 30.500 minutes south. Longitude has three digits of degrees, so 12217000E is 122 degrees 17
    // minutes east.
    EXPECT_NEAR(t.points()[1].position.latDeg, -(47.0 + 30.5 / 60.0), 1e-12);
    EXPECT_NEAR(t.points()[1].position.lonDeg, 122.0 + 17.0 / 60.0, 1e-12);
    EXPECT_EQ(t.points()[0].altitudeM, 350.0) << "the GNSS altitude";
    EXPECT_EQ(t.points()[1].line, 5);
    // A jump is only noted: both points are still in the track.
    EXPECT_TRUE(hasNote(t, "t.igc:5: a jump of")) << "from the northern to the southern hemisphere in two seconds";
    // The hemisphere letter is neither N nor S. The latitude starts in column 8, after the B and
    // six digits of time, and the message points there.
    const std::string bad = "B2359584730000X12218000WA0030000350\n";
    EXPECT_NE(errorOf([&] { parseIgc(bad, "t.igc"); }).find("t.igc:1:8: a B record has no latitude"), std::string::npos);
}

TEST(TrackFormats, CsvColumnsByNameAndUnit) {
    // The note column is not one the track uses and is passed over. Its quoted comma must stay
    // inside the field, or the values after it would move one column to the right.
    const RecordedTrack t = parseTrackCsv(csvOf({
        "note,time_s,lat_deg,lon_deg,altitude_ft,heading_deg,ground_speed_kt,vertical_speed_fpm",
        "\"a, b\",10,47.5,-122.3,1000,90,120,600",
        "c,11,47.5,-122.299,1010,91,121,",
    }), "t.csv");
    ASSERT_EQ(t.points().size(), 2u);
    EXPECT_TRUE(t.headingsMagnetic()) << "heading_deg is magnetic, as in the bench's trace";
    EXPECT_DOUBLE_EQ(t.points()[0].altitudeM, 304.8);
    EXPECT_DOUBLE_EQ(*t.points()[0].groundSpeedMps, 120.0 * kMetresPerNm / 3600.0);
    EXPECT_DOUBLE_EQ(*t.points()[0].verticalSpeedMps, 600.0 * kMetresPerFoot / 60.0);
    // The 10 ft climbed in the one second between the rows gives 3.048 m/s, which is also the 600
    // ft/min stated in the first row.
    EXPECT_NEAR(*t.points()[1].verticalSpeedMps, 10.0 * kMetresPerFoot, 1e-9) << "an empty cell: from the points";
    EXPECT_EQ(t.points()[1].line, 3);
    // A time column holds ISO times where time_s holds seconds, and heading_true_deg marks the
    // headings as true instead of magnetic.
    const RecordedTrack iso = parseTrackCsv(csvOf({"time,lat_deg,lon_deg,altitude_m,heading_true_deg",
                                                   "2020-01-01T10:00:00Z,47,-122,100,10",
                                                   "2020-01-01T10:00:01.5Z,47.001,-122,100,10"}),
                                            "iso.csv");
    EXPECT_DOUBLE_EQ(iso.points()[1].timeS, 1.5);
    EXPECT_FALSE(iso.headingsMagnetic());

    struct Bad { const char* name; std::string text; std::string part; };
    // Columns count from 1. In the first header the three names before the altitude take 7 + 8 + 8
    // characters with their commas, so the altitude starts at 24; the second altitude of the
    // repeated pair starts 11 further on, at 35. The short row has nine characters, and its
    // message points just past them at column 10.
    const Bad cases[] = {
        {"unknown unit", csvOf({"time_s,lat_deg,lon_deg,altitude_km", "0,47,-122,1"}), "t.csv:1:24: column 'altitude_km': a unit"},
        {"no altitude", csvOf({"time_s,lat_deg,lon_deg", "0,47,-122"}), "t.csv:1: the header names no altitude"},
        {"twice", csvOf({"time_s,lat_deg,lon_deg,altitude_m,altitude_ft", "0,47,-122,1,1"}), "t.csv:1:35: column 'altitude_ft' says again"},
        {"bad number", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "0,47,-122,1", "1,47.0x,-122,1"}), "t.csv:3:3: '47.0x' is not a number (lat_deg)"},
        {"short row", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "0,47,-122"}), "t.csv:2:10: the row has no 'altitude_m' field"},
        {"open quote", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "\"0,47,-122,1"}), "t.csv:2:1: a quoted field is not closed"},
        {"backwards", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "5,47,-122,1", "4,47,-122,1"}), "t.csv:3: the time goes back 1.000 s from the point of line 2"},
        {"latitude", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "0,97,-122,1"}), "t.csv:2:3: latitude/longitude out of range"},
        {"too high", csvOf({"time_s,lat_deg,lon_deg,altitude_m", "0,47,-122,40000"}), "t.csv:2: altitude 40000.0 m is outside"},
        {"header only", csvOf({"time_s,lat_deg,lon_deg,altitude_m"}), "t.csv: no rows after the header"},
    };
    // The streamed text is evaluated only when the check fails, so the second parse runs just to
    // show the message that came instead.
    for (const Bad& b : cases) EXPECT_NE(errorOf([&] { parseTrackCsv(b.text, "t.csv"); }).find(b.part), std::string::npos)
        << b.name << ": " << errorOf([&] { parseTrackCsv(b.text, "t.csv"); });
}

TEST(TrackFormats, GpxFaultsNameLineAndColumn) {
    struct Bad { const char* name; std::string text; std::string part; };
    const std::string head = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    // The bad latitude case has no time either, yet the latitude is what must be reported, so the
    // attributes are checked before the missing time.
    const Bad cases[] = {
        {"not closed", head + "<trkpt lat=\"47\" lon=\"-122\"><time>2020-01-01T00:00:00Z</time>\n</trkseg>", "t.gpx:4:3: not valid XML: mismatched tag"},
        {"no time", head + "<trkpt lat=\"47\" lon=\"-122\"><ele>5</ele></trkpt></trkseg></trk></gpx>", "a <trkpt> without <time>"},
        {"bad time", head + "<trkpt lat=\"47\" lon=\"-122\"><time>yesterday</time></trkpt></trkseg></trk></gpx>", "<time> is not an ISO 8601 time: 'yesterday'"},
        {"bad latitude", head + "<trkpt lat=\"north\" lon=\"-122\"></trkpt></trkseg></trk></gpx>", "t.gpx:3:1: lat=\"north\" is not a latitude"},
        {"no points", head + "</trkseg></trk></gpx>", "t.gpx: no track points"},
        {"not gpx", "<kml></kml>", "t.gpx:1:1: not a GPX file: the document is <kml>"},
        {"bad ele", head + "<trkpt lat=\"47\" lon=\"-122\"><ele>high</ele><time>2020-01-01T00:00:00Z</time></trkpt></trkseg></trk></gpx>", "<ele> is not a number of metres: 'high'"},
    };
    for (const Bad& b : cases) EXPECT_NE(errorOf([&] { parseGpx(b.text, "t.gpx"); }).find(b.part), std::string::npos)
        << b.name << ": " << errorOf([&] { parseGpx(b.text, "t.gpx"); });
    EXPECT_NE(errorOf([] { readTrack("no/such/track.gpx"); }).find("no/such/track.gpx: cannot be read"), std::string::npos);
    EXPECT_NE(errorOf([] { readTrack(extractNavDat()); }).find("not a track file this bench reads (.gpx, .igc or .csv)"),
              std::string::npos);
}

// Points of a known motion without headings or speeds: a steady climb along a geodesic, and a
// steady standard-rate turn. What is derived matches the motion, and between the points the
// aircraft is where the motion puts it.
TEST(TrackDerived, HeadingSpeedAndClimbFromSuccessivePoints) {
    std::vector<TrackPoint> straight;
    for (int i = 0; i < 6; ++i) {
        double azimuthAtEnd = 0.0;
        // Points lie 200 m apart every 2 s, which is 100 m/s, and gain 10 m each, which is 5 m/s.
        const LatLon p = direct(kVorPos, 45.0, 100.0 * i * 2.0, &azimuthAtEnd);
        straight.push_back(TrackPoint{.timeS = 2.0 * i, .position = p, .altitudeM = 500.0 + 10.0 * i, .headingDeg = {},
                                      .groundSpeedMps = {}, .verticalSpeedMps = {}, .line = i + 2});
    }
    const RecordedTrack s("straight", straight);
    for (const TrackPoint& p : s.points()) {
        EXPECT_NEAR(*p.groundSpeedMps, 100.0, 1e-6);
        EXPECT_NEAR(*p.verticalSpeedMps, 5.0, 1e-9);
    }
    // Only the first point is held to 45 degrees, because the azimuth of a geodesic changes along
    // the way as the meridians converge.
    EXPECT_NEAR(*s.points()[0].headingDeg, 45.0, 1e-9);
    // Halfway between the points at 2 s and 4 s, whose altitudes are 510 m and 520 m.
    EXPECT_NEAR(s.at(3.0).altitudeM, 515.0, 1e-9);
    EXPECT_NEAR(inverse(s.at(3.0).position, direct(kVorPos, 45.0, 300.0)).distanceM, 0.0, 0.01);

    // A right turn at 3 deg/s and 80 m/s about a centre east of the start, sampled every 2 s.
    const double radiusM = 80.0 / (3.0 * kRadPerDeg);
    const LatLon centre = direct(kVorPos, 90.0, radiusM);
    // The start lies west of the centre, at bearing 270. The bearing grows by 3 degrees each
    // second, so the motion is clockwise.
    const auto onTurn = [&](double t) { return direct(centre, 270.0 + 3.0 * t, radiusM); };
    // The azimuth at the far end of the radius points outward, and 90 degrees more is the tangent
    // of a clockwise turn: 270 + 90 is north at the start. It is taken at the aircraft, not at the
    // centre, because north differs slightly between them.
    const auto headingAt = [&](double t) { return inverse(centre, onTurn(t)).azimuthAtEndDeg + 90.0; };
    std::vector<TrackPoint> turn;
    for (int i = 0; i <= 20; ++i)
        turn.push_back(TrackPoint{.timeS = 2.0 * i, .position = onTurn(2.0 * i), .altitudeM = 500.0 + 0.1 * i * i,
                                  .headingDeg = {}, .groundSpeedMps = {}, .verticalSpeedMps = {}, .line = i + 1});
    const RecordedTrack t("turn", turn);
    for (size_t i = 0; i < t.points().size(); ++i) {
        const double time = t.points()[i].timeS;
        EXPECT_NEAR(angleBetween(*t.points()[i].headingDeg, headingAt(time)), 0.0, 0.005) << "point " << i;
        EXPECT_NEAR(*t.points()[i].groundSpeedMps, 80.0, 0.01) << "point " << i;
        // With i = t / 2 the altitude is 500 + 0.025 t^2, so the climb rate is 0.05 t. For even
        // steps the mean of two neighbouring legs gives this exactly, and carrying the change on
        // does so at both ends.
        EXPECT_NEAR(*t.points()[i].verticalSpeedMps, 0.05 * time, 1e-9) << "point " << i << ": climbing faster and faster";
    }
    // Samples are 6 degrees of turn apart, so a straight line between them would run about 2.1 m
    // inside the arc at its middle. The 5 cm tolerance therefore demands a curved path.
    for (double time : {1.0, 7.5, 20.3, 39.9}) {
        EXPECT_NEAR(inverse(t.at(time).position, onTurn(time)).distanceM, 0.0, 0.05) << "on the arc at " << time;
        EXPECT_NEAR(angleBetween(t.at(time).headingDeg, headingAt(time)), 0.0, 0.005);
    }
    EXPECT_TRUE(t.notes().empty());
}

TEST(TrackNotes, GapsJumpsAndRepeatsAreNamedByLine) {
    const RecordedTrack t = parseTrackCsv(csvOf({
        "time_s,lat_deg,lon_deg,altitude_m",
        "0,47.0,-122.0,1000",
        "1,47.0,-121.999,1000",
        "2,47.0,-121.998,1000",
        "62,47.0,-121.97,1000",     // line 5: a minute without points
        "63,47.0,-121.969,1000",
        "63,47.0,-121.969,1000",    // line 7: the same again: left out quietly
        "64,47.2,-121.968,1000",    // line 8: 12 nm in a second
        "64,47.2,-121.9,1000",      // line 9: the same time, elsewhere
        "65,47.2,-121.967,1500",    // line 10: 500 m up in a second
    }), "t.csv");
    EXPECT_EQ(t.points().size(), 7u);
    EXPECT_TRUE(hasNote(t, "t.csv:5: a gap of 60.0 s after the point of line 4 (at 0:00:02)")) << ::testing::PrintToString(t.notes());
    // 0.2 degrees of latitude is 12 minutes of arc, or about 12 nm.
    EXPECT_TRUE(hasNote(t, "t.csv:8: a jump of 12.0"));
    EXPECT_TRUE(hasNote(t, "t.csv:9: a second point at the time of line 8, elsewhere: left out"));
    EXPECT_TRUE(hasNote(t, "t.csv:10: a jump of 1640 ft in 1.0 s"));
    EXPECT_FALSE(hasNote(t, "t.csv:7:"));
    EXPECT_EQ(t.notes().size(), 4u);
    // Across the gap the aircraft flies straight, and the speeds at its ends come from the other side.
    EXPECT_NEAR(*t.points()[3].groundSpeedMps, inverse({47.0, -121.97}, {47.0, -121.969}).distanceM, 1e-6);
}

TEST(TrackNotes, ATrackOutsideTheDataSaysSo) {
    const auto data = seattle();
    const std::string head = "time_s,lat_deg,lon_deg,altitude_m\n";
    EXPECT_FALSE(parseTrackCsv(head + "0,47.4,-122.3,500\n1,47.41,-122.3,500\n", "in.csv").outsideNote(*data));
    const auto wholly = parseTrackCsv(head + "0,51.47,-0.45,500\n1,51.48,-0.45,500\n", "lhr.csv").outsideNote(*data);
    ASSERT_TRUE(wholly);
    EXPECT_NE(wholly->find("lhr.csv: the track lies wholly outside the navigation data's area (46."), std::string::npos) << *wholly;
    const auto partly = parseTrackCsv(head + "0,48.3,-122.3,500\n60,48.6,-122.3,500\n120,48.9,-122.3,500\n", "north.csv")
                            .outsideNote(*data);
    // Stops the test here if there is no note, since the next check dereferences it.
    ASSERT_TRUE(partly);
    EXPECT_NE(partly->find("north.csv:3: 2 of 3 points, from here on, lie outside"), std::string::npos) << *partly;
}

TEST(TrackReplay, TheWorldFollowsTheTrackAndRefusesToFlyItself) {
    WorldSetup setup = parkedSetup();
    setup.magneticVariationDeg = 15.0;
    std::vector<TrackPoint> points;
    for (int i = 0; i < 4; ++i)
        points.push_back(TrackPoint{.timeS = 100.0 + i, .position = direct(kVorPos, 30.0, 60.0 * i),
                                    .altitudeM = 1000.0 - 2.0 * i, .headingDeg = 30.0, .groundSpeedMps = 60.0,
                                    .verticalSpeedMps = -2.0, .line = i + 1});
    setup.track = std::make_shared<const RecordedTrack>("t", points);
    World world(setup);
    EXPECT_EQ(world.aircraft().position, points[0].position);
    EXPECT_DOUBLE_EQ(world.aircraft().headingDeg, 15.0) << "true 030 less 15 east";
    // The points start at 100 s, but the replay counts from the first of them: two seconds on is
    // the third point.
    world.step(2.0);
    EXPECT_EQ(world.aircraft().position, points[2].position);
    EXPECT_DOUBLE_EQ(world.aircraft().altitudeM, 996.0);
    EXPECT_DOUBLE_EQ(world.aircraft().verticalSpeedMps, -2.0);
    // Steps add up: 2.5 s at 60 m/s is 150 m from the start, halfway between the last two points.
    world.step(0.5);
    EXPECT_NEAR(inverse(points[0].position, world.aircraft().position).distanceM, 150.0, 1e-6);
    // This goes far past the last point, at 3 s. The position holds there and the speed becomes
    // zero, although the point itself records 60 m/s.
    world.step(10.0);
    EXPECT_EQ(world.aircraft().position, points[3].position) << "at rest at the end";
    EXPECT_EQ(world.aircraft().groundSpeedMps, 0.0);
    // The track alone decides the motion, so commands that would steer or change the speed are
    // refused with an exception instead of being ignored.
    EXPECT_THROW(world.fly(TurnMode{.headingDeg = 90.0, .direction = TurnDirection::Left}), SetupError);
    EXPECT_THROW(world.setGroundSpeed(10.0), SetupError);
    world.setHeadingBug(123.0);  // the rest of the cockpit works as ever
    EXPECT_EQ(world.autopilot().headingBugDeg, 123.0);
}

TEST(TrackTimes, IsoTimesBothWays) {
    EXPECT_EQ(isoTimeSeconds("1970-01-01T00:00:00Z"), 0.0);
    EXPECT_EQ(isoTimeSeconds("2002-01-01T00:00:00Z"), 1009843200.0);
    // An offset of -01:30 means local time is behind UTC, so 5400 s are added to reach 13:30:00.5
    // UTC. The date is a leap day.
    EXPECT_EQ(isoTimeSeconds("2024-02-29T12:00:00.5-01:30"), 1709208000.5 + 5400.0);
    // 3725.25 s is 1 h 2 min 5.25 s, and the fraction is written with three digits.
    EXPECT_EQ(isoTimeText(1009843200.0 + 3725.25), "2002-01-01T01:02:05.250Z");
    // In order: a month that does not exist, a space for the T with no seconds or zone, an unknown
    // zone letter, a decimal point without digits, and no text at all.
    for (const char* bad : {"2024-13-01T00:00:00Z", "2024-01-01 00:00", "2024-01-01T00:00:00Q", "2024-01-01T00:00:00.Z", ""})
        EXPECT_FALSE(isoTimeSeconds(bad)) << bad;
}

}  // namespace
}  // namespace simtest
