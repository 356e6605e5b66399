/*
 * Places a panel's gauges from their module files, lays its windows out in a row, then runs a
 * simulated world and the gauges tick by tick. Construction sets the key event listener, checks
 * the folder, places the gauges and lays them out, in that order, since layOut() reads the gauges_
 * and placeholders_ that placeGauges() filled. step() moves the world on by one tick; runPasses()
 * copies the world's values, blocks and failures to the host and then lets the gauges run on them.
 * Key events go the other way, from the host to the world, and are logged with their tick.
 */
#include "bench/scenario/flight.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "bench/render/bmp_reader.h"
#include "bench/sim/gps_blocks.h"
#include "contract/tokens.h"

namespace bench::scenario {

namespace {

constexpr int kWindowGapPx = 10;  // between windows laid side by side
constexpr int kPlaceholderSidePx = 100;  // another maker's gauge placed without a size

// The sizes are compared first because std::equal() reads as many characters of b as a has.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The gauge's own face: the size of its root element's bitmap, or a square of its default size.
std::pair<int, int> faceSize(const Module& module, const GaugeInfo& gauge) {
    // A negative id means that the gauge has no root bitmap. An empty or unreadable one is no
    // error either: the default size below stands in for it.
    if (gauge.rootBitmapId >= 0) {
        const std::vector<uint8_t> bytes = module.bitmapResource(gauge.rootBitmapId);
        if (!bytes.empty()) {
            try {
                const IndexedBitmap face = parseBmp(bytes, module.path().string());
                return {face.width, face.height};
            } catch (const std::exception&) {
                // fall through to the default size
            }
        }
    }
    // Millimetres are taken as pixels one for one. At least 1, since placeGauges() divides by the
    // face's width.
    const int side = std::clamp(static_cast<int>(gauge.sizeXMm), 1, kMaxPanelSidePx);
    return {side, side};
}

// With the dot, for file names; gaugeFolder() skips it with + 1 to get the prefixes "so:" and
// "gau:".
const char* extensionOf(ModuleKind kind) { return kind == ModuleKind::WindowsDll ? ".gau" : ".so"; }

// <dir>/<name><extension>, else a file of that name in another case (the simulator finds modules
// without regard to case, as Windows file names are).
std::optional<std::filesystem::path> findFile(const std::filesystem::path& dir, const std::string& name) {
    // With an error code, a folder that cannot be read counts as one without the file instead of
    // throwing.
    std::error_code ec;
    const std::filesystem::path file = dir / name;
    // The exact name goes first, so it wins over a spelling in another case; among several such
    // spellings the folder's own order decides.
    if (std::filesystem::is_regular_file(file, ec)) return file;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (sameName(entry.path().filename().string(), name) && entry.is_regular_file(ec)) return entry.path();
    return std::nullopt;
}

}  // namespace

GaugeFolder gaugeFolder(const std::filesystem::path& option) {
    const std::string text = option.string();
    // "gau:build/win32/gauges" gives the folder build/win32/gauges and the Windows kind. Without a
    // prefix the kind stays empty and both builds are looked for.
    for (ModuleKind kind : {ModuleKind::SharedObject, ModuleKind::WindowsDll}) {
        const std::string prefix = std::string(extensionOf(kind) + 1) + ":";
        if (text.rfind(prefix, 0) == 0) return GaugeFolder{.dir = text.substr(prefix.size()), .kind = kind};
    }
    return GaugeFolder{.dir = option, .kind = std::nullopt};
}

std::string moduleFileNames(const GaugeFolder& folder, const std::string& module) {
    if (folder.kind) return module + extensionOf(*folder.kind);
    return module + ".so or " + module + ".gau";
}

// Nothing means that the module is not there; finding both builds throws instead of choosing one.
// A kind given in the folder rules out the other build, so that case cannot then arise.
std::optional<std::filesystem::path> moduleFile(const GaugeFolder& folder, const std::string& module) {
    std::vector<std::filesystem::path> found;
    for (ModuleKind kind : {ModuleKind::SharedObject, ModuleKind::WindowsDll}) {
        if (folder.kind && *folder.kind != kind) continue;
        if (auto file = findFile(folder.dir, module + extensionOf(kind))) found.push_back(*file);
    }
    if (found.size() > 1) {
        const std::string dir = folder.dir.string();
        throw PanelConfigError(dir + " has both " + found[0].filename().string() + " and " + found[1].filename().string() +
                               ": say which with --gauges so:" + dir + " (the Linux build) or --gauges gau:" + dir +
                               " (the Windows build, under Wine)");
    }
    if (found.empty()) return std::nullopt;
    return found.front();
}

Flight::Flight(const PanelConfig& panel, const std::filesystem::path& gaugesDir, const sim::WorldSetup& setup,
               const PanelOptions& options)
    : host_(options), world_(std::make_shared<sim::World>(setup)) {
    // Before any module is loaded, so that an event sent while the gauges are being placed is
    // heard too.
    listenForKeyEvents();
    setUp(panel, gaugesDir);
}

// Carries on with a world that exists already. `ticks` should match its time: if the world is
// ahead, step() moves it by nothing until the count has caught up.
Flight::Flight(const PanelConfig& panel, const std::filesystem::path& gaugesDir, std::shared_ptr<sim::World> world,
               uint64_t ticks, const PanelOptions& options)
    : host_(options), world_(std::move(world)), ticks_(ticks) {
    if (!world_) throw std::invalid_argument("a flight needs a world");
    listenForKeyEvents();
    setUp(panel, gaugesDir);
}

void Flight::listenForKeyEvents() {
    host_.setKeyEventListener([this](const KeyEvent& e) {
        // Applied before it is logged, so that the log can say whether the world took the event;
        // refused events are kept as well.
        const bool applied = world_->applyKeyEvent(e.id, e.value);
        keyEvents_.push_back(TimedKeyEvent{.tick = ticks_, .event = e, .applied = applied});
    });
}

namespace {

// A folder below `dir` holding a module the panel places (`--gauges build/linux32` for
// build/linux32/gauges), for the message when `dir` holds none.
std::optional<std::filesystem::path> folderBelowWithModules(const GaugeFolder& folder, const PanelConfig& panel) {
    std::error_code ec;
    std::vector<std::filesystem::path> below;
    // Only one level down; a folder that cannot be read gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir, ec))
        if (entry.is_directory(ec)) below.push_back(entry.path());
    // The order of a directory listing is unspecified; sorted, the message names the same folder
    // each time.
    std::sort(below.begin(), below.end());
    for (const std::filesystem::path& dir : below)
        for (const PanelWindow& window : panel.windows)
            for (const GaugePlacement& p : window.gauges) {
                try {
                    if (moduleFile(GaugeFolder{.dir = dir, .kind = folder.kind}, p.module)) return dir;
                } catch (const PanelConfigError&) {
                    return dir;  // it holds both builds of one
                }
            }
    return std::nullopt;
}

}  // namespace

namespace {

// What is said of a panel none of whose gauges has a module in the folder.
[[noreturn]] void placesNone(const PanelConfig& panel, const GaugeFolder& folder) {
    std::string names;
    for (const PanelWindow& window : panel.windows)
        for (const GaugePlacement& p : window.gauges)
            names += (names.empty() ? "" : ", ") + moduleFileNames(folder, p.module) + " for " + p.module + "!" + p.gauge;
    std::string hint;
    // The hint keeps the prefix that was given: "so:build/linux32" leads to "--gauges
    // so:build/linux32/gauges".
    if (const auto below = folderBelowWithModules(folder, panel))
        hint = "; " + below->string() + " holds them: --gauges " +
               (folder.kind ? std::string(extensionOf(*folder.kind) + 1) + ":" : std::string()) + below->string();
    throw PanelConfigError(panel.source + ": places none of the gauges in " + folder.dir.string() + " (looked there for " +
                           names + hint + ")");
}

}  // namespace

// One module found for any placed gauge is enough, as placeGauges() shows the others as
// placeholders. A panel that places no gauge at all ends in placesNone() too.
void checkGaugesFolder(const PanelConfig& panel, const std::filesystem::path& gaugesDir) {
    const GaugeFolder folder = gaugeFolder(gaugesDir);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.dir, ec))
        throw PanelConfigError("the gauges folder " + folder.dir.string() +
                               (std::filesystem::exists(folder.dir, ec) ? " is not a folder" : " is not there") +
                               ": --gauges takes the folder the build writes the modules to, such as build/linux32/gauges "
                               "(the .so files) or build/win32/gauges (the .gau files)");
    for (const PanelWindow& window : panel.windows)
        for (const GaugePlacement& p : window.gauges) {
            try {
                if (moduleFile(folder, p.module)) return;
            } catch (const PanelConfigError&) {
                return;  // both builds of one: placing it says so, with its line
            }
        }
    placesNone(panel, folder);
}

