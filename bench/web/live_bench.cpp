#include "bench/web/live_bench.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "bench/render/panel_picture.h"
#include "bench/scenario/json_fields.h"
#include "bench/scenario/readings.h"
#include "bench/scenario/trace.h"
#include "bench/sim/geo.h"
#include "bench/sim/gps_blocks.h"
#include "bench/sim/units.h"
#include "bench/host/token_kinds.h"
#include "bench/host/token_kinds.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr uint64_t kMaxTicksPerBatch = 64;       // the lock is let go at least this often
constexpr uint64_t kSeekTicksPerBatch = 1800;    // fast flight: 100 simulated seconds per hold
constexpr double kMaxLagS = 1.0;                 // further behind than this: pacing starts again
constexpr double kPausedWakeS = 0.25;
constexpr size_t kKeyLogLength = 200;
constexpr uint64_t kHistoryEveryTicks = 9;       // half a simulated second
constexpr size_t kHistoryLength = 1200;          // ten simulated minutes
constexpr size_t kMaxStations = 400;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kKnotsPerMps = kSecondsPerHour / sim::kMetresPerNm;
constexpr double kFpmPerMps = kSecondsPerMinute / sim::kMetresPerFoot;
constexpr double kKhzPerMhz = 1000.0;
constexpr auto kSeekTimeout = std::chrono::seconds(120);

// Calls back after each tick's passes.
class TickListener : public FlightObserver {
public:
    explicit TickListener(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
    void ticked(Flight&) override { onTick_(); }

private:
    std::function<void()> onTick_;
};

json numberOrNull(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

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

json stationJson(const sim::Station* s) {
    if (s == nullptr) return nullptr;
    json j = {{"ident", s->ident}, {"kind", stationKindName(s->kind)}, {"name", s->name}};
    if (isVhf(s->kind)) j["frequencyMHz"] = s->frequencyKHz / kKhzPerMhz;
    else j["frequencyKHz"] = s->frequencyKHz;
    return j;
}

// PNG with the fastest deflate level: the page asks for a new picture every frame, and the
// default level spends most of a picture's time compressing. The panel is opaque: RGB, 8 bits.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    const auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    };
    be32(static_cast<uint32_t>(data.size()));
    const size_t typeAt = png.size();
    png.append(type, 4);
    png += data;
    be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + typeAt), static_cast<uInt>(data.size() + 4))));
}

std::string pngBytes(const Image& picture) {
    cairo_surface_t* surface = picture.surface();
    cairo_surface_flush(surface);
    const int w = picture.width(), h = picture.height();
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    constexpr int kBytesPerPixel = 3;
    constexpr char kSubFilter = 1;  // each byte less the same byte of the pixel to its left
    const size_t rowBytes = 1 + static_cast<size_t>(w) * kBytesPerPixel;
    std::string rows(rowBytes * static_cast<size_t>(h), '\0');
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        char* out = rows.data() + rowBytes * static_cast<size_t>(y);
        out[0] = kSubFilter;
        uint8_t left[kBytesPerPixel] = {0, 0, 0};
        for (int x = 0; x < w; ++x) {
            const uint32_t argb = in[x];
            const uint8_t rgb[kBytesPerPixel] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                                 static_cast<uint8_t>(argb)};
            for (int c = 0; c < kBytesPerPixel; ++c) {
                out[1 + x * kBytesPerPixel + c] = static_cast<char>(static_cast<uint8_t>(rgb[c] - left[c]));
                left[c] = rgb[c];
            }
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_SPEED) != Z_OK)
        throw RenderError("the picture cannot be compressed");
    packed.resize(packedSize);
    std::string header;
    for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xFF);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

struct FileStamp {
    fs::file_time_type written{};
    uintmax_t size = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const fs::path& file) {
    std::error_code ec;
    FileStamp s;
    s.written = fs::last_write_time(file, ec);
    if (ec) return {};
    s.size = fs::file_size(file, ec);
    if (ec) return {};
    s.exists = true;
    return s;
}

std::vector<std::string> panelModules(const PanelConfig& panel) {
    std::vector<std::string> modules;
    for (const PanelWindow& w : panel.windows)
        for (const GaugePlacement& p : w.gauges)
            if (std::find(modules.begin(), modules.end(), p.module) == modules.end()) modules.push_back(p.module);
    return modules;
}

}  // namespace

