// Our stand-in for the simulator's panel system: it loads gauge modules, hands them its service
// table, drives each gauge's lifecycle, answers lookup_var from its variable store, keeps the
// named data blocks, the failures in effect and the log of key events, dispatches mouse clicks,
// and records after each pass what it would draw (the display model).
//
// The services are plain __stdcall functions, as the modules expect, so one host at a time is
// the active one; constructing a second while one lives is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "module_file.h"
#include "routine_guard.h"
#include "text_buffer.h"
#include "variable_store.h"

namespace bench {

struct KeyEvent {
    uint32_t id = 0;
    uint32_t value = 0;
};

// A mouse-area array is read up to its end record, and this far at most.
constexpr size_t kMaxMouseRecords = 256;

struct ClickResult {
    int area = -1;        // index of the mouse-area record whose handler ran, -1 for none
    int32_t returned = 0; // the handler's result
};

class GaugeInstance;

// A named data block offered to the gauges (initialize_var_by_name). The block lives with its
// owner; the panel reads it at every pass. `textFields` are the byte offsets of 32-bit pointers
// to NUL-terminated text inside the block (the gauge host process gets copies of those texts).
struct NamedBlock {
    const void* data = nullptr;
    size_t bytes = 0;
    std::vector<size_t> textFields;
};

class PanelHost {
public:
    PanelHost();
    ~PanelHost();
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    // Loads a module, writes the service table into its ImportTable and runs its init routine.
    ModuleFile& load(const std::filesystem::path& file);
    // Places a gauge of a loaded module (query, install, initialize). An empty name takes the
    // module's first gauge. Throws ModuleError when there is no gauge of that name.
    GaugeInstance& place(ModuleFile& module, const std::string& gaugeName = "");

    VariableStore& variables() { return variables_; }
    const VariableStore& variables() const { return variables_; }

    // The simulator's side of the contract, as the modules read it here and as the panel hands it
    // to a gauge host process: one record of it, whichever host runs the modules.
    void registerBlock(const std::string& name, NamedBlock block);
    // A block read in this process only (its size is not needed).
    void registerBlock(const std::string& name, void* block) { registerBlock(name, NamedBlock{.data = block, .bytes = 0, .textFields = {}}); }
    void unregisterBlock(const std::string& name);
    const std::map<std::string, NamedBlock>& blocks() const { return blocks_; }

    void setFailure(int32_t key, bool inEffect);
    bool failure(int32_t key) const { return failures_.count(key) != 0; }
    const std::set<int32_t>& failures() const { return failures_; }

    const std::vector<KeyEvent>& keyEvents() const { return keyEvents_; }
    void clearKeyEvents() { keyEvents_.clear(); }
    // Called for each key event as the module sends it (the simulated world applies it).
    void setKeyEventListener(std::function<void(const KeyEvent&)> listener) { keyListener_ = std::move(listener); }

    // One pass as the panel system makes it: update (element callbacks), the gauge callback with
    // PANEL_SERVICE_PRE_DRAW, then draw, which records the frame.
    const Frame& pass(GaugeInstance& gauge);
    // A click at a face point with mouse event bits (MOUSE_LEFTSINGLE, ...).
    ClickResult click(GaugeInstance& gauge, int32_t x, int32_t y, uint32_t mouseEvent);

    // Closes the panel as the simulator does: each gauge's kill routine, then each module's
    // deinit routine. Throws ModuleFault when one of them faults (the first fault); the gauges and
    // modules are gone either way. After an earlier fault nothing more is called and nothing is
    // thrown. The destructor closes a panel that is still open, keeping quiet about a fault.
    void close();

    // A module routine that runs longer than this is stopped and reported (0: no limit).
    void setCallbackTimeout(double seconds) { guard_.setTimeoutSeconds(seconds); }
    // After a module's routine faulted (ModuleFault), the host calls no module any more.
    bool faulted() const { return guard_.faulted(); }
    // The call that faulted and what befell it, for a report in other words than ModuleFault's.
    const ModuleCall& faultCall() const { return guard_.faultCall(); }
    const std::string& faultWhat() const { return guard_.faultWhat(); }
    bool faultTimedOut() const { return guard_.faultTimedOut(); }
    // The module a call belongs to (its own, or its gauge's), or null.
    const ModuleFile* moduleOf(const ModuleCall& call) const;