void Flight::setUp(const PanelConfig& panel, const std::filesystem::path& gaugesDir) {
    warnings_ = panel.warnings;
    // Before anything is loaded, so that a wrong folder gives one clear message instead of a
    // placeholder warning for every gauge.
    checkGaugesFolder(panel, gaugesDir);
    placeGauges(panel, gaugesDir);
    if (gauges_.empty()) placesNone(panel, gaugeFolder(gaugesDir));
    layOut(panel);
}

void Flight::placeGauges(const PanelConfig& panel, const std::filesystem::path& gaugesDir) {
    const GaugeFolder folder = gaugeFolder(gaugesDir);
    // One entry for each module name, so a module placed several times is loaded once. Missing
    // modules are not entered: each of their gauges is looked up and warned about anew.
    std::map<std::string, Module*> loaded;
    std::map<std::string, int> seen;
    for (const PanelWindow& window : panel.windows) {
        for (const GaugePlacement& p : window.gauges) {
            // Starts each message with the place in the configuration, as source:line: key.
            const std::string where = panel.source + ":" + std::to_string(p.line) + ": " + p.key + ": ";
            std::optional<std::filesystem::path> file;
            if (!loaded.count(p.module)) {
                try {
                    file = moduleFile(folder, p.module);
                } catch (const PanelConfigError& e) {
                    // The message of moduleFile() knows only the folder; the line that placed the
                    // gauge is added here.
                    throw PanelConfigError(where + e.what());
                }
            }
            if (!loaded.count(p.module) && !file) {
                // Another maker's gauge: its place is kept and shown.
                warnings_.push_back(where + p.module + "!" + p.gauge + " is drawn as a placeholder (no module " +
                                    moduleFileNames(folder, p.module) + " in " + folder.dir.string() + ")");
                // Without a height a placeholder is square: with no size it is 100 by 100, with a
                // width of 60 it is 60 by 60.
                const int w = p.width.value_or(kPlaceholderSidePx);
                placeholders_.push_back(PlaceholderGauge{.name = p.module + "!" + p.gauge, .panelX = p.x, .panelY = p.y,
                                                         .widthPx = w, .heightPx = p.height.value_or(w), .line = p.line});
                continue;
            }
            // A new entry starts as null and is filled through the reference. `file` holds a value
            // whenever that happens, as the branch above has left with `continue` otherwise.
            Module*& module = loaded[p.module];
            if (module == nullptr) module = &host_.load(*file);
            // Checked before placing, so that the message can list the names the module does have.
            if (module->gauge(p.gauge) == nullptr) {
                std::string names;
                for (const GaugeInfo& g : module->gauges()) names += (names.empty() ? "" : ", ") + g.name;
                throw PanelConfigError(where + module->path().string() + " has no gauge '" + p.gauge +
                                       "' (it has " + names + ")");
            }
            PanelGauge g;
            g.placement = p;
            g.instance = &host_.place(*module, p.gauge);
            // Labels tell gauges of the same name apart: the first keeps the plain name, the
            // second gets "#2".
            const int n = ++seen[g.instance->name()];
            g.label = n == 1 ? g.instance->name() : g.instance->name() + "#" + std::to_string(n);
            std::tie(g.faceWidthPx, g.faceHeightPx) = faceSize(*module, g.instance->info());
            // The declared width in millimetres serves as pixels; a gauge that declares 0 takes
            // the width of its face.
            const uint32_t defaultWidth = g.instance->info().sizeXMm;
            g.widthPx = p.width.value_or(defaultWidth > 0 ? std::min<int>(defaultWidth, kMaxPanelSidePx) : g.faceWidthPx);
            // Without a height the face's proportions are kept: a 300 x 400 face at width 150
            // gives 200. Adding 0.5 rounds to the nearest pixel, and max() keeps a very flat gauge
            // at least 1 high.
            g.heightPx = p.height.value_or(
                std::max(1, static_cast<int>(static_cast<double>(g.widthPx) * g.faceHeightPx / g.faceWidthPx + 0.5)));
            gauges_.push_back(std::move(g));
        }
    }
}

