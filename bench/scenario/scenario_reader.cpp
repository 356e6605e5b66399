// Reading a scenario's JSON into a Scenario, field by field, with the checks that make sense
// without the navigation data.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "bench/files/input_file.h"
#include "bench/host/token_kinds.h"
#include "bench/host/variable_store.h"
#include "bench/scenario/json_fields.h"
#include "bench/scenario/scenario.h"
#include "bench/sim/units.h"
#include "ehsi/structure.h"

namespace bench::scenario {

namespace {

// These limits are in the units of the JSON fields and apply before conversion to metres and
// metres per second.
constexpr double kMaxAltitudeFt = 60000.0;
constexpr double kMinAltitudeFt = -1500.0;
constexpr double kMaxGroundSpeedKt = 1000.0;
constexpr double kMaxVerticalSpeedFpm = 20000.0;
constexpr double kMaxAngleDeg = 360.0;
constexpr double kMaxVariationDeg = 180.0;
constexpr int kMaxClicks = 360;
constexpr int kMaxFailureId = 1000000;
// The message for a shorter interval in parseScenario spells out 0.05 itself, so the two must
// change together. One tick of 1/18 s is about 0.056 s.
constexpr double kMinFrameEveryS = 0.05;
constexpr double kMinArcNm = 0.5;
constexpr double kMaxArcNm = 100.0;
constexpr double kMinHoldLegMinutes = 0.5;
constexpr double kMaxHoldLegMinutes = 10.0;
constexpr double kMinHoldLegNm = 1.0;
constexpr double kMaxHoldLegNm = 50.0;

sim::LatLon position(const Field& f) {
    f.allowOnly({"lat", "lon"});
    return sim::LatLon{.latDeg = f["lat"].number(-90.0, 90.0), .lonDeg = f["lon"].number(-180.0, 180.0)};
}

sim::LateralMode lateralMode(const Field& f) {
    const std::string s = f.text();
    if (s == "off") return sim::LateralMode::Off;
    if (s == "heading") return sim::LateralMode::Heading;
    if (s == "nav") return sim::LateralMode::Nav;
    if (s == "approach") return sim::LateralMode::Approach;
    if (s == "gps") return sim::LateralMode::Gps;
    // Nothing is returned after this, so fail must not come back. The other functions that turn a
    // word into an enum rely on the same.
    f.fail("unknown lateral mode '" + s + "' (off, heading, nav, approach, gps)");
}

sim::AddonGpsState addonState(const Field& f) {
    const std::string s = f.text();
    if (s == "none") return sim::AddonGpsState::NotInstalled;
    if (s == "inactive") return sim::AddonGpsState::Inactive;
    if (s == "active") return sim::AddonGpsState::Active;
    f.fail("unknown add-on GPS state '" + s + "' (none, inactive, active)");
}

Radio radio(const Field& f, bool adfAllowed) {
    const std::string s = f.text();
    if (s == "nav1") return Radio::Nav1;
    if (s == "nav2") return Radio::Nav2;
    if (s == "adf" && adfAllowed) return Radio::Adf;
    f.fail("unknown radio '" + s + (adfAllowed ? "' (nav1, nav2, adf)" : "' (nav1, nav2)"));
}

// {"ident": "SEA", "near": {...}} or {"frequencyMHz": 116.8} / {"frequencyKHz": 274}, or "SEA".
sim::RadioTuning tuning(const Field& f, Radio r) {
    sim::RadioTuning t;
    // A bare string is an ident with no search centre, so the lookup later falls back to the
    // aircraft's starting position.
    if (f.isString()) {
        t.ident = f.text();
        return t;
    }
    const char* frequencyKey = r == Radio::Adf ? "frequencyKHz" : "frequencyMHz";
    if (auto ident = f.text("ident")) t.ident = *ident;
    if (auto near = f.find("near")) t.near = position(*near);
    // The accepted range follows the radio: the NDB band in kHz for the ADF, the VOR and localizer
    // band in MHz for the NAV radios.
    if (r == Radio::Adf) {
        if (auto k = f.number(frequencyKey, 190.0, 1750.0)) t.frequency = *k;
    } else {
        if (auto m = f.number(frequencyKey, 108.0, 117.95)) t.frequency = *m;
    }
    // True when both or neither are given. An ident alone compares false with true and passes;
    // both compare false with false and fail. Zero can mean "no frequency" because both accepted
    // ranges start well above it.
    if (t.ident.empty() == (t.frequency == 0.0))
        f.fail(std::string("give either 'ident' or '") + frequencyKey + "'");
    if (t.near && t.ident.empty()) f.fail("'near' goes with 'ident'");
    return t;
}

// Converts to the units of the simulation: 1000 ft becomes 304.8 m. Optional fields left out are
// set to 0, whatever `a` held before.
void readAircraft(const Field& f, sim::AircraftState& a) {
    f.allowOnly({"lat", "lon", "altitudeFt", "headingDeg", "groundSpeedKt", "verticalSpeedFpm"});
    a.position = sim::LatLon{.latDeg = f["lat"].number(-90.0, 90.0), .lonDeg = f["lon"].number(-180.0, 180.0)};
    a.altitudeM = f.number("altitudeFt", kMinAltitudeFt, kMaxAltitudeFt).value_or(0.0) * sim::kMetresPerFoot;
    a.headingDeg = f.number("headingDeg", 0.0, kMaxAngleDeg).value_or(0.0);
    a.groundSpeedMps = f.number("groundSpeedKt", 0.0, kMaxGroundSpeedKt).value_or(0.0) * sim::kMpsPerKnot;
    a.verticalSpeedMps =
        f.number("verticalSpeedFpm", -kMaxVerticalSpeedFpm, kMaxVerticalSpeedFpm).value_or(0.0) * sim::kMpsPerFpm;
}

// Serves both the starting autopilot settings and the timeline's autopilot entries; `extra` admits
// the fields a timeline entry has besides. Fields left out stay empty, so a caller can tell "not
// given" from 0 or false. The caller must already have made sure that `f` is an object, since its
// items are walked directly.
AutopilotAction autopilotFields(const Field& f, std::initializer_list<const char*> extra = {}) {
    std::vector<const char*> keys = {"lateralMode", "headingBugDeg", "selectedAltitudeFt", "verticalSpeedFpm",
                                     "altitudeHold"};
    keys.insert(keys.end(), extra.begin(), extra.end());
    // allowOnly takes a fixed list; the extended set is checked here.
    for (const auto& [key, value] : f.json().items()) {
        // `key` is a std::string, so this compares the text and not the pointers.
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) != keys.end()) continue;
        std::string known;
        for (const char* k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
        f.fail("unknown field '" + key + "' (known here: " + known + ")");
    }
    AutopilotAction a;
    if (auto m = f.find("lateralMode")) a.lateralMode = lateralMode(*m);
    a.headingBugDeg = f.number("headingBugDeg", 0.0, kMaxAngleDeg);
    a.selectedAltitudeFt = f.number("selectedAltitudeFt", kMinAltitudeFt, kMaxAltitudeFt);
    // Takes a positive rate from 20 ft/min up. The aircraft's field of the same name accepts
    // negative values, this one does not.
    if (auto v = f.number("verticalSpeedFpm", 20.0, kMaxVerticalSpeedFpm)) a.verticalSpeedMps = *v * sim::kMpsPerFpm;
    a.altitudeHold = f.boolean("altitudeHold");
    return a;
}

// Overwrites only what the JSON gives, so the settings' defaults survive for the rest.
void readAutopilot(const Field& f, sim::AutopilotSettings& s) {
    f.requireObject();
    const AutopilotAction a = autopilotFields(f);
    if (a.lateralMode) s.lateral = *a.lateralMode;
    if (a.headingBugDeg) s.headingBugDeg = *a.headingBugDeg;
    if (a.selectedAltitudeFt) s.selectedAltitudeFt = *a.selectedAltitudeFt;
    if (a.verticalSpeedMps) s.verticalSpeedMps = *a.verticalSpeedMps;
    if (a.altitudeHold) s.altitudeHold = *a.altitudeHold;
}

void readRadios(const Field& f, sim::RadioSetup& r) {
    f.allowOnly({"nav1", "nav2", "adf"});
    // Reads one NAV radio into its tuning and its course, which are separate members of the setup.
    // An absent radio leaves both untouched.
    const auto nav = [&](const char* key, Radio which, sim::RadioTuning& t, double& courseDeg) {
        auto n = f.find(key);
        if (!n) return;
        if (n->isObject()) {
            n->allowOnly({"ident", "near", "frequencyMHz", "courseDeg"});
            // Stored before the early return below, so that an object with a course alone still
            // takes effect.
            if (auto c = n->number("courseDeg", 0.0, kMaxAngleDeg)) courseDeg = *c;
            // Without this return, tuning() would refuse the object for having neither ident nor
            // frequency.
            if (!n->has("ident") && !n->has("frequencyMHz")) return;  // course alone
        }
        t = tuning(*n, which);
    };
    nav("nav1", Radio::Nav1, r.nav1, r.nav1CourseDeg);
    nav("nav2", Radio::Nav2, r.nav2, r.nav2CourseDeg);
    if (auto a = f.find("adf")) {
        // Field names are checked here because tuning() does not do it. The string form has no
        // fields, hence the test.
        if (a->isObject()) a->allowOnly({"ident", "near", "frequencyKHz"});
        r.adf = tuning(*a, Radio::Adf);
    }
}

// A waypoint is an ident to look up, a position, or both. With a position given, checkFlightPlan
// does no lookup, and the ident is only its name.
sim::WaypointSetup waypoint(const Field& f) {
    sim::WaypointSetup w;
    if (f.isString()) {
        w.ident = f.text();
        return w;
    }
    f.allowOnly({"ident", "near", "lat", "lon"});
    if (auto ident = f.text("ident")) w.ident = *ident;
    // Either coordinate is enough to read both, so a lone "lat" is not silently dropped.
    if (f.has("lat") || f.has("lon"))
        w.position = sim::LatLon{.latDeg = f["lat"].number(-90.0, 90.0), .lonDeg = f["lon"].number(-180.0, 180.0)};
    if (auto near = f.find("near")) w.near = position(*near);
    if (w.ident.empty() && !w.position) f.fail("a waypoint needs an 'ident' or 'lat' and 'lon'");
    // Runs after the check above, which needs to see the ident still empty to tell that nothing
    // was given.
    if (w.position && w.ident.empty()) w.ident = "USER";
    return w;
}

// The flight plan has to be read first, because activeWaypoint is checked against its length.
void readGps(const Field& f, sim::GpsSetup& g) {
    f.allowOnly({"flightPlan", "activeWaypoint", "simulatorGps", "simulatorFormatWord", "addon", "addonVersionWord"});
    if (auto plan = f.find("flightPlan"))
        for (size_t i = 0; i < plan->size(); ++i) g.flightPlan.push_back(waypoint(plan->at(i)));
    if (auto a = f.find("activeWaypoint")) {
        const int n = a->integer(0, 10000);
        // The floor of 1 lets index 0 stand with an empty plan. With three waypoints 0 to 2 pass
        // and 3 fails.
        if (static_cast<size_t>(n) >= std::max<size_t>(g.flightPlan.size(), 1))
            a->fail("waypoint " + std::to_string(n) + " is past the flight plan of " +
                    std::to_string(g.flightPlan.size()));
        g.activeWaypoint = static_cast<size_t>(n);
    }
    if (auto s = f.boolean("simulatorGps")) g.simulatorGpsInstalled = *s;
    if (auto w = f.word("simulatorFormatWord")) g.simulatorFormatWord = *w;
    if (auto a = f.find("addon")) g.addonState = addonState(*a);
    if (auto w = f.word("addonVersionWord")) g.addonVersionWord = *w;
}

// Accepts a word for a built-in source, an object with "source" and options, or an object naming
// files. Paths stay as written; loadNavData resolves them against the scenario's folder.
NavDataChoice navData(const Field& f) {
    NavDataChoice c;
    if (f.isString()) {
        const std::string s = f.text();
        if (s == "extract") c.source = NavDataChoice::Source::Extract;
        else if (s == "flightgear") c.source = NavDataChoice::Source::FlightGear;
        else f.fail("unknown navigation data '" + s + "' (extract, flightgear, or {\"nav\": ..., \"fix\": ...})");
        return c;
    }
    f.allowOnly({"source", "nav", "fix", "fallback", "skipMalformedLines", "strict"});
    if (auto skip = f.boolean("skipMalformedLines")) c.skipMalformedLines = *skip;
    // Read after skipMalformedLines, so "strict" wins when both are given. It has the opposite
    // sense: strict true means skipping false. Both are read before the branch on "source", whose
    // early return would otherwise lose them.
    if (auto strict = f.boolean("strict")) c.skipMalformedLines = !*strict;
    if (auto source = f.find("source")) {
        // {"source": "flightgear", "strict": true}: a built-in choice with its options.
        if (f.find("nav") || f.find("fix") || f.find("fallback")) source->fail("\"source\" stands alone, without nav, fix or fallback");
        const std::string s = source->text();
        if (s == "extract") c.source = NavDataChoice::Source::Extract;
        else if (s == "flightgear") c.source = NavDataChoice::Source::FlightGear;
        else source->fail("unknown navigation data '" + s + "' (extract or flightgear)");
        return c;
    }
    // An object without "source" names its own files, and "nav" is the one it is read with
    // directly; "fix" and "fallback" may be absent.
    c.source = NavDataChoice::Source::Files;
    c.navDat = f["nav"].text();
    if (auto fix = f.text("fix")) c.fixDat = *fix;
    if (auto fb = f.find("fallback")) {
        if (fb->text() != "flightgear") fb->fail("the only fallback is \"flightgear\"");
        c.fallBackToFlightGear = true;
    }
    return c;
}

sim::TurnDirection turnDirection(const Field& f) {
    const std::string s = f.text();
    if (s == "left") return sim::TurnDirection::Left;
    if (s == "right") return sim::TurnDirection::Right;
    f.fail("unknown direction '" + s + "' (left, right)");
}

// The flight modes: arc, hold, direct, intercept, and turn to a heading.
FlightModeAction flightMode(const Field& e, const std::string& kind) {
    // Each branch first names the fields its mode knows, then fills m.mode. The two lambdas write
    // the shared members of `m` as they go, so they are called only in branches whose mode has a
    // fix or a following lateral mode.
    FlightModeAction m;
    // Leaves the ident and the search centre in `m` and returns a fix with only its ident set. The
    // empty position and zero variation are placeholders until the fix is looked up.
    const auto fix = [&] {
        m.fixIdent = e["fix"].text();
        if (auto near = e.find("near")) m.near = position(*near);
        return sim::ModeFix{.ident = m.fixIdent, .position = {}, .dmePosition = {}, .variationDeg = 0.0};
    };
    const auto then = [&] {
        if (auto t = e.find("then")) m.then = lateralMode(*t);
    };
    if (kind == "arc") {
        e.allowOnly({"at", "action", "note", "fix", "near", "distanceNm", "direction", "untilRadialDeg", "then"});
        sim::ArcMode arc{.centre = fix(), .radiusNm = e["distanceNm"].number(kMinArcNm, kMaxArcNm),
                         .direction = turnDirection(e["direction"]),
                         .untilRadialDeg = e.number("untilRadialDeg", 0.0, kMaxAngleDeg)};
        // "then" says what follows the mode, so it makes no sense for an arc with no radial to
        // stop at.
        if (!arc.untilRadialDeg && e.has("then")) e["then"].fail("an arc without 'untilRadialDeg' never ends");
        then();
        m.mode = arc;
    } else if (kind == "hold") {
        // "then" is not among a hold's fields: only arcs, direct-tos and turns take a lateral mode
        // to go on with.
        e.allowOnly({"at", "action", "note", "fix", "near", "inboundCourseDeg", "turns", "legMinutes", "legNm"});
        sim::HoldMode hold;
        hold.fix = fix();
        hold.inboundCourseDeg = e["inboundCourseDeg"].number(0.0, kMaxAngleDeg);
        if (auto t = e.find("turns")) hold.turns = turnDirection(*t);
        // One leg measure at most. With neither given, legMinutes keeps the default of
        // sim::HoldMode and legNm stays empty.
        if (e.has("legMinutes") && e.has("legNm")) e["legNm"].fail("give the leg as 'legMinutes' or 'legNm', not both");
        if (auto t = e.number("legMinutes", kMinHoldLegMinutes, kMaxHoldLegMinutes)) hold.legMinutes = *t;
        hold.legNm = e.number("legNm", kMinHoldLegNm, kMaxHoldLegNm);
        m.mode = hold;
    } else if (kind == "direct") {
        e.allowOnly({"at", "action", "note", "fix", "near", "then"});
        m.mode = sim::DirectMode{.fix = fix()};
        then();
    } else if (kind == "intercept") {
        e.allowOnly({"at", "action", "note", "fix", "near", "radialDeg", "toFrom", "angleDeg"});
        const Field toFrom = e["toFrom"];
        const std::string tf = toFrom.text();
        // Checked before the mode is built, because the test for "to" below would take any other
        // word as "from".
        if (tf != "to" && tf != "from") toFrom.fail("unknown '" + tf + "' (to: inbound on the radial, from: outbound)");
        m.mode = sim::InterceptMode{.fix = fix(), .radialDeg = e["radialDeg"].number(0.0, kMaxAngleDeg),
                                    .toFix = tf == "to", .angleDeg = e["angleDeg"].number(1.0, 90.0)};
    } else {
        // What is left is a turn to a heading: action() passes no other kinds than the four above
        // and "turn". It has no fix, so fixIdent stays empty and checkStations skips it.
        e.allowOnly({"at", "action", "note", "headingDeg", "direction", "then"});
        m.mode = sim::TurnMode{.headingDeg = e["headingDeg"].number(0.0, kMaxAngleDeg),
                               .direction = turnDirection(e["direction"])};
        then();
    }
    return m;
}

// The gauge a click goes to: the EHSI unless the entry names another.
std::string clickedGauge(const Field& f) { return f.text("gauge").value_or(kEhsiGaugeName); }

// "set": a token by name or number, held at a value until an entry with "letGo" lets it go.
SetAction setAction(const Field& e) {
    e.allowOnly({"at", "action", "note", "token", "value", "letGo"});
    const Field t = e["token"];
    const TokenInfo* token = nullptr;
    if (t.isString()) {
        // A string is looked up as a name, a number as the token's number. Either way `token` is
        // non-null after this block, which the code below relies on.
        token = findToken(t.text());
        if (token == nullptr) {
            std::string near;
            for (const std::string& n : nearestTokenNames(t.text())) near += (near.empty() ? "" : ", ") + n;
            t.fail("no token is named '" + t.text() + "' (nearest: " + near + "; bench tokens lists them all)");
        }
    } else {
        const int number = t.integer(1, INT32_MAX);
        token = findToken(static_cast<int32_t>(number));
        if (token == nullptr) t.fail("the gauges read no token " + std::to_string(number) + " (bench tokens lists them)");
    }
    // An empty value means "let go", so an entry that holds the token must fill it in before
    // returning.
    SetAction set{.token = token->number, .value = {}};
    const bool letGo = e.boolean("letGo").value_or(false);
    // Exactly one of the two is wanted: equal flags mean both were given or neither. "letGo":
    // false without a value fails too.
    if (letGo == e.has("value")) e.fail(letGo ? "'letGo' takes no 'value'" : "a set entry needs 'value' (or \"letGo\": true)");
    if (letGo) return set;
    const Field v = e["value"];
    // The value is kept as text whichever way it is written, so the number 90 and the string "90"
    // end up the same.
    if (v.isNumber()) set.value = v.json().dump();
    else if (v.isString()) set.value = v.json().get<std::string>();
    else v.fail("must be a number or text, not " + v.json().dump());
    // A throwaway store tries the value, so one that does not fit the token is reported against
    // this field while the scenario is read.
    VariableStore check;
    if (auto error = check.setParsed(set.token, *set.value)) v.fail(*error);
    return set;
}

// Picks the alternative by the "action" word. Each branch lists its own fields, always with "at",
// "action" and "note", and refuses the rest. `s` supplies the flight plan that waypoint indexes
// are checked against.
Action action(const Field& e, const Scenario& s) {
    const Field kind = e["action"];
    const std::string a = kind.text();
    if (a == "click") {
        e.allowOnly({"at", "action", "note", "control", "count", "gauge"});
        ClickAction c{.control = e["control"].text(), .count = e.integer("count", 1, kMaxClicks).value_or(1),
                      .gauge = clickedGauge(e)};
        if (!controlByName(c.control)) e["control"].fail("unknown control '" + c.control + "' (" + controlNames() + ")");
        return c;
    }
    // "turn" has two meanings, and "knob" decides. With headingDeg 270 and direction left it is a
    // flight mode; as soon as "knob" is there it is a knob turn, which then refuses the heading.
    // This test must come before the plain "turn" branch below.
    if (a == "turn" && !e.has("knob") && (e.has("headingDeg") || e.has("direction"))) return flightMode(e, a);
    if (a == "arc" || a == "hold" || a == "direct" || a == "intercept") return flightMode(e, a);
    if (a == "turn") {
        e.allowOnly({"at", "action", "note", "knob", "clicks", "gauge"});
        const std::string knob = e["knob"].text();
        const std::optional<int> area = knobArea(knob);
        if (!area) e["knob"].fail("unknown knob '" + knob + "' (" + knobNames() + ")");
        const int clicks = e["clicks"].integer(-kMaxClicks, kMaxClicks);
        // The range above runs through 0, so an empty turn has to be refused separately.
        if (clicks == 0) e["clicks"].fail("a turn needs at least one click (positive right, negative left)");
        // The cast holds as long as the values of Knob are the area numbers that knobArea returns.
        return TurnAction{.knob = static_cast<Knob>(*area), .clicks = clicks, .gauge = clickedGauge(e)};
    }
    if (a == "failure") {
        e.allowOnly({"at", "action", "note", "id", "on"});
        // "on" may be left out for a failure and then means true; panelLights reads it as a field
        // of its own with no default.
        return FailureAction{.id = e["id"].integer(0, kMaxFailureId), .on = e.boolean("on").value_or(true)};
    }
    if (a == "panelLights") {
        e.allowOnly({"at", "action", "note", "on"});
        return PanelLightsAction{.on = e["on"].boolean()};
    }
    if (a == "gps") {
        e.allowOnly({"at", "action", "note", "addon", "addonVersionWord", "simulatorGps", "simulatorFormatWord",
                     "activeWaypoint", "directTo"});
        GpsAction g;
        if (auto st = e.find("addon")) g.addon = addonState(*st);
        g.addonVersionWord = e.word("addonVersionWord");
        g.simulatorGps = e.boolean("simulatorGps");
        g.simulatorFormatWord = e.word("simulatorFormatWord");
        // Stricter than the starting activeWaypoint: with an empty plan index 0 fails too, since 0
        // is not below a size of 0.
        const auto index = [&](const char* key) -> std::optional<size_t> {
            auto f = e.find(key);
            if (!f) return std::nullopt;
            const int n = f->integer(0, 10000);
            if (static_cast<size_t>(n) >= s.world.gps.flightPlan.size())
                f->fail("waypoint " + std::to_string(n) + " is past the flight plan of " +
                        std::to_string(s.world.gps.flightPlan.size()));
            return static_cast<size_t>(n);
        };
        g.activeWaypoint = index("activeWaypoint");
        g.directTo = index("directTo");
        // These are optionals, so a value of false or 0 that is written out still counts as a
        // change.
        if (!g.addon && !g.addonVersionWord && !g.simulatorGps && !g.simulatorFormatWord && !g.activeWaypoint &&
            !g.directTo)
            e.fail("a gps entry changes nothing");
        return g;
    }
    if (a == "autopilot") {
        AutopilotAction ap = autopilotFields(e, {"at", "action", "note"});
        if (!ap.lateralMode && !ap.headingBugDeg && !ap.selectedAltitudeFt && !ap.verticalSpeedMps && !ap.altitudeHold)
            e.fail("an autopilot entry changes nothing");
        return ap;
    }
    if (a == "aircraft") {
        e.allowOnly({"at", "action", "note", "groundSpeedKt", "verticalSpeedFpm"});
        AircraftAction ac;
        if (auto g = e.number("groundSpeedKt", 0.0, kMaxGroundSpeedKt)) ac.groundSpeedMps = *g * sim::kMpsPerKnot;
        if (auto v = e.number("verticalSpeedFpm", -kMaxVerticalSpeedFpm, kMaxVerticalSpeedFpm))
            ac.verticalSpeedMps = *v * sim::kMpsPerFpm;
        if (!ac.groundSpeedMps && !ac.verticalSpeedMps) e.fail("an aircraft entry changes nothing");
        return ac;
    }
    if (a == "tune") {
        e.allowOnly({"at", "action", "note", "radio", "ident", "near", "frequencyMHz", "frequencyKHz", "courseDeg"});
        TuneAction t{.radio = radio(e["radio"], true), .tuning = {}, .courseDeg = {}};
        if (t.radio == Radio::Adf && e.has("courseDeg")) e["courseDeg"].fail("the ADF has no course");
        // Both frequency fields pass allowOnly because the radio is not known until it is read.
        // The unit that belongs to the other radio is refused here, since tuning() looks only at
        // the one for its own.
        if (e.has(t.radio == Radio::Adf ? "frequencyMHz" : "frequencyKHz"))
            e.fail(t.radio == Radio::Adf ? "the ADF is tuned in frequencyKHz" : "a NAV radio is tuned in frequencyMHz");
        t.courseDeg = e.number("courseDeg", 0.0, kMaxAngleDeg);
        // Left empty for a course alone, which keeps the station. "near" by itself would never
        // reach the check in tuning(), so it is caught here.
        if (e.has("ident") || e.has("frequencyMHz") || e.has("frequencyKHz")) t.tuning = tuning(e, t.radio);
        else if (e.has("near")) e.fail("'near' goes with 'ident'");
        if (!t.tuning && !t.courseDeg) e.fail("a tune entry needs 'ident', a frequency or 'courseDeg'");
        return t;
    }
    if (a == "mark") {
        e.allowOnly({"at", "action", "note", "label"});
        return MarkAction{.label = e["label"].text()};
    }
    if (a == "set") return setAction(e);
    kind.fail("unknown action '" + a +
              "' (click, turn, failure, panelLights, gps, autopilot, aircraft, tune, mark, arc, hold, direct, intercept, set)");
}

TimelineEntry timelineEntry(const Field& e, const Scenario& s) {
    // Has to come first: the autopilot branch walks the entry's items directly.
    e.requireObject();
    const Field at = e["at"];
    const double timeS = at.seconds(kMaxDurationS);
    // An entry at the very end is accepted: in a flight of 240 s, 240 passes and 241 fails. The
    // scenario's duration must therefore be known already.
    if (timeS > s.durationS) at.fail(clockText(timeS) + " is after the end of the flight (" + clockText(s.durationS) + ")");
    return TimelineEntry{.timeS = timeS, .action = action(e, s), .path = e.path()};
}

}  // namespace

