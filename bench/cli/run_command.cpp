// bench run: a scenario flown in fast time with the panel's gauges, written out as pictures
// (final panel, contact sheet of the marked moments, frame sequence and animation), a trace and
// a plot.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

#include "bench/files/atomic_file.h"
#include "bench/render/bitmap_source.h"
#include "bench/render/drawing_pool.h"
#include "bench/scenario/flight_picture.h"
#include "bench/render/gif_writer.h"
#include "bench/render/panel_picture.h"
#include "bench/render/time_plot.h"
#include "bench/render/video_writer.h"
#include "bench/scenario/json_fields.h"
#include "bench/scenario/replay.h"
#include "bench/scenario/timeline.h"
#include "bench/scenario/trace.h"
#include "bench/scenario/track_recorder.h"
#include "commands.h"
#include "gauges_folder.h"
#include "inputs_options.h"
#include "output_folder.h"
#include "run_stop.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace bench::scenario;

constexpr double kDefaultFrameEveryS = 10.0;
constexpr double kDefaultTraceEveryS = 0.5;
constexpr double kMinEveryS = 0.05;  // about a tick; the times are rounded to whole ticks
constexpr int kSheetColumns = 4;
constexpr int kMaxSheetTileSidePx = 1024;  // a mark's picture is kept at most this big, as the sheet shows it
// What the pictures being drawn at once may take: on a large panel fewer workers draw at a time,
// so that a 32-bit bench does not run out of room.
constexpr double kDrawingBudgetBytes = 1024.0 * 1024.0 * 1024.0;
constexpr double kBytesPerPixel = 4.0;
constexpr double kPicturesPerWorker = 2.0;  // the one being drawn and its scaled copy
constexpr int kPlotWidthPx = 1400;
constexpr int kPlotHeightPx = 900;
constexpr double kDefaultGifScale = 0.75;
constexpr int kDefaultGifFramesPerSecond = 5;
constexpr int kMaxGifFramesPerSecond = 50;  // a GIF counts its delays in hundredths of a second
constexpr double kCentisecondsPerSecond = 100.0;
constexpr int kDefaultVideoFramesPerSecond = static_cast<int>(kTicksPerSecond);  // the panel's own rate
constexpr double kMinPictureScale = 0.05;
constexpr double kMaxPictureScale = 2.0;
constexpr double kProgressAfterS = 1.0;
constexpr int kProgressBarWidth = 40;
constexpr long kMaxJobs = 256;

// The moving pictures' settings: the animation's rate and size, and the video's.
struct MovingPictures {
    int gifFramesPerSecond = kDefaultGifFramesPerSecond;
    double gifScale = kDefaultGifScale;
    int videoFramesPerSecond = kDefaultVideoFramesPerSecond;
    double videoScale = 1.0;
};

struct RunArgs {
    std::optional<fs::path> scenario;
    std::optional<fs::path> out;
    std::optional<fs::path> panel;
    std::optional<fs::path> gauges;
    bool images = true;
    bool force = false;
    unsigned jobs = 0;  // threads drawing the pictures; 0: one a processor
    std::optional<double> frameEveryS;
    double traceEveryS = kDefaultTraceEveryS;
    std::optional<fs::path> track;        // replay this instead of flying the autopilot
    std::optional<fs::path> recordTrack;  // write the flown track here (GPX)
    std::optional<double> callbackTimeoutS;
    std::optional<double> durationS;      // instead of the scenario's or the track's
    std::optional<fs::path> video;
    MovingPictures moving;
};

double seconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < kMinEveryS || v > kMaxDurationS)
        throw UsageError(option + " takes seconds of simulated time (0.05 or more, rounded to ticks of 1/18 s), not '" + text + "'");
    return v;
}

// Seconds, or "m:ss" / "h:mm:ss", as a scenario's duration is written.
double duration(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const nlohmann::json value = !text.empty() && *end == '\0' ? nlohmann::json(number) : nlohmann::json(text);
    const std::string source = option;
    double v = 0.0;
    try {
        v = Field(value, "", source).seconds(kMaxDurationS);
    } catch (const ScenarioError&) {
        v = -1.0;
    }
    if (!(v > 0.0)) throw UsageError(option + " takes how long the flight lasts: seconds, m:ss or h:mm:ss, more than 0 and at most 24:00:00, not '" + text + "'");
    return v;
}

