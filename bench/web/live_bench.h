// The live bench: a scenario flown in real time (or faster) on its own thread with the panel's
// gauges, driven from outside: paused, stepped tick by tick, sped up, restarted, sent to a moment
// (re-flown from the start in fast time), clicked and given timeline entries while it flies.
// A module file that changes on disk is loaded anew between two ticks; the world flies on.
//
// Every call is safe from any thread: the flight and everything it owns sit behind one lock,
// which the loop holds only while it flies a few ticks and each call only for its own work.
// Pictures are drawn outside that lock from copies of the gauges' frames.
//
// The class's rooms: flight_loop.cpp (the flight, real time, seek), live_bench.cpp (clicks and
// entries), module_watcher.cpp (copies of the module files, reload), api_views.cpp (the JSON
// views) and picture_cache.cpp (pictures drawn and kept).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/scenario/flight_picture.h"
#include "bench/scenario/panel_cfg.h"
#include "bench/scenario/scenario.h"
#include "bench/scenario/timeline.h"
#include "bench/scenario/track_recorder.h"
#include "bench/web/picture_cache.h"

namespace bench::web {

// A mutex that knows when others wait for it, so that the flight's thread, flying fast through
// a seek or to catch up, lets them in between two batches of ticks instead of taking it back at once.
class YieldingMutex {
public:
    void lock() {
        waiting_.fetch_add(1, std::memory_order_relaxed);
        mutex_.lock();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    void unlock() { mutex_.unlock(); }
    bool othersWait() const { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    std::mutex mutex_;
    std::atomic<int> waiting_{0};
};

struct ModuleGeneration;
class ModuleSnapshots;
class PrivateFolder;
class ModuleWatcher;

// A request the bench cannot carry out: the HTTP status, the field at fault ("" for the whole
// request) and what is wrong.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string field, const std::string& message)
        : std::runtime_error(message), status_(status), field_(std::move(field)) {}
    int status() const { return status_; }
    const std::string& field() const { return field_; }

private:
    int status_;
    std::string field_;
};

constexpr double kMinSpeed = 1.0;
constexpr double kMaxSpeed = 64.0;
constexpr double kMinPictureScale = 0.25;
constexpr double kMaxPictureScale = 4.0;
// Failed entries and stops the state reports, the newest kept.
constexpr size_t kMaxEventReports = 50;
constexpr int kMaxRepeat = 360;
// Key events kept for the state to show.
constexpr size_t kKeyLogLength = 200;

// Timeline entries sent live that may wait for their time at once, and live entries a session keeps.
constexpr size_t kMaxScheduledEntries = 1000;
constexpr size_t kMaxSessionEntries = 20000;

struct LiveSetup {
    scenario::Scenario scenario;
    std::string scenarioText;          // the scenario file's text: the session's file is made from it
    scenario::PanelConfig panel;
    std::optional<std::filesystem::path> panelFile;    // a panel file given apart from the scenario
    std::optional<std::filesystem::path> trackFile;    // the recorded track the aircraft follows
    std::optional<std::filesystem::path> recordTrack;  // where the flown track goes (writeRecordedTrack)
    std::filesystem::path gaugesDir;   // where the module files are (watched for rebuilds)
    bool paused = false;               // start paused at 0:00
    double moduleCheckEveryS = 0.5;    // how often the module files are looked at
};

enum class MouseButton { Left, Right };

class LiveBench {
public:
    // Builds the flight and flies tick 0; throws what the flight throws (ScenarioError,
    // PanelConfigError, ModuleError). The loop starts with start().
    explicit LiveBench(LiveSetup setup);
    ~LiveBench();
    LiveBench(const LiveBench&) = delete;
    LiveBench& operator=(const LiveBench&) = delete;

    void start();
    void stop();

