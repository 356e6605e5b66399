/*
 * Writes a flight as CSV, one row per interval and an extra one per mark, and keeps a few figures
 * of each row as samples. acted() and ticked() gather action texts and key events, which row()
 * writes out and then clears. The first row brings the header with it, and from then on the fields
 * must follow the header's order. ehsiColumns() and rangeColumns() supply names and values
 * together, so the header and the rows share one list for those gauges. The observer calls are
 * expected in playTick's order: acted, ticked, marked.
 */
#include "bench/scenario/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "bench/host/token_kinds.h"
#include "bench/scenario/json_fields.h"
#include "bench/sim/units.h"
#include "contract/tokens.h"
#include "ehsi/structure.h"
#include "range/structure.h"

namespace bench::scenario {

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
// Red sits in the low byte of a colour, not the high one.
constexpr uint32_t kRed = 0x000000FF;

// NaN becomes an empty field. A value that would round to zero is set to plain zero first: with
// one decimal the limit is 0.05, so -0.04 gives "0.0" and not "-0.0".
std::string number(double v, int decimals) {
    if (std::isnan(v)) return "";
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;  // no "-0"
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string flag(bool b) { return b ? "1" : "0"; }

// The fix is named from the action's ident, since carryOutFlightMode puts the fix it finds into
// its own copy of the mode. An intercept of ABC on radial 90 towards the fix reads "intercept ABC
// R-90 to". The last branch takes any mode not named above, so a new mode needs its own branch
// before it.
std::string flightModeText(const FlightModeAction& a) {
    return std::visit(
        [&](const auto& m) -> std::string {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, sim::ArcMode>)
                return "arc " + a.fixIdent + " " + number(m.radiusNm, 1) + " nm " + sim::turnDirectionName(m.direction) +
                       (m.untilRadialDeg ? " to R-" + number(*m.untilRadialDeg, 0) : std::string());
            else if constexpr (std::is_same_v<M, sim::HoldMode>)
                return "hold " + a.fixIdent + " inbound " + number(m.inboundCourseDeg, 0) + " " +
                       sim::turnDirectionName(m.turns) + " turns";
            else if constexpr (std::is_same_v<M, sim::DirectMode>)
                return "direct " + a.fixIdent;
            else if constexpr (std::is_same_v<M, sim::InterceptMode>)
                return "intercept " + a.fixIdent + " R-" + number(m.radialDeg, 0) + (m.toFix ? " to" : " from");
            else
                return std::string("turn ") + sim::turnDirectionName(m.direction) + " " + number(m.headingDeg, 0);
        },
        a.mode);
}

// Other colours show the stored number in hex, so the digits run with red last.
std::string colourName(uint32_t c) {
    if (c == kWhite) return "white";
    if (c == kRed) return "red";
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", c);
    return text;
}

// Gives the token columns for both header() and row(), sorted so that their order does not depend
// on the order in which the world lists them.
std::vector<int32_t> inputTokens(const Flight& flight) {
    std::vector<int32_t> tokens = flight.world().suppliedTokens();
    tokens.push_back(TICK18);
    std::sort(tokens.begin(), tokens.end());
    // unique removes only neighbouring duplicates, so it relies on the sort. It also covers a
    // world that supplies TICK18 itself.
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

// These two tests choose the columns in header() and the reader in row(), so both places must use
// the same ones. They look at the gauge's own name, not at the panel's label for it.
bool isEhsi(const PanelGauge& g) { return g.instance->name() == kEhsiGaugeName; }
bool isRange(const PanelGauge& g) { return g.instance->name() == kTovrelGaugeName; }

}  // namespace

// The one list of names, values and order for this gauge: an entry added or moved here changes the
// header and the rows together. header() passes an empty reading and uses the names alone. Numbers
// that are NaN come out blank.
std::vector<ReadingColumn> ehsiColumns(const EhsiReading& r) {
    using K = ReadingColumn::Kind;
    return {{"heading", r.heading, K::Text}, {"heading_bug", r.headingBug, K::Text}, {"course", r.course, K::Text},
            {"ground_speed", r.groundSpeed, K::Text}, {"nav_station", r.navStation, K::Text},
            {"nav_distance", r.navDistance, K::Text}, {"brg1_source", r.bearing1Source, K::Text},
            {"brg1", r.bearing1, K::Text}, {"brg1_distance", r.bearing1Distance, K::Text},
            {"brg2_source", r.bearing2Source, K::Text}, {"brg2", r.bearing2, K::Text},
            {"brg2_distance", r.bearing2Distance, K::Text}, {"cdi_scale", r.cdiScale, K::Text},
            {"nav_source", r.navSource, K::Text}, {"to_from", r.toFrom, K::Text}, {"marker", r.marker, K::Text},
            {"glideslope_scale", r.glideslopeScale, K::Text}, {"shift", flag(r.shift), K::Flag},
            {"auto_course", flag(r.autoCourse), K::Flag}, {"gps_lost", flag(r.gpsLost), K::Flag},
            {"no_signal_cross", flag(r.noSignalCross), K::Flag}, {"lit_bezel", flag(r.litBezel), K::Flag},
            {"dark", flag(r.dark), K::Flag}, {"deviation", number(r.deviation, 2), K::Number},
            {"lateral_deviation", number(r.lateralDeviation, 2), K::Number},
            {"glideslope", number(r.glideslope, 2), K::Number}, {"card", number(r.cardValue, 2), K::Number},
            {"course_pointer", number(r.coursePointerDeg, 2), K::Number},
            {"heading_bug_pointer", number(r.headingBugPointerDeg, 2), K::Number},
            {"brg1_pointer", number(r.bearing1PointerDeg, 2), K::Number},
            {"brg2_pointer", number(r.bearing2PointerDeg, 2), K::Number}};
}

std::vector<ReadingColumn> rangeColumns(const RangeReading& r) {
    return {{"text", r.text, ReadingColumn::Kind::Text}, {"colour", colourName(r.textColor), ReadingColumn::Kind::Text}};
}

// Quotes a field only when it holds a comma, a quote or a line break, or has a space at either
// end. Inner quotes are doubled, so a"b becomes "a""b". An empty text stays empty, without quotes.
std::string csvField(const std::string& text) {
    const bool quote = !text.empty() && (text.find_first_of(",\"\n\r") != std::string::npos || text.front() == ' ' ||
                                         text.back() == ' ');
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Folds a run of equal neighbouring events into one item with a count. Event A with value 0 three
// times and then B with 5 reads "A:0*3; B:5", while A, B, A stays three items. The times of the
// events are not shown.
std::string keyEventsText(const std::vector<TimedKeyEvent>& events) {
    std::string out;
    for (size_t i = 0; i < events.size();) {
        size_t j = i + 1;
        while (j < events.size() && events[j].event.id == events[i].event.id && events[j].event.value == events[i].event.value) ++j;
        // The value is printed as signed, so 0xFFFFFFFF reads as -1.
        out += (out.empty() ? "" : "; ") + keyEventText(events[i].event.id) + ":" +
               std::to_string(static_cast<int32_t>(events[i].event.value));
        if (j - i > 1) out += "*" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// A short text for the actions column, not a full record: gps and aircraft entries give only their
// kind, and an autopilot entry shows just its lateral mode, heading bug and altitude. A tuning
// shows its ident, or the frequency when the ident is empty.
std::string entryText(const TimelineEntry& entry) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ClickAction>)
                return "click " + a.control + (a.count > 1 ? " x" + std::to_string(a.count) : "");
            else if constexpr (std::is_same_v<A, TurnAction>)
                return "turn " + knobName(static_cast<int>(a.knob)) + " " + std::to_string(a.clicks);
            else if constexpr (std::is_same_v<A, FailureAction>)
                return "failure " + std::to_string(a.id) + (a.on ? " on" : " off");
            else if constexpr (std::is_same_v<A, PanelLightsAction>)
                return std::string("panel lights ") + (a.on ? "on" : "off");
            else if constexpr (std::is_same_v<A, GpsAction>)
                return "gps";
            else if constexpr (std::is_same_v<A, AutopilotAction>)
                return "autopilot" + (a.lateralMode ? std::string(" ") + sim::lateralModeName(*a.lateralMode) : std::string()) +
                       (a.headingBugDeg ? " hdg " + number(*a.headingBugDeg, 0) : std::string()) +
                       (a.selectedAltitudeFt ? " alt " + number(*a.selectedAltitudeFt, 0) : std::string());
            else if constexpr (std::is_same_v<A, AircraftAction>)
                return "aircraft";
            else if constexpr (std::is_same_v<A, FlightModeAction>)
                return flightModeText(a);
            else if constexpr (std::is_same_v<A, TuneAction>)
                return "tune " + radioName(a.radio) + (a.tuning ? " " + (a.tuning->ident.empty() ? number(a.tuning->frequency, 2) : a.tuning->ident) : std::string()) +
                       (a.courseDeg ? " crs " + number(*a.courseDeg, 0) : std::string());
            else if constexpr (std::is_same_v<A, SetAction>)
                return "set " + std::to_string(a.token) + (a.value ? "=" + *a.value : " let go");
            else
                return "mark " + a.label;
        },
        entry.action);
}

