// A flight: one panel host with the panel's gauges loaded and placed, and the simulated world
// that feeds them. Each tick (18 per simulated second, the gauges' update rate) the world moves on,
// its tokens are copied into the host's variable store in their kinds, its named GPS blocks are
// registered (or withdrawn while a unit is not installed), its failures are put into effect and
// every gauge runs one pass. Key events that the gauges send go straight to the world.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/host/panel.h"
#include "bench/render/rgb_bmp.h"
#include "bench/scenario/controls.h"
#include "bench/scenario/panel_cfg.h"
#include "bench/sim/units.h"
#include "bench/sim/world.h"

namespace bench::scenario {

using sim::kTicksPerSecond;  // the gauges' update rate

// A gauge as it stands on the panel.
struct PanelGauge {
    GaugePlacement placement;
    std::string label;            // "ehsi", or "ehsi#2" for the second of that name
    Gauge* instance = nullptr;
    int panelX = 0, panelY = 0;   // top-left corner on the whole panel (windows side by side)
    int widthPx = 0, heightPx = 0;
    int faceWidthPx = 0, faceHeightPx = 0;  // the gauge's own face, before scaling
};

// A gauge of a module that is not in the gauges folder (another maker's): drawn as a labelled box.
struct PlaceholderGauge {
    std::string name;             // "Some_Radio!Stack"
    int panelX = 0, panelY = 0;
    int widthPx = 0, heightPx = 0;
    int line = 0;
};

// A window of the panel as it stands on the whole panel: windows side by side, each under a
// title strip when the panel shows titles.
struct PanelWindowArea {
    std::string title;            // the [Window Titles] name, else the section name
    bool hiddenAtStart = false;   // visible=0
    int panelX = 0, panelY = 0;   // the window's own area (below its title strip)
    int widthPx = 0, heightPx = 0;
    int titleHeightPx = 0;        // the strip above panelY; 0 when the panel shows no titles
    std::shared_ptr<const RgbBitmap> background;  // file=, when it could be read
};

// Height of a window's title strip, shown when the panel has several windows or a hidden one.
constexpr int kWindowTitleHeightPx = 22;

struct TimedKeyEvent {
    uint64_t tick = 0;
    KeyEvent event;
    bool applied = false;         // the world knows the event
};

class Flight {
public:
    // Loads each module named by the panel from `gaugesDir` (<module>.so or .gau, see gaugeFolder;
    // a .gau runs in the gauge host process) once, places
    // the gauges and builds the world. A module that is not in the folder becomes a placeholder
    // with a warning. Throws PanelConfigError for a gauge that one of the modules does not have or
    // a panel without any gauge of the folder, ModuleError for a broken module, sim::SetupError
    // for the world.
    // `options` go to the panel host before any module loads (the call timeout among them).
    Flight(const PanelConfig& panel, const std::filesystem::path& gaugesDir, const sim::WorldSetup& setup,
           const PanelOptions& options = {});
    // The flight of a world that has flown `ticks` already, on freshly loaded modules (a module
    // rebuilt on disk): the world goes on where it was. The caller keeps its share of the world,
    // so that a refusal leaves the world to it.
    Flight(const PanelConfig& panel, const std::filesystem::path& gaugesDir, std::shared_ptr<sim::World> world,
           uint64_t ticks, const PanelOptions& options = {});
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    // The world's tokens, blocks and failures into the host, then one pass of every gauge.
    void runPasses();
    // The world one tick on (no passes).
    void step();
    // step() and runPasses().
    void advance() { step(); runPasses(); }

    uint64_t ticks() const { return ticks_; }
    double timeSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }

    // Clicks a control of the first gauge whose name matches (without regard to case); throws
    // std::invalid_argument when the panel has no such gauge.
    ClickResult click(const std::string& gaugeName, const ControlClick& control);