void Flight::layOut(const PanelConfig& panel) {
    // All windows get a title strip or none do, so that their contents start at the same height. A
    // single window needs one only when it is hidden at the start.
    bool titled = panel.windows.size() > 1;
    for (const PanelWindow& w : panel.windows) titled = titled || !w.visible;
    const int titleHeight = titled ? kWindowTitleHeightPx : 0;
    int windowX = 0;
    // Both lists were filled in the panel's order, so two positions moving forward are enough to
    // match each placement with its entry.
    size_t nextGauge = 0, nextPlaceholder = 0;
    for (const PanelWindow& window : panel.windows) {
        // Skipping is harmless to these positions, as such a window has no gauges to step over.
        if (window.gauges.empty() && !window.widthPx) continue;  // nothing to show
        PanelWindowArea area;
        area.title = window.title.empty() ? window.section : window.title;
        area.hiddenAtStart = !window.visible;
        area.titleHeightPx = titleHeight;
        if (window.file) {
            const std::filesystem::path file = panel.folder.value_or(".") / *window.file;
            const std::string where = panel.source + ":" + std::to_string(window.fileLine) + ": ";
            std::error_code ec;
            // A background that cannot be found or read costs a warning only; the window is laid
            // out without it.
            if (!panel.folder) {
                warnings_.push_back(where + "the background " + *window.file + " is not looked for (the panel has no folder)");
            } else if (!std::filesystem::is_regular_file(file, ec)) {
                warnings_.push_back(where + "the background " + file.string() + " is not there; the window is drawn without it");
            } else {
                try {
                    area.background = std::make_shared<const RgbBitmap>(readRgbBmp(file));
                } catch (const std::exception& e) {
                    warnings_.push_back(where + "the background is not drawn: " + e.what());
                }
            }
        }
        // The window's extent: size_mm, else what its gauges cover. With only a width, the height
        // follows the background's aspect, else the gauges.
        int right = 0, bottom = 0;
        for (size_t i = 0; i < window.gauges.size(); ++i) {
            const GaugePlacement& p = window.gauges[i];
            // The configuration line tells which list the placement went to: it is a placeholder
            // when the next placeholder has that line and the next gauge has not.
            const bool placeholder = nextPlaceholder < placeholders_.size() && placeholders_[nextPlaceholder].line == p.line &&
                                     (nextGauge >= gauges_.size() || gauges_[nextGauge].placement.line != p.line);
            int w = 0, h = 0;
            if (placeholder) {
                PlaceholderGauge& g = placeholders_[nextPlaceholder++];
                // Until here the position counted from the window's corner; now it counts from the
                // panel's, below the title strip.
                g.panelX = windowX + p.x;
                g.panelY = titleHeight + p.y;
                w = g.widthPx;
                h = g.heightPx;
            } else {
                PanelGauge& g = gauges_[nextGauge++];
                g.panelX = windowX + p.x;
                g.panelY = titleHeight + p.y;
                w = g.widthPx;
                h = g.heightPx;
            }
            // Measured within the window, from the configured position, so windowX plays no part.
            right = std::max(right, p.x + w);
            bottom = std::max(bottom, p.y + h);
        }
        int width = window.widthPx.value_or(right);
        int height = window.heightPx.value_or(0);
        // A window 400 wide with an 800 x 600 background becomes 300 high. Without both a width
        // and a background, the lowest gauge edge decides.
        if (!window.heightPx) {
            if (window.widthPx && area.background)
                height = static_cast<int>(std::lround(static_cast<double>(width) * area.background->height / area.background->width));
            else
                height = bottom;
        }
        width = std::clamp(width, 1, kMaxPanelSidePx);
        height = std::clamp(height, 1, kMaxPanelSidePx);
        area.panelX = windowX;
        area.panelY = titleHeight;
        // Gauges that reach past the configured size widen the window instead of being cut off.
        // This follows the clamp, so the result can exceed kMaxPanelSidePx.
        area.widthPx = std::max(width, right);
        area.heightPx = std::max(height, bottom);
        // Windows lie side by side: the panel may grow wider than a picture is drawn (see
        // pictureScale), never past what the bench lays out.
        const int64_t right64 = static_cast<int64_t>(windowX) + area.widthPx;
        // The sum is made in 64 bits and checked here, before it is narrowed to int below.
        if (right64 > kMaxPanelExtentPx)
            throw PanelConfigError(panel.source + ": the windows side by side are wider than the bench lays out (" +
                                   std::to_string(kMaxPanelExtentPx) + " pixels) from [" + window.section + "] on");
        panelHeightPx_ = std::max({panelHeightPx_, titleHeight + area.heightPx, 1});
        // The gap is not part of the panel's width, so none trails after the last window: windows
        // 300 and 200 wide start at 0 and 310 and make a panel of 510.
        panelWidthPx_ = std::max(1, static_cast<int>(right64));
        windowX = panelWidthPx_ + kWindowGapPx;
        windows_.push_back(std::move(area));
    }
    // One scale for both sides keeps the proportions, and the limit of 1 means that a small panel
    // is never enlarged.
    pictureScale_ = std::min(1.0, static_cast<double>(kMaxPanelSidePx) / std::max(panelWidthPx_, panelHeightPx_));
    const auto pictureSide = [this](int sidePx) {
        // Rounding could bring a thin side to 0 or past the limit, hence the clamp.
        return std::clamp(static_cast<int>(std::lround(sidePx * pictureScale_)), 1, kMaxPanelSidePx);
    };
    pictureWidthPx_ = pictureSide(panelWidthPx_);
    pictureHeightPx_ = pictureSide(panelHeightPx_);
    if (pictureScale_ < 1.0) {
        char scale[32];
        std::snprintf(scale, sizeof scale, "%.4g", pictureScale_);
        warnings_.push_back(panel.source + ": the panel is " + std::to_string(panelWidthPx_) + " x " +
                            std::to_string(panelHeightPx_) + " pixels, more than a picture holds (" +
                            std::to_string(kMaxPanelSidePx) + " a side): its pictures are drawn at " + scale +
                            " of its size (" + std::to_string(pictureWidthPx_) + " x " + std::to_string(pictureHeightPx_) + ")");
    }
}