// The interval is rounded to whole ticks and is at least 1, so an everyS of 0 gives a row at every
// tick instead of an interval of nothing.
TraceWriter::TraceWriter(std::ostream& out, double everyS)
    : out_(out), everyTicks_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(everyS * kTicksPerSecond)))) {}

// The order here must match row() field for field; a column added in one place needs its partner
// in the other.
void TraceWriter::header(const Flight& flight) {
    out_ << "time_s,clock,lat_deg,lon_deg,altitude_ft,heading_deg,ground_speed_kt,vertical_speed_fpm,"
            "ap_lateral,ap_heading_bug_deg,ap_selected_altitude_ft,ap_glideslope_captured,nav1_course_deg,"
            "nav2_course_deg,actions,mark,key_events";
    for (int32_t token : inputTokens(flight)) out_ << "," << inputColumnName(token);
    for (const PanelGauge& g : flight.gauges()) {
        if (isEhsi(g)) {
            for (const ReadingColumn& c : ehsiColumns(EhsiReading{})) out_ << "," << g.label << "." << c.name;
        } else if (isRange(g)) {
            for (const ReadingColumn& c : rangeColumns(RangeReading{})) out_ << "," << g.label << "." << c.name;
        } else {
            // These columns come from the gauge's last frame, so the gauges must have been drawn
            // before the header is written. row() calls it after the passes.
            for (const ElementFrame& e : g.instance->lastFrame().elements)
                if (!e.text.empty() || e.maxChars > 0) out_ << "," << g.label << ".element" << e.index;
        }
    }
    out_ << "\n";
    headerWritten_ = true;
}

