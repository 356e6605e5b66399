/*
 * Plays the simulator's side for gauge modules: it hands each one a table of service functions and
 * runs the module's routines through a guard that turns their faults into ModuleFault. A module's
 * service call arrives at a static function, which finds the active host and works on its state.
 * Element data takes two steps: an update runs the callbacks and stores their results per element,
 * and a later plot copies those results with the element's static fields into a frame. Both steps
 * walk the same cached chain, so an element's index agrees in frames and fault reports. Closing
 * runs the gauges' kill routines before the modules' deinit routines, and after a fault no further
 * module routine is started there.
 */
#include "panel_host.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "contract/panel_abi.h"
#include "element_names.h"

namespace bench {

namespace {

// The service functions get no context argument, so this is how they find their host. It stays set
// until the destructor has closed the panel, because kill and deinit routines may still call
// services.
PanelHost* activeHost = nullptr;

// Bounds both the elements gathered in one chain and the entries read from one next list, so a
// list without its null end is not read on and on.
constexpr size_t kMaxChainLength = 4096;
// How far a failure list is read when no FAIL_NONE record ends it.
constexpr size_t kMaxFailureRecords = 64;
constexpr size_t kMaxProblems = 100;  // a long run repeats the same problem: keep the first ones

PanelHost& host() {
    if (!activeHost) throw std::logic_error("a gauge module called a panel service with no host active");
    return *activeHost;
}

// The right and bottom edges lie outside: with x = 10 and width = 5, point 14 is inside (4 < 5)
// and point 15 is not. A box of zero width or height therefore holds no point.
bool contains(const PIXBOX& box, int32_t x, int32_t y) {
    return x >= box.x && y >= box.y && x - box.x < box.width && y - box.y < box.height;
}

// An icon's image from its callback's result: truncated toward zero, nothing outside 0..n-1.
int imageIndexOf(double value, int imageCount) {
    // NaN and infinity must go before the cast to int, which is undefined for a value that int
    // cannot hold.
    if (!std::isfinite(value)) return -1;
    const double index = std::trunc(value);
    // With 3 images, 2.9 gives 2 and 3.0 gives -1. A value of -0.5 truncates to negative zero,
    // which is not below 0.0, so it gives image 0.
    if (index < 0.0 || index >= static_cast<double>(imageCount)) return -1;
    return static_cast<int>(index);
}

uint16_t x87ControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

// The x87 at `word` for the scope, and back to the word it found after. A word that lets
// exceptions trap is given no flags that were raised under another.
class X87WordScope {
public:
    // The word found is saved before the new one is loaded; the destructor puts it back, also when
    // the scope is left by an exception.
    explicit X87WordScope(uint16_t word) : found_(x87ControlWord()) { load(word); }
    ~X87WordScope() { load(found_); }
    X87WordScope(const X87WordScope&) = delete;
    X87WordScope& operator=(const X87WordScope&) = delete;

private:
    static void load(uint16_t word) {
        // The low six bits mask the x87's six exceptions. If one is unmasked, a flag still set
        // from earlier work would trap at a following x87 instruction, so the flags are cleared
        // before the word is loaded. With all six masked the flags are left alone.
        constexpr uint16_t kAllMasked = 0x003F;
        if ((word & kAllMasked) != kAllMasked) __asm__ volatile("fnclex" : : : "memory");
        __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
    }
    uint16_t found_;
};

}  // namespace

PanelHost::PanelHost() : ownControlWord_(x87ControlWord()) {
    // Throwing here leaves the first host active: the destructor of a host whose constructor threw
    // does not run, so it cannot clear activeHost.
    if (activeHost) throw std::logic_error("only one panel host can be active at a time");
    activeHost = this;
    // The table is filled before any load, and modules keep its address, so it has to stay in
    // place as long as they can call. That is one reason the host cannot be copied.
    table_.moduleId = MODULE_ID_VALUE;
    table_.version = LINK_VERSION_800;
    table_.element_list_query = &PanelHost::serviceQuery;
    table_.element_list_install = &PanelHost::serviceInstall;
    table_.element_list_initialize = &PanelHost::serviceInitialize;
    table_.element_list_update = &PanelHost::serviceUpdate;
    table_.element_list_generate = &PanelHost::serviceGenerate;
    table_.element_list_plot = &PanelHost::servicePlot;
    table_.element_list_erase = &PanelHost::serviceErase;
    table_.element_list_kill = &PanelHost::serviceKill;
    table_.trigger_key_event = &PanelHost::serviceTriggerKeyEvent;
    table_.initialize_var_by_name = &PanelHost::serviceInitializeVarByName;
    table_.lookup_var = &PanelHost::serviceLookupVar;
}

PanelHost::~PanelHost() {
    try {
        close();
    } catch (const ModuleFault&) {
        // a caller that wants to hear of it closes the panel itself
    }
    // Cleared only after close(), since host() throws once this is null.
    activeHost = nullptr;
}

void PanelHost::close() {
    if (closed_) return;
    // Set before any routine runs, so that a close() that threw is not repeated by the destructor.
    closed_ = true;
    // Tells a fault from before closing apart from one raised by the kill or deinit routines
    // below; only the latter is thrown at the end.
    const bool faultedBefore = guard_.faulted();
    std::string fault;
    for (auto& gauge : gauges_) {
        try {
            gauge->kill();
        } catch (const ModuleFault& e) {
            if (fault.empty()) fault = e.what();
        }
    }
    // Gauges go before modules because each holds a reference to its module and a descriptor from
    // it. Their destructors call kill() again, which returns at once because killed_ is set.
    gauges_.clear();
    for (auto& module : modules_) {
        // A fault in a kill routine also lands here, so then no module's deinit routine runs.
        if (guard_.faulted()) break;
        try {
            call("deinit routine", module.get(), nullptr, [&] { module->linkage()->moduleDeinit(); });
        } catch (const ModuleFault& e) {
            if (fault.empty()) fault = e.what();
        }
    }
    if (!faultedBefore && !fault.empty()) {
        // The modules stay mapped until the host goes: the fault's call still points into them.
        throw ModuleFault(fault);
    }
    modules_.clear();
}

ModuleFile& PanelHost::load(const std::filesystem::path& file) {
    if (closed_) throw std::logic_error("a module is loaded into a panel that is closed");
    auto module = std::make_unique<ModuleFile>(file);
    // The table pointer has to be in the import table before the init routine runs, since that
    // routine may already call a service.
    module->importTable()->panels = &table_;
    // Stored before init runs, so the module stays mapped if init faults. The vector holds
    // pointers, so the returned reference survives later loads.
    modules_.push_back(std::move(module));
    ModuleFile& loaded = *modules_.back();
    call("init routine", &loaded, nullptr, [&] { loaded.linkage()->moduleInit(); });
    return loaded;
}

std::string PanelHost::explainFault(const void* address) const {
    // Only string elements are given a buffer, so an element whose buffer guards the address can
    // be read as an ELEMENT_STRING.
    for (const auto& [element, state] : elements_) {
        if (!state.buffer.guards(address)) continue;
        const auto* text = reinterpret_cast<const ELEMENT_STRING*>(element);
        return "wrote past its " + std::to_string(text->maxChars) + " characters (into the guard page after its text)";
    }
    return "";
}

// A call that names no module is traced by its gauge: the descriptor's address is looked for among
// the gauges of each loaded module. Null when neither leads to one.
const ModuleFile* PanelHost::moduleOf(const ModuleCall& c) const {
    if (c.module) return c.module;
    for (const auto& m : modules_) {
        for (const GAUGEHDR* g : m->gauges()) {
            if (g == c.gauge) return m.get();
        }
    }
    return nullptr;
}

// Parts that the call does not carry are passed on as empty text, never as a null pointer.
std::string PanelHost::describeCall(const ModuleCall& c, const std::string& what) const {
    const ModuleFile* module = moduleOf(c);
    return faultMessage(module ? module->path().string() : "", c.gauge && c.gauge->name ? c.gauge->name : "", c.element,
                        c.area, c.routine ? c.routine : "", c.service ? c.service : "", what);
}

GaugeInstance& PanelHost::place(ModuleFile& module, const std::string& gaugeName) {
    if (closed_) throw std::logic_error("a gauge is placed on a panel that is closed");
    GAUGEHDR* descriptor = gaugeName.empty() ? module.gauges().front() : module.gauge(gaugeName);
    if (!descriptor) {
        throw ModuleError(module.path().string() + " has no gauge named '" + gaugeName + "'");
    }
    // The constructor runs the gauge's setup routines. If one faults, the exception leaves before
    // anything is added to gauges_, and no kill routine runs for that gauge.
    gauges_.push_back(std::make_unique<GaugeInstance>(*this, module, descriptor));
    return *gauges_.back();
}

// Registering a name again replaces its block. Neither function touches pointers already handed
// out by initialize_var_by_name, so a block has to live as long as a gauge may still read it.
void PanelHost::registerBlock(const std::string& name, NamedBlock block) { blocks_[name] = std::move(block); }
void PanelHost::unregisterBlock(const std::string& name) { blocks_.erase(name); }

// The set is consulted when elements are plotted, so a change shows in the next frame drawn,
// without a new update.
void PanelHost::setFailure(int32_t key, bool inEffect) {
    if (inEffect) {
        failures_.insert(key);
    } else {
        failures_.erase(key);
    }
}

// The returned reference is to the gauge's own frame, which the next pass overwrites; copy it to
// compare two passes.
const Frame& PanelHost::pass(GaugeInstance& gauge) {
    GAUGEHDR* d = gauge.descriptor_;
    call("update routine", &gauge.module_, d, [&] { d->update(); });
    if (d->serviceCallback) {
        call("gauge callback (PANEL_SERVICE_PRE_DRAW)", &gauge.module_, d, [&] { d->serviceCallback(d, PANEL_SERVICE_PRE_DRAW, 0); });
    }
    gauge.frame_.gauge = d->name;
    // Directs plotElements() to this gauge's frame while its draw routine runs; the plot service
    // itself is told only the root element.
    plotting_ = &gauge.frame_;
    call("draw routine", &gauge.module_, d, [&] { d->draw(); });
    plotting_ = nullptr;
    return gauge.frame_;
}

ClickResult PanelHost::click(GaugeInstance& gauge, int32_t x, int32_t y, uint32_t mouseEvent) {
    ClickResult result;
    MOUSERECT* rects = gauge.descriptor_->mouseRects;
    if (!rects || rects[0].kind != MOUSE_RECT_PARENT) return result;
    const PIXBOX& parent = rects[0].box;
    // A parent box of all zeros stands for the whole face. It needs this test of its own, since
    // contains() finds no point in a box without size.
    const bool wholeGauge = parent.x == 0 && parent.y == 0 && parent.width == 0 && parent.height == 0;
    if (!wholeGauge && !contains(parent, x, y)) return result;
    // Record 0 is the parent, so children start at 1, and result.area is an index into the full
    // array.
    for (size_t i = 1; i < kMaxMouseRecords; ++i) {
        MOUSERECT& rect = rects[i];
        if (rect.kind == MOUSE_RECT_END_PARENT || rect.kind == MOUSE_RECT_EOL) break;
        if (rect.kind != MOUSE_RECT_CHILD || !contains(rect.box, x, y)) continue;
        // A child under the point that does not want this event, or has no handler, is passed
        // over, so a later overlapping child can still take the click. The first one that
        // qualifies ends the search.
        if ((rect.mouseFlags & mouseEvent) == 0 || !rect.handler) continue;
        // The handler receives the address of relativePoint inside this record; the other fields
        // are there for a handler that goes from that member to the whole record. The record lasts
        // only for the call.
        MOUSECALLBACK record{};
        record.relativePoint = {x, y};
        record.userData = gauge.descriptor_;
        record.rect = &rect;
        result.area = static_cast<int>(i);
        // Uses the guard directly because call() has no place for the mouse area, which a fault
        // report needs.
        guard_.run(ModuleCall{.module = &gauge.module_, .gauge = gauge.descriptor_, .area = result.area, .routine = "mouse handler"},
                   [&] { result.returned = rect.handler(&record.relativePoint, mouseEvent); });
        break;
    }
    return result;
}

// Returns the elements in drawing order, walking from a root only the first time. The references
// and state pointers stay valid because a std::map does not move its entries when others are
// added.
const std::vector<PanelHost::ChainLink>& PanelHost::chain(ELEMENT_HEADER* root) {
    auto cached = chains_.find(root);
    if (cached != chains_.end()) return cached->second;
    std::vector<ChainLink>& order = chains_[root];
    std::set<ELEMENT_HEADER*> seen;
    std::vector<ELEMENT_HEADER*> pending{root};
    // Depth first: an element, then each element of its next list with that one's own list.
    while (!pending.empty()) {
        ELEMENT_HEADER* element = pending.back();
        pending.pop_back();
        // Lets a null root give an empty chain; entries taken from a next list are already known
        // to be non-null.
        if (!element) continue;
        // Meeting an element twice, or reaching the limit, ends the walk. The links gathered so
        // far stay cached and in use, so the problem is recorded once per root.
        if (!seen.insert(element).second || order.size() == kMaxChainLength) {
            problems_.push_back("element chain loops or is longer than " + std::to_string(kMaxChainLength));
            break;
        }
        // State belongs to the element, not the chain: an element reached from two roots has one
        // buffer and one set of results.
        order.push_back({element, &elements_[element]});
        if (element->nextList) {
            size_t count = 0;
            while (element->nextList[count] && count < kMaxChainLength) ++count;
            // Pushed in reverse so that the first listed is popped first. If the root lists A and
            // B, and A lists C, the order is root, A, C, B.
            for (size_t i = count; i-- > 0;) pending.push_back(element->nextList[i]);
        }
    }
    return order;
}

void PanelHost::refresh(SimVar& var) {
    // Token 0 means that the source names no variable, so its value is left as it is.
    if (var.token != 0) variables_.fill(var);
}

void PanelHost::installElements(ELEMENT_HEADER* root) {
    for (const ChainLink& link : chain(root)) {
        ELEMENT_HEADER* element = link.element;
        ElementState& state = *link.state;
        if (element->kind == ELEMENT_KIND_STRING) {
            auto* text = reinterpret_cast<ELEMENT_STRING*>(element);
            // One byte more than the characters, for the NUL: 6 characters take 7 bytes.
            // Installing again keeps the buffer and its text.
            if (state.buffer.empty()) state.buffer.allocate(text->maxChars + 1u);
            text->text = state.buffer.data();
        }
    }
}

void PanelHost::updateElements(ELEMENT_HEADER* root) {
    const std::vector<ChainLink>& links = chain(root);
    for (size_t i = 0; i < links.size(); ++i) updateElement(links[i].element, static_cast<int>(i), *links[i].state);
}

void PanelHost::updateElement(ELEMENT_HEADER* element, int index, ElementState& state) {
    // The count is per update, so a frame shows the lookups made by the element's latest
    // callbacks.
    state.lookups = 0;
    // Lets serviceLookupVar() charge lookups made inside a callback to this element.
    current_ = &state;
    // Of the gauge whose routine asked for the update.
    const ModuleCall running = guard_.current();
    const auto callOf = [&](const char* routine) {
        return ModuleCall{.module = running.module, .gauge = running.gauge, .element = index, .routine = routine};
    };
    // The source is refreshed first so that the callback sees the current value. A callback's
    // result takes precedence; without one the variable's number is used, or 0 when there is no
    // variable.
    auto axis = [&](SimVar& source, auto callback, auto* self, const char* routine) {
        refresh(source);
        if (callback) {
            double result = 0.0;
            guard_.run(callOf(routine), [&] { result = callback(self); });
            return result;
        }
        return source.token != 0 ? source.value.number : 0.0;
    };
    // The result slots are an agreement with describe(): slot 0 is the angle, icon value, string
    // result or x, slot 1 is y and slot 2 is rotation. Change both switches together.
    switch (element->kind) {
        case ELEMENT_KIND_NEEDLE: {
            auto* e = reinterpret_cast<ELEMENT_NEEDLE*>(element);
            state.results[0] = axis(e->source, e->updateCallback, e, "needle callback");
            break;
        }
        case ELEMENT_KIND_STRING: {
            auto* e = reinterpret_cast<ELEMENT_STRING*>(element);
            for (SimVar& source : e->sources) refresh(source);
            if (state.buffer.empty()) state.buffer.allocate(e->maxChars + 1u);  // a host that installs first never gets here
            e->text = state.buffer.data();
            // The callback's product is the text it writes through e->text, so that pointer has to
            // be set first. Its return value is only recorded.
            if (e->updateCallback) {
                guard_.run(callOf("string callback"), [&] { state.results[0] = e->updateCallback(e); });
            }
            break;
        }
        case ELEMENT_KIND_SLIDER: {
            auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
            state.results[0] = axis(e->sourceX, e->updateXCallback, e, "slider x callback");
            state.results[1] = axis(e->sourceY, e->updateYCallback, e, "slider y callback");
            break;
        }
        case ELEMENT_KIND_ICON: {
            auto* e = reinterpret_cast<ELEMENT_ICON*>(element);
            state.results[0] = axis(e->source, e->updateCallback, e, "icon callback");
            break;
        }
        case ELEMENT_KIND_SPRITE: {
            auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
            state.results[0] = axis(e->sourceX, e->updateXCallback, e, "sprite x callback");
            state.results[1] = axis(e->sourceY, e->updateYCallback, e, "sprite y callback");
            state.results[2] = axis(e->sourceRotation, e->updateRotationCallback, e, "sprite rotation callback");
            break;
        }
        default:
            break;
    }
    current_ = nullptr;
}

void PanelHost::describe(ELEMENT_HEADER* element, int index, ElementState& state, ElementFrame& f) {
    // Start afresh but keep the texts' and lists' storage: a pass allocates nothing once warm.
    std::string text = std::move(f.text);
    std::string fontFace = std::move(f.fontFace);
    std::vector<int32_t> failureKeys = std::move(f.failureKeys);
    f = ElementFrame{};
    f.text = std::move(text);
    f.text.clear();
    f.fontFace = std::move(fontFace);
    f.fontFace.clear();
    f.failureKeys = std::move(failureKeys);
    f.failureKeys.clear();
    f.index = index;
    f.kind = element->kind;
    f.bitmapId = element->bitmapId;
    f.x = element->position.x;
    f.y = element->position.y;
    f.offsetX = element->offset.x;
    f.offsetY = element->offset.y;
    f.imageFlags = element->imageFlags;
    f.hidden = (element->imageFlags & IMAGE_HIDDEN) != 0;
    f.lookups = state.lookups;
    if (element->failures) {
        // Each no-draw key is listed, in effect or not, so a frame shows what could blank the
        // element; one key in effect is enough to do so. Records with other actions are ignored.
        for (size_t i = 0; i < kMaxFailureRecords && element->failures[i].key != FAIL_NONE; ++i) {
            const FAILURE_RECORD& record = element->failures[i];
            if (record.action != FAIL_ACTION_NO_DRAW) continue;
            f.failureKeys.push_back(record.key);
            if (failure(record.key)) f.failed = true;
        }
    }
    // Values below are filled in even for an element that is not drawn, so a frame still shows
    // what its callbacks returned.
    f.drawn = !f.hidden && !f.failed;
    switch (element->kind) {
        case ELEMENT_KIND_NEEDLE:
            f.angleDeg = state.results[0];
            break;
        case ELEMENT_KIND_SLIDER: {
            auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
            f.valueX = state.results[0];
            f.valueY = state.results[1];
            f.scaleX = e->scaleX;
            f.scaleY = e->scaleY;
            break;
        }
        case ELEMENT_KIND_SPRITE: {
            auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
            f.valueX = state.results[0];
            f.valueY = state.results[1];
            f.valueRotation = state.results[2];
            f.scaleX = e->scaleX;
            f.scaleY = e->scaleY;
            f.scaleRotation = e->scaleRotation;
            f.textureScaleX = e->textureScaleX;
            f.textureScaleY = e->textureScaleY;
            break;
        }
        case ELEMENT_KIND_ICON: {
            auto* e = reinterpret_cast<ELEMENT_ICON*>(element);
            f.iconValue = state.results[0];
            f.imageCount = e->imageCount;
            f.imageIndex = imageIndexOf(f.iconValue, e->imageCount);
            break;
        }
        case ELEMENT_KIND_STRING: {
            auto* e = reinterpret_cast<ELEMENT_STRING*>(element);
            f.stringValue = state.results[0];
            f.boxWidth = e->boxSize.x;
            f.boxHeight = e->boxSize.y;
            f.maxChars = e->maxChars;
            f.textColor = e->textColor;
            f.backgroundColor = e->backgroundColor;
            f.highlightColor = e->highlightColor;
            // The length is bounded by the array's size because a name that fills it has no NUL.
            f.fontFace.assign(e->fontFace, strnlen(e->fontFace, sizeof e->fontFace));
            f.fontWeight = e->fontWeight;
            f.charset = e->charset;
            f.drawTextFlags = e->drawTextFlags;
            if (!state.buffer.empty()) {
                const size_t limit = e->maxChars + 1u;
                const size_t length = strnlen(state.buffer.data(), limit);
                // The NUL's own byte overwritten; a write past it faults on the guard page.
                if (length == limit) {
                    f.textOverrun = true;
                    const std::string gauge = element->gauge && element->gauge->name ? element->gauge->name : "?";
                    // The cap holds back only the message; textOverrun is still set in every frame
                    // concerned.
                    if (problems_.size() < kMaxProblems) problems_.push_back("element " + std::to_string(index) + " of " + gauge +
                                        " wrote past its " + std::to_string(e->maxChars) + " characters");
                    // Putting the NUL back means a later frame reports an overrun only if the
                    // module writes too far again.
                    state.buffer.data()[e->maxChars] = '\0';
                }
                f.text.assign(state.buffer.data(), std::min(length, static_cast<size_t>(e->maxChars)));
            }
            break;
        }
        default:
            break;
    }
}

void PanelHost::plotElements(ELEMENT_HEADER* root) {
    // A plot outside pass() has no gauge's frame to fill, so it goes to the scratch frame.
    Frame& frame = plotting_ ? *plotting_ : scratchFrame_;
    const std::vector<ChainLink>& links = chain(root);
    // Resizing to an unchanged count keeps the element frames, and with them the storage that
    // describe() reuses.
    frame.elements.resize(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        describe(links[i].element, static_cast<int>(i), *links[i].state, frame.elements[i]);
    }
}

// ---- services ------------------------------------------------------------------------------

namespace {

// Marks the service a module is calling for as long as the call lasts.
class ServiceScope {
public:
    // Remembers the service already marked, so that nested calls, such as a service reached from
    // within the key listener, restore the outer name on return.
    ServiceScope(RoutineGuard& guard, const char* service) : guard_(guard), outer_(guard.service()) { guard_.setService(service); }
    ~ServiceScope() { guard_.setService(outer_); }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

private:
    RoutineGuard& guard_;
    const char* outer_;
};

}  // namespace

// The host has nothing to do here, but the table entry has to lead to a function because modules
// call through it. The same holds for the other empty services.
void PANEL_STDCALL PanelHost::serviceQuery(ELEMENT_HEADER*) {}

void PANEL_STDCALL PanelHost::serviceInstall(ELEMENT_HEADER* root, void*) { host().installElements(root); }

void PANEL_STDCALL PanelHost::serviceInitialize(ELEMENT_HEADER*) {}

void PANEL_STDCALL PanelHost::serviceUpdate(ELEMENT_HEADER* root) { host().updateElements(root); }

void PANEL_STDCALL PanelHost::serviceGenerate(ELEMENT_HEADER*, uint32_t) {}

void PANEL_STDCALL PanelHost::servicePlot(ELEMENT_HEADER* root) { host().plotElements(root); }

void PANEL_STDCALL PanelHost::serviceErase(ELEMENT_HEADER*) {}

void PANEL_STDCALL PanelHost::serviceKill(ELEMENT_HEADER*) {}

uint32_t PANEL_STDCALL PanelHost::serviceTriggerKeyEvent(uint32_t eventId, uint32_t value) {
    PanelHost& h = host();
    const ServiceScope scope(h.guard_, "trigger_key_event");
    // The listener gets this local copy, not the log's entry, so it may clear or extend the log
    // while it runs.
    const KeyEvent event{eventId, value};
    h.keyEvents_.push_back(event);
    if (h.keyListener_) {
        // The listener (the simulated world) computes as it does between passes, whatever word
        // the module's routine has in force: in this process as in the bench beside a gauge host.
        const X87WordScope own(h.ownControlWord_);
        h.keyListener_(event);
    }
    return 0;
}

void PANEL_STDCALL PanelHost::serviceInitializeVarByName(SimVar* var, const char* name) {
    if (!var) return;
    PanelHost& h = host();
    const ServiceScope scope(h.guard_, "initialize_var_by_name");
    // Cleared first, so a null or unknown name leaves a null pointer and not one from an earlier
    // call.
    var->pointer = nullptr;
    if (!name) return;
    auto it = h.blocks_.find(name);
    // The module gets the address of the owner's block, not a copy, so it sees later changes
    // without asking again. The cast is there because SimVar's pointer is not const.
    if (it != h.blocks_.end()) var->pointer = const_cast<void*>(it->second.data);
}

void PANEL_STDCALL PanelHost::serviceLookupVar(SimVar* var) {
    if (!var) return;
    PanelHost& h = host();
    const ServiceScope scope(h.guard_, "lookup_var");
    // Counts the lookups that modules ask for; the host's own refresh() fills variables without
    // passing through here. The element's count goes up only while updateElement() is running.
    ++h.lookupCount_;
    if (h.current_) ++h.current_->lookups;
    h.variables_.fill(*var);
}

// ---- gauge instance ------------------------------------------------------------------------

GaugeInstance::GaugeInstance(PanelHost& host, ModuleFile& module, GAUGEHDR* descriptor)
    : host_(host), module_(module), descriptor_(descriptor) {
    // The order matters: install is where string elements get their text buffers, so it comes
    // before the routines that may write to them. A fault in any step leaves the constructor, and
    // the later steps do not run.
    host_.call("query routine", &module_, descriptor_, [&] { descriptor_->query(); });
    host_.call("install routine", &module_, descriptor_, [&] { descriptor_->install(module.nativeHandle()); });
    host_.call("initialize routine", &module_, descriptor_, [&] { descriptor_->initialize(); });
    host_.call("generate routine", &module_, descriptor_, [&] { descriptor_->generate(0); });
}

GaugeInstance::~GaugeInstance() {
    // A destructor must not let an exception out, as that would end the program.
    try {
        kill();
    } catch (const ModuleFault&) {
        // the panel's close() reports it
    }
}

void GaugeInstance::kill() {
    if (killed_) return;
    // Set before the call, so a kill routine that faults is not tried again by the destructor.
    killed_ = true;
    if (host_.faulted()) return;  // the module's state is not to be trusted: it is not called again
    host_.call("kill routine", &module_, descriptor_, [&] { descriptor_->kill(); });
}

}  // namespace bench
