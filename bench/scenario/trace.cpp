#include "bench/scenario/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "bench/host/token_kinds.h"
#include "bench/scenario/json_fields.h"
#include "bench/sim/units.h"
#include "contract/tokens.h"

namespace bench::scenario {

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kKnotsPerMps = kSecondsPerHour / sim::kMetresPerNm;
constexpr double kFpmPerMps = kSecondsPerMinute / sim::kMetresPerFoot;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kRed = 0x000000FF;

std::string number(double v, int decimals) {
    if (std::isnan(v)) return "";
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;  // no "-0"
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string flag(bool b) { return b ? "1" : "0"; }

std::string lateralModeName(sim::LateralMode m) {
    switch (m) {
    case sim::LateralMode::Off: return "off";
    case sim::LateralMode::Heading: return "heading";
    case sim::LateralMode::Nav: return "nav";
    case sim::LateralMode::Approach: return "approach";
    case sim::LateralMode::Gps: return "gps";
    }
    return "?";
}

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

std::string colourName(uint32_t c) {
    if (c == kWhite) return "white";
    if (c == kRed) return "red";
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", c);
    return text;
}

std::vector<int32_t> inputTokens(const Flight& flight) {
    std::vector<int32_t> tokens = flight.world().suppliedTokens();
    tokens.push_back(TICK18);
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

const char* const kEhsiColumns[] = {
    "heading", "heading_bug", "course", "ground_speed", "nav_station", "nav_distance", "brg1_source", "brg1",
    "brg1_distance", "brg2_source", "brg2", "brg2_distance", "cdi_scale", "nav_source", "to_from", "marker",
    "glideslope_scale", "shift", "auto_course", "gps_lost", "no_signal_cross", "lit_bezel", "dark", "deviation",
    "lateral_deviation", "glideslope", "card", "course_pointer", "heading_bug_pointer", "brg1_pointer", "brg2_pointer",
};

std::vector<std::string> ehsiFields(const EhsiReading& r) {
    return {csvField(r.heading), csvField(r.headingBug), csvField(r.course), csvField(r.groundSpeed),
            csvField(r.navStation), csvField(r.navDistance), csvField(r.bearing1Source), csvField(r.bearing1),
            csvField(r.bearing1Distance), csvField(r.bearing2Source), csvField(r.bearing2),
            csvField(r.bearing2Distance), csvField(r.cdiScale), r.navSource, r.toFrom, r.marker, r.glideslopeScale,
            flag(r.shift), flag(r.autoCourse), flag(r.gpsLost), flag(r.noSignalCross), flag(r.litBezel),
            flag(r.dark), number(r.deviation, 2), number(r.lateralDeviation, 2), number(r.glideslope, 2),
            number(r.cardValue, 2), number(r.coursePointerDeg, 2), number(r.headingBugPointerDeg, 2),
            number(r.bearing1PointerDeg, 2), number(r.bearing2PointerDeg, 2)};
}

bool isEhsi(const PanelGauge& g) { return g.instance->name() == "ehsi"; }
bool isRange(const PanelGauge& g) { return g.instance->name() == "Tovrel"; }

}  // namespace

std::string csvField(const std::string& text) {
    const bool quote = !text.empty() && (text.find_first_of(",\"\n\r") != std::string::npos || text.front() == ' ' ||
                                         text.back() == ' ');
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string keyEventsText(const std::vector<TimedKeyEvent>& events) {
    std::string out;
    for (size_t i = 0; i < events.size();) {
        size_t j = i + 1;
        while (j < events.size() && events[j].event.id == events[i].event.id && events[j].event.value == events[i].event.value) ++j;
        out += (out.empty() ? "" : "; ") + keyEventText(events[i].event.id) + ":" +
               std::to_string(static_cast<int32_t>(events[i].event.value));
        if (j - i > 1) out += "*" + std::to_string(j - i);
        i = j;
    }
    return out;
}

std::string entryText(const TimelineEntry& entry) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ClickAction>)
                return "click " + a.control + (a.count > 1 ? " x" + std::to_string(a.count) : "");
            else if constexpr (std::is_same_v<A, TurnAction>)
                return std::string("turn ") + (a.knob == Knob::Course ? "course " : "heading ") + std::to_string(a.clicks);
            else if constexpr (std::is_same_v<A, FailureAction>)
                return "failure " + std::to_string(a.id) + (a.on ? " on" : " off");
            else if constexpr (std::is_same_v<A, PanelLightsAction>)
                return std::string("panel lights ") + (a.on ? "on" : "off");
            else if constexpr (std::is_same_v<A, GpsAction>)
                return "gps";
            else if constexpr (std::is_same_v<A, AutopilotAction>)
                return "autopilot" + (a.lateralMode ? " " + lateralModeName(*a.lateralMode) : std::string()) +
                       (a.headingBugDeg ? " hdg " + number(*a.headingBugDeg, 0) : std::string()) +
                       (a.selectedAltitudeFt ? " alt " + number(*a.selectedAltitudeFt, 0) : std::string());
            else if constexpr (std::is_same_v<A, AircraftAction>)
                return "aircraft";
            else if constexpr (std::is_same_v<A, FlightModeAction>)
                return flightModeText(a);
            else if constexpr (std::is_same_v<A, TuneAction>)
                return "tune " + radioName(a.radio) + (a.tuning ? " " + (a.tuning->ident.empty() ? number(a.tuning->frequency, 2) : a.tuning->ident) : std::string()) +
                       (a.courseDeg ? " crs " + number(*a.courseDeg, 0) : std::string());
            else
                return "mark " + a.label;
        },
        entry.action);
}