void Flight::step() {
    // Stepping to the next tick's time (not by a fixed increment) keeps world time and the tick
    // count together however long the flight.
    const double next = static_cast<double>(ticks_ + 1) / kTicksPerSecond;
    // max() keeps a world whose time is already past the next tick from being stepped backwards.
    world_->step(std::max(0.0, next - world_->timeSeconds()));
    ++ticks_;
}

// The order decides what the gauges see: first the world's values, then the tick count, then the
// held tokens, which therefore override both. Blocks and failures are also brought up to date
// before any gauge runs.
void Flight::runPasses() {
    VariableStore& store = host_.variables();
    for (int32_t token : world_->suppliedTokens()) {
        const std::optional<sim::TokenValue> v = world_->token(token);
        // A token without a value at present is left as it stands in the store.
        if (!v) continue;
        switch (v->kind) {
        case sim::ValueKind::Float: store.setFloat(token, v->number); break;
        case sim::ValueKind::Enumeration:
        case sim::ValueKind::Flags: store.setWord(token, v->word); break;
        case sim::ValueKind::Text: store.setText(token, v->text); break;
        }
    }
    store.setFloat(TICK18, static_cast<double>(ticks_));
    // No error is looked for here, as holdToken() has already tried the value.
    for (const auto& [token, value] : held_) store.setParsed(token, value);
    syncBlocks();
    syncFailures();
    std::vector<Gauge*> passing;
    passing.reserve(gauges_.size());
    for (PanelGauge& g : gauges_) passing.push_back(g.instance);
    host_.passAll(passing);
    // Emptied after each pass so that the host's list does not grow with the flight.
    host_.clearKeyEvents();  // the flight keeps its own log
}