int wholeIn(const std::string& option, const std::string& text, int low, int high, const std::string& what) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < low || n > high)
        throw UsageError(option + " takes " + what + ", " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + text + "'");
    return static_cast<int>(n);
}

double pictureScale(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= kMinPictureScale && v <= kMaxPictureScale))
        throw UsageError(option + " takes the size against the panel's pictures, 0.05 to 2, not '" + text + "'");
    return v;
}

unsigned jobs(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > kMaxJobs)
        throw UsageError(option + " takes the number of threads that draw the pictures, 1 to " + std::to_string(kMaxJobs) +
                         ", not '" + text + "'");
    return static_cast<unsigned>(n);
}

RunArgs parseArgs(const std::vector<std::string>& args) {
    RunArgs r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& { return valueOf(args, i); };
        if (a == "--out") r.out = value();
        else if (a == "--panel") r.panel = value();
        else if (a == "--gauges") r.gauges = value();
        else if (a == "--no-images") r.images = false;
        else if (a == "--force") r.force = true;
        else if (a == "--jobs") r.jobs = jobs(a, value());
        else if (a == "--frame-every") r.frameEveryS = seconds(a, value());
        else if (a == "--trace-every") r.traceEveryS = seconds(a, value());
        else if (a == "--track") r.track = value();
        else if (a == "--record-track") r.recordTrack = parseRecordTrack(value());
        else if (a == "--callback-timeout") r.callbackTimeoutS = parseCallbackTimeout(value());
        else if (a == "--duration") r.durationS = duration(a, value());
        else if (a == "--video") {
            r.video = value();
            if (!videoCodecFor(*r.video)) throw UsageError("--video writes .webm (VP9) or .mp4 (H.264): give a file name ending in one of them");
        }
        else if (a == "--video-fps") r.moving.videoFramesPerSecond = wholeIn(a, value(), 1, VideoWriter::kMaxFramesPerSecond, "frames a second");
        else if (a == "--video-scale") r.moving.videoScale = pictureScale(a, value());
        else if (a == "--gif-fps") r.moving.gifFramesPerSecond = wholeIn(a, value(), 1, kMaxGifFramesPerSecond, "frames a second");
        else if (a == "--gif-scale") r.moving.gifScale = pictureScale(a, value());
        else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
        else if (r.scenario) throw UsageError("one scenario only, not also '" + a + "'");
        else r.scenario = a;
    }
    if (r.video && !r.images) throw UsageError("--video draws the panel's pictures: it does not go with --no-images");
    return r;
}

// A bar on stderr while the run takes longer than a second, when stderr is a terminal.
class ProgressBar {
public:
    ProgressBar() : start_(std::chrono::steady_clock::now()), terminal_(isatty(STDERR_FILENO) != 0) {}
    ~ProgressBar() { finish(); }
    void operator()(double share, const std::string& detail = {}) {
        if (!terminal_) return;
        const double elapsedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (elapsedS < kProgressAfterS) return;
        const int filled = static_cast<int>(std::clamp(share, 0.0, 1.0) * kProgressBarWidth);
        std::fprintf(stderr, "\r[%s%s] %3d%%  %.0f s%s%s", std::string(filled, '#').c_str(),
                     std::string(kProgressBarWidth - filled, ' ').c_str(), static_cast<int>(share * 100.0), elapsedS,
                     detail.empty() ? "" : "  ", detail.c_str());
        width_ = std::max(width_, kProgressBarWidth + 20 + static_cast<int>(detail.size()));
        std::fflush(stderr);
        shown_ = true;
    }
    void finish() {
        if (!shown_) return;
        std::fprintf(stderr, "\r%*s\r", width_, "");
        std::fflush(stderr);
        shown_ = false;
    }

private:
    std::chrono::steady_clock::time_point start_;
    bool terminal_;
    bool shown_ = false;
    int width_ = kProgressBarWidth + 20;
};

// The number of workers that may draw pictures of the panel at once.
unsigned drawingWorkers(unsigned asked, int pictureWidthPx, int pictureHeightPx) {
    const unsigned wanted = asked > 0 ? asked : DrawingPool::processors();
    const double perWorker = static_cast<double>(pictureWidthPx) * pictureHeightPx * kBytesPerPixel * kPicturesPerWorker;
    const double fit = std::max(1.0, std::floor(kDrawingBudgetBytes / perWorker));
    return static_cast<unsigned>(std::min<double>(wanted, fit));
}

