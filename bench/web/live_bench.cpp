// The live bench's inputs: clicks through the gauges' own mouse areas and timeline entries, now
// or at their time.
#include "bench/web/live_bench.h"

#include <algorithm>
#include <iterator>

#include "bench/scenario/json_fields.h"
#include "bench/scenario/trace.h"
#include "contract/panel_abi.h"
#include "ehsi/structure.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The reference points into the present flight's gauges, so hold mutex_ for as long as it is used:
// a reload or restart puts another flight in flight_. Labels must match exactly, case included.
PanelGauge& LiveBench::gaugeByLabel(const std::string& label) {
    for (const PanelGauge& g : flight_->gauges())
        if (g.label == label) return const_cast<PanelGauge&>(g);
    throw ApiError(400, "gauge", "the panel has no gauge '" + label + "' (" + gaugeLabels() + ")");
}

std::string LiveBench::gaugeLabels() const {
    std::string names;
    for (const PanelGauge& g : flight_->gauges()) names += (names.empty() ? "" : ", ") + g.label;
    return names;
}

// Takes the lock itself, and mutex_ is not recursive, so code that already holds it must read the
// gauge's face size directly, as clickAt does.
std::optional<std::pair<int, int>> LiveBench::faceSize(const std::string& label) const {
    std::lock_guard lock(mutex_);
    for (const PanelGauge& g : flight_->gauges())
        if (g.label == label) return std::make_pair(g.faceWidthPx, g.faceHeightPx);
    return std::nullopt;
}

// A flight that runs or seeks goes through its passes with its next tick. One that stands still
// would keep showing the picture from before the input, so the passes are run here.
void LiveBench::afterInput() {
    if (running_ || seekTo_) return;
    flight_->runPasses();
    tickObserved();
}

// The caller holds mutex_. An empty `control` means the click came as a point, and the control is
// then looked up from the area that was hit.
json LiveBench::clickLocked(PanelGauge& gauge, int x, int y, uint32_t bits, int repeat, const std::string& control) {
    // Events sent before this click go to the log now, so that the answer's "keyEvents" hold what
    // the click itself caused.
    logKeyEvents();
    ClickResult result;
    // Each repeat overwrites the result, so "area" and "handled" in the answer speak for the last
    // click.
    for (int i = 0; i < repeat; ++i) result = flight_->host().click(*gauge.instance, x, y, bits);
    const json events = logKeyEvents();
    // Kept in the session as the scenario file writes a click: by the control on the area clicked.
    std::string clicked = control;
    // Area and button bits must both match, since one area can serve different controls by button.
    // A point that matches none, or lies on another gauge, stays unnamed and is not recorded.
    if (clicked.empty() && result.area >= 0 && gauge.instance->name() == kEhsiGaugeName)
        for (const ControlClick& c : controls())
            if (c.area == result.area && c.bits == bits) clicked = c.name;
    // A full session does not refuse a click, unlike action(): it is carried out and answered with
    // "recorded" false.
    const bool recorded = !clicked.empty() && session_.size() < kMaxSessionEntries;
    if (recorded) {
        const TimelineEntry parsed{.timeS = flight_->timeSeconds(),
                                   .action = ClickAction{.control = clicked, .count = repeat, .gauge = gauge.label},
                                   .path = "action"};
        // Repeats make one entry: a click with `repeat` 5 is kept once with "count" 5.
        record({{"action", "click"}, {"control", clicked}, {"count", repeat}, {"gauge", gauge.label}}, parsed, false);
    }
    afterInput();
    json out = {{"gauge", gauge.label}, {"x", x}, {"y", y}, {"repeat", repeat}, {"area", result.area},
                {"handled", result.area >= 0}, {"keyEvents", events}, {"recorded", recorded}};
    if (!control.empty()) out["control"] = control;
    return out;
}

json LiveBench::clickControl(const std::string& label, const std::string& control, int repeat) {
    std::lock_guard lock(mutex_);
    PanelGauge& g = gaugeByLabel(label);
    const auto c = controlByName(control);
    if (!c) throw ApiError(400, "control", "unknown control '" + control + "' (" + controlNames() + ")");
    if (g.instance->name() != kEhsiGaugeName)
        throw ApiError(400, "control", "named controls are the EHSI's; " + label + " takes x and y");
    // At the centre of the box the loaded module declares for the control's area.
    const std::optional<PIXPOINT> point = mouseAreaCentre(g.instance->info(), c->area);
    if (!point)
        throw ApiError(400, "control", label + " declares no mouse area " + std::to_string(c->area) + " for " + c->name);
    // The name passed on comes from the control found, not from the request, so the session entry
    // and the answer both carry it as the controls table spells it.
    return clickLocked(g, point->x, point->y, c->bits, repeat, c->name);
}

json LiveBench::clickAt(const std::string& label, int x, int y, MouseButton button, int repeat) {
    std::lock_guard lock(mutex_);
    PanelGauge& g = gaugeByLabel(label);
    if (x < 0 || x >= g.faceWidthPx)
        throw ApiError(400, "x", "x must lie on the face, 0 to " + std::to_string(g.faceWidthPx - 1));
    if (y < 0 || y >= g.faceHeightPx)
        throw ApiError(400, "y", "y must lie on the face, 0 to " + std::to_string(g.faceHeightPx - 1));
    return clickLocked(g, x, y, button == MouseButton::Left ? MOUSE_LEFTSINGLE : MOUSE_RIGHTSINGLE, repeat, "");
}