    uint64_t lookupCount() const { return lookupCount_; }
    // What runs now (a routine of which module, gauge and element), for crash and hang reports.
    const ModuleCall& calling() const { return guard_.current(); }
    // Problems the host saw in what a module did (a text past its character count, a broken
    // chain); empty when all was well.
    const std::vector<std::string>& problems() const { return problems_; }
    // What a faulting address means: a text written past its count ("wrote past its 6
    // characters ..."), or "".
    std::string explainFault(const void* address) const;

    // Service entry points (the bench's PANELS table points at these).
    static void PANEL_STDCALL serviceQuery(ELEMENT_HEADER* root);
    static void PANEL_STDCALL serviceInstall(ELEMENT_HEADER* root, void* resourceHandle);
    static void PANEL_STDCALL serviceInitialize(ELEMENT_HEADER* root);
    static void PANEL_STDCALL serviceUpdate(ELEMENT_HEADER* root);
    static void PANEL_STDCALL serviceGenerate(ELEMENT_HEADER* root, uint32_t phase);
    static void PANEL_STDCALL servicePlot(ELEMENT_HEADER* root);
    static void PANEL_STDCALL serviceErase(ELEMENT_HEADER* root);
    static void PANEL_STDCALL serviceKill(ELEMENT_HEADER* root);
    static uint32_t PANEL_STDCALL serviceTriggerKeyEvent(uint32_t eventId, uint32_t value);
    static void PANEL_STDCALL serviceInitializeVarByName(SimVar* var, const char* name);
    static void PANEL_STDCALL serviceLookupVar(SimVar* var);

private:
    friend class GaugeInstance;

    struct ElementState {
        TextBuffer buffer;  // string elements: text and NUL, then a guard
        double results[3] = {0, 0, 0};
        int lookups = 0;
    };

    struct ChainLink {
        ELEMENT_HEADER* element;
        ElementState* state;
    };
    // The drawing order from a root, walked once: the records are static data.
    const std::vector<ChainLink>& chain(ELEMENT_HEADER* root);
    void installElements(ELEMENT_HEADER* root);
    void updateElements(ELEMENT_HEADER* root);
    void plotElements(ELEMENT_HEADER* root);
    void updateElement(ELEMENT_HEADER* element, int index, ElementState& state);
    void describe(ELEMENT_HEADER* element, int index, ElementState& state, ElementFrame& f);
    void refresh(SimVar& var);
    std::string describeCall(const ModuleCall& call, const std::string& what) const;
    template <typename F>
    void call(const char* routine, const ModuleFile* module, const GAUGEHDR* gauge, F&& f) {
        guard_.run(ModuleCall{.module = module, .gauge = gauge, .routine = routine}, std::forward<F>(f));
    }

    PANELS table_{};
    VariableStore variables_;
    std::map<std::string, NamedBlock> blocks_;
    std::set<int32_t> failures_;
    std::vector<KeyEvent> keyEvents_;
    std::function<void(const KeyEvent&)> keyListener_;
    uint16_t ownControlWord_;  // the x87's, as this host's own code computes (taken when it is made)
    std::vector<std::unique_ptr<ModuleFile>> modules_;
    std::vector<std::unique_ptr<GaugeInstance>> gauges_;
    std::map<ELEMENT_HEADER*, ElementState> elements_;
    std::map<ELEMENT_HEADER*, std::vector<ChainLink>> chains_;
    std::vector<std::string> problems_;
    uint64_t lookupCount_ = 0;
    ElementState* current_ = nullptr;  // element whose callback runs now
    Frame* plotting_ = nullptr;        // the frame the draw pass fills
    Frame scratchFrame_;               // for a draw outside pass()
    bool closed_ = false;
    RoutineGuard guard_{[this](const ModuleCall& c, const std::string& what) { return describeCall(c, what); },
                        [this](const void* address) { return explainFault(address); }};
};

// One gauge placed on the panel.
class GaugeInstance {
public:
    GaugeInstance(PanelHost& host, ModuleFile& module, GAUGEHDR* descriptor);
    ~GaugeInstance();
    GAUGEHDR* descriptor() const { return descriptor_; }
    ModuleFile& module() const { return module_; }
    std::string name() const { return descriptor_->name; }
    const Frame& lastFrame() const { return frame_; }

private:
    friend class PanelHost;
    // The gauge's kill routine, once; throws ModuleFault when it faults.
    void kill();

    PanelHost& host_;
    bool killed_ = false;
    ModuleFile& module_;
    GAUGEHDR* descriptor_;
    Frame frame_;
};

}  // namespace bench
