// Flight modes: what a pilot flies by hand or with a roll-steering autopilot around a station or
// fix, on top of the plain lateral modes of autopilot.h.
//
// - Arc: around a centre at a fixed ground distance, turning left (centre on the left, radials
//   decreasing) or right (centre on the right, radials increasing), optionally until a radial.
//   The aircraft joins the arc at up to 45 degrees and keeps its distance with the same
//   60-degrees-per-nautical-mile law as the course intercepts.
// - Hold: a racetrack on an inbound course to a fix, right or left turns, outbound leg by time
//   (timing starts abeam the fix or wings level, whichever comes later) or by distance from
//   the fix. The aircraft flies direct to the fix; its heading as it passes the fix chooses the
//   entry by the standard sectors (the 70-degree line on the holding side).
// - Direct: to a fix; ends as it passes the fix.
// - Intercept: the line through a fix on a given radial, flown to or from the fix, joined at a
//   given angle and then tracked.
// - Turn: to a heading, at the autopilot's turn rate, in the named direction however far it is.
//
// Radials and courses are magnetic, against the variation of the fix (a VOR's own slaved
// variation). Each mode hands the autopilot a heading to steer and, for turns that must go one
// way, the direction; see Autopilot::advance.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "bench/sim/autopilot.h"
#include "bench/sim/geo.h"

namespace bench::sim {

// A station or fix that a flight mode flies by, as found in the navigation data.
struct ModeFix {
    std::string ident;
    LatLon position;
    LatLon dmePosition;         // where its DME is (arcs are flown by DME): else `position`
    double variationDeg = 0.0;  // what its radials are measured against, east positive
};

enum class HoldEntry { Direct, Parallel, Teardrop };

struct ArcMode {
    ModeFix centre;
    double radiusNm = 10.0;
    TurnDirection direction = TurnDirection::Right;
    std::optional<double> untilRadialDeg;  // nothing: round and round
};

struct HoldMode {
    ModeFix fix;
    double inboundCourseDeg = 0.0;
    TurnDirection turns = TurnDirection::Right;
    double legMinutes = 1.0;               // outbound leg by time ...
    std::optional<double> legNm;           // ... or, when given, until this far from the fix
};

struct DirectMode {
    ModeFix fix;
};

struct InterceptMode {
    ModeFix fix;
    double radialDeg = 0.0;
    bool toFix = true;                     // flown inbound on the radial (to), else outbound (from)
    double angleDeg = 45.0;                // 1 to 90
};

struct TurnMode {
    double headingDeg = 0.0;
    TurnDirection direction = TurnDirection::Right;
};

using FlightModeSpec = std::variant<ArcMode, HoldMode, DirectMode, InterceptMode, TurnMode>;

// The entry into a hold for an aircraft that reaches the fix on `headingDeg`: with the heading
// measured from the inbound course towards the holding side, 0 to 110 degrees and the last 70
// before 360 are a direct entry, 110 to 180 teardrop, 180 to 290 parallel (a boundary belongs to
// the sector before it, going round from the inbound course).
HoldEntry holdEntry(double inboundCourseDeg, TurnDirection turns, double headingDeg);
const char* holdEntryName(HoldEntry entry);
const char* turnDirectionName(TurnDirection direction);

// A flight mode being flown: it keeps its phase (a hold's entry and legs, a turn's progress).
class FlightMode {
public:
    explicit FlightMode(FlightModeSpec spec);

    // What to steer by at `timeS` for the aircraft as it is now (headings magnetic, against
    // `variationDeg` at the aircraft). Moves on through the mode's phases.
    Steering steer(const AircraftState& aircraft, double variationDeg, double timeS);
    // An arc has reached its radial, a direct-to its fix, a turn its heading.
    bool finished() const { return finished_; }

    const FlightModeSpec& spec() const { return spec_; }
    const char* name() const;                 // "arc", "hold", "direct", "intercept", "turn"
    std::string describe() const;             // with the phase: "hold teardrop entry", "hold inbound"
    std::optional<HoldEntry> entry() const { return entry_; }  // once the hold has chosen it

private:
    enum class Phase { Start, ToFix, EntryLeg, ParallelReturn, Outbound, InboundTurn, Inbound };

    Steering steerArc(const ArcMode& m, const AircraftState& a, double variationDeg);
    Steering steerHold(const HoldMode& m, const AircraftState& a, double variationDeg, double timeS);
    Steering steerDirect(const ModeFix& fix, const AircraftState& a, double variationDeg);
    Steering turnTo(double headingDeg, std::optional<TurnDirection> direction, const AircraftState& a);
    bool passed(const ModeFix& fix, const AircraftState& a, double variationDeg) const;

    FlightModeSpec spec_;
    bool finished_ = false;
    Phase phase_ = Phase::Start;
    std::optional<HoldEntry> entry_;
    double phaseStartS_ = 0.0;
    std::optional<double> legTimingFromS_;    // outbound timing started
    bool turnForcing_ = true;                 // the present turn still goes its named way
    std::optional<double> previousRadialOffDeg_;
};

}  // namespace bench::sim