// The scale at which a mark's picture is kept for the contact sheet: its final size.
double sheetTileScale(int pictureWidthPx, int pictureHeightPx) {
    return std::min(1.0, kMaxSheetTileSidePx / static_cast<double>(std::max(pictureWidthPx, pictureHeightPx)));
}

// The pictures of a flight: frames every so often, a tile at each mark, the panel at the end.
// The flight hands over a copy of each gauge's display model and flies on; the pool's workers
// draw the pictures and write the frames, and the animation takes its frames in their order, so
// the files are the same whatever the number of workers.
class Pictures : public FlightObserver {
public:
    Pictures(Flight& flight, const fs::path& outDir, double frameEveryS, unsigned workers, const MovingPictures& moving,
             std::unique_ptr<VideoWriter> video, EarlierRun& earlier)
        : earlier_(earlier),
          outDir_(outDir),
          everyTicks_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(frameEveryS * kTicksPerSecond)))),
          pictureWidthPx_(flight.pictureWidthPx()),
          pictureHeightPx_(flight.pictureHeightPx()),
          pictureScale_(flight.pictureScale()),
          tileScale_(sheetTileScale(pictureWidthPx_, pictureHeightPx_)),
          moving_(moving),
          picture_(flight, [this](const PanelGauge& g) {
              const std::string key = g.instance->module().path().string();
              if (!sources_.count(key)) sources_[key] = bitmapSourceFor(g.instance->module());
              return sources_.at(key).get();
          }),
          pool_(drawingWorkers(workers, pictureWidthPx_, pictureHeightPx_)) {
        fs::create_directories(outDir_ / "frames");
        gif_ = std::make_unique<GifWriter>(
            outDir_ / "animation.gif", static_cast<int>(std::lround(kCentisecondsPerSecond / moving_.gifFramesPerSecond)));
        video_ = std::move(video);
    }

    // A frame every so often, and the video's frames: one picture drawn serves both.
    void ticked(Flight& flight) override {
        const bool frame = flight.ticks() % everyTicks_ == 0;
        size_t videoFrames = 0;
        while (video_ && videoFrameTick(videoFramesDue_ + videoFrames) == flight.ticks()) ++videoFrames;
        if (!frame && videoFrames == 0) return;
        const size_t number = frame ? ++frames_ : 0;
        const size_t firstVideoFrame = videoFramesDue_;
        videoFramesDue_ += videoFrames;
        pool_.submit([this, number, firstVideoFrame, videoFrames, moment = snapshot(flight)] {
            Image panel = draw(moment);
            earlier_.remove();
            if (number > 0) {
                char name[32];
                std::snprintf(name, sizeof name, "frame_%04zu.png", number);
                panel.writePng(outDir_ / "frames" / name);
                animationFrame(number, scaled(panel, moving_.gifScale));
            }
            if (videoFrames > 0)
                videoFrame(firstVideoFrame, videoFrames, moving_.videoScale == 1.0 ? std::move(panel) : scaled(panel, moving_.videoScale));
        });
    }

    void marked(Flight& flight, const std::string& label) override {
        tiles_.push_back(std::make_unique<Tile>());
        Tile& tile = *tiles_.back();
        tile.caption = std::to_string(tiles_.size()) + "   " + clockText(flight.timeSeconds()) + "   " + label;
        pool_.submit([this, &tile, moment = snapshot(flight)] {
            // Kept at the size the sheet shows it: twenty marks of a large panel stay small.
            Image picture = draw(moment);
            tile.picture = std::make_unique<Image>(tileScale_ < 1.0 ? scaled(picture, tileScale_) : std::move(picture));
        });
    }

    // Waits for every picture handed to the workers; a failure of one comes out here.
    void drain() { pool_.wait(); }

    // The final panel, the contact sheet and the plot, drawn and written side by side; then the
    // animation is ended.
    void finish(const Flight& flight, const std::string& sheetTitle, std::function<Image()> plot) {
        drain();
        pool_.submit([this, moment = snapshot(flight)] { draw(moment).writePng(outDir_ / "panel.png"); });
        pool_.submit([this, sheetTitle] {
            std::vector<SheetTile> tiles;
            for (const auto& t : tiles_) tiles.push_back(SheetTile{.picture = std::move(*t->picture), .caption = t->caption});
            contactSheet(tiles, kSheetColumns, sheetTitle).writePng(outDir_ / "contact_sheet.png");
        });
        pool_.submit([this, plot] { plot().writePng(outDir_ / "plot.png"); });
        drain();
        gif_->finish();
        if (video_) video_->finish();
    }

    size_t frames() const { return frames_; }
    // The video's frames of a flight of `ticks` ticks after its first, and those written so far.
    size_t videoFramesOf(uint64_t ticks) const {
        return static_cast<size_t>(std::floor((static_cast<double>(ticks) + 1e-6) * moving_.videoFramesPerSecond / kTicksPerSecond)) + 1;
    }
    size_t videoFramesWritten() const { return videoFramesWritten_; }
    const VideoWriter* video() const { return video_.get(); }
    size_t tiles() const { return tiles_.size(); }
    unsigned workers() const { return pool_.workers(); }

