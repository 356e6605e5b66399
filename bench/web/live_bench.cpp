// The live bench's inputs: clicks through the gauges' own mouse areas and timeline entries, now
// or at their time.
#include "bench/web/live_bench.h"

#include "bench/scenario/json_fields.h"
#include "bench/scenario/trace.h"
#include "contract/panel_abi.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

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

std::optional<std::pair<int, int>> LiveBench::faceSize(const std::string& label) const {
    std::lock_guard lock(mutex_);
    for (const PanelGauge& g : flight_->gauges())
        if (g.label == label) return std::make_pair(g.faceWidthPx, g.faceHeightPx);
    return std::nullopt;
}

void LiveBench::afterInput() {
    if (running_ || seekTo_) return;
    flight_->runPasses();
    tickObserved();
}

json LiveBench::clickLocked(PanelGauge& gauge, int x, int y, uint32_t bits, int repeat, const std::string& control) {
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) keyLog_.push_back(e);
    ClickResult result;
    for (int i = 0; i < repeat; ++i) result = flight_->host().click(*gauge.instance, x, y, bits);
    json events = json::array();
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) {
        events.push_back(keyEventJson(e));
        keyLog_.push_back(e);
    }
    while (keyLog_.size() > kKeyLogLength) keyLog_.pop_front();
    afterInput();
    json out = {{"gauge", gauge.label}, {"x", x}, {"y", y}, {"repeat", repeat}, {"area", result.area},
                {"handled", result.area >= 0}, {"keyEvents", events}};
    if (!control.empty()) out["control"] = control;
    return out;
}

json LiveBench::clickControl(const std::string& label, const std::string& control, int repeat) {
    std::lock_guard lock(mutex_);
    PanelGauge& g = gaugeByLabel(label);
    const auto c = controlByName(control);
    if (!c) throw ApiError(400, "control", "unknown control '" + control + "' (" + controlNames() + ")");
    if (g.instance->name() != "ehsi")
        throw ApiError(400, "control", "named controls are the EHSI's; " + label + " takes x and y");
    // At the centre of the box the loaded module declares for the control's area.
    const std::optional<PIXPOINT> point = mouseAreaCentre(g.instance->info(), c->area);
    if (!point)
        throw ApiError(400, "control", label + " declares no mouse area " + std::to_string(c->area) + " for " + c->name);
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

json LiveBench::action(const std::string& entryJson) {
    const auto fieldOf = [](const std::string& message) {
        // "action: radio: what" -> "radio"; "action:1:5: ..." (syntax) and "(top level)" -> "".
        const std::string prefix = "action: ";
        if (message.rfind(prefix, 0) != 0) return std::string();
        const size_t end = message.find(": ", prefix.size());
        if (end == std::string::npos) return std::string();
        const std::string field = message.substr(prefix.size(), end - prefix.size());
        return field == "(top level)" ? std::string() : field;
    };
    json entry;
    try {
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
    const uint64_t now = flight_->ticks();
    if (tickOf(parsed.timeS) > now) {
        const auto at = std::upper_bound(pending_.begin(), pending_.end(), parsed,
                                         [](const TimelineEntry& a, const TimelineEntry& b) { return a.timeS < b.timeS; });
        pending_.insert(at, parsed);
        return {{"entry", entryText(parsed)}, {"atS", parsed.timeS}, {"scheduled", true}};
    }
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) keyLog_.push_back(e);
    try {
        carryOut(*flight_, setup_.scenario, parsed);
    } catch (const ScenarioError& e) {
        throw ApiError(400, "", e.what());
    }
    json events = json::array();
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) {
        events.push_back(keyEventJson(e));
        keyLog_.push_back(e);
    }
    while (keyLog_.size() > kKeyLogLength) keyLog_.pop_front();
    afterInput();
    return {{"entry", entryText(parsed)}, {"atS", flight_->timeSeconds()}, {"scheduled", false}, {"keyEvents", events}};
}

}  // namespace bench::web
