/*
 * Works out the heading to steer for an arc, a hold, a direct leg, a course intercept or a turn,
 * one call per moment. The mode's data is a variant, and steer() picks the matching branch. A hold
 * runs through phases that remember when they began and whether a turn is still forced one way; an
 * arc remembers its last offset from the end radial. Courses and radials are magnetic at the fix
 * or centre, so they are made true with its variation, and the result is made magnetic with the
 * aircraft's.
 */
#include "bench/sim/autopilot_modes.h"

#include <algorithm>
#include <cmath>

#include "bench/sim/units.h"

namespace bench::sim {

namespace {

// A turn that must go one way does so until it is this close to its heading; the last degrees go
// the short way, so that easing in never starts another circle.
constexpr double kTurnForcedUntilDeg = 5.0;
constexpr double kWingsLevelDeg = 1.0;          // on the outbound heading: the outbound timing may start
constexpr double kTurnReachedDeg = 0.01;        // a turn mode is done
constexpr double kTeardropOffsetDeg = 30.0;     // the teardrop leg's angle off the outbound course
constexpr double kParallelReturnDeg = 45.0;     // a parallel entry turns back to meet the inbound course at this
// Hold entry sectors, measured from the inbound course towards the holding side.
constexpr double kDirectSectorEndDeg = 110.0;
constexpr double kTeardropSectorEndDeg = 180.0;
constexpr double kParallelSectorEndDeg = 290.0;
// Passing a fix flown to directly: right over it, or with it behind the aircraft within a few
// miles (the aircraft cannot always turn tightly enough to fly over it exactly).
constexpr double kOverFixM = 0.05 * kMetresPerNm;
constexpr double kPassingWithinM = 3.0 * kMetresPerNm;
constexpr double kBehindDeg = 90.0;
constexpr double kRadialCrossingDeg = 90.0;     // a radial counts as crossed only within this of it

double sign(TurnDirection d) { return d == TurnDirection::Right ? 1.0 : -1.0; }
TurnDirection opposite(TurnDirection d) { return d == TurnDirection::Right ? TurnDirection::Left : TurnDirection::Right; }

// The heading that joins and tracks the line through `through` on true azimuth `lineTrueDeg`.
double lineHeadingDeg(LatLon through, double lineTrueDeg, double maxInterceptDeg, const AircraftState& a,
                      double variationDeg) {
    // An aircraft right of the line gets a heading left of its course, and the other way round.
    // The angle fades to zero near the line, so the same formula both joins and tracks it.
    const CrossTrack x = crossTrack(through, lineTrueDeg, a.position);
    const double interceptDeg =
        std::clamp(x.offsetRightM / kMetresPerNm * kInterceptDegPerNm, -maxInterceptDeg, maxInterceptDeg);
    return wrap360(lineTrueDeg - interceptDeg - variationDeg);
}

}  // namespace

// Multiplying by the sign mirrors left-hand holds, so one set of sectors serves both. With inbound
// course 360 and right turns, heading 090 is direct, 150 teardrop, 240 parallel and 300 direct
// again. With left turns, heading 240 gives 120 and so a teardrop. A heading exactly on a limit
// belongs to the sector before it.
HoldEntry holdEntry(double inboundCourseDeg, TurnDirection turns, double headingDeg) {
    double fromInbound = wrap360(sign(turns) * (headingDeg - inboundCourseDeg));
    if (fromInbound == 0.0) fromInbound = 0.0;  // -0
    if (fromInbound <= kDirectSectorEndDeg) return HoldEntry::Direct;
    if (fromInbound <= kTeardropSectorEndDeg) return HoldEntry::Teardrop;
    if (fromInbound <= kParallelSectorEndDeg) return HoldEntry::Parallel;
    return HoldEntry::Direct;
}

const char* holdEntryName(HoldEntry entry) {
    switch (entry) {
    case HoldEntry::Direct: return "direct";
    case HoldEntry::Parallel: return "parallel";
    case HoldEntry::Teardrop: return "teardrop";
    }
    return "?";
}

const char* turnDirectionName(TurnDirection direction) { return direction == TurnDirection::Right ? "right" : "left"; }

FlightMode::FlightMode(FlightModeSpec spec) : spec_(std::move(spec)) {}

const char* FlightMode::name() const {
    // Indexed by the variant's alternative, so the order must follow FlightModeSpec. The assertion
    // checks the count alone and would not notice two swapped names.
    static const char* const names[] = {"arc", "hold", "direct", "intercept", "turn"};
    static_assert(std::size(names) == std::variant_size_v<FlightModeSpec>);
    return names[spec_.index()];
}

std::string FlightMode::describe() const {
    std::string text = name();
    if (!std::holds_alternative<HoldMode>(spec_)) return text;
    switch (phase_) {
    case Phase::Start:
    case Phase::ToFix: return text + " to the fix";
    case Phase::EntryLeg:
    case Phase::ParallelReturn: return text + " " + holdEntryName(entry_.value_or(HoldEntry::Direct)) + " entry";
    case Phase::Outbound: return text + " outbound";
    case Phase::InboundTurn:
    case Phase::Inbound: return text + " inbound";
    }
    return text;
}

// Once the heading is within five degrees the forcing ends for good, until a new hold phase sets
// it again. Without this, overshooting a right turn by one degree would look like 359 degrees
// still to go.
Steering FlightMode::turnTo(double headingDeg, std::optional<TurnDirection> direction, const AircraftState& a) {
    if (turnForcing_ && std::fabs(wrap180(headingDeg - a.headingDeg)) <= kTurnForcedUntilDeg) turnForcing_ = false;
    Steering s{.headingDeg = wrap360(headingDeg), .direction = {}};
    if (turnForcing_ && direction) s.direction = *direction;
    return s;
}

bool FlightMode::passed(const ModeFix& fix, const AircraftState& a, double variationDeg) const {
    const GeodesicResult g = inverse(a.position, fix.position);
    if (g.distanceM <= kOverFixM) return true;
    // Bearing of the fix from the nose, with the heading made true first because the azimuth is
    // true. Beyond 90 degrees either way the fix is behind. The distance limit keeps a far fix
    // that starts out behind the aircraft from counting as passed.
    const double relativeDeg = wrap180(g.azimuthDeg - (a.headingDeg + variationDeg));
    return g.distanceM <= kPassingWithinM && std::fabs(relativeDeg) > kBehindDeg;
}

Steering FlightMode::steerDirect(const ModeFix& fix, const AircraftState& a, double variationDeg) {
    // The bearing is taken afresh on each call, so the aircraft homes on the fix and does not
    // track a fixed line to it.
    const GeodesicResult g = inverse(a.position, fix.position);
    return Steering{.headingDeg = wrap360(g.azimuthDeg - variationDeg), .direction = {}};
}

Steering FlightMode::steerArc(const ArcMode& m, const AircraftState& a, double variationDeg) {
    const GeodesicResult g = inverse(m.centre.dmePosition, a.position);
    const double outwardTrueDeg = g.azimuthAtEndDeg;  // away from the centre, at the aircraft
    const double outsideNm = (g.distanceM / kMetresPerNm) - m.radiusNm;
    // Negative inside the arc, which turns the aircraft outwards. East of the centre, flying
    // clockwise, the heading is 180 true on the arc and 210 when half a mile outside it.
    const double towardsCentreDeg = std::clamp(outsideNm * kInterceptDegPerNm, -kMaxInterceptDeg, kMaxInterceptDeg);
    const double s = sign(m.direction);
    const double headingTrueDeg = outwardTrueDeg + s * (90.0 + towardsCentreDeg);
    if (m.untilRadialDeg) {
        // The radial is the azimuth at the centre, not the one at the aircraft used above, and
        // takes the centre's variation.
        const double radialDeg = wrap360(g.azimuthDeg - m.centre.variationDeg);
        const double offDeg = wrap180(s * (radialDeg - *m.untilRadialDeg));  // negative before the radial
        // Finishing needs a change from before the radial to on or past it, so an arc that starts
        // beyond the radial flies round to it. The offset also changes sign opposite the radial,
        // where it jumps between -180 and 180; the 90 degree limit keeps that from counting.
        if (previousRadialOffDeg_ && *previousRadialOffDeg_ < 0.0 && offDeg >= 0.0 &&
            *previousRadialOffDeg_ > -kRadialCrossingDeg)
            finished_ = true;
        previousRadialOffDeg_ = offDeg;
    }
    return Steering{.headingDeg = wrap360(headingTrueDeg - variationDeg), .direction = {}};
}

Steering FlightMode::steerHold(const HoldMode& m, const AircraftState& a, double variationDeg, double timeS) {
    const double inboundDeg = m.inboundCourseDeg;
    const double outboundDeg = wrap360(inboundDeg + 180.0);
    const double lineTrueDeg = inboundDeg + m.fix.variationDeg;
    const TurnDirection holdingSide = m.turns;
    // Every phase change goes through here, so that each phase starts with its own clock, a forced
    // turn and no outbound timing.
    const auto enter = [&](Phase p) {
        phase_ = p;
        phaseStartS_ = timeS;
        turnForcing_ = true;
        legTimingFromS_.reset();
    };
    // A leg given as a distance is measured from the fix and ignores fromS; otherwise the time
    // since fromS counts.
    const auto legFlown = [&](double fromS) {
        if (m.legNm) return inverse(m.fix.position, a.position).distanceM >= *m.legNm * kMetresPerNm;
        return timeS - fromS >= m.legMinutes * kSecondsPerMinute;
    };
    const auto inboundHeading = [&] { return lineHeadingDeg(m.fix.position, lineTrueDeg, kMaxInterceptDeg, a, variationDeg); };
    // True at the fix or beyond it in the inbound direction. Flying outbound, it turns false once
    // the aircraft has come abeam the fix.
    const auto pastFix = [&] { return crossTrack(m.fix.position, lineTrueDeg, a.position).alongM >= 0.0; };

    // A phase that is over moves on with continue, so the call returns the new phase's steering
    // and no step is flown on the old one.
    for (;;) {
        switch (phase_) {
        case Phase::Start:
            enter(Phase::ToFix);
            continue;
        case Phase::ToFix:
            if (!passed(m.fix, a, variationDeg)) return steerDirect(m.fix, a, variationDeg);
            // The entry depends on the heading at the fix, not on the one when the hold was set. A
            // direct entry needs no leg of its own and starts with the outbound turn.
            entry_ = holdEntry(inboundDeg, m.turns, a.headingDeg);
            enter(*entry_ == HoldEntry::Direct ? Phase::Outbound : Phase::EntryLeg);
            continue;
        case Phase::EntryLeg: {
            // An entry leg timed in minutes runs from the passing of the fix, its first turn
            // included, unlike the outbound leg below.
            if (legFlown(phaseStartS_)) {
                enter(*entry_ == HoldEntry::Parallel ? Phase::ParallelReturn : Phase::InboundTurn);
                continue;
            }
            // With inbound course 090 and right turns, outbound is 270 and the teardrop flies 240,
            // into the holding side to the south.
            if (*entry_ == HoldEntry::Teardrop)  // a small turn onto it, the short way
                return turnTo(outboundDeg - sign(holdingSide) * kTeardropOffsetDeg, std::nullopt, a);
            return turnTo(outboundDeg, opposite(holdingSide), a);  // parallel, on the non-holding side
        }
        case Phase::ParallelReturn: {
            // Back through more than half a circle, away from the holding side, onto the inbound course.
            const Steering s =
                turnTo(inboundDeg + sign(holdingSide) * kParallelReturnDeg, opposite(holdingSide), a);
            // With inbound course 090 and right turns, the aircraft goes left from 270 to 135. The
            // turn ends when turnTo() stops forcing it, within five degrees, and the inbound phase
            // then joins the line.
            if (!turnForcing_) {
                enter(Phase::Inbound);
                continue;
            }
            return s;
        }
        case Phase::Outbound: {
            const Steering s = turnTo(outboundDeg, holdingSide, a);
            const bool wingsLevel = !turnForcing_ && std::fabs(wrap180(outboundDeg - a.headingDeg)) <= kWingsLevelDeg;
            // Timing starts once, when the aircraft is both level on the outbound heading and
            // abeam the fix, whichever comes later.
            if (!legTimingFromS_ && wingsLevel && !pastFix()) legTimingFromS_ = timeS;
            // A distance leg waits for the same start, because the distance from the fix grows in
            // the turn as well and could end the leg too soon.
            const bool done = m.legNm ? legTimingFromS_ && legFlown(0.0) : legTimingFromS_ && legFlown(*legTimingFromS_);
            if (done) {
                enter(Phase::InboundTurn);
                continue;
            }
            return s;
        }
        case Phase::InboundTurn: {
            const Steering s = turnTo(inboundDeg, holdingSide, a);
            // The last five degrees are left to the inbound phase, which steers by the line and so
            // also corrects a turn that ended beside it.
            if (!turnForcing_) {
                enter(Phase::Inbound);
                continue;
            }
            return s;
        }
        case Phase::Inbound:
            // The time check stops a phase entered at this very moment from ending again at once:
            // an aircraft that rolls out beyond the fix steers inbound for at least one step.
            if (pastFix() && timeS > phaseStartS_) {
                enter(Phase::Outbound);
                continue;
            }
            return Steering{.headingDeg = inboundHeading(), .direction = {}};
        }
    }
}

Steering FlightMode::steer(const AircraftState& a, double variationDeg, double timeS) {
    return std::visit(
        [&](const auto& m) -> Steering {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ArcMode>) {
                return steerArc(m, a, variationDeg);
            } else if constexpr (std::is_same_v<M, HoldMode>) {
                return steerHold(m, a, variationDeg, timeS);
            } else if constexpr (std::is_same_v<M, DirectMode>) {
                // Steering is still returned on the call that finishes, so there is a valid
                // heading for that step too.
                if (passed(m.fix, a, variationDeg)) finished_ = true;
                return steerDirect(m.fix, a, variationDeg);
            } else if constexpr (std::is_same_v<M, InterceptMode>) {
                // Flying to the fix on its 270 radial means a course of 090; the sum of 450 is
                // wrapped later, in lineHeadingDeg().
                const double courseDeg = m.toFix ? m.radialDeg + 180.0 : m.radialDeg;
                return Steering{.headingDeg = lineHeadingDeg(m.fix.position, courseDeg + m.fix.variationDeg,
                                                             m.angleDeg, a, variationDeg),
                                .direction = {}};
            } else {
                static_assert(std::is_same_v<M, TurnMode>);
                const Steering s = turnTo(m.headingDeg, m.direction, a);
                // The autopilot turns at a rate equal to the remaining error, so the heading
                // closes in without quite arriving: from 1 degree to 0.01 takes about 4.6 seconds.
                // An exact comparison might not be met.
                if (!turnForcing_ && std::fabs(wrap180(m.headingDeg - a.headingDeg)) <= kTurnReachedDeg) finished_ = true;
                return s;
            }
        },
        spec_);
}

}  // namespace bench::sim