// The module files as one flight loads them: copies, so that a build writing the originals
// never changes what runs, and so that a rebuilt module is a new file to the loader.
struct LiveBench::Generation {
    int number = 0;
    fs::path dir;
    std::map<std::string, std::unique_ptr<BitmapSource>> bitmaps;  // by module path
    ~Generation() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Notices module files that changed on disk, once they have stayed the same for one look (a
// build may still be writing them).
class LiveBench::Watcher {
public:
    Watcher(fs::path gaugesDir, std::vector<std::string> modules) : dir_(std::move(gaugesDir)), modules_(std::move(modules)) {
        for (const std::string& m : modules_) seen_[m] = Entry{.loaded = stampFile(m), .settling = {}};
    }
    std::vector<std::string> changed() {
        std::vector<std::string> out;
        for (const std::string& m : modules_) {
            const FileStamp now = stampFile(m);
            Entry& e = seen_[m];
            if (now == e.loaded) {
                e.settling.reset();
            } else if (e.settling && *e.settling == now) {
                out.push_back(m);
                e.loaded = now;
                e.settling.reset();
            } else {
                e.settling = now;
            }
        }
        return out;
    }

private:
    struct Entry {
        FileStamp loaded;
        std::optional<FileStamp> settling;
    };
    FileStamp stampFile(const std::string& module) const {
        const auto file = moduleFile(dir_, module);
        return file ? stampOf(*file) : FileStamp{};
    }
    fs::path dir_;
    std::vector<std::string> modules_;
    std::map<std::string, Entry> seen_;
};

LiveBench::LiveBench(LiveSetup setup) : setup_(std::move(setup)), worldSetup_(worldSetup(setup_.scenario)) {
    std::error_code ec;
    snapshotRoot_ = fs::temp_directory_path(ec) / ("bench-serve-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(snapshotRoot_);
    watcher_ = std::make_unique<Watcher>(setup_.gaugesDir, panelModules(setup_.panel));
    std::string failure;
    generation_ = snapshotModules(&failure);
    if (!generation_) throw ModuleError(failure);
    for (const std::string& m : panelModules(setup_.panel))
        moduleReports_.push_back({{"module", m}, {"status", "loaded"}, {"message", ""}, {"atS", 0.0}});
    std::lock_guard lock(mutex_);
    rebuild(0);
    running_ = !setup_.paused;
    rebase();
    nextModuleCheck_ = Clock::now();
}

LiveBench::~LiveBench() {
    stop();
    std::lock_guard lock(mutex_);
    player_.reset();
    flight_.reset();
    generation_.reset();
    std::error_code ec;
    fs::remove_all(snapshotRoot_, ec);
}

void LiveBench::start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    rebase();
    thread_ = std::thread([this] { loop(); });
}

void LiveBench::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<LiveBench::Generation> LiveBench::snapshotModules(std::string* failure) {
    auto g = std::make_shared<Generation>();
    g->number = ++generationCount_;
    g->dir = snapshotRoot_ / std::to_string(g->number);
    std::error_code ec;
    fs::create_directories(g->dir, ec);
    for (const std::string& m : panelModules(setup_.panel)) {
        const auto file = moduleFile(setup_.gaugesDir, m);
        if (!file) continue;  // the flight names the missing module
        const fs::path copy = g->dir / file->filename();
        fs::copy_file(*file, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *failure = file->string() + ": cannot be copied: " + ec.message();
            return nullptr;
        }
        const fs::path bitmaps = FolderBitmapSource::folderBeside(*file);
        if (fs::is_directory(bitmaps)) {
            fs::copy(bitmaps, FolderBitmapSource::folderBeside(copy), fs::copy_options::recursive, ec);
            if (ec) {
                *failure = bitmaps.string() + ": cannot be copied: " + ec.message();
                return nullptr;
            }
        }
    }
    return g;
}

void LiveBench::rebuild(uint64_t toTick) {
    player_.reset();
    flight_.reset();  // one panel host at a time
    pending_.clear();
    keyLog_.clear();
    history_.clear();
    ended_ = false;
    try {
        flight_ = std::make_unique<Flight>(setup_.panel, generation_->dir, worldSetup_);
    } catch (const sim::SetupError& e) {
        throw ScenarioError(setup_.scenario.source + ": the flight cannot start: " + e.what());
    }
    for (const PanelGauge& g : flight_->gauges()) {
        const std::string key = g.instance->module().path().string();
        if (!generation_->bitmaps.count(key)) generation_->bitmaps[key] = bitmapSourceFor(g.instance->module());
    }
    player_ = std::make_unique<TimelinePlayer>(setup_.scenario);
    observer_ = std::make_unique<TickListener>([this] { tickObserved(); });
    player_->playTick(*flight_, *observer_);
    while (flight_->ticks() < toTick && !player_->atEnd(*flight_)) flyTick();
}

void LiveBench::reportEvent(json report) {
    // The newest few: a client scheduling failing entries for hours does not grow every state.
    const auto isEvent = [](const json& r) { return r["module"] == ""; };
    if (std::count_if(moduleReports_.begin(), moduleReports_.end(), isEvent) >= static_cast<std::ptrdiff_t>(kMaxEventReports))
        moduleReports_.erase(std::find_if(moduleReports_.begin(), moduleReports_.end(), isEvent));
    moduleReports_.push_back(std::move(report));
}

void LiveBench::flyTick() {
    flight_->step();
    const uint64_t now = flight_->ticks();
    while (!pending_.empty() && tickOf(pending_.front().timeS) <= now) {
        const TimelineEntry entry = pending_.front();
        pending_.erase(pending_.begin());
        try {
            carryOut(*flight_, setup_.scenario, entry);
        } catch (const std::exception& e) {
            reportEvent({{"module", ""}, {"status", "action failed"}, {"message", e.what()}, {"atS", flight_->timeSeconds()}});
        }
    }
    player_->playTick(*flight_, *observer_);
    if (player_->atEnd(*flight_)) {
        ended_ = true;
        running_ = false;
    }
}

void LiveBench::tickObserved() {
    ++passVersion_;
    for (TimedKeyEvent& e : flight_->takeKeyEvents()) {
        keyLog_.push_back(e);
        if (keyLog_.size() > kKeyLogLength) keyLog_.pop_front();
    }
    const uint64_t tick = flight_->ticks();
    if (tick % kHistoryEveryTicks != 0) return;
    const double timeS = flight_->timeSeconds();
    if (!history_.empty() && history_.back().timeS >= timeS) return;
    Sample s{.timeS = timeS, .deviation = kNotShown, .glideslope = kNotShown, .rangeNm = kNotShown};
    bool ehsi = false, range = false;
    for (const PanelGauge& g : flight_->gauges()) {
        if (!ehsi && g.instance->name() == "ehsi") {
            const EhsiReading r = readEhsi(g.instance->lastFrame());
            s.deviation = r.deviation;
            s.glideslope = r.glideslope;
            ehsi = true;
        } else if (!range && g.instance->name() == "Tovrel") {
            s.rangeNm = readRange(g.instance->lastFrame()).distanceNm;
            range = true;
        }
    }
    history_.push_back(s);
    if (history_.size() > kHistoryLength) history_.pop_front();
}

void LiveBench::rebase() {
    baseTick_ = flight_ ? flight_->ticks() : 0;
    baseTime_ = Clock::now();
}

void LiveBench::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        try {
            loopOnce(lock);
        } catch (const std::exception& e) {
            // A timeline entry the world refuses, say: the flight stops there and the page says why.
            running_ = false;
            if (seekTo_) {
                seekTo_.reset();
                seeksDone_ = seekId_;
                seekDone_.notify_all();
            }
            reportEvent({{"module", ""}, {"status", "flight stopped"}, {"message", e.what()},
                         {"atS", flight_ ? flight_->timeSeconds() : 0.0}});
        }
    }
}

