// The live bench's JSON views: what does not change (info), the flight now (state), the strip
// chart's history, and a key event as the API shows it.
#include <algorithm>
#include <cmath>

#include "bench/host/token_kinds.h"
#include "bench/scenario/json_fields.h"
#include "bench/scenario/scenario.h"
#include "bench/scenario/readings.h"
#include "bench/scenario/trace.h"
#include "bench/sim/failures.h"
#include "bench/sim/geo.h"
#include "bench/sim/gps_blocks.h"
#include "bench/sim/units.h"
#include "bench/web/live_bench.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "ehsi/structure.h"
#include "range/structure.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// info() applies this cap after sorting by distance, so the stations that drop out are the
// farthest ones.
constexpr size_t kMaxStations = 400;
constexpr double kKhzPerMhz = 1000.0;

// JSON has no NaN or infinity, so a non-finite value goes out as null and the reader sees a gap
// instead of a number.
json numberOrNull(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// Turns a gauge's text columns into typed JSON members. A flag is true only for the exact text
// "1". An empty number becomes null, while "12.5" becomes 12.5; text that strtod cannot read would
// come out as 0, not null. If two columns share a name, the later one wins.
json readingsJson(const std::vector<ReadingColumn>& columns) {
    json out = json::object();
    for (const ReadingColumn& c : columns) {
        switch (c.kind) {
        case ReadingColumn::Kind::Text: out[c.name] = c.value; break;
        case ReadingColumn::Kind::Flag: out[c.name] = c.value == "1"; break;
        case ReadingColumn::Kind::Number:
            out[c.name] = c.value.empty() ? json(nullptr) : json(std::strtod(c.value.c_str(), nullptr));
            break;
        }
    }
    return out;
}

// The empty string for any other kind doubles as a filter: info() skips stations whose kind has no
// name here.
std::string stationKindName(sim::StationKind k) {
    switch (k) {
    case sim::StationKind::Ndb: return "NDB";
    case sim::StationKind::Vor: return "VOR";
    case sim::StationKind::IlsLocalizer: return "ILS";
    case sim::StationKind::Localizer: return "LOC";
    default: return "";
    }
}

bool isVhf(sim::StationKind k) { return k != sim::StationKind::Ndb; }

// A null station gives JSON null, so callers can pass a radio's station pointer without checking
// it. The key carries the unit: an NDB has frequencyKHz as stored, any other kind has
// frequencyMHz, so 110300 kHz is given as 110.3.
json stationJson(const sim::Station* s) {
    if (s == nullptr) return nullptr;
    json j = {{"ident", s->ident}, {"kind", stationKindName(s->kind)}, {"name", s->name}};
    if (isVhf(s->kind)) j["frequencyMHz"] = s->frequencyKHz / kKhzPerMhz;
    else j["frequencyKHz"] = s->frequencyKHz;
    return j;
}

}  // namespace