    // What does not change while the bench runs: scenario, marks, panel layout, mouse areas,
    // controls, stations of the navigation data.
    nlohmann::json info() const;
    // The flight as it is now.
    nlohmann::json state() const;
    // Deviation, glideslope and the range readout every half second over the last minutes.
    nlohmann::json history() const;

    // The panel (empty gauge name), one of its windows or one gauge as PNG bytes, drawn at
    // `scale`, with the tag of the moment it shows (an HTTP entity tag). Throws ApiError 404 for
    // a gauge or window the panel does not have.
    struct Picture {
        std::shared_ptr<const std::string> png;
        std::string tag;
    };
    Picture picturePng(const std::string& gaugeLabel, double scale, std::optional<size_t> window = std::nullopt);
    // The tag a picture drawn now would have: while it stays the same, so does every picture.
    std::string pictureTag() const;
    // Pictures drawn since the bench started (not those answered from the cache).
    uint64_t picturesDrawn();
    // How many drawn pictures are kept for requests to come (at most kMaxCachedPictures).
    size_t cachedPictures();

    // A click of a named control or at a face point, `repeat` times; answers with the key events
    // the gauge sent. Throws ApiError 400 for a gauge or control the panel does not have.
    nlohmann::json clickControl(const std::string& gaugeLabel, const std::string& control, int repeat);
    nlohmann::json clickAt(const std::string& gaugeLabel, int x, int y, MouseButton button, int repeat);

    void pause();
    void play();
    void stepTick();
    void restart();
    void setSpeed(double factor);
    // Re-flies from the start in fast time up to the tick of `timeS`; returns once there.
    void seek(double timeS);

    // One timeline entry in the scenario file's format: carried out now, or at its "at" when that
    // lies ahead. Throws ApiError 400 with the scenario reader's message.
    nlohmann::json action(const std::string& entryJson);

    // The session as a scenario file in the documented format: the file's own fields and entries,
    // and each live entry kept at the time it was carried out (or scheduled for); `bench run` on
    // it flies what the bench flew. Paths in it are absolute.
    nlohmann::json sessionScenario() const;
    // The flown track (with --record-track) since the flight last started from 0:00; the number
    // of points written, nothing without a file to write.
    std::optional<size_t> writeRecordedTrack();

    // The face size of a gauge by label (for checking click points); nothing when there is none.
    std::optional<std::pair<int, int>> faceSize(const std::string& gaugeLabel) const;
    std::string gaugeLabels() const;  // "ehsi, Tovrel" for messages
    // Where the copies of the module files are (a folder of this bench's own).
    const std::filesystem::path& moduleCopiesFolder() const;
    double durationS() const { return setup_.scenario.durationS; }

private:
    void loop();
    void loopOnce(std::unique_lock<YieldingMutex>& lock);
    void letOthersIn(std::unique_lock<YieldingMutex>& lock);
    // The flight stops on what a tick threw, reported; a mended module sets it going again when
    // `resumeAfterMend`.
    void flightStopped(const std::exception& e, bool resumeAfterMend);
    // The refusal of a request that needs the flight to go on while it stands stopped.
    ApiError stoppedError(const std::string& advice = "") const;
    std::string userPaths(std::string message) const;  // the module copies' paths as the user's files
    void flyTick();                       // the next tick (the world on, entries, passes)
    void tickObserved();                  // after passes: key events, history
    // A new flight at 0:00 of the session: the live entries made up to `keepTick` and every
    // scheduled one kept, the others dropped.
    void rebuild(uint64_t keepTick);
    void record(nlohmann::json entry, const scenario::TimelineEntry& parsed, bool scheduled);
    void rebase();                        // real-time pacing starts again from now
    void afterInput();                    // passes while paused, so the pictures show an input
    void flightMade(const std::shared_ptr<ModuleGeneration>& generation);  // a new flight_: its bitmaps and picture
    void checkModules();
    void reportEvent(nlohmann::json report);  // an entry that failed, the flight stopped: kept among the newest
    void reloadModules(const std::vector<std::string>& changed);
    scenario::PanelGauge& gaugeByLabel(const std::string& label);
    nlohmann::json clickLocked(scenario::PanelGauge& gauge, int x, int y, uint32_t bits, int repeat,
                               const std::string& control);
    nlohmann::json keyEventJson(const scenario::TimedKeyEvent& e) const;
    // The key events sent since the last look, into the log (its newest kKeyLogLength kept);
    // they are answered as the API shows them.
    nlohmann::json logKeyEvents();