    sim::World& world() { return *world_; }
    const sim::World& world() const { return *world_; }
    const std::shared_ptr<sim::World>& sharedWorld() const { return world_; }
    Panel& host() { return host_; }
    const Panel& host() const { return host_; }
    const std::vector<PanelGauge>& gauges() const { return gauges_; }
    const std::vector<PlaceholderGauge>& placeholders() const { return placeholders_; }
    const std::vector<PanelWindowArea>& windows() const { return windows_; }
    // The panel file's warnings and the placing's (other makers' gauges, missing backgrounds).
    const std::vector<std::string>& warnings() const { return warnings_; }
    // The panel's extent, its windows side by side: may be more than a picture holds.
    int panelWidthPx() const { return panelWidthPx_; }
    int panelHeightPx() const { return panelHeightPx_; }
    // The scale at which the panel's pictures are drawn: 1, or less for a panel larger than
    // kMaxPanelSidePx on a side, so that the whole panel fits (the warnings say so).
    double pictureScale() const { return pictureScale_; }
    // The size of the panel's pictures: the panel's at pictureScale.
    int pictureWidthPx() const { return pictureWidthPx_; }
    int pictureHeightPx() const { return pictureHeightPx_; }

    // Key events sent since the last call, oldest first.
    std::vector<TimedKeyEvent> takeKeyEvents();

    // A token the gauges read held at a value (its written form, in the token's kind) over what
    // the world supplies, from the next pass on, until it is let go; throws std::invalid_argument
    // for a value the token does not take.
    void holdToken(int32_t token, const std::string& value);
    void releaseToken(int32_t token);
    const std::map<int32_t, std::string>& heldTokens() const { return held_; }

private:
    void listenForKeyEvents();
    void setUp(const PanelConfig& panel, const std::filesystem::path& gaugesDir);
    void placeGauges(const PanelConfig& panel, const std::filesystem::path& gaugesDir);
    void layOut(const PanelConfig& panel);
    void syncBlocks();
    void syncFailures();

    Panel host_;
    std::shared_ptr<sim::World> world_;
    std::vector<PanelGauge> gauges_;
    std::vector<PlaceholderGauge> placeholders_;
    std::vector<PanelWindowArea> windows_;
    std::vector<std::string> warnings_;
    std::map<std::string, void*> registered_;
    std::set<int32_t> failuresInEffect_;
    std::vector<TimedKeyEvent> keyEvents_;
    std::map<int32_t, std::string> held_;
    uint64_t ticks_ = 0;
    int panelWidthPx_ = 0, panelHeightPx_ = 0;
    double pictureScale_ = 1.0;
    int pictureWidthPx_ = 1, pictureHeightPx_ = 1;
};

// Where the modules of a panel come from: a folder, and which build's files to take there. The
// option's text is the folder, or `so:` or `gau:` and the folder.
struct GaugeFolder {
    std::filesystem::path dir;
    std::optional<ModuleKind> kind;  // nothing: whichever of <module>.so and <module>.gau is there
};
GaugeFolder gaugeFolder(const std::filesystem::path& option);

// The module file for a module name: <dir>/<name>.so or <dir>/<name>.gau (in any case of the
// letters); nothing when there is none of the kind asked for. Throws PanelConfigError when both
// are there and the folder does not say which.
std::optional<std::filesystem::path> moduleFile(const GaugeFolder& folder, const std::string& module);
// The same for the option's text (a folder, or so:/gau: and a folder).
inline std::optional<std::filesystem::path> moduleFile(const std::filesystem::path& option, const std::string& module) {
    return moduleFile(gaugeFolder(option), module);
}
// "tovrel.so or tovrel.gau", or the one name the folder asks for.
std::string moduleFileNames(const GaugeFolder& folder, const std::string& module);

// Throws PanelConfigError, saying where it looked and what to do, when the gauges folder is not
// there or holds a module for none of the panel's gauges (naming a folder below it that does,
// such as build/linux32/gauges for build/linux32).
void checkGaugesFolder(const PanelConfig& panel, const std::filesystem::path& gaugesDir);

}  // namespace bench::scenario