// Reads the scenario as it was set up, so entries added live in session_ do not appear here. The
// lock is held to the end because rebuild() destroys flight_ and makes another one while holding
// the same mutex.
json LiveBench::info() const {
    std::lock_guard lock(mutex_);
    const Scenario& s = setup_.scenario;
    json marks = json::array(), entries = json::array();
    for (const TimelineEntry& e : s.timeline) {
        if (const auto* m = std::get_if<MarkAction>(&e.action))
            marks.push_back({{"timeS", e.timeS}, {"clock", clockText(e.timeS)}, {"label", m->label}});
        else
            entries.push_back({{"timeS", e.timeS}, {"clock", clockText(e.timeS)}, {"entry", entryText(e)}});
    }
    json gauges = json::array();
    for (const PanelGauge& g : flight_->gauges()) {
        json areas = json::array();
        const std::vector<MouseArea>& rects = g.instance->info().areas;
        // The areas are read only if the list opens with a parent rectangle, and reading stops at
        // the first end marker. The index i is the area number that the controls refer to, so it
        // counts skipped rectangles too: parent, child, another kind, child, end gives areas 1 and
        // 3.
        for (size_t i = 1; !rects.empty() && rects[0].kind == MOUSE_RECT_PARENT && i < rects.size(); ++i) {
            const MouseArea& r = rects[i];
            if (r.kind == MOUSE_RECT_EOL || r.kind == MOUSE_RECT_END_PARENT) break;
            if (r.kind != MOUSE_RECT_CHILD) continue;
            json a = {{"area", i}, {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height},
                      {"left", (r.mask & MOUSE_LEFTSINGLE) != 0}, {"right", (r.mask & MOUSE_RIGHTSINGLE) != 0}};
            if (g.instance->name() == kEhsiGaugeName) {
                // Two controls may share one area, one per mouse button, so the whole table is
                // searched without stopping at the first match. Any bits other than
                // MOUSE_RIGHTSINGLE count as the left control.
                for (const ControlClick& c : controls()) {
                    if (static_cast<size_t>(c.area) != i) continue;
                    a[c.bits == MOUSE_RIGHTSINGLE ? "rightControl" : "leftControl"] = c.name;
                    if (const std::string knob = knobName(c.area); !knob.empty()) a["knob"] = knob;
                }
                // A knob's name comes before the left control's. An area with neither, such as one
                // with a right control alone, gets an empty name.
                a["name"] = a.contains("knob") ? json(a["knob"].get<std::string>() + " knob")
                                                : a.value("leftControl", json(""));
            }
            areas.push_back(a);
        }
        // The label is also the key under which state() gives this gauge's readings, which lets a
        // client join the two views.
        gauges.push_back({{"label", g.label}, {"gauge", g.instance->name()}, {"module", g.placement.module},
                          {"x", g.panelX}, {"y", g.panelY}, {"widthPx", g.widthPx}, {"heightPx", g.heightPx},
                          {"faceWidthPx", g.faceWidthPx}, {"faceHeightPx", g.faceHeightPx}, {"areas", areas}});
    }
    // The windows side by side, each with its title strip above its area (y - titleHeightPx).
    json windows = json::array();
    for (const PanelWindowArea& w : flight_->windows())
        windows.push_back({{"title", w.title}, {"x", w.panelX}, {"y", w.panelY}, {"widthPx", w.widthPx}, {"heightPx", w.heightPx},
                           {"titleHeightPx", w.titleHeightPx}, {"hiddenAtStart", w.hiddenAtStart}});
    // A gauge belongs to the first window that holds its top left corner, title strip included.
    // The right and bottom edges are outside: a window at x 100, y 30, 200 wide and 100 high with
    // a 20 pixel title takes x 100 to 299 and y 10 to 129. A gauge in no window gets no "window"
    // member, so readers must allow for its absence.
    for (json& g : gauges) {
        const int x = g["x"], y = g["y"];
        for (size_t i = 0; i < flight_->windows().size(); ++i) {
            const PanelWindowArea& w = flight_->windows()[i];
            if (x >= w.panelX && y >= w.panelY - w.titleHeightPx && x < w.panelX + w.widthPx && y < w.panelY + w.heightPx) {
                g["window"] = i;
                break;
            }
        }
    }
    // Stations to tune, nearest to the start first.
    const sim::LatLon start = s.world.aircraft.position;
    std::vector<std::pair<double, const sim::Station*>> near;
    for (const sim::Station& st : flight_->world().navData().stations()) {
        if (stationKindName(st.kind).empty()) continue;
        near.emplace_back(sim::inverse(start, st.position).distanceM, &st);
    }
    // Only distance is compared, so the order of stations equally far away is not fixed. The sort
    // has to come before the cut below, or near stations could be lost.
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (near.size() > kMaxStations) near.resize(kMaxStations);
    json stations = json::array();
    for (const auto& [distanceM, st] : near) {
        json j = stationJson(st);
        // Rounded to a tenth of a nautical mile: 12.34 becomes 123.4, then 123, then 12.3.
        j["distanceNm"] = std::round(distanceM / sim::kMetresPerNm * 10.0) / 10.0;
        stations.push_back(j);
    }
    // Every token the gauges may read, for holding one at a value.
    json tokenNames = json::array();
    for (const TokenInfo& t : tokenTable())
        tokenNames.push_back({{"token", t.number}, {"name", std::string(t.name)}, {"unit", std::string(t.unit)}});
    json controlList = json::array();
    for (const ControlClick& c : controls()) controlList.push_back(c.name);
    json flightPlan = json::array();
    for (const sim::Waypoint& w : flight_->world().flightPlan()) flightPlan.push_back(w.ident);
    json failureList = json::array();
    for (const sim::FailureKind& f : sim::kFailures) failureList.push_back({{"id", f.id}, {"label", std::string(f.label)}});
    return {{"scenario", {{"name", s.name}, {"description", s.description}, {"source", s.source},
                          {"durationS", s.durationS}, {"duration", clockText(s.durationS)}}},
            {"marks", marks}, {"entries", entries},
            {"panel", {{"widthPx", flight_->panelWidthPx()}, {"heightPx", flight_->panelHeightPx()}, {"gauges", gauges},
                       {"windows", windows}}},
            {"controls", controlList}, {"flightPlan", flightPlan}, {"stations", stations}, {"tokens", tokenNames},
            {"failures", failureList}, {"speed", {{"min", kMinSpeed}, {"max", kMaxSpeed}}},
            {"ticksPerSecond", kTicksPerSecond}};
}