    LiveSetup setup_;
    sim::WorldSetup worldSetup_;  // with its navigation data read once
    std::unique_ptr<PrivateFolder> snapshotFolder_;  // before everything that keeps files in it
    std::unique_ptr<ModuleSnapshots> snapshots_;

    mutable YieldingMutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable_any seekDone_;
    // Failures of pictures and the like, each message once with how often it came.
    struct Failure {
        std::string message;
        uint64_t count = 0;
        double firstAtS = 0.0, lastAtS = 0.0;
    };
    std::vector<Failure> failures_;
    void noteFailure(const std::string& message);  // with the lock held
    std::optional<std::string> stoppedBy_;  // why the flight stopped by itself; play waits for a mend
    bool resumeAfterMend_ = false;          // it was running then
    std::shared_ptr<ModuleGeneration> generation_;
    std::unique_ptr<scenario::Flight> flight_;
    std::unique_ptr<scenario::TimelinePlayer> player_;
    std::unique_ptr<scenario::FlightObserver> observer_;
    std::vector<scenario::TimelineEntry> pending_;   // live entries whose time lies ahead
    struct LiveEntry {
        nlohmann::json entry;          // as sent, "at" the tick's time it was carried out or is due
        scenario::TimelineEntry parsed;
        bool scheduled = false;        // sent for a later time
    };
    std::vector<LiveEntry> session_;                 // in the order made
    // The scheduled ones as the state lists them: by time, those at one time in the order sent.
    std::multimap<double, std::string> scheduled_;
    // The first of scheduled_ whose tick lies after `tick`: from there on, the entries still waiting.
    std::multimap<double, std::string>::const_iterator waitingAfter(uint64_t tick) const;
    std::unique_ptr<scenario::Scenario> flown_;      // the file's timeline and the live entries kept
    std::unique_ptr<scenario::TrackRecorder> recorder_;
    std::deque<scenario::TimedKeyEvent> keyLog_;
    struct Sample {
        double timeS, deviation, glideslope, rangeNm;
    };
    std::deque<Sample> history_;
    bool running_ = false;
    bool ended_ = false;
    double speed_ = 1.0;
    uint64_t baseTick_ = 0;
    std::chrono::steady_clock::time_point baseTime_;
    std::optional<uint64_t> seekTo_;
    uint64_t seekId_ = 0, seeksDone_ = 0;
    uint64_t passVersion_ = 0;           // counts passes, so that pictures are drawn once per pass
    std::vector<nlohmann::json> moduleReports_;
    std::unique_ptr<ModuleWatcher> watcher_;
    std::chrono::steady_clock::time_point nextModuleCheck_;
    bool stopping_ = false;
    std::thread thread_;

    // Pictures: drawn one at a time (the bitmap caches are not shared between threads), the last
    // of each kind kept.
    std::mutex renderMutex_;
    PictureCache pictures_;
    uint64_t picturesDrawn_ = 0;
    // The present flight's panel as it is drawn, with the module files whose bitmaps it reads.
    struct PanelPicture {
        std::shared_ptr<ModuleGeneration> generation;
        FlightPicture picture;
    };
    std::shared_ptr<const PanelPicture> panelPicture_;
    std::string bootTag_;  // tells this bench's pictures from an earlier one's
    std::string tagOf(uint64_t version) const;  // the entity tag of a picture of that version
};

}  // namespace bench::web