void LiveBench::loopOnce(std::unique_lock<std::mutex>& lock) {
    {
        const auto now = Clock::now();
        if (now >= nextModuleCheck_) {
            checkModules();
            nextModuleCheck_ = now + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(setup_.moduleCheckEveryS));
        }
        if (seekTo_) {
            for (uint64_t n = 0; n < kSeekTicksPerBatch && flight_->ticks() < *seekTo_ && !player_->atEnd(*flight_); ++n)
                flyTick();
            if (flight_->ticks() >= *seekTo_ || player_->atEnd(*flight_)) {
                seekTo_.reset();
                ended_ = player_->atEnd(*flight_);
                seeksDone_ = seekId_;
                rebase();
                seekDone_.notify_all();
            }
            lock.unlock();  // let the requests in between two holds
            std::this_thread::yield();
            lock.lock();
            return;
        }
        auto wakeAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPausedWakeS));
        if (running_) {
            const double elapsedS = std::chrono::duration<double>(now - baseTime_).count();
            const double dueTicks = static_cast<double>(baseTick_) + elapsedS * kTicksPerSecond * speed_;
            uint64_t n = 0;
            while (running_ && static_cast<double>(flight_->ticks()) + 1.0 <= dueTicks && n < kMaxTicksPerBatch) {
                flyTick();
                ++n;
            }
            if (dueTicks - static_cast<double>(flight_->ticks()) > kMaxLagS * kTicksPerSecond * speed_) rebase();
            if (running_) {
                const double nextS = (static_cast<double>(flight_->ticks() + 1 - baseTick_)) / (kTicksPerSecond * speed_);
                const auto next = baseTime_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(nextS));
                if (n == kMaxTicksPerBatch) wakeAt = now;  // behind: go on after letting requests in
                else wakeAt = std::min(wakeAt, next);
            }
        }
        if (wakeAt <= now) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        } else {
            wake_.wait_until(lock, wakeAt);
        }
    }
}

