/*
 * Turns a recorded list of timed points into a track that can be sampled at any moment, and
 * converts between ISO time text and seconds since 1970. The constructor does the heavy work in a
 * fixed order: check each point, drop repeated times, shift the clock to zero, mark gaps and
 * jumps, then fill in headings and after them speeds and climbs. at() relies on that: it reads
 * headings and speeds without testing for them, and places the aircraft on a turning arc through
 * between(). outsideNote() compares the kept points with the area that the navigation data spans.
 */
#include "bench/sim/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/sim/autopilot.h"
#include "bench/sim/units.h"

namespace bench::sim {

namespace {

constexpr double kStandingStillM = 1.0;   // legs shorter than this give no heading

// The prefix of errors and notes, such as "track.csv:12: ", so that each message leads back to a
// line of the source.
std::string place(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

// Hours, minutes and seconds, with any fraction cut off, not rounded.
std::string clock(double seconds) {
    char text[48];
    // Beyond a hundred million hours a clock says nothing: the seconds as they are.
    constexpr double kLargestClockS = 3.6e11;
    // Negated so that NaN takes this branch too; the cast below needs a finite value that fits a
    // long long.
    if (!(std::fabs(seconds) < kLargestClockS)) {
        std::snprintf(text, sizeof text, "%g s", seconds);
        return text;
    }
    // The sign is taken off first, since remainders of a negative number would be negative: -75
    // becomes 75, then 0, 1 and 15, printed "-0:01:15".
    const long long magnitude = static_cast<long long>(std::fabs(seconds));
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", seconds < 0.0 ? "-" : "", magnitude / 3600,
                  magnitude / 60 % 60, magnitude % 60);
    return text;
}

// snprintf cuts the text at 47 characters, so even a huge rejected value can be quoted in an error
// message.
std::string fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The mean of two directions, the short way between them.
double meanDirection(double aDeg, double bDeg) { return wrap360(aDeg + 0.5 * wrap180(bDeg - aDeg)); }

// The stretch from points_[i] to points_[i + 1], kept at legs[i]. Its dtS is above zero because
// repeated times are dropped first. `gap` covers long pauses and implausible jumps alike: both
// make the leg a poor source for headings and speeds.
struct Leg {
    GeodesicResult geodesic;
    double dtS = 0.0;
    bool gap = false;
};

}  // namespace

// Messages use source_, since the parameter has been moved from by then. Bad values throw
// DataError, while oddities that can be flown are put into notes_ and kept.
RecordedTrack::RecordedTrack(std::string source, std::vector<TrackPoint> points, bool headingsMagnetic)
    : source_(std::move(source)), headingsMagnetic_(headingsMagnetic) {
    // From here on the track has at least one point, which front(), back() and size() - 1 below
    // depend on.
    if (points.empty()) throw DataError(source_ + ": no track points");
    for (const TrackPoint& p : points) {
        if (!isValid(p.position))
            throw DataError(place(source_, p.line) + "latitude/longitude out of range or not a number");
        if (!std::isfinite(p.timeS)) throw DataError(place(source_, p.line) + "the time is not a number");
        // This and the two speed checks below are written as "not inside the range" so that NaN,
        // for which each comparison is false, is refused as well.
        if (!(p.altitudeM >= kMinAltitudeM && p.altitudeM <= kMaxAltitudeM))
            throw DataError(place(source_, p.line) + "altitude " + fixed(p.altitudeM, 1) + " m is outside " +
                            fixed(kMinAltitudeM, 0) + " .. " + fixed(kMaxAltitudeM, 0) + " m");
        // Only finiteness matters for a heading: its uses wrap it, so 370 or -10 will do.
        if (p.headingDeg && !std::isfinite(*p.headingDeg)) throw DataError(place(source_, p.line) + "the heading is not a number");
        if (p.groundSpeedMps && !(*p.groundSpeedMps >= 0.0 && *p.groundSpeedMps <= kMaxGroundSpeedMps))
            throw DataError(place(source_, p.line) + "ground speed " + fixed(*p.groundSpeedMps, 1) + " m/s is outside 0 .. " +
                            fixed(kMaxGroundSpeedMps, 0) + " m/s");
        if (p.verticalSpeedMps && !(std::fabs(*p.verticalSpeedMps) <= kMaxVerticalSpeedMps))
            throw DataError(place(source_, p.line) + "vertical speed " + fixed(*p.verticalSpeedMps, 1) + " m/s is outside -" +
                            fixed(kMaxVerticalSpeedMps, 0) + " .. " + fixed(kMaxVerticalSpeedMps, 0) + " m/s");
    }

    // Times in order; a second point at the same time is left out (silently when it says the same).
    for (const TrackPoint& p : points) {
        if (points_.empty()) {
            points_.push_back(p);
            continue;
        }
        // The last point kept, not the last one read: several points at one time are all compared
        // with the first of them. The reference must not be used after the push_back below, which
        // may move the storage.
        const TrackPoint& before = points_.back();
        const double dt = p.timeS - before.timeS;
        if (dt < 0.0)
            throw DataError(place(source_, p.line) + "the time goes back " + fixed(-dt, 3) + " s from the point of line " +
                            std::to_string(before.line));
        if (dt == 0.0) {
            // Only position and altitude decide whether a note is written; a different heading or
            // speed is dropped without one.
            if (!(p.position == before.position && p.altitudeM == before.altitudeM))
                notes_.push_back(place(source_, p.line) + "a second point at the time of line " + std::to_string(before.line) +
                                 ", elsewhere: left out");
            continue;
        }
        points_.push_back(p);
    }
    // Copied before the loop, whose first step sets the front point's own time to zero. at() takes
    // zero as the start of the track.
    const double originS = points_.front().timeS;
    for (TrackPoint& p : points_) p.timeS -= originS;

    // Gaps and jumps.
    std::vector<Leg> legs(points_.size() > 1 ? points_.size() - 1 : 0);
    // A copy of the leg times, because finding the median reorders it.
    std::vector<double> intervals;
    for (size_t i = 0; i < legs.size(); ++i) {
        legs[i].geodesic = inverse(points_[i].position, points_[i + 1].position);
        legs[i].dtS = points_[i + 1].timeS - points_[i].timeS;
        intervals.push_back(legs[i].dtS);
    }
    double usualS = 0.0;
    if (!intervals.empty()) {
        // The median, so that a few long pauses do not raise what counts as usual. For an even
        // count it is the upper of the middle two: 1, 1, 2, 30 gives 2.
        std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
        usualS = intervals[intervals.size() / 2];
    }
    for (size_t i = 0; i < legs.size(); ++i) {
        const TrackPoint& a = points_[i];
        const TrackPoint& b = points_[i + 1];
        Leg& leg = legs[i];
        // Both limits must be passed: the fixed one keeps small hiccups of a dense track from
        // counting, the relative one keeps a track that is sparse throughout from being all gaps.
        if (leg.dtS > kGapS && leg.dtS > kGapIntervals * usualS) {
            leg.gap = true;
            notes_.push_back(place(source_, b.line) + "a gap of " + fixed(leg.dtS, 1) + " s after the point of line " +
                             std::to_string(a.line) + " (at " + clock(a.timeS) + "): the aircraft flies straight across it");
        }
        // dtS cannot be zero here, as times strictly increase. The three tests are independent, so
        // one leg may earn several notes.
        const double speedMps = leg.geodesic.distanceM / leg.dtS;
        if (speedMps > kJumpSpeedMps) {
            leg.gap = true;
            notes_.push_back(place(source_, b.line) + "a jump of " + fixed(leg.geodesic.distanceM / kMetresPerNm, 2) +
                             " nm in " + fixed(leg.dtS, 1) + " s from the point of line " + std::to_string(a.line) + " (" +
                             fixed(speedMps * kSecondsPerHour / kMetresPerNm, 0) + " kt)");
        }
        const double climbMps = (b.altitudeM - a.altitudeM) / leg.dtS;
        if (std::fabs(climbMps) > kJumpClimbMps) {
            leg.gap = true;
            notes_.push_back(place(source_, b.line) + "a jump of " + fixed((b.altitudeM - a.altitudeM) / kMetresPerFoot, 0) +
                             " ft in " + fixed(leg.dtS, 1) + " s from the point of line " + std::to_string(a.line));
        }
    }

    // What the file leaves out, from the legs on either side of a point: first the headings,
    // then the speeds (a leg's chord is shorter than the arc of a turn flown along it).
    std::vector<bool> headingGiven(points_.size()), speedGiven(points_.size()), climbGiven(points_.size());
    // Remembered before anything is filled in: afterwards a computed value looks just like a given
    // one, and the passes over the ends may replace only computed ones.
    for (size_t i = 0; i < points_.size(); ++i) {
        headingGiven[i] = points_[i].headingDeg.has_value();
        speedGiven[i] = points_[i].groundSpeedMps.has_value();
        climbGiven[i] = points_[i].verticalSpeedMps.has_value();
    }
    // The legs on either side that a point's values come from: a leg across a gap or a jump
    // only when there is no other.
    const auto sides = [&](size_t i) {
        const Leg* before = i > 0 ? &legs[i - 1] : nullptr;
        const Leg* after = i < legs.size() ? &legs[i] : nullptr;
        // Acts only when exactly one of the two legs is a gap, and drops that one. If both are
        // gaps both stay, since a poor estimate beats none.
        if (before && after && before->gap != after->gap) (before->gap ? before : after) = nullptr;
        return std::pair{before, after};
    };
    // Takes null, so the callers need not ask first whether the leg exists.
    const auto moves = [](const Leg* l) { return l != nullptr && l->geodesic.distanceM >= kStandingStillM; };
    const auto legHeadingDeg = [](const Leg& l) { return meanDirection(l.geodesic.azimuthDeg, l.geodesic.azimuthAtEndDeg); };
    const size_t last = points_.size() - 1;
    // Leg directions are measured from true north, so they cannot stand in for missing magnetic
    // headings; in that case the headings stay as they were given.
    if (!headingsMagnetic_) {
        for (size_t i = 0; i < points_.size(); ++i) {
            if (headingGiven[i]) continue;
            const auto [before, after] = sides(i);
            // The mean of the direction of arrival and that of departure: in at 350 and out at 20
            // gives 5. With no moving leg on either side the previous point's heading carries
            // over, which is why the points are taken in ascending order.
            if (moves(before) && moves(after))
                points_[i].headingDeg = meanDirection(before->geodesic.azimuthAtEndDeg, after->geodesic.azimuthDeg);
            else if (moves(before))
                points_[i].headingDeg = before->geodesic.azimuthAtEndDeg;
            else if (moves(after))
                points_[i].headingDeg = after->geodesic.azimuthDeg;
            else
                points_[i].headingDeg = i > 0 ? points_[i - 1].headingDeg.value_or(0.0) : 0.0;
        }
        // At the two ends there is a leg on one side only, and its direction stands for the middle
        // of the leg: carried on past it by the change the next point shows, it gives the end
        // (exact for a steady turn).
        const auto extrapolate = [&](size_t end, size_t next, const Leg& leg, const Leg& nextLeg) {
            // A given heading stays, and a gap or a leg too short to have a direction is no basis
            // for carrying a turn on.
            if (headingGiven[end] || leg.gap || nextLeg.gap || !moves(&leg)) return;
            // With a leg direction of 10 and a next heading of 15, the end gets 10 - 5 = 5. The
            // same formula serves the last point, where `next` is the point before it.
            const double h = legHeadingDeg(leg);
            points_[end].headingDeg = wrap360(h - wrap180(*points_[next].headingDeg - h));
        };
        // With two points there is no second leg to show a turn, so both ends keep the direction
        // of the single leg.
        if (points_.size() >= 3) {
            extrapolate(0, 1, legs[0], legs[1]);
            extrapolate(last, last - 1, legs[last - 1], legs[last - 2]);
        }
    }
    // A leg's speed: along the arc that the headings at its ends describe.
    const auto legSpeedMps = [&](size_t leg) {
        // Reads the headings at both ends, so it may run only once they are filled in.
        const Leg& l = legs[leg];
        double arcPerChord = 1.0;
        if (!headingsMagnetic_) {
            // For a turn t, arc over chord is (t/2) / sin(t/2): a quarter turn gives 0.785 / 0.707
            // = 1.11. The difference is wrapped, so the half turn is at most 90 degrees and its
            // sine is zero only for no turn, which the threshold below keeps out of the division.
            const double halfTurnRad = 0.5 * std::fabs(wrap180(*points_[leg + 1].headingDeg - *points_[leg].headingDeg)) * kRadPerDeg;
            if (halfTurnRad > 1e-6) arcPerChord = halfTurnRad / std::sin(halfTurnRad);
        }
        return l.geodesic.distanceM * arcPerChord / l.dtS;
    };
    const auto legClimbMps = [&](size_t leg) { return (points_[leg + 1].altitudeM - points_[leg].altitudeM) / legs[leg].dtS; };
    for (size_t i = 0; i < points_.size(); ++i) {
        const auto [before, after] = sides(i);
        // `value` takes a leg's index: i - 1 for the leg before the point, i for the one after. A
        // track of a single point has neither and gets 0.
        const auto mean = [&](const auto& value) {
            double sum = 0.0;
            int n = 0;
            if (before) sum += value(i - 1), ++n;
            if (after) sum += value(i), ++n;
            return n == 0 ? 0.0 : sum / n;
        };
        // Capped to the limit the given speeds must obey, as a jump that is the only leg to hand
        // can exceed it.
        if (!speedGiven[i]) points_[i].groundSpeedMps = std::min(kMaxGroundSpeedMps, mean(legSpeedMps));
        if (!climbGiven[i])
            points_[i].verticalSpeedMps = std::clamp(mean(legClimbMps), -kMaxVerticalSpeedMps, kMaxVerticalSpeedMps);
    }
    // The ends again: a leg's mean speed and climb stand for its middle (exact for steady changes).
    const auto extrapolateRates = [&](size_t end, size_t next, size_t leg, size_t nextLeg) {
        // Standing still is no obstacle here, unlike for headings: a speed of zero is a sound
        // value.
        if (legs[leg].gap || legs[nextLeg].gap) return;
        // If the leg averages 60 and the next point has 65, the end gets 2 * 60 - 65 = 55. A hard
        // change of speed could carry this below zero, hence the clamp.
        if (!speedGiven[end])
            points_[end].groundSpeedMps =
                std::clamp(2.0 * legSpeedMps(leg) - *points_[next].groundSpeedMps, 0.0, kMaxGroundSpeedMps);
        if (!climbGiven[end])
            points_[end].verticalSpeedMps = std::clamp(2.0 * legClimbMps(leg) - *points_[next].verticalSpeedMps,
                                                       -kMaxVerticalSpeedMps, kMaxVerticalSpeedMps);
    };
    if (points_.size() >= 3) {
        extrapolateRates(0, 1, 0, 1);
        extrapolateRates(last, last - 1, last - 1, last - 2);
    }
}

namespace {

// The point a fraction `f` of the way in time from `a` to `b`. The headings at both ends say how
// the aircraft turned between them: it is taken to turn at a steady rate, so that the point lies
// on that arc (a steady turn, as the autopilot flies one, comes out exact to millimetres) rather
// than on the chord; a small share of the difference between the arc's end and `b`, growing with
// `f`, puts the point on `b` at the end.
LatLon between(const TrackPoint& a, const TrackPoint& b, double f) {
    // Works in a flat east/north plane at `a`, then goes back to the globe with direct(). Both
    // headings must be present.
    const GeodesicResult leg = inverse(a.position, b.position);
    // Positive to the right, and the short way round: 350 to 10 is a right turn of 20 degrees.
    const double turnRad = wrap180(*b.headingDeg - *a.headingDeg) * kRadPerDeg;
    const double startRad = *a.headingDeg * kRadPerDeg;
    // East and north along the arc for a share s of the leg's length (radius d / turn).
    const auto arc = [&](double share) {
        // Nearly straight: the radius 1 / turn would grow without bound, so the arc becomes a line
        // along the heading.
        if (std::fabs(turnRad) < 1e-9) return std::pair{share * std::sin(startRad), share * std::cos(startRad)};
        const double r = 1.0 / turnRad;
        // The sum of the unit steps (sin, cos) of a heading that changes steadily. Starting north
        // and turning right by 90 degrees, the end lies 0.637 east and 0.637 north, a chord of
        // 0.900.
        return std::pair{r * (std::cos(startRad) - std::cos(startRad + share * turnRad)),
                         r * (std::sin(startRad + share * turnRad) - std::sin(startRad))};
    };
    const auto [endEast, endNorth] = arc(1.0);
    const double arcLength = std::hypot(endEast, endNorth);  // chord of the unit-length arc
    // A leg this short has no dependable direction to fit an arc to, so the point simply moves
    // along the line.
    if (arcLength < 1e-9 || leg.distanceM < kStandingStillM) return direct(a.position, leg.azimuthDeg, f * leg.distanceM);
    // Stretches the unit arc until its chord is as long as the leg.
    const double scale = leg.distanceM / arcLength;
    const double legRad = leg.azimuthDeg * kRadPerDeg;
    const auto [east, north] = arc(f);
    // The second term spreads the miss at the end over the leg. Take 1000 m due north with both
    // headings at 10, as in a crosswind: at f = 0.5 the arc gives 86.8 east, and half the miss of
    // -173.6 brings it back to 0.
    const double e = scale * east + f * (leg.distanceM * std::sin(legRad) - scale * endEast);
    const double n = scale * north + f * (leg.distanceM * std::cos(legRad) - scale * endNorth);
    // East comes first in atan2, which yields an azimuth clockwise from north.
    return direct(a.position, std::atan2(e, n) * kDegPerRad, std::hypot(e, n));
}

}  // namespace

// `hint` may be null; otherwise it carries the leg found from call to call, so that rising times
// need no search from the start. Times outside the track are held at its ends and leave the hint
// alone.
TrackSample RecordedTrack::at(double timeS, size_t* hint) const {
    const auto sampleOf = [](const TrackPoint& p) {
        return TrackSample{.position = p.position, .altitudeM = p.altitudeM, .headingDeg = wrap360(*p.headingDeg),
                           .groundSpeedMps = *p.groundSpeedMps, .verticalSpeedMps = *p.verticalSpeedMps};
    };
    if (points_.size() == 1 || timeS <= 0.0) return sampleOf(points_.front());
    if (timeS >= durationS()) {
        TrackSample s = sampleOf(points_.back());
        // Exactly at the end the recorded speeds still hold; past it the aircraft stands at the
        // last point.
        if (timeS > durationS()) s.groundSpeedMps = s.verticalSpeedMps = 0.0;
        return s;
    }
    // A hint that is out of range or later than timeS is ignored and the search starts at the
    // first leg. The loop has no bound of its own: it relies on the return above for times at or
    // past durationS().
    size_t i = hint && *hint < points_.size() - 1 && points_[*hint].timeS <= timeS ? *hint : 0;
    while (points_[i + 1].timeS <= timeS) ++i;
    if (hint) *hint = i;
    const TrackPoint& a = points_[i];
    const TrackPoint& b = points_[i + 1];
    // At least 0 and below 1; the divisor is positive since no two kept points share a time.
    const double f = (timeS - a.timeS) / (b.timeS - a.timeS);
    const auto lerp = [f](double x, double y) { return x + f * (y - x); };
    // On a recorded point the position is returned untouched, without the geodesic work. The
    // heading goes the short way: halfway from 350 to 10 is 0, not 180.
    return TrackSample{.position = f == 0.0 ? a.position : between(a, b, f),
                       .altitudeM = lerp(a.altitudeM, b.altitudeM),
                       .headingDeg = wrap360(*a.headingDeg + f * wrap180(*b.headingDeg - *a.headingDeg)),
                       .groundSpeedMps = lerp(*a.groundSpeedMps, *b.groundSpeedMps),
                       .verticalSpeedMps = lerp(*a.verticalSpeedMps, *b.verticalSpeedMps)};
}

// Returns nothing when every point lies inside the box around all stations and fixes, edges
// included.
std::optional<std::string> RecordedTrack::outsideNote(const NavDatabase& data) const {
    // Starts inside out, so that the first position sets all four sides. Without any position
    // south stays above north, which marks the data as empty below and puts every point outside.
    double south = 90.0, north = -90.0, west = 180.0, east = -180.0;
    const auto grow = [&](LatLon p) {
        south = std::min(south, p.latDeg);
        north = std::max(north, p.latDeg);
        west = std::min(west, p.lonDeg);
        east = std::max(east, p.lonDeg);
    };
    for (const Station& s : data.stations()) grow(s.position);
    for (const Fix& f : data.fixes()) grow(f.position);
    const auto degrees = [](double v, char positive, char negative) {
        return fixed(std::fabs(v), 2) + (v < 0 ? negative : positive);
    };
    const std::string area = south > north ? std::string("(the data holds no stations)")
                                           : degrees(south, 'N', 'S') + " .. " + degrees(north, 'N', 'S') + ", " +
                                                 degrees(west, 'E', 'W') + " .. " + degrees(east, 'E', 'W');
    size_t outside = 0;
    const TrackPoint* first = nullptr;
    for (const TrackPoint& p : points_) {
        const LatLon q = p.position;
        if (q.latDeg >= south && q.latDeg <= north && q.lonDeg >= west && q.lonDeg <= east) continue;
        ++outside;
        // The points are in time order, so this is the earliest one outside; its line heads the
        // note.
        if (first == nullptr) first = &p;
    }
    if (outside == 0) return std::nullopt;
    if (outside == points_.size())
        return source_ + ": the track lies wholly outside the navigation data's area (" + area +
               "): no station will be received along it";
    return place(source_, first->line) + std::to_string(outside) + " of " + std::to_string(points_.size()) +
           " points, from here on, lie outside the navigation data's area (" + area + ")";
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day is the last day of its year and shifts no
    // month within it. January and February belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero; this
    // keeps yoe within 0 .. 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. 153 is the length of five months from March on (31+30+31+30+31), and the
    // integer division spreads the long and short months correctly.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2000-03-01: era 5, doe 0, so 730485 - 719468 = 11017.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of daysFromCivil, by the same March-based years: 11017 gives era 5 and doe 0, hence
// 2000-03-01.
void civilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365; the last term keeps the final day of the 400
    // years from spilling into year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Exactly n digits from `at`, with no sign or blank allowed. Text that is too short fails before
// any character is read; on failure `out` may hold a partial number.
bool digits(const std::string& s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

// A time without a zone counts as UTC. Anything malformed gives nullopt, not an exception.
std::optional<double> isoTimeSeconds(const std::string& text) {
    // YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm|-hh:mm]
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::string& s = text;
    // The order matters: the length is tested before the separators are indexed, and || stops at
    // the first failure.
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, hour) ||
        s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    // Second 60 is let in for leap seconds and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    size_t i = 19;
    double fraction = 0.0;
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        size_t start = ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10.0) fraction += (s[i] - '0') * scale;
        // A point must be followed by at least one digit.
        if (i == start) return std::nullopt;
    }
    double offsetS = 0.0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh = 0, om = 0;
        // digits() vouches only for the characters before the colon, so the colon's own position
        // needs a length check.
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        // Subtracted at the end, as a zone ahead of UTC shows a later clock: 12:00+02:00 is 10:00
        // UTC.
        offsetS = (s[i] == '+' ? 1.0 : -1.0) * (oh * kSecondsPerHour + om * kSecondsPerMinute);
        i += 6;
    }
    // Left-over characters after the time or zone make the whole text invalid.
    if (i != s.size()) return std::nullopt;
    const double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
    return days * kSecondsPerDay + hour * kSecondsPerHour + minute * kSecondsPerMinute + second + fraction - offsetS;
}

std::string isoTimeText(double secondsSinceEpoch) {
    // Rounded to milliseconds before it is split, so that a carry reaches every field: 86399.9996
    // becomes 86400 and prints as midnight of the next day, not as second 60.
    const double rounded = std::round(secondsSinceEpoch * 1000.0) / 1000.0;
    // floor and not a cast, for times before 1970: -1 s is day -1 plus 86399 s, or
    // 1969-12-31T23:59:59.000Z.
    const long days = static_cast<long>(std::floor(rounded / kSecondsPerDay));
    const long milliseconds = std::lround((rounded - static_cast<double>(days) * kSecondsPerDay) * 1000.0);
    long y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char text[40];
    std::snprintf(text, sizeof text, "%04ld-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", y, m, d, milliseconds / 3600000,
                  milliseconds / 60000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

}  // namespace bench::sim