// Marks are left out because they have a column of their own. The other texts wait for the next
// row, so an action between two rows is not lost.
void TraceWriter::acted(Flight&, const TimelineEntry& entry) {
    if (std::holds_alternative<MarkAction>(entry.action)) return;
    pendingActions_ += (pendingActions_.empty() ? "" : "; ") + entryText(entry);
}

// Key events are collected at every tick, even when no row is due.
void TraceWriter::ticked(Flight& flight) {
    std::vector<TimedKeyEvent> keys = flight.takeKeyEvents();
    pendingKeys_.insert(pendingKeys_.end(), keys.begin(), keys.end());
    // The interval counts from the last row of either sort. With 18 ticks between rows and a mark
    // at tick 25, the next regular row falls at tick 43.
    if (!anyRow_ || flight.ticks() - lastRowTick_ >= everyTicks_) row(flight, "");
}

// If ticked() has just written a row for this tick, the actions and key events went into that one
// and the mark's row shows none. Two marks at one tick give two rows.
void TraceWriter::marked(Flight& flight, const std::string& label) {
    marks_.push_back(TraceMark{.timeS = flight.timeSeconds(), .label = label});
    row(flight, label);  // a row of its own, even when this tick has one already
}

// The line is built whole before it goes to the stream, so an exception while reading the gauges
// leaves no half row behind.
void TraceWriter::row(Flight& flight, const std::string& mark) {
    if (!headerWritten_) header(flight);
    const sim::World& w = flight.world();
    const sim::AircraftState& a = w.aircraft();
    const sim::AutopilotSettings& ap = w.autopilot();
    const VariableStore& store = flight.host().variables();
    std::string line;
    line.reserve(2048);
    const auto add = [&line](const std::string& field) { line += ","; line += field; };
    line += number(flight.timeSeconds(), 3);
    add(clockText(flight.timeSeconds()));
    add(number(a.position.latDeg, 6));
    add(number(a.position.lonDeg, 6));
    add(number(a.altitudeM / sim::kMetresPerFoot, 1));
    add(number(a.headingDeg, 2));
    add(number(a.groundSpeedMps * sim::kKnotsPerMps, 1));
    add(number(a.verticalSpeedMps * sim::kFpmPerMps, 0));
    // While a flight mode is being flown, its description takes the place of the autopilot's
    // lateral mode.
    add(w.flightMode() ? csvField(w.flightMode()->describe()) : std::string(sim::lateralModeName(ap.lateral)));
    add(number(ap.headingBugDeg, 0));
    add(number(ap.selectedAltitudeFt, 0));
    add(flag(w.glideslopeCaptured()));
    add(number(w.navCourseDeg(1), 0));
    add(number(w.navCourseDeg(2), 0));
    add(csvField(pendingActions_));
    add(csvField(mark));
    add(csvField(keyEventsText(pendingKeys_)));
    for (int32_t token : inputTokens(flight)) {
        // Each kind must add exactly one field, or the columns after it would shift. A text token
        // without a value gives an empty field.
        switch (tokenKind(token)) {
        case ValueKind::Float: add(number(store.number(token), 4)); break;
        case ValueKind::Enumeration:
        case ValueKind::Flags: add(std::to_string(store.word(token))); break;
        case ValueKind::Text: add(csvField(store.text(token).value_or(""))); break;
        }
    }
    // The sample takes its figures from the first gauge of each type with a valid reading; later
    // ones of that type appear only in the CSV. Without a valid reading the sample's own defaults
    // stay.
    TraceSample sample{.timeS = flight.timeSeconds(), .altitudeFt = a.altitudeM / sim::kMetresPerFoot};
    bool ehsiSampled = false, rangeSampled = false;
    for (const PanelGauge& g : flight.gauges()) {
        const Frame& frame = g.instance->lastFrame();
        if (isEhsi(g)) {
            const EhsiReading r = readEhsi(frame);
            // The fields are written whether or not the reading is valid, which keeps the row's
            // width.
            for (const ReadingColumn& c : ehsiColumns(r)) add(csvField(c.value));
            if (!ehsiSampled && r.valid) {
                sample.deviation = r.deviation;
                sample.glideslope = r.glideslope;
                ehsiSampled = true;
            }
        } else if (isRange(g)) {
            const RangeReading r = readRange(frame);
            for (const ReadingColumn& c : rangeColumns(r)) add(csvField(c.value));
            if (!rangeSampled && r.valid) {
                sample.rangeNm = r.distanceNm;
                rangeSampled = true;
            }
        } else {
            // An element that is not drawn still takes up its field, left empty, so its neighbours
            // stay under their headings.
            for (const ElementFrame& e : frame.elements)
                if (!e.text.empty() || e.maxChars > 0) add(csvField(e.drawn ? e.text : ""));
        }
    }
    out_ << line << "\n";
    samples_.push_back(sample);
    // Cleared only after the row is written, so each action and key event shows up in a single
    // row.
    pendingKeys_.clear();
    pendingActions_.clear();
    // Set for mark rows too, which is what restarts the interval in ticked().
    lastRowTick_ = flight.ticks();
    anyRow_ = true;
    ++rows_;
}

}  // namespace bench::scenario
