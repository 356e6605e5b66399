// The panel as every bench command sees it: gauge modules loaded from their files, their gauges
// placed, the simulator's side of the contract (variables, named blocks, failures), the passes and
// the clicks. Every module runs in a gauge host process of its own kind, which serves it the same
// panel contract (the bench's PanelHost) and answers over a pipe, so that a module that crashes,
// aborts, hangs or corrupts its process is named and takes only that process with it:
//   - an ELF shared object (.so) in gauge_host of the linux32 build;
//   - a Windows DLL (.gau) in gauge_host.exe of the win32 build, run under Wine.
// One process of each kind serves every module of that kind on a panel, started with the first
// and ended with the panel. With BENCH_IN_PROCESS=1 (or PanelOptions::inProcess) a .so is loaded
// into this process instead (PanelHost), for the profiler, sanitizers over the modules and gdb.
// The commands above see the same records either way: the gauges' declarations as data
// (GaugeInfo), the display model after each pass (Frame), the key events, the lookups and the
// bitmaps (a .gau's own resources, read by the gauge host through the Windows resource functions).
//
// One panel at a time: it owns the process's PanelHost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "gauge_host_protocol.h"
#include "gauge_info.h"
#include "module_file.h"
#include "panel_host.h"
#include "variable_store.h"

namespace bench {

enum class ModuleKind { SharedObject, WindowsDll };

// The kind of a module file: a Windows DLL when it is named .gau or starts as a DOS/PE file does,
// else a shared object (the loaders' own checks then say what is wrong with a file of neither).
ModuleKind moduleKindOf(const std::filesystem::path& file);
const char* moduleKindName(ModuleKind kind);  // "shared object", "Windows DLL"

class Panel;

// A loaded gauge module.
class Module {
public:
    virtual ~Module() = default;
    const std::filesystem::path& path() const { return path_; }
    ModuleKind kind() const { return kind_; }
    uint32_t version() const { return version_; }  // Linkage's version word
    const std::vector<GaugeInfo>& gauges() const { return gauges_; }
    const GaugeInfo* gauge(const std::string& name) const;  // null when there is none of that name

    // The module's bitmaps: for a .gau its BITMAP resources, for a .so the build's folder beside it
    // (<stem>.bitmaps/<HEX>.bmp).
    virtual std::vector<int32_t> bitmapIds() const = 0;
    virtual std::vector<uint8_t> bitmapResource(int32_t id) const = 0;  // empty when there is none

protected:
    Module(std::filesystem::path path, ModuleKind kind) : path_(std::move(path)), kind_(kind) {}
    std::filesystem::path path_;
    ModuleKind kind_;
    uint32_t version_ = 0;
    std::vector<GaugeInfo> gauges_;
};

// A gauge placed on the panel.
class Gauge {
public:
    virtual ~Gauge() = default;
    Module& module() const { return module_; }
    const GaugeInfo& info() const { return info_; }
    const std::string& name() const { return info_.name; }
    const Frame& lastFrame() const { return frame_; }

protected:
    Gauge(Module& module, const GaugeInfo& info) : module_(module), info_(info) {}
    friend class Panel;
    Module& module_;
    const GaugeInfo& info_;
    Frame frame_;
};

struct PanelOptions {
    // The gauge host program (gauge_host.exe); empty: found beside the bench's build.
    std::filesystem::path gaugeHost;
    // How long one routine (a .so's) or call (a .gau's) may take before it is reported as hung;
    // nothing: BENCH_CALL_TIMEOUT_S from the environment, else kDefaultRoutineTimeoutS.
    std::optional<double> callTimeoutS;
    // A .so loaded into this process rather than its gauge host process; nothing:
    // BENCH_IN_PROCESS=1 in the environment says so, else no.
    std::optional<bool> inProcess;
};

class GaugeHostClient;

class Panel {
public:
    explicit Panel(PanelOptions options = {});
    ~Panel();

    // Closes the panel when the work is done: each gauge's kill routine and each module's deinit
    // routine run, and the gauge host process ends. Throws ModuleFault or GaugeHostError naming
    // the routine when one of them misbehaves, so that a command can say so and fail; the
    // destructor does the same quietly for a panel left open.
    void close();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Loads a module file (its init routine runs). Throws ModuleError naming the file and the
    // fault; GaugeHostError when the gauge host process cannot be started or fails (a module that
    // faults in its own process: GaugeHostError, with the same words a ModuleFault would have).
    Module& load(const std::filesystem::path& file);
    // How long one routine (a .so's) or call (a .gau's) may take before it is reported as hung;
    // it wins over BENCH_CALL_TIMEOUT_S. Set before a module is loaded into a gauge host process
    // (or through PanelOptions): it takes its limit when it starts (std::logic_error after that).
    void setCallTimeout(double seconds);
    // Places a gauge of a loaded module (query, install, initialize, generate). An empty name
    // takes the module's first gauge. Throws ModuleError when there is no gauge of that name.
    Gauge& place(Module& module, const std::string& gaugeName = "");

    VariableStore& variables() { return host_.variables(); }
    const VariableStore& variables() const { return host_.variables(); }

    void registerBlock(const std::string& name, NamedBlock block);
    void unregisterBlock(const std::string& name);
    void setFailure(int32_t key, bool inEffect);
    bool failure(int32_t key) const { return host_.failure(key); }

    // Key events in the order the gauges sent them.
    const std::vector<KeyEvent>& keyEvents() const { return keyEvents_; }
    void clearKeyEvents() { keyEvents_.clear(); }
    // Called for each key event (for a .gau: as its reply arrives, after the call that sent it).
    void setKeyEventListener(std::function<void(const KeyEvent&)> listener) { keyListener_ = std::move(listener); }

    // One pass as the panel system makes it: update, the gauge callback with
    // PANEL_SERVICE_PRE_DRAW, then draw, which records the frame.
    const Frame& pass(Gauge& gauge);
    // A pass of each gauge in the order given (all placed gauges: in placement order). Gauges
    // of the gauge host process next to each other take one exchange.
    void passAll();
    void passAll(const std::vector<Gauge*>& gauges);
    // A click at a face point with mouse event bits (MOUSE_LEFTSINGLE, ...).
    ClickResult click(Gauge& gauge, int32_t x, int32_t y, uint32_t mouseEvent);

    uint64_t lookupCount() const;
    // Problems the hosts saw in what a module did; empty when all was well.
    std::vector<std::string> problems() const;

    const std::vector<std::unique_ptr<Gauge>>& gauges() const { return gauges_; }

private:
    friend class HostedModule;
    friend class HostedGauge;
    // A gauge host process and what it has heard and said.
    struct HostLink {
        std::unique_ptr<GaugeHostClient> client;
        uint64_t sentRevision = 0;
        std::map<std::string, gauge_host::BlockCopy> sentBlocks;
        std::set<int32_t> sentFailures;
        uint64_t lookups = 0;
        GaugeHostClient& operator*() const;
    };
    HostLink& startHost(ModuleKind kind, const std::filesystem::path& file);
    void keyEvent(const KeyEvent& event);
    void syncHosted(HostLink& link);
    void takeEffects(HostLink& link, const gauge_host::Effects& effects);

    PanelOptions options_;
    double callTimeoutS_ = kDefaultRoutineTimeoutS;
    bool inProcess_ = false;
    PanelHost host_;
    std::vector<KeyEvent> keyEvents_;
    std::function<void(const KeyEvent&)> keyListener_;
    HostLink windowsHost_;  // the .gau modules, under Wine
    HostLink linuxHost_;    // the .so modules
    std::vector<std::string> hostedProblems_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
};

}  // namespace bench