TraceWriter::TraceWriter(std::ostream& out, double everyS)
    : out_(out), everyTicks_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(everyS * kTicksPerSecond)))) {}

void TraceWriter::header(const Flight& flight) {
    out_ << "time_s,clock,lat_deg,lon_deg,altitude_ft,heading_deg,ground_speed_kt,vertical_speed_fpm,"
            "ap_lateral,ap_heading_bug_deg,ap_selected_altitude_ft,ap_glideslope_captured,nav1_course_deg,"
            "nav2_course_deg,actions,mark,key_events";
    for (int32_t token : inputTokens(flight)) out_ << "," << inputColumnName(token);
    for (const PanelGauge& g : flight.gauges()) {
        if (isEhsi(g)) {
            for (const char* c : kEhsiColumns) out_ << "," << g.label << "." << c;
        } else if (isRange(g)) {
            out_ << "," << g.label << ".text," << g.label << ".colour";
        } else {
            for (const ElementFrame& e : g.instance->lastFrame().elements)
                if (!e.text.empty() || e.maxChars > 0) out_ << "," << g.label << ".element" << e.index;
        }
    }
    out_ << "\n";
    headerWritten_ = true;
}

void TraceWriter::acted(Flight&, const TimelineEntry& entry) {
    if (std::holds_alternative<MarkAction>(entry.action)) return;
    pendingActions_ += (pendingActions_.empty() ? "" : "; ") + entryText(entry);
}

void TraceWriter::ticked(Flight& flight) {
    std::vector<TimedKeyEvent> keys = flight.takeKeyEvents();
    pendingKeys_.insert(pendingKeys_.end(), keys.begin(), keys.end());
    if (!anyRow_ || flight.ticks() - lastRowTick_ >= everyTicks_) row(flight, "");
}

void TraceWriter::marked(Flight& flight, const std::string& label) {
    marks_.push_back(TraceMark{.timeS = flight.timeSeconds(), .label = label});
    row(flight, label);  // a row of its own, even when this tick has one already
}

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
    add(number(a.groundSpeedMps * kKnotsPerMps, 1));
    add(number(a.verticalSpeedMps * kFpmPerMps, 0));
    add(w.flightMode() ? csvField(w.flightMode()->describe()) : lateralModeName(ap.lateral));
    add(number(ap.headingBugDeg, 0));
    add(number(ap.selectedAltitudeFt, 0));
    add(flag(w.glideslopeCaptured()));
    add(number(w.navCourseDeg(1), 0));
    add(number(w.navCourseDeg(2), 0));
    add(csvField(pendingActions_));
    add(csvField(mark));
    add(csvField(keyEventsText(pendingKeys_)));
    for (int32_t token : inputTokens(flight)) {
        switch (tokenKind(token)) {
        case ValueKind::Float: add(number(store.number(token), 4)); break;
        case ValueKind::Enumeration:
        case ValueKind::Flags: add(std::to_string(store.word(token))); break;
        case ValueKind::Text: add(csvField(store.text(token).value_or(""))); break;
        }
    }
    TraceSample sample{.timeS = flight.timeSeconds(), .altitudeFt = a.altitudeM / sim::kMetresPerFoot};
    bool ehsiSampled = false, rangeSampled = false;
    for (const PanelGauge& g : flight.gauges()) {
        const Frame& frame = g.instance->lastFrame();
        if (isEhsi(g)) {
            const EhsiReading r = readEhsi(frame);
            for (const std::string& f : ehsiFields(r)) add(f);
            if (!ehsiSampled && r.valid) {
                sample.deviation = r.deviation;
                sample.glideslope = r.glideslope;
                ehsiSampled = true;
            }
        } else if (isRange(g)) {
            const RangeReading r = readRange(frame);
            add(csvField(r.text));
            add(colourName(r.textColor));
            if (!rangeSampled && r.valid) {
                sample.rangeNm = r.distanceNm;
                rangeSampled = true;
            }
        } else {
            for (const ElementFrame& e : frame.elements)
                if (!e.text.empty() || e.maxChars > 0) add(csvField(e.drawn ? e.text : ""));
        }
    }
    out_ << line << "\n";
    samples_.push_back(sample);
    pendingKeys_.clear();
    pendingActions_.clear();
    lastRowTick_ = flight.ticks();
    anyRow_ = true;
    ++rows_;
}

}  // namespace bench::scenario
