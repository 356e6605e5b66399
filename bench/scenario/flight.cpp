#include "bench/scenario/flight.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "bench/render/bmp_reader.h"
#include "bench/sim/gps_blocks.h"
#include "contract/tokens.h"

namespace bench::scenario {

namespace {

constexpr int kWindowGapPx = 10;  // between windows laid side by side

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The gauge's own face: the size of its root element's bitmap, or a square of its default size.
std::pair<int, int> faceSize(const ModuleFile& module, GAUGEHDR* descriptor) {
    const ELEMENT_HEADER* root = descriptor->elementList ? descriptor->elementList[0] : nullptr;
    if (root != nullptr && root->bitmapId >= 0) {
        const std::vector<uint8_t> bytes = module.bitmapResource(root->bitmapId);
        if (!bytes.empty()) {
            try {
                const IndexedBitmap face = parseBmp(bytes, module.path().string());
                return {face.width, face.height};
            } catch (const std::exception&) {
                // fall through to the default size
            }
        }
    }
    const int side = std::clamp(static_cast<int>(descriptor->sizeXMm), 1, kMaxPanelSidePx);
    return {side, side};
}

}  // namespace

std::optional<std::filesystem::path> moduleFile(const std::filesystem::path& gaugesDir, const std::string& module) {
    for (const char* extension : {".so", ".gau"}) {
        const std::filesystem::path file = gaugesDir / (module + extension);
        if (std::filesystem::exists(file)) return file;
    }
    return std::nullopt;
}

Flight::Flight(const PanelConfig& panel, const std::filesystem::path& gaugesDir, const sim::WorldSetup& setup)
    : world_(std::make_unique<sim::World>(setup)) {
    host_.setKeyEventListener([this](const KeyEvent& e) {
        const bool applied = world_->applyKeyEvent(e.id, e.value);
        keyEvents_.push_back(TimedKeyEvent{.tick = ticks_, .event = e, .applied = applied});
    });
    placeGauges(panel, gaugesDir);
    layOut(panel);
}

void Flight::placeGauges(const PanelConfig& panel, const std::filesystem::path& gaugesDir) {
    std::map<std::string, ModuleFile*> loaded;
    std::map<std::string, int> seen;
    for (const PanelWindow& window : panel.windows) {
        for (const GaugePlacement& p : window.gauges) {
            const std::string where = panel.source + ":" + std::to_string(p.line) + ": " + p.key + ": ";
            ModuleFile*& module = loaded[p.module];
            if (module == nullptr) {
                const auto file = moduleFile(gaugesDir, p.module);
                if (!file)
                    throw PanelConfigError(where + "no module " + p.module + ".so or " + p.module + ".gau in " +
                                           gaugesDir.string());
                module = &host_.load(*file);
            }
            if (module->gauge(p.gauge) == nullptr) {
                std::string names;
                for (GAUGEHDR* g : module->gauges()) names += (names.empty() ? "" : ", ") + std::string(g->name);
                throw PanelConfigError(where + module->path().string() + " has no gauge '" + p.gauge +
                                       "' (it has " + names + ")");
            }
            PanelGauge g;
            g.placement = p;
            g.instance = &host_.place(*module, p.gauge);
            const int n = ++seen[g.instance->name()];
            g.label = n == 1 ? g.instance->name() : g.instance->name() + "#" + std::to_string(n);
            std::tie(g.faceWidthPx, g.faceHeightPx) = faceSize(*module, g.instance->descriptor());
            const uint32_t defaultWidth = g.instance->descriptor()->sizeXMm;
            g.widthPx = p.width.value_or(defaultWidth > 0 ? std::min<int>(defaultWidth, kMaxPanelSidePx) : g.faceWidthPx);
            g.heightPx = p.height.value_or(
                std::max(1, static_cast<int>(static_cast<double>(g.widthPx) * g.faceHeightPx / g.faceWidthPx + 0.5)));
            gauges_.push_back(std::move(g));
        }
    }
}

void Flight::layOut(const PanelConfig& panel) {
    int windowX = 0;
    size_t next = 0;
    for (const PanelWindow& window : panel.windows) {
        int right = window.widthPx.value_or(0), bottom = window.heightPx.value_or(0);
        for (size_t i = 0; i < window.gauges.size(); ++i) {
            PanelGauge& g = gauges_[next++];
            g.panelX = windowX + g.placement.x;
            g.panelY = g.placement.y;
            right = std::max(right, g.placement.x + g.widthPx);
            bottom = std::max(bottom, g.placement.y + g.heightPx);
        }
        if (window.gauges.empty() && right == 0) continue;
        panelHeightPx_ = std::clamp(std::max(panelHeightPx_, bottom), 1, kMaxPanelSidePx);
        panelWidthPx_ = std::clamp(windowX + right, 1, kMaxPanelSidePx);
        windowX = panelWidthPx_ + kWindowGapPx;
    }
}

void Flight::step() {
    // Stepping to the next tick's time (not by a fixed increment) keeps world time and the tick
    // count together however long the flight.
    const double next = static_cast<double>(ticks_ + 1) / kTicksPerSecond;
    world_->step(std::max(0.0, next - world_->timeSeconds()));
    ++ticks_;
}

void Flight::runPasses() {
    VariableStore& store = host_.variables();
    for (int32_t token : world_->suppliedTokens()) {
        const std::optional<sim::TokenValue> v = world_->token(token);
        if (!v) continue;
        switch (v->kind) {
        case sim::ValueKind::Float: store.setFloat(token, v->number); break;
        case sim::ValueKind::Enumeration:
        case sim::ValueKind::Flags: store.setWord(token, v->word); break;
        case sim::ValueKind::Text: store.setText(token, v->text); break;
        }
    }
    store.setFloat(TICK18, static_cast<double>(ticks_));
    syncBlocks();
    syncFailures();
    for (PanelGauge& g : gauges_) host_.pass(*g.instance);
    host_.clearKeyEvents();  // the flight keeps its own log
}

void Flight::syncBlocks() {
    for (const char* name : {kRxpGpsBlockName, kFsGpsBlockName}) {
        void* block = world_->namedBlock(name);
        auto [it, added] = registered_.try_emplace(name, nullptr);
        if (!added && it->second == block) continue;
        if (block != nullptr) host_.registerBlock(name, block);
        else host_.unregisterBlock(name);
        it->second = block;
    }
}

void Flight::syncFailures() {
    const std::set<int32_t>& wanted = world_->activeFailures();
    if (wanted == failuresInEffect_) return;
    for (int32_t id : failuresInEffect_)
        if (!wanted.count(id)) host_.setFailure(id, false);
    for (int32_t id : wanted)
        if (!failuresInEffect_.count(id)) host_.setFailure(id, true);
    failuresInEffect_ = wanted;
}

ClickResult Flight::click(const std::string& gaugeName, const ControlClick& control) {
    for (PanelGauge& g : gauges_)
        if (sameName(g.instance->name(), gaugeName) || sameName(g.label, gaugeName))
            return host_.click(*g.instance, control.x, control.y, control.bits);
    throw std::invalid_argument("the panel has no gauge '" + gaugeName + "' to click " + control.name + " on");
}

std::vector<TimedKeyEvent> Flight::takeKeyEvents() {
    std::vector<TimedKeyEvent> events;
    events.swap(keyEvents_);
    return events;
}

}  // namespace bench::scenario