private:
    using Moment = FlightPicture::Moment;  // each gauge's display model, in the panel's order

    struct Tile {
        std::unique_ptr<Image> picture;
        std::string caption;
    };

    static Moment snapshot(const Flight& flight) { return FlightPicture::snapshot(flight); }

    Image draw(const Moment& moment) const { return picture_.draw(moment, pictureWidthPx_, pictureHeightPx_, pictureScale_); }

    // The tick that video frame `k` shows: the first at or after its moment.
    uint64_t videoFrameTick(size_t k) const { return tickOf(static_cast<double>(k) / moving_.videoFramesPerSecond); }

    // The video's frames go in by number too; a picture may stand for several frames in a row.
    void videoFrame(size_t first, size_t count, Image picture) {
        std::lock_guard lock(videoMutex_);
        waitingVideoFrames_.emplace(first, std::make_pair(count, std::move(picture)));
        for (auto next = waitingVideoFrames_.begin(); next != waitingVideoFrames_.end() && next->first == videoFramesWritten_;
             next = waitingVideoFrames_.erase(next)) {
            for (size_t i = 0; i < next->second.first; ++i) video_->add(next->second.second);
            videoFramesWritten_ += next->second.first;
        }
    }

    // The animation's frames go in by number, whichever worker has them first.
    void animationFrame(size_t number, Image frame) {
        std::lock_guard lock(gifMutex_);
        waitingGifFrames_.emplace(number, std::move(frame));
        for (auto next = waitingGifFrames_.begin(); next != waitingGifFrames_.end() && next->first == gifFramesAdded_ + 1;
             next = waitingGifFrames_.erase(next)) {
            gif_->add(next->second);
            ++gifFramesAdded_;
        }
    }

    EarlierRun& earlier_;
    fs::path outDir_;
    uint64_t everyTicks_;
    int pictureWidthPx_, pictureHeightPx_;
    double pictureScale_;  // below 1 for a panel larger than a picture holds
    double tileScale_;
    MovingPictures moving_;
    std::map<std::string, std::unique_ptr<BitmapSource>> sources_;
    FlightPicture picture_;  // after the bitmaps it points at
    std::unique_ptr<GifWriter> gif_;
    std::mutex gifMutex_;
    std::map<size_t, Image> waitingGifFrames_;
    size_t gifFramesAdded_ = 0;
    std::unique_ptr<VideoWriter> video_;
    std::mutex videoMutex_;
    std::map<size_t, std::pair<size_t, Image>> waitingVideoFrames_;  // first frame: how many, the picture
    size_t videoFramesDue_ = 0;               // the next video frame the flight hands over
    std::atomic<size_t> videoFramesWritten_ = 0;
    std::vector<std::unique_ptr<Tile>> tiles_;
    size_t frames_ = 0;
    DrawingPool pool_;  // last: its workers stop before anything they use goes
};

class Observers : public FlightObserver {
public:
    void add(FlightObserver* o) { if (o) list_.push_back(o); }
    void ticked(Flight& f) override { for (auto* o : list_) o->ticked(f); }
    void marked(Flight& f, const std::string& l) override { for (auto* o : list_) o->marked(f, l); }
    void acted(Flight& f, const TimelineEntry& e) override { for (auto* o : list_) o->acted(f, e); }

private:
    std::vector<FlightObserver*> list_;
};