// One lock covers the whole view, so its values belong to the same moment of the flight. The
// flight thread flies its ticks under this mutex and lets it go between batches, which is also how
// a seek can be watched while it is under way. Work added here delays the flight for as long as it
// takes.
json LiveBench::state() const {
    std::lock_guard lock(mutex_);
    const sim::World& w = flight_->world();
    const sim::AircraftState& a = w.aircraft();
    const sim::AutopilotSettings& ap = w.autopilot();
    const sim::Indications& ind = w.indications();
    json radios = json::object();
    // The indications count the radios from 0 but navCourseDeg() counts from 1, hence the i + 1
    // below. A negative DME distance means there is none and goes out as null.
    for (int i = 0; i < 2; ++i) {
        const sim::NavIndication& n = ind.nav[i];
        radios[i == 0 ? "nav1" : "nav2"] = {{"station", stationJson(n.station)}, {"ident", n.ident},
                                            {"received", n.signal > 0.0}, {"courseDeg", w.navCourseDeg(i + 1)},
                                            {"dmeNm", n.dmeNm < 0.0 ? json(nullptr) : json(n.dmeNm)},
                                            {"toFrom", n.toFrom == sim::kToFromTo ? "TO" : n.toFrom == sim::kToFromFrom ? "FROM" : ""}};
    }
    // The ADF may have no station; the ident is then empty, and stationJson() gives null for the
    // station.
    radios["adf"] = {{"station", stationJson(ind.adf.station)},
                     {"ident", ind.adf.station ? ind.adf.station->ident : ""},
                     {"received", ind.adf.signal > 0.0}, {"relativeBearingDeg", ind.adf.relativeBearingDeg}};
    sim::World& mw = const_cast<sim::World&>(w);  // namedBlock hands out the unit's own block
    const auto* rxp = static_cast<const RxpGpsDataBlock*>(mw.namedBlock(kRxpGpsBlockName));
    const auto* fsGps = static_cast<const FsGpsDataBlock*>(mw.namedBlock(kFsGpsBlockName));
    // A block that is absent comes back as null, which has to stay distinct from one that is
    // present but idle: the add-on is "none" without a block, "inactive" with activeWord at 0 and
    // "active" otherwise. The waypoint members are null unless a flight plan is active, so an old
    // index or distance is not shown as current.
    json gps = {{"simulator", {{"installed", fsGps != nullptr}, {"formatWord", fsGps ? json(fsGps->formatWord) : json(nullptr)},
                               {"dataValid", fsGps ? fsGps->dataValidWord != 0 : false}}},
                {"addon", rxp == nullptr ? "none" : rxp->activeWord != 0 ? "active" : "inactive"},
                {"flightPlanActive", ind.gps.active},
                {"activeWaypoint", ind.gps.active ? json(ind.gps.activeIndex) : json(nullptr)},
                {"waypoint", ind.gps.active ? json(std::string(ind.gps.ident)) : json(nullptr)},
                {"waypointDistanceNm", ind.gps.active ? json(ind.gps.distanceM / sim::kMetresPerNm) : json(nullptr)}};
    // Keyed by label, so two gauges with the same label would leave only the later one's readings.
    json gauges = json::object();
    for (const PanelGauge& g : flight_->gauges()) {
        const Frame& f = g.instance->lastFrame();
        if (g.instance->name() == kEhsiGaugeName) gauges[g.label] = readingsJson(ehsiColumns(readEhsi(f)));
        else if (g.instance->name() == kTovrelGaugeName) gauges[g.label] = readingsJson(rangeColumns(readRange(f)));
        else {
            // For other gauges the raw text elements are given. An element that can hold text
            // stays listed when it is not drawn, but with an empty string: index 4 with maxChars 5
            // and not drawn gives "element4" as "". Elements with no text and no room for any are
            // left out.
            json texts = json::object();
            for (const ElementFrame& e : f.elements)
                if (!e.text.empty() || e.maxChars > 0) texts["element" + std::to_string(e.index)] = e.drawn ? e.text : "";
            gauges[g.label] = texts;
        }
    }
    const VariableStore& store = flight_->host().variables();
    std::vector<int32_t> tokens = w.suppliedTokens();
    // TICK18 is added by hand and may already be among the supplied tokens. std::unique removes
    // only neighbouring duplicates, so the list must be sorted first.
    tokens.push_back(TICK18);
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    json tokenList = json::array();
    for (int32_t t : tokens) {
        // The token's kind decides which accessor of the store is used. Enumerations and flags
        // share the integer word, a non-finite number becomes null, and a text that is not there
        // becomes an empty string.
        json value;
        switch (tokenKind(t)) {
        case ValueKind::Float: value = numberOrNull(store.number(t)); break;
        case ValueKind::Enumeration:
        case ValueKind::Flags: value = store.word(t); break;
        case ValueKind::Text: value = store.text(t).value_or(""); break;
        }
        tokenList.push_back({{"token", t}, {"name", tokenName(t)}, {"unit", std::string(tokenUnit(t))}, {"value", value}});
    }
    json keys = json::array();
    // Walks the log from its end, so the latest logged event comes first, and stops at 50 to keep
    // a view that is asked for often from growing with the log.
    for (auto it = keyLog_.rbegin(); it != keyLog_.rend() && keys.size() < 50; ++it) keys.push_back(keyEventJson(*it));
    json failures = json::array();
    for (int32_t id : w.activeFailures()) failures.push_back(id);
    json held = json::array();
    for (const auto& [token, value] : flight_->heldTokens())
        held.push_back({{"token", token}, {"name", tokenName(token)}, {"value", value}});
    json problems = json::array();
    // The gauges are loaded from a snapshot copy; userPaths() makes the message name the user's
    // file instead.
    for (const std::string& p : flight_->host().problems()) problems.push_back(userPaths(p));
    json errors = json::array();
    for (const Failure& f : failures_)
        errors.push_back({{"message", f.message}, {"count", f.count}, {"firstAtS", f.firstAtS}, {"lastAtS", f.lastAtS}});
    json pending = json::array();
    // Entries whose time has passed remain in scheduled_, so the list starts at the first one
    // still waiting after the current tick.
    for (auto e = waitingAfter(flight_->ticks()); e != scheduled_.end(); ++e)
        pending.push_back({{"atS", e->first}, {"entry", e->second}});
    // "ended" and "stopped" are different things: the first is set at the end of the timeline, the
    // second carries the message of the error that halted the flight and stays until rebuild()
    // clears it. "version" goes up with each observed tick and rebuild() does not reset it, so it
    // keeps rising across restarts and seeks while "tick" falls back.
    return {
        {"timeS", flight_->timeSeconds()},
        {"clock", clockText(flight_->timeSeconds())},
        {"tick", flight_->ticks()},
        {"running", running_},
        {"ended", ended_},
        {"seeking", seekTo_.has_value()},
        {"speed", speed_},
        {"durationS", setup_.scenario.durationS},
        {"aircraft", {{"latDeg", a.position.latDeg}, {"lonDeg", a.position.lonDeg},
                      {"altitudeFt", a.altitudeM / sim::kMetresPerFoot}, {"headingDeg", a.headingDeg},
                      {"groundSpeedKt", a.groundSpeedMps * sim::kKnotsPerMps},
                      {"verticalSpeedFpm", a.verticalSpeedMps * sim::kFpmPerMps}}},
        {"autopilot", {{"lateralMode", std::string(sim::lateralModeName(ap.lateral))}, {"headingBugDeg", ap.headingBugDeg},
                       {"selectedAltitudeFt", ap.selectedAltitudeFt}, {"verticalSpeedFpm", ap.verticalSpeedMps * sim::kFpmPerMps},
                       {"altitudeHold", ap.altitudeHold}, {"glideslopeCaptured", w.glideslopeCaptured()}}},
        {"radios", radios},
        {"gps", gps},
        {"failures", failures},
        {"panelLights", w.panelLightsOn()},
        {"gauges", gauges},
        {"tokens", tokenList},
        {"keyEvents", keys},
        {"pending", pending},
        {"modules", moduleReports_},
        {"problems", problems},
        {"errors", errors},
        {"stopped", stoppedBy_ ? json(*stoppedBy_) : json(nullptr)},
        {"held", held},
        {"version", passVersion_},
    };
}