void Flight::syncBlocks() {
    for (const char* name : {kRxpGpsBlockName, kFsGpsBlockName}) {
        void* block = world_->namedBlock(name);
        // A new name starts as null, which could equal a missing block; `added` makes the first
        // pass go on to tell the host in that case as well.
        auto [it, added] = registered_.try_emplace(name, nullptr);
        if (!added && it->second == block) continue;
        if (block == nullptr) {
            host_.unregisterBlock(name);
        } else if (name == std::string(kRxpGpsBlockName)) {
            // The host is given the world's own memory, so a changed pointer must be registered
            // again. The name is compared as a string, since comparing the pointers would not
            // compare the text.
            host_.registerBlock(name, NamedBlock{.data = block, .bytes = sizeof(RxpGpsDataBlock),
                                                 .textFields = {offsetof(RxpGpsDataBlock, waypointName)}});
        } else {
            host_.registerBlock(name, NamedBlock{.data = block, .bytes = sizeof(FsGpsDataBlock), .textFields = {}});
        }
        it->second = block;
    }
}

// Tells the host only what has changed: with 1 and 2 in effect and 2 and 3 wanted, 1 is cleared, 3
// is set and 2 is left alone.
void Flight::syncFailures() {
    const std::set<int32_t>& wanted = world_->activeFailures();
    if (wanted == failuresInEffect_) return;
    for (int32_t id : failuresInEffect_)
        if (!wanted.count(id)) host_.setFailure(id, false);
    for (int32_t id : wanted)
        if (!failuresInEffect_.count(id)) host_.setFailure(id, true);
    failuresInEffect_ = wanted;
}