Image plot(const Scenario& s, const TraceWriter& trace) {
    PlotSeries deviation{.title = "Course deviation D (EHSI deviation bar; 127 = GPS full scale)", .unit = "deviation units",
                         .points = {}, .rgb = 0x1F9D3A, .range = std::make_pair(-140.0, 140.0),
                         .aboveZero = "course to the right: fly right", .belowZero = "course to the left: fly left"};
    PlotSeries glideslope{.title = "Glideslope deviation (EHSI glideslope pointer)", .unit = "glideslope units",
                          .points = {}, .rgb = 0xC2185B, .range = std::make_pair(-130.0, 130.0),
                          .aboveZero = "above the glidepath (pointer low): fly down",
                          .belowZero = "below the glidepath (pointer high): fly up"};
    PlotSeries range{.title = "Level-off range readout (Tovrel; gaps: ---.--)", .unit = "NM",
                     .points = {}, .rgb = 0x1565C0, .range = {}, .aboveZero = {}, .belowZero = {}};
    for (const TraceSample& t : trace.samples()) {
        deviation.points.emplace_back(t.timeS, t.deviation);
        glideslope.points.emplace_back(t.timeS, t.glideslope);
        range.points.emplace_back(t.timeS, t.rangeNm);
    }
    std::vector<PlotMark> marks;
    for (const TraceMark& m : trace.marks()) marks.push_back(PlotMark{.timeS = m.timeS, .label = m.label});
    return timePlot({deviation, glideslope, range}, marks, 0.0, s.durationS, kPlotWidthPx, kPlotHeightPx,
                    s.name + ": deviation, glideslope and level-off range against time (numbers: marks)");
}

}  // namespace

