// The live bench's flight: built and rebuilt, flown in real time (or faster) on its own thread,
// paused, stepped, sped up and sent to a moment by flying it again from the start in fast time.
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "bench/scenario/json_fields.h"
#include "bench/scenario/readings.h"
#include "bench/scenario/track_recorder.h"
#include "bench/web/live_bench.h"
#include "bench/web/module_watcher.h"
#include "ehsi/structure.h"
#include "range/structure.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr uint64_t kMaxTicksPerBatch = 64;       // the lock is let go at least this often
constexpr uint64_t kSeekTicksPerBatch = 1800;    // fast flight: 100 simulated seconds per hold at most
constexpr auto kSeekHold = std::chrono::milliseconds(20);  // and no longer than this
constexpr uint64_t kTicksBetweenLooks = 32;      // at the clock
// A flight in real time lets waiting requests in once it has held the lock this long: on a busy
// machine a tick's exchange with the gauge host can take milliseconds, and a batch many times that.
constexpr auto kRunHoldWhenAsked = std::chrono::milliseconds(2);
constexpr double kMaxLagS = 1.0;                 // further behind than this: pacing starts again
constexpr double kPausedWakeS = 0.25;
constexpr uint64_t kHistoryEveryTicks = 9;       // half a simulated second
constexpr size_t kHistoryLength = 1200;          // ten simulated minutes
constexpr auto kSeekTimeout = std::chrono::seconds(120);

// Calls back after each tick's passes.
class TickListener : public FlightObserver {
public:
    explicit TickListener(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
    void ticked(Flight&) override { onTick_(); }

private:
    std::function<void()> onTick_;
};

}  // namespace

LiveBench::LiveBench(LiveSetup setup) : setup_(std::move(setup)), worldSetup_(worldSetup(setup_.scenario)) {
    snapshotFolder_ = std::make_unique<PrivateFolder>("bench-serve");
    bootTag_ = std::to_string(::getpid()) + "." + std::to_string(Clock::now().time_since_epoch().count() % 1000000007);
    const std::vector<std::string> modules = panelModules(setup_.panel);
    watcher_ = std::make_unique<ModuleWatcher>(setup_.gaugesDir, modules);
    snapshots_ = std::make_unique<ModuleSnapshots>(snapshotFolder_->path(), setup_.gaugesDir, modules);
    std::string failure;
    generation_ = snapshots_->take(&failure);
    if (!generation_) throw ModuleError(failure);
    for (const std::string& m : modules)
        moduleReports_.push_back({{"module", m}, {"status", "loaded"}, {"message", ""}, {"atS", 0.0}});
    std::lock_guard lock(mutex_);
    try {
        rebuild(0);
    } catch (const ModuleError& e) {
        throw ModuleError(userPaths(e.what()));  // the user's file, not the copy
    }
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

void LiveBench::rebuild(uint64_t keepTick) {
    // The session flown again: the file's timeline and every live entry kept, in the order the
    // scenario reader gives a file's entries (by time, those at the same time in the file's order).
    std::erase_if(session_, [keepTick](const LiveEntry& e) { return !e.scheduled && tickOf(e.parsed.timeS) > keepTick; });
    auto flown = std::make_unique<Scenario>(setup_.scenario);
    for (const LiveEntry& e : session_) flown->timeline.push_back(e.parsed);
    std::stable_sort(flown->timeline.begin(), flown->timeline.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.timeS < b.timeS; });
    player_.reset();
    flight_.reset();  // one panel host at a time
    stoppedBy_.reset();
    flown_ = std::move(flown);
    pending_.clear();
    keyLog_.clear();
    history_.clear();
    ended_ = false;
    try {
        flight_ = std::make_unique<Flight>(setup_.panel, generation_->dir, worldSetup_);
    } catch (const sim::SetupError& e) {
        throw ScenarioError(setup_.scenario.source + ": the flight cannot start: " + e.what());
    }
    flightMade(generation_);
    if (setup_.recordTrack) recorder_ = std::make_unique<TrackRecorder>();
    player_ = std::make_unique<TimelinePlayer>(*flown_);
    observer_ = std::make_unique<TickListener>([this] {
        tickObserved();
        if (recorder_) recorder_->ticked(*flight_);
    });
    player_->playTick(*flight_, *observer_);
}

void LiveBench::flightMade(const std::shared_ptr<ModuleGeneration>& g) {
    for (const PanelGauge& pg : flight_->gauges()) {
        const std::string key = pg.instance->module().path().string();
        if (!g->bitmaps.count(key)) g->bitmaps[key] = bitmapSourceFor(pg.instance->module());
    }
    panelPicture_ = std::make_shared<const PanelPicture>(PanelPicture{
        .generation = g,
        .picture = FlightPicture(*flight_, [&g](const PanelGauge& pg) { return g->bitmaps.at(pg.instance->module().path().string()).get(); })});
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
    logKeyEvents();
    const uint64_t tick = flight_->ticks();
    if (tick % kHistoryEveryTicks != 0) return;
    const double timeS = flight_->timeSeconds();
    if (!history_.empty() && history_.back().timeS >= timeS) return;
    Sample s{.timeS = timeS, .deviation = kNotShown, .glideslope = kNotShown, .rangeNm = kNotShown};
    bool ehsi = false, range = false;
    for (const PanelGauge& g : flight_->gauges()) {
        if (!ehsi && g.instance->name() == kEhsiGaugeName) {
            const EhsiReading r = readEhsi(g.instance->lastFrame());
            s.deviation = r.deviation;
            s.glideslope = r.glideslope;
            ehsi = true;
        } else if (!range && g.instance->name() == kTovrelGaugeName) {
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
            flightStopped(e, running_ || seekTo_.has_value());
            if (seekTo_) {
                seekTo_.reset();
                seeksDone_ = seekId_;
                seekDone_.notify_all();
            }
        }
    }
}