// Only reads the entry. A caller that adds it to the scenario's timeline has to keep the time
// order itself.
TimelineEntry parseTimelineEntry(const nlohmann::json& entry, const std::string& path, const std::string& source,
                                 const Scenario& scenario) {
    return timelineEntry(Field(entry, path, source), scenario);
}

// The order of the steps matters: the track comes before the duration it may supply, and the
// duration and flight plan come before the timeline, whose entries are checked against both.
// Attaching the track is last, as it needs the finished timeline and overrides the aircraft's
// start.
Scenario parseScenario(const std::string& text, const std::string& source, const std::filesystem::path& baseDir) {
    const nlohmann::json doc = parseJson(text, source);
    const Field root(doc, "", source);
    root.allowOnly({"name", "description", "navdata", "magneticVariationDeg", "panel", "duration", "frameEvery", "track",
                    "aircraft", "autopilot", "radios", "gps", "panelLights", "failures", "timeline"});
    Scenario s;
    s.source = source;
    s.baseDir = baseDir;
    // The fallback is the file's stem: "flights/sea.json" gives "sea". The checks below apply to
    // it as well.
    s.name = root.text("name").value_or(std::filesystem::path(source).stem().string());
    if (s.name.find_first_of("/\\") != std::string::npos || s.name == "." || s.name == "..")
        root["name"].fail("a name must not contain '/' or '\\' (it names the output folder)");
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, below 0x20, and
    // accented names would be refused.
    if (std::any_of(s.name.begin(), s.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        root["name"].fail("a name must not contain control characters such as NUL (it names the output folder)");
    s.description = root.text("description").value_or("");
    if (auto n = root.find("navdata")) s.navData = navData(*n);
    s.world.magneticVariationDeg = root.number("magneticVariationDeg", -kMaxVariationDeg, kMaxVariationDeg);
    // Joining keeps an absolute path as it is; only a relative one starts at baseDir.
    if (auto p = root.text("panel")) s.panel = baseDir / *p;
    if (auto t = root.find("track")) {
        const std::filesystem::path file = baseDir / t->text();
        try {
            s.world.track = std::make_shared<const sim::RecordedTrack>(sim::readTrack(file));
        } catch (const sim::DataError& e) {
            // Turns the track reader's error into one that points at the scenario's "track" field.
            t->fail(std::string("the track cannot be replayed: ") + e.what());
        }
    }
    // A duration that is given wins over the track's length, so the flight may be shorter or
    // longer than the track. Without a track it is required.
    if (!s.world.track || root.has("duration")) {
        s.durationS = root["duration"].seconds(kMaxDurationS);
        if (s.durationS <= 0.0) root["duration"].fail("the flight must last longer than 0 s");
    } else {
        s.durationS = s.world.track->durationS();
        if (s.durationS <= 0.0) root["track"].fail("the track has a single moment: give a 'duration'");
        if (s.durationS > kMaxDurationS) root["track"].fail("the track lasts longer than 24 hours: give a 'duration'");
    }
    if (auto f = root.find("frameEvery")) {
        s.frameEveryS = f->seconds(kMaxDurationS);
        if (*s.frameEveryS < kMinFrameEveryS) {
            f->fail(clockText(*s.frameEveryS) + " is too short: 0.05 s or more between frames (ticks of 1/18 s)");
        }
    }
    // With a track the aircraft may be left out. If present, its position and altitude are
    // replaced by the track's start further down, while heading and speeds remain.
    if (!s.world.track || root.has("aircraft")) readAircraft(root["aircraft"], s.world.aircraft);
    if (auto a = root.find("autopilot")) readAutopilot(*a, s.world.autopilot);
    if (auto r = root.find("radios")) readRadios(*r, s.world.radios);
    if (auto g = root.find("gps")) readGps(*g, s.world.gps);
    s.world.panelLightsOn = root.boolean("panelLights").value_or(false);
    if (auto f = root.find("failures"))
        for (size_t i = 0; i < f->size(); ++i) s.world.failures.push_back(f->at(i).integer(0, kMaxFailureId));

    if (auto t = root.find("timeline")) {
        for (size_t i = 0; i < t->size(); ++i) s.timeline.push_back(timelineEntry(t->at(i), s));
    }
    // Stable, so entries at the same time keep the file's order. Each path was set before sorting
    // and still gives the entry's place in the file.
    std::stable_sort(s.timeline.begin(), s.timeline.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.timeS < b.timeS; });
    if (s.world.track) {
        // The file itself asks for both: one of them is a mistake of its author.
        const std::vector<TimelineEntry> moving = replayTrack(s, s.world.track);
        if (!moving.empty())
            throw ScenarioError(s.source + ": " + moving.front().path + ": '" + actionName(moving.front().action) +
                                "' moves the aircraft, but it follows the recorded track " + s.world.track->source());
    }
    return s;
}

std::string readScenarioText(const std::filesystem::path& file) {
    try {
        return readInputFile(file, kScenarioFile);
    } catch (const InputFileError& e) {
        // Rewrapped with the same text, so callers handle an unreadable file and a faulty scenario
        // alike.
        throw ScenarioError(e.what());
    }
}

Scenario readScenario(const std::filesystem::path& file) {
    // Relative paths start at the file's own folder. For a bare "sea.json" that is an empty path,
    // which means the current directory.
    return parseScenario(readScenarioText(file), file.string(), file.parent_path());
}

}  // namespace bench::scenario