int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out) {
    const RunArgs a = parseArgs(args);
    // A track alone is a flight of its own; beside a scenario it moves that scenario's aircraft.
    std::vector<std::string> replayLines, replayWarnings;
    Scenario s;
    if (a.track && !a.scenario) {
        s = trackScenario(std::make_shared<const sim::RecordedTrack>(sim::readTrack(*a.track)), replayLines, a.durationS);
    } else {
        s = a.scenario ? readScenario(*a.scenario) : builtInScenario();
        if (a.track)
            if (std::string note = replayInstead(s, std::make_shared<const sim::RecordedTrack>(sim::readTrack(*a.track))); !note.empty())
                replayLines.push_back(std::move(note));
    }
    if (a.durationS) s.durationS = *a.durationS;
    if (auto shorter = shortFlightWarning(s, a.durationS ? "--duration" : "the scenario's duration")) replayWarnings.push_back(*shorter);
    const PanelConfig panel = a.panel    ? readPanelConfig(*a.panel)
                              : s.panel  ? readPanelConfig(*s.panel)
                                         : parsePanelConfig(builtInPanelConfigText(), "(built-in) panel.cfg");
    const fs::path outDir = a.out.value_or(fs::path("out") / s.name);
    const OutputFolder folder = checkOutputFolder(outDir, a.force, a.images);
    std::unique_ptr<VideoWriter> video;
    if (a.video) {
        (void)ffmpegProgram();
        const fs::path videoFolder = a.video->parent_path().empty() ? fs::path(".") : a.video->parent_path();
        if (!fs::is_directory(videoFolder) && videoFolder.lexically_normal() != outDir.lexically_normal())
            throw UsageError("--video " + a.video->string() + ": the folder " + videoFolder.string() + " is not there");
        video = std::make_unique<VideoWriter>(*a.video, a.moving.videoFramesPerSecond);
    }

    const std::unique_ptr<Flight> flying =
        makeFlight(panel, a.gauges.value_or(defaultGaugesDir()), s, PanelOptions{.gaugeHost = {}, .callTimeoutS = a.callbackTimeoutS, .inProcess = {}});
    Flight& flight = *flying;
    for (const std::string& line : replayLines) out << "replay: " << line << "\n";
    for (const std::string& warning : replayWarnings) out << "warning: " << warning << "\n";
    for (const std::string& warning : flight.warnings()) out << "warning: " << warning << "\n";
    if (const std::string note = skippedLinesNote(flight.world().navData()); !note.empty()) out << "warning: " << note << "\n";
    for (const std::string& note : trackNotes(s, flight.world().navData())) out << "track: " << note << "\n";
    if (a.images) {
        try {
            for (const PanelGauge& g : flight.gauges()) checkFaceBitmaps(g.instance->module());
        } catch (const std::exception& e) {
            throw std::runtime_error("the panel cannot be drawn from the start (0:00), so nothing was flown: " +
                                     std::string(e.what()) + " (--no-images flies without pictures)");
        }
    }
    // Everything is in place to fly: only now is the folder made; an earlier run's files in it go
    // when the first file of this one is put in place.
    if (const std::string made = prepareOutputFolder(folder); !made.empty()) out << made << "\n";
    EarlierRun earlier(folder);
    StopOnSignal stop;
    AtomicFile traceFile(outDir / "trace.csv");
    TraceWriter trace(traceFile.stream(), a.traceEveryS);
    std::unique_ptr<Pictures> pictures;
    if (a.images)
        pictures = std::make_unique<Pictures>(flight, outDir, a.frameEveryS.value_or(s.frameEveryS.value_or(kDefaultFrameEveryS)),
                                              a.jobs, a.moving, std::move(video), earlier);
    Observers observers;
    observers.add(&trace);
    observers.add(pictures.get());
    TrackRecorder recorder;
    if (a.recordTrack) observers.add(&recorder);
    observers.add(&stop);

    const auto wallStart = std::chrono::steady_clock::now();
    try {
        ProgressBar bar;
        const size_t videoFrames = pictures && pictures->video() ? pictures->videoFramesOf(tickOf(s.durationS)) : 0;
        fly(flight, s, observers, [&bar, &pictures, videoFrames](double share) {
            bar(share, videoFrames > 0 ? "video frame " + std::to_string(pictures->videoFramesWritten()) + " of " +
                                             std::to_string(videoFrames)
                                       : std::string());
        });
        if (pictures) pictures->drain();
        if (stop.signal() != 0) stop.ticked(flight);
    } catch (const std::exception& e) {
        // What was flown is kept: the trace's rows so far, complete, in place of any earlier trace.
        // With none, nothing of the earlier run's is touched.
        const bool kept = trace.rows() > 0;
        if (kept) {
            earlier.remove();
            traceFile.commit();
        }
        const std::string where = " at " + clockText(flight.timeSeconds()) + " of " + clockText(s.durationS);
        const std::string what = !kept               ? "nothing was flown, no trace written" +
                                                           std::string(earlier.any() && !earlier.removed() ? "; the earlier run's files are left as they were" : "")
                                                     : "the trace of what was flown: " + traceFile.target().string() + " (" +
                                                           std::to_string(trace.rows()) + " rows)";
        // A module's host stopped by the same Ctrl-C fails the flight: that is the signal's stop too.
        if (stop.signal() != 0) throw StoppedBySignal(stop.signal(), "stopped by " + stop.name() + where + "\n  " + what);
        throw std::runtime_error("the run failed" + where + ": " + e.what() + "\n  " + what);
    }
    earlier.remove();
    if (const std::string removed = earlier.said(); !removed.empty()) out << removed << "\n";
    traceFile.commit();
    if (pictures)
        pictures->finish(flight, s.name + (s.description.empty() ? "" : ": " + s.description), [&s, &trace] { return plot(s, trace); });
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    out << "scenario " << s.name << ": " << clockText(s.durationS) << " simulated in " << std::fixed
        << std::setprecision(1) << wallS << " s";
    if (pictures) out << ", pictures drawn on " << pictures->workers() << (pictures->workers() == 1 ? " thread" : " threads");
    out << "\n";
    out << "  trace          " << (outDir / "trace.csv").string() << " (" << trace.rows() << " rows)\n";
    if (a.recordTrack) {
        recorder.write(*a.recordTrack, s.name, s.description);
        out << "  track          " << a.recordTrack->string() << " (" << recorder.points() << " points)\n";
    }
    if (pictures) {
        out << "  final panel    " << (outDir / "panel.png").string() << "\n";
        out << "  contact sheet  " << (outDir / "contact_sheet.png").string() << " (" << pictures->tiles() << " marks)\n";
        out << "  plot           " << (outDir / "plot.png").string() << "\n";
        out << "  frames         " << (outDir / "frames").string() << "/frame_0001.png .. (" << pictures->frames()
            << ")\n";
        out << "  animation      " << (outDir / "animation.gif").string() << "\n";
        if (const VideoWriter* video = pictures->video())
            out << "  video          " << video->file().string() << " (" << video->frames() << " frames, " << a.moving.videoFramesPerSecond
                << " a second)\n";
    }
    const std::vector<std::string> problems = flight.host().problems();
    for (const std::string& problem : problems) out << "  problem: " << problem << "\n";
    try {
        flight.host().close();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the run is flown and its files written, but closing the panel failed: ") + e.what());
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace bench