// Takes the events out of the flight, so a second call returns just what came since. Trimming
// affects the log alone: after 250 events at once the answer has all 250 and the log the newest
// 200.
json LiveBench::logKeyEvents() {
    json events = json::array();
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) {
        events.push_back(keyEventJson(e));
        keyLog_.push_back(e);
    }
    while (keyLog_.size() > kKeyLogLength) keyLog_.pop_front();
    return events;
}

// "at" is overwritten with the parsed time, so the caller must first set parsed.timeS to the
// moment that counts. The session's size limit is also the caller's to check.
void LiveBench::record(json entry, const TimelineEntry& parsed, bool scheduled) {
    entry["at"] = parsed.timeS;
    session_.push_back(LiveEntry{.entry = std::move(entry), .parsed = parsed, .scheduled = scheduled});
    if (scheduled) scheduled_.emplace(parsed.timeS, entryText(parsed));
}

// The search relies on the map's order by time. Entries due at `tick` itself no longer wait: with
// entries at ticks 5, 8, 8 and 12, tick 8 gives the one at 12.
std::multimap<double, std::string>::const_iterator LiveBench::waitingAfter(uint64_t tick) const {
    return std::partition_point(scheduled_.begin(), scheduled_.end(),
                                [tick](const auto& e) { return tickOf(e.first) <= tick; });
}

json LiveBench::action(const std::string& entryJson) {
    const auto fieldOf = [](const std::string& message) {
        // "action: radio: what" -> "radio"; "action: (top level): unknown field 'x' ..." -> "x";
        // "action:1:5: ..." (syntax) and the rest of "(top level)" -> "".
        const std::string prefix = "action: ";
        if (message.rfind(prefix, 0) != 0) return std::string();
        const size_t end = message.find(": ", prefix.size());
        if (end == std::string::npos) return std::string();
        const std::string field = message.substr(prefix.size(), end - prefix.size());
        const std::string unknown = "unknown field '";
        // The quoted name wins over the field before it, so "action: radio: unknown field 'x'"
        // gives "x" and not "radio".
        if (const size_t at = message.find(unknown, end); at != std::string::npos) {
            const size_t from = at + unknown.size(), to = message.find('\'', from);
            if (to != std::string::npos) return message.substr(from, to - from);
        }
        return field == "(top level)" ? std::string() : field;
    };
    json entry;
    try {
        // Parsed before the lock is taken, so a long or broken request does not hold up the
        // flight.
        entry = parseJson(entryJson, "action");
    } catch (const ScenarioError& e) {
        throw ApiError(400, "", e.what());
    }
    std::lock_guard lock(mutex_);
    if (entry.is_object() && !entry.contains("at")) entry["at"] = flight_->timeSeconds();
    TimelineEntry parsed;
    try {
        parsed = parseTimelineEntry(entry, "", "action", setup_.scenario);
    } catch (const ScenarioError& e) {
        throw ApiError(400, fieldOf(e.what()), e.what());
    }
    parsed.path = "action";
    // Checked before the entry is queued or carried out, so a refusal leaves flight and session as
    // they were.
    if (session_.size() >= kMaxSessionEntries)
        throw ApiError(400, "", "the session holds " + std::to_string(kMaxSessionEntries) +
                                    " live entries, the most it keeps: restart or seek back to drop some");
    const uint64_t now = flight_->ticks();
    // Compared in ticks, not seconds: a time that falls on the present tick is carried out now,
    // without a warning.
    if (tickOf(parsed.timeS) > now) {
        const size_t waiting = std::distance(waitingAfter(now), scheduled_.cend());
        if (waiting >= kMaxScheduledEntries)
            throw ApiError(400, "at", std::to_string(waiting) + " entries wait for their time already, the most there may be (" +
                                          std::to_string(kMaxScheduledEntries) + ")");
        // upper_bound puts the entry behind those of the same time, so they stay in the order
        // sent: a new 20 s entry among 10, 20, 20 and 30 goes just before 30.
        const auto at = std::upper_bound(pending_.begin(), pending_.end(), parsed,
                                         [](const TimelineEntry& a, const TimelineEntry& b) { return a.timeS < b.timeS; });
        pending_.insert(at, parsed);
        record(entry, parsed, true);
        return {{"entry", entryText(parsed)}, {"atS", parsed.timeS}, {"scheduled", true}};
    }
    std::string warning;
    if (tickOf(parsed.timeS) < now)
        warning = "\"at\" " + clockText(parsed.timeS) + " is past (the flight is at " + clockText(flight_->timeSeconds()) +
                  "): carried out now";
    // The entry is kept at the time it took effect: one sent with "at" 10 when the flight is at 42
    // goes into the session at 42, where a replay has to carry it out.
    parsed.timeS = flight_->timeSeconds();
    logKeyEvents();
    try {
        carryOut(*flight_, setup_.scenario, parsed);
    } catch (const ScenarioError& e) {
        throw ApiError(400, "", e.what());
    }
    // Reached when carryOut did not throw, so an entry that failed is not kept in the session.
    record(entry, parsed, false);
    const json events = logKeyEvents();
    afterInput();
    json out = {{"entry", entryText(parsed)}, {"atS", flight_->timeSeconds()}, {"scheduled", false}, {"keyEvents", events}};
    if (!warning.empty()) out["warning"] = warning;
    return out;
}

}  // namespace bench::web