void LiveBench::checkModules() {
    const std::vector<std::string> changed = watcher_->changed();
    if (!changed.empty()) reloadModules(changed);
}

void LiveBench::reloadModules(const std::vector<std::string>& changed) {
    std::string names;
    for (const std::string& m : changed) names += (names.empty() ? "" : ", ") + m;
    const double atS = flight_->timeSeconds();
    const auto report = [&](const std::string& status, const std::string& message) {
        for (const std::string& m : changed)
            for (json& r : moduleReports_)
                if (r["module"] == m) r = {{"module", m}, {"status", status}, {"message", message}, {"atS", atS}};
    };
    std::string failure;
    std::shared_ptr<Generation> next = snapshotModules(&failure);
    if (next) {
        // Loaded on its own first: a module that no longer loads leaves the flight untouched.
        try {
            for (const std::string& m : changed) {
                const auto file = moduleFile(next->dir, m);
                if (!file) throw ModuleError(m + ": the module file is gone from " + setup_.gaugesDir.string());
                if (moduleKindOf(*file) == ModuleKind::WindowsDll) {
                    // A .gau is loaded by the new flight's gauge host; here its file is checked.
                    if (auto fault = peImageFault(readModuleBytes(*file)))
                        throw ModuleError(file->string() + " is not a gauge module: " + *fault);
                    continue;
                }
                const ModuleFile probe(*file);
                for (const PanelWindow& w : setup_.panel.windows)
                    for (const GaugePlacement& p : w.gauges)
                        if (p.module == m && probe.gauge(p.gauge) == nullptr)
                            throw ModuleError(file->filename().string() + " has no gauge '" + p.gauge + "' any more");
            }
        } catch (const std::exception& e) {
            failure = e.what();
            next.reset();
        }
    }
    const std::shared_ptr<sim::World> world = flight_->sharedWorld();
    const uint64_t ticks = flight_->ticks();
    const auto fly = [&](const std::shared_ptr<Generation>& g) {
        player_->lastTick();  // the player keeps its place in the timeline
        flight_.reset();
        flight_ = std::make_unique<Flight>(setup_.panel, g->dir, world, ticks);
        for (const PanelGauge& pg : flight_->gauges()) {
            const std::string key = pg.instance->module().path().string();
            if (!g->bitmaps.count(key)) g->bitmaps[key] = bitmapSourceFor(pg.instance->module());
        }
        flight_->runPasses();
        tickObserved();
    };
    if (next) {
        try {
            fly(next);
            generation_ = next;
            report("reloaded", "");
            return;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    report("reload failed", failure + " (the module loaded before keeps running)");
    if (!flight_) fly(generation_);
}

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

json LiveBench::keyEventJson(const TimedKeyEvent& e) const {
    return {{"tick", e.tick}, {"timeS", static_cast<double>(e.tick) / kTicksPerSecond}, {"id", e.event.id},
            {"name", keyEventName(e.event.id)}, {"value", static_cast<int32_t>(e.event.value)}, {"applied", e.applied}};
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

void LiveBench::pause() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void LiveBench::play() {
    {
        std::lock_guard lock(mutex_);
        if (ended_) {
            rebuild(0);
        }
        running_ = true;
        rebase();
    }
    wake_.notify_all();
}

void LiveBench::stepTick() {
    std::lock_guard lock(mutex_);
    running_ = false;
    if (!player_->atEnd(*flight_)) flyTick();
    running_ = false;
}

void LiveBench::restart() {
    {
        std::lock_guard lock(mutex_);
        rebuild(0);
        rebase();
    }
    wake_.notify_all();
}

void LiveBench::setSpeed(double factor) {
    {
        std::lock_guard lock(mutex_);
        speed_ = factor;
        rebase();
    }
    wake_.notify_all();
}

void LiveBench::seek(double timeS) {
    std::unique_lock lock(mutex_);
    const uint64_t target = tickOf(timeS);
    const bool wasRunning = running_;
    rebuild(0);
    running_ = wasRunning;
    if (!thread_.joinable()) {  // no loop: fly here
        while (flight_->ticks() < target && !player_->atEnd(*flight_)) flyTick();
        ended_ = player_->atEnd(*flight_);
        rebase();
        return;
    }
    seekTo_ = target;
    const uint64_t id = ++seekId_;
    wake_.notify_all();
    if (!seekDone_.wait_for(lock, kSeekTimeout, [&] { return seeksDone_ >= id || stopping_; }))
        throw ApiError(503, "at", "the seek did not finish in time");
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
        for (size_t i = 1; !rects.empty() && rects[0].kind == MOUSE_RECT_PARENT && i < rects.size(); ++i) {
            const MouseArea& r = rects[i];
            if (r.kind == MOUSE_RECT_EOL || r.kind == MOUSE_RECT_END_PARENT) break;
            if (r.kind != MOUSE_RECT_CHILD) continue;
            json a = {{"area", i}, {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height},
                      {"left", (r.mask & MOUSE_LEFTSINGLE) != 0}, {"right", (r.mask & MOUSE_RIGHTSINGLE) != 0}};
            if (g.instance->name() == "ehsi") {
                for (const ControlClick& c : controls()) {
                    if (static_cast<size_t>(c.area) != i) continue;
                    const std::string name = c.name;
                    a[c.bits == MOUSE_RIGHTSINGLE ? "rightControl" : "leftControl"] = name;
                    if (const size_t dash = name.rfind('-'); dash != std::string::npos &&
                                                           (name.substr(dash) == "-left" || name.substr(dash) == "-right"))
                        a["knob"] = name.substr(0, dash);
                }
                a["name"] = a.contains("knob") ? json(a["knob"].get<std::string>() + " knob")
                                                : a.value("leftControl", json(""));
            }
            areas.push_back(a);
        }
        gauges.push_back({{"label", g.label}, {"gauge", g.instance->name()}, {"module", g.placement.module},
                          {"x", g.panelX}, {"y", g.panelY}, {"widthPx", g.widthPx}, {"heightPx", g.heightPx},
                          {"faceWidthPx", g.faceWidthPx}, {"faceHeightPx", g.faceHeightPx}, {"areas", areas}});
    }
    // Stations to tune, nearest to the start first.
    const sim::LatLon start = s.world.aircraft.position;
    std::vector<std::pair<double, const sim::Station*>> near;
    for (const sim::Station& st : flight_->world().navData().stations()) {
        if (stationKindName(st.kind).empty()) continue;
        near.emplace_back(sim::inverse(start, st.position).distanceM, &st);
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (near.size() > kMaxStations) near.resize(kMaxStations);
    json stations = json::array();
    for (const auto& [distanceM, st] : near) {
        json j = stationJson(st);
        j["distanceNm"] = std::round(distanceM / sim::kMetresPerNm * 10.0) / 10.0;
        stations.push_back(j);
    }
    json controlList = json::array();
    for (const ControlClick& c : controls()) controlList.push_back(c.name);
    json flightPlan = json::array();
    for (const sim::Waypoint& w : flight_->world().flightPlan()) flightPlan.push_back(w.ident);
    return {{"scenario", {{"name", s.name}, {"description", s.description}, {"source", s.source},
                          {"durationS", s.durationS}, {"duration", clockText(s.durationS)}}},
            {"marks", marks}, {"entries", entries},
            {"panel", {{"widthPx", flight_->panelWidthPx()}, {"heightPx", flight_->panelHeightPx()}, {"gauges", gauges}}},
            {"controls", controlList}, {"flightPlan", flightPlan}, {"stations", stations},
            {"speed", {{"min", kMinSpeed}, {"max", kMaxSpeed}}},
            {"ticksPerSecond", kTicksPerSecond}};
}

json LiveBench::state() const {
    std::lock_guard lock(mutex_);
    const sim::World& w = flight_->world();
    const sim::AircraftState& a = w.aircraft();
    const sim::AutopilotSettings& ap = w.autopilot();
    const sim::Indications& ind = w.indications();
    json radios = json::object();
    for (int i = 0; i < 2; ++i) {
        const sim::NavIndication& n = ind.nav[i];
        radios[i == 0 ? "nav1" : "nav2"] = {{"station", stationJson(n.station)}, {"ident", n.ident},
                                            {"received", n.signal > 0.0}, {"courseDeg", w.navCourseDeg(i + 1)},
                                            {"dmeNm", n.dmeNm < 0.0 ? json(nullptr) : json(n.dmeNm)},
                                            {"toFrom", n.toFrom == sim::kToFromTo ? "TO" : n.toFrom == sim::kToFromFrom ? "FROM" : ""}};
    }
    radios["adf"] = {{"station", stationJson(ind.adf.station)},
                     {"ident", ind.adf.station ? ind.adf.station->ident : ""},
                     {"received", ind.adf.signal > 0.0}, {"relativeBearingDeg", ind.adf.relativeBearingDeg}};
    sim::World& mw = const_cast<sim::World&>(w);  // namedBlock hands out the unit's own block
    const auto* rxp = static_cast<const RxpGpsDataBlock*>(mw.namedBlock(kRxpGpsBlockName));
    const auto* fsGps = static_cast<const FsGpsDataBlock*>(mw.namedBlock(kFsGpsBlockName));
    json gps = {{"simulator", {{"installed", fsGps != nullptr}, {"formatWord", fsGps ? json(fsGps->formatWord) : json(nullptr)},
                               {"dataValid", fsGps ? fsGps->dataValidWord != 0 : false}}},
                {"addon", rxp == nullptr ? "none" : rxp->activeWord != 0 ? "active" : "inactive"},
                {"flightPlanActive", ind.gps.active},
                {"activeWaypoint", ind.gps.active ? json(ind.gps.activeIndex) : json(nullptr)},
                {"waypoint", ind.gps.active ? json(std::string(ind.gps.ident)) : json(nullptr)},
                {"waypointDistanceNm", ind.gps.active ? json(ind.gps.distanceM / sim::kMetresPerNm) : json(nullptr)}};
    json gauges = json::object();
    for (const PanelGauge& g : flight_->gauges()) {
        const Frame& f = g.instance->lastFrame();
        if (g.instance->name() == "ehsi") gauges[g.label] = readingsJson(ehsiColumns(readEhsi(f)));
        else if (g.instance->name() == "Tovrel") gauges[g.label] = readingsJson(rangeColumns(readRange(f)));
        else {
            json texts = json::object();
            for (const ElementFrame& e : f.elements)
                if (!e.text.empty() || e.maxChars > 0) texts["element" + std::to_string(e.index)] = e.drawn ? e.text : "";
            gauges[g.label] = texts;
        }
    }
    const VariableStore& store = flight_->host().variables();
    std::vector<int32_t> tokens = w.suppliedTokens();
    tokens.push_back(TICK18);
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    json tokenList = json::array();
    for (int32_t t : tokens) {
        json value;
        switch (tokenKind(t)) {
        case ValueKind::Float: value = numberOrNull(store.number(t)); break;
        case ValueKind::Enumeration:
        case ValueKind::Flags: value = store.word(t); break;
        case ValueKind::Text: value = store.text(t).value_or(""); break;
        }
        tokenList.push_back({{"token", t}, {"name", tokenName(t)}, {"unit", tokenUnit(t)}, {"value", value}});
    }
    json keys = json::array();
    for (auto it = keyLog_.rbegin(); it != keyLog_.rend() && keys.size() < 50; ++it) keys.push_back(keyEventJson(*it));
    json failures = json::array();
    for (int32_t id : w.activeFailures()) failures.push_back(id);
    json pending = json::array();
    for (const TimelineEntry& e : pending_) pending.push_back({{"atS", e.timeS}, {"entry", entryText(e)}});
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
                      {"groundSpeedKt", a.groundSpeedMps * kKnotsPerMps},
                      {"verticalSpeedFpm", a.verticalSpeedMps * kFpmPerMps}}},
        {"autopilot", {{"lateralMode", std::string(sim::lateralModeName(ap.lateral))}, {"headingBugDeg", ap.headingBugDeg},
                       {"selectedAltitudeFt", ap.selectedAltitudeFt}, {"verticalSpeedFpm", ap.verticalSpeedMps * kFpmPerMps},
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
        {"problems", flight_->host().problems()},
        {"version", passVersion_},
    };
}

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

size_t LiveBench::cachedPictures() {
    std::lock_guard renderLock(renderMutex_);
    return pictures_.size();
}

std::shared_ptr<const std::string> LiveBench::picturePng(const std::string& label, double scale) {
    if (!(scale >= kMinPictureScale && scale <= kMaxPictureScale))
        throw ApiError(400, "scale", "scale must lie between 0.25 and 4");
    const auto key = std::make_pair(label, static_cast<int>(std::lround(scale * 100.0)));
    std::lock_guard renderLock(renderMutex_);
    struct Item {
        Frame frame;
        const BitmapSource* bitmaps;
        PanelGauge where;
    };
    std::vector<Item> items;
    std::shared_ptr<Generation> generation;
    uint64_t version = 0;
    int widthPx = 0, heightPx = 0;
    {
        std::lock_guard lock(mutex_);
        version = passVersion_;
        const auto cached = pictures_.find(key);
        if (cached != pictures_.end() && cached->second.version == version) return cached->second.png;
        generation = generation_;
        bool found = label.empty();
        for (const PanelGauge& g : flight_->gauges()) {
            if (!label.empty() && g.label != label) continue;
            found = true;
            items.push_back(Item{.frame = g.instance->lastFrame(),
                                 .bitmaps = generation->bitmaps.at(g.instance->module().path().string()).get(),
                                 .where = g});
        }
        if (!found) throw ApiError(404, "gauge", "the panel has no gauge '" + label + "' (" + gaugeLabels() + ")");
        widthPx = flight_->panelWidthPx();
        heightPx = flight_->panelHeightPx();
    }
    const bool alone = !label.empty();
    if (alone && !items.empty()) {
        widthPx = items.front().where.widthPx;
        heightPx = items.front().where.heightPx;
    }
    // A picture larger than the panel's largest comes smaller than asked (the page stretches it).
    scale = std::min(scale, static_cast<double>(kMaxPanelSidePx) / std::max({widthPx, heightPx, 1}));
    std::vector<PanelItem> panelItems;
    for (const Item& i : items) {
        const PanelGauge& g = i.where;
        panelItems.push_back(PanelItem{.frame = &i.frame, .bitmaps = i.bitmaps,
                                       .x = static_cast<int>(std::lround((alone ? 0 : g.panelX) * scale)),
                                       .y = static_cast<int>(std::lround((alone ? 0 : g.panelY) * scale)),
                                       .widthPx = static_cast<int>(std::lround(g.widthPx * scale)),
                                       .heightPx = static_cast<int>(std::lround(g.heightPx * scale)),
                                       .faceWidthPx = g.faceWidthPx, .faceHeightPx = g.faceHeightPx});
    }
    const int w = std::max(1, static_cast<int>(std::lround(widthPx * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(heightPx * scale)));
    auto png = std::make_shared<const std::string>(pngBytes(renderPanel(w, h, panelItems)));
    // Only pictures of this moment are worth keeping, and of those a few: a client asking for ever
    // other scales of a paused flight does not fill the memory.
    std::erase_if(pictures_, [version](const auto& entry) { return entry.second.version != version; });
    if (pictures_.size() >= kMaxCachedPictures) pictures_.clear();
    pictures_[key] = CachedPicture{.version = version, .png = png};
    return png;
}

}  // namespace bench::web