void LiveBench::flightStopped(const std::exception& e, bool resumeAfterMend) {
    // A timeline entry the world refuses, or a module that crashes: the flight stops there and
    // the page says why. Play waits for a restart, a seek or the module mended on disk.
    resumeAfterMend_ = resumeAfterMend;
    running_ = false;
    stoppedBy_ = userPaths(e.what());
    reportEvent({{"module", ""}, {"status", "flight stopped"}, {"message", *stoppedBy_},
                 {"atS", flight_ ? flight_->timeSeconds() : 0.0}});
}

ApiError LiveBench::stoppedError(const std::string& advice) const {
    return ApiError(409, "do", "the flight stopped at " + clockText(flight_->timeSeconds()) + ": " + *stoppedBy_ + advice);
}

void LiveBench::letOthersIn(std::unique_lock<YieldingMutex>& lock) {
    const bool waited = mutex_.othersWait();
    lock.unlock();
    if (waited) std::this_thread::sleep_for(std::chrono::microseconds(200));
    else std::this_thread::yield();
    lock.lock();
}

void LiveBench::loopOnce(std::unique_lock<YieldingMutex>& lock) {
    {
        const auto now = Clock::now();
        if (now >= nextModuleCheck_) {
            checkModules();
            nextModuleCheck_ = now + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(setup_.moduleCheckEveryS));
        }
        if (seekTo_) {
            const auto holdUntil = now + kSeekHold;
            for (uint64_t n = 0; n < kSeekTicksPerBatch && flight_->ticks() < *seekTo_ && !player_->atEnd(*flight_); ++n) {
                flyTick();
                if (n % kTicksBetweenLooks == 0 && Clock::now() >= holdUntil) break;
            }
            if (flight_->ticks() >= *seekTo_ || player_->atEnd(*flight_)) {
                seekTo_.reset();
                ended_ = player_->atEnd(*flight_);
                seeksDone_ = seekId_;
                rebase();
                seekDone_.notify_all();
            }
            letOthersIn(lock);  // the requests between two holds: the state shows the seek going on
            return;
        }
        auto wakeAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPausedWakeS));
        if (running_) {
            const double elapsedS = std::chrono::duration<double>(now - baseTime_).count();
            const double dueTicks = static_cast<double>(baseTick_) + elapsedS * kTicksPerSecond * speed_;
            uint64_t n = 0;
            bool asked = false;
            while (running_ && static_cast<double>(flight_->ticks()) + 1.0 <= dueTicks && n < kMaxTicksPerBatch) {
                flyTick();
                ++n;
                if (mutex_.othersWait() && Clock::now() - now >= kRunHoldWhenAsked) {
                    asked = true;
                    break;
                }
            }
            if (dueTicks - static_cast<double>(flight_->ticks()) > kMaxLagS * kTicksPerSecond * speed_) rebase();
            if (running_) {
                const double nextS = (static_cast<double>(flight_->ticks() + 1 - baseTick_)) / (kTicksPerSecond * speed_);
                const auto next = baseTime_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(nextS));
                if (n == kMaxTicksPerBatch || asked) wakeAt = now;  // behind: go on after letting requests in
                else wakeAt = std::min(wakeAt, next);
            }
        }
        if (wakeAt <= now) {
            letOthersIn(lock);
        } else {
            wake_.wait_until(lock, wakeAt);
        }
    }
}

std::optional<size_t> LiveBench::writeRecordedTrack() {
    std::lock_guard lock(mutex_);
    if (!setup_.recordTrack || !recorder_) return std::nullopt;
    recorder_->write(*setup_.recordTrack, setup_.scenario.name, setup_.scenario.description);
    return recorder_->points();
}

void LiveBench::pause() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void LiveBench::play() {
    {
        std::lock_guard lock(mutex_);
        if (stoppedBy_)
            throw stoppedError(" (restart, seek, or mend the module: a rebuilt one is loaded and the flight goes on)");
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
    if (stoppedBy_) throw stoppedError();
    if (player_->atEnd(*flight_)) return;
    try {
        flyTick();
    } catch (const std::exception& e) {
        flightStopped(e, false);
        throw stoppedError();
    }
    running_ = false;
}

void LiveBench::restart() {
    {
        std::lock_guard lock(mutex_);
        rebuild(0);  // what was done live at 0:00 and what waits for its time stay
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
    rebuild(target);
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

}  // namespace bench::web