void Flight::holdToken(int32_t token, const std::string& value) {
    // Tried on a store of its own, so that a bad value throws here, to the caller, and leaves the
    // flight as it was. The gauges see the value from the next runPasses() on.
    VariableStore check;
    if (auto error = check.setParsed(token, value)) throw std::invalid_argument(*error);
    held_[token] = value;
}

// The world's value returns at the next pass; for a token the world does not supply, runPasses()
// writes nothing in place of the held value.
void Flight::releaseToken(int32_t token) { held_.erase(token); }

ClickResult Flight::click(const std::string& gaugeName, const ControlClick& control) {
    for (PanelGauge& g : gauges_) {
        // Matches the name or the label, in any case of the letters. A plain name shared by
        // several gauges reaches the first of them; the second needs its "#2" label.
        if (!sameName(g.instance->name(), gaugeName) && !sameName(g.label, gaugeName)) continue;
        // At the centre of the box the gauge declares; a gauge without that area takes no click.
        const std::optional<PIXPOINT> point = mouseAreaCentre(g.instance->info(), control.area);
        // A known gauge without the area gives an empty result, while an unknown gauge name throws
        // below.
        if (!point) return ClickResult{};
        return host_.click(*g.instance, point->x, point->y, control.bits);
    }
    throw std::invalid_argument("the panel has no gauge '" + gaugeName + "' to click " + control.name + " on");
}

std::vector<TimedKeyEvent> Flight::takeKeyEvents() {
    std::vector<TimedKeyEvent> events;
    // The swap leaves the log empty, so each event is handed out once.
    events.swap(keyEvents_);
    return events;
}

}  // namespace bench::scenario