// Four arrays of equal length, where index i is the same sample in each. A missing value must
// therefore be pushed as null, not skipped, or the later points would shift against their times.
// rebuild() clears the samples, so after a restart or a seek the chart holds the new flight alone.
json LiveBench::history() const {
    std::lock_guard lock(mutex_);
    json t = json::array(), dev = json::array(), gs = json::array(), range = json::array();
    for (const Sample& s : history_) {
        t.push_back(s.timeS);
        dev.push_back(numberOrNull(s.deviation));
        gs.push_back(numberOrNull(s.glideslope));
        range.push_back(numberOrNull(s.rangeNm));
    }
    return {{"timeS", t}, {"deviation", dev}, {"glideslope", gs}, {"rangeNm", range}};
}

// The time is derived from the tick: at 18 ticks a second, tick 45 is 2.5 s. The value is shown as
// a signed 32-bit number, so 0xFFFFFFFF reads as -1. It takes no lock itself; state() calls it
// with mutex_ held.
json LiveBench::keyEventJson(const TimedKeyEvent& e) const {
    return {{"tick", e.tick}, {"timeS", static_cast<double>(e.tick) / kTicksPerSecond}, {"id", e.event.id},
            {"name", keyEventName(e.event.id)}, {"value", static_cast<int32_t>(e.event.value)}, {"applied", e.applied}};
}

// The scenario's navigation data as the object form of the file, with absolute paths.
json navDataJson(const Scenario& s) {
    const NavDataChoice& n = s.navData;
    json out = json::object();
    switch (n.source) {
    case NavDataChoice::Source::Extract: {
        // A relative folder is resolved against the process's working directory.
        // lexically_normal() then folds "." and ".." by text alone, without looking at the disk.
        const fs::path folder = fs::absolute(extractFolder(s)).lexically_normal();
        out = {{"nav", (folder / "nav.dat").string()}, {"fix", (folder / "fix.dat").string()}};
        break;
    }
    case NavDataChoice::Source::Files:
        out["nav"] = fs::absolute(n.navDat).lexically_normal().string();
        // The fix file is optional; without one the member is left out, not written as null.
        if (n.fixDat) out["fix"] = fs::absolute(*n.fixDat).lexically_normal().string();
        if (n.fallBackToFlightGear) out["fallback"] = "flightgear";
        break;
    case NavDataChoice::Source::FlightGear: out["source"] = "flightgear"; break;
    }
    // Written only when malformed lines are to be refused; otherwise the member is absent.
    if (!n.skipMalformedLines) out["strict"] = true;
    return out;
}

// Starts from the scenario's own text and replaces just the navigation data, panel, track and
// timeline, so the other members pass through as they were written. Paths become absolute so that
// the result can be saved in another folder and still find its files.
json LiveBench::sessionScenario() const {
    std::lock_guard lock(mutex_);
    const Scenario& s = setup_.scenario;
    if (setup_.scenarioText.empty()) throw ApiError(404, "", "the bench was given no scenario file to make the session's from");
    json doc = parseJson(setup_.scenarioText, s.source);
    // Relative paths are taken from the scenario's folder: with baseDir /a/b, "../panel.cfg"
    // becomes /a/panel.cfg.
    const auto absolute = [&s](const fs::path& p) {
        return (p.is_absolute() ? p : fs::absolute(s.baseDir / p)).lexically_normal().string();
    };
    doc["navdata"] = navDataJson(s);
    // A panel given at setup wins over the scenario's own, as it is the one being flown. With
    // neither, the document's member is left untouched.
    if (setup_.panelFile) doc["panel"] = absolute(*setup_.panelFile);
    else if (s.panel) doc["panel"] = absolute(*s.panel);
    // The same order holds for the track, but a track that is not a string, such as one written
    // inline, is kept as it stands.
    if (setup_.trackFile) doc["track"] = absolute(*setup_.trackFile);
    else if (doc.contains("track") && doc["track"].is_string()) doc["track"] = absolute(doc["track"].get<std::string>());
    // A missing timeline, or one that is not an array, starts as an empty array, so the live
    // entries can always be appended.
    json timeline = doc.contains("timeline") && doc["timeline"].is_array() ? doc["timeline"] : json::array();
    // Live entries go after the file's and are not sorted here. The scenario reader orders by time
    // and keeps the written order for equal times, so a file entry at 10 s still comes before a
    // live one at 10 s, just as rebuild() flies them.
    for (const LiveEntry& e : session_) timeline.push_back(e.entry);
    doc["timeline"] = timeline;
    return doc;
}

}  // namespace bench::web
