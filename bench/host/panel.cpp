/*
 * Routes work on a panel to one of two back ends: the PanelHost in this process, or a gauge host
 * process reached through a HostLink. Loading decides which one a module gets, and its gauges
 * follow it, told apart later by dynamic_cast. A hosted place, pass or click keeps one order:
 * syncHosted queues the state that changed, the request runs, and takeEffects brings back key
 * events, problems and the lookup count. Variables, blocks and failures are kept in host_ for both
 * back ends; a HostLink remembers what its process was last told, so that differences can be sent.
 */
#include "panel.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <iostream>

#if !defined(_WIN32)
#include <unistd.h>

#include "gauge_host_client.h"
#else
namespace bench {
// HostLink holds a unique_ptr to this type, and destroying that pointer needs a complete type, so
// an empty class stands here.
class GaugeHostClient {};  // the Windows bench loads a .gau itself
}  // namespace bench
#endif

namespace bench {

namespace {

constexpr size_t kMaxBlockText = 4096;  // characters of one text a named block points to

}  // namespace

// The extension is compared in lower case, so X.GAU counts as .gau without the file being opened.
// Otherwise the first two bytes decide; a file that cannot be read or is shorter than two bytes
// gives a count other than 2 and falls to SharedObject.
ModuleKind moduleKindOf(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".gau") return ModuleKind::WindowsDll;
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z' ? ModuleKind::WindowsDll : ModuleKind::SharedObject;
}

const char* moduleKindName(ModuleKind kind) { return kind == ModuleKind::WindowsDll ? "Windows DLL" : "shared object"; }

// Turns the module's own records into plain data: handlers and callbacks become flags saying
// whether they exist, and a missing name becomes an empty string. A gauge without a root element
// gets bitmap id -1.
GaugeInfo describeGauge(const GAUGEHDR& d) {
    GaugeInfo g;
    g.name = d.name ? d.name : "";
    g.headerVersion = d.headerVersion;
    g.sizeXMm = d.sizeXMm;
    g.sizeYMm = d.sizeYMm;
    g.hasMouseAreas = d.mouseRects != nullptr;
    g.hasCallback = d.serviceCallback != nullptr;
    const ELEMENT_HEADER* root = d.elementList ? d.elementList[0] : nullptr;
    g.rootBitmapId = root ? root->bitmapId : -1;
    // The list has no stored length; it ends at a MOUSE_RECT_EOL record, and kMaxMouseRecords
    // bounds the walk when none turns up. A null list gives no areas.
    for (size_t i = 0; d.mouseRects && i < kMaxMouseRecords; ++i) {
        const MOUSERECT& r = d.mouseRects[i];
        g.areas.push_back(MouseArea{.kind = r.kind, .x = r.box.x, .y = r.box.y, .width = r.box.width,
                                    .height = r.box.height, .cursor = r.cursor, .helpId = r.helpId,
                                    .mask = r.mouseFlags, .eventId = r.eventId, .handler = r.handler != nullptr});
        // The test follows the push, so the end record is kept as the last entry: two areas and
        // their end record give three entries.
        if (r.kind == MOUSE_RECT_EOL) break;
    }
    return g;
}

// The first match wins if two gauges share a name. The pointer leads into gauges_, and a placed
// Gauge keeps a reference to the same entry, so that vector must not change once the module is
// built.
const GaugeInfo* Module::gauge(const std::string& name) const {
    for (const GaugeInfo& g : gauges_) {
        if (g.name == name) return &g;
    }
    return nullptr;
}

// ---- in this process ---------------------------------------------------------------------------

class LocalModule : public Module {
public:
    explicit LocalModule(ModuleFile& file) : Module(file.path(), ModuleKind::SharedObject), file_(file) {
#if defined(_WIN32)
        // The base was told SharedObject; in the Windows build the module loaded in this process
        // is a DLL, so the kind is corrected here.
        kind_ = ModuleKind::WindowsDll;
#endif
        version_ = file.linkage()->version;
        for (GAUGEHDR* d : file.gauges()) gauges_.push_back(describeGauge(*d));
    }
    std::vector<int32_t> bitmapIds() const override { return file_.bitmapIds(); }
    std::vector<uint8_t> bitmapResource(int32_t id) const override { return file_.bitmapResource(id); }
    ModuleFile& file() const { return file_; }

private:
    // A reference to what host_.load returned, so the module must be dropped before the host lets
    // go of the file.
    ModuleFile& file_;
};

class LocalGauge : public Gauge {
public:
    LocalGauge(LocalModule& module, const GaugeInfo& info, GaugeInstance& instance)
        : Gauge(module, info), instance_(instance) {}
    GaugeInstance& instance() const { return instance_; }
    // Keeps a copy of the frame, which lastFrame() then returns until the next pass replaces it.
    void took(const Frame& frame) { frame_ = frame; }

private:
    GaugeInstance& instance_;
};

// ---- in the gauge host process -----------------------------------------------------------------

#if !defined(_WIN32)

class HostedModule : public Module {
public:
    // Takes the load reply by value so that the gauge list can be moved out of it. The id is the
    // process's own number for the module and means something only together with this link.
    HostedModule(Panel::HostLink& link, const std::filesystem::path& file, ModuleKind kind, GaugeHostClient::Loaded loaded)
        : Module(file, kind), link_(link), id_(loaded.module) {
        version_ = loaded.version;
        gauges_ = std::move(loaded.gauges);
    }
    // Bitmaps are not cached here: both bitmap calls ask the gauge host process again, and throw
    // GaugeHostError when the link has no client.
    std::vector<int32_t> bitmapIds() const override { return (*link_).bitmapIds(id_); }
    std::vector<uint8_t> bitmapResource(int32_t id) const override { return (*link_).bitmap(id_, id); }
    uint32_t id() const { return id_; }
    Panel::HostLink& link() const { return link_; }

private:
    Panel::HostLink& link_;
    uint32_t id_;
};

class HostedGauge : public Gauge {
public:
    HostedGauge(HostedModule& module, const GaugeInfo& info, uint32_t id) : Gauge(module, info), id_(id) {}
    uint32_t id() const { return id_; }
    // Gives passAll a place to have the reply written directly into the gauge's frame.
    Frame& frame() { return frame_; }
    // The static_cast holds because the constructor accepts nothing but a HostedModule.
    Panel::HostLink& link() const { return static_cast<HostedModule&>(module_).link(); }

private:
    uint32_t id_;
};

#endif

// ---- the panel ---------------------------------------------------------------------------------

Panel::Panel(PanelOptions options) : options_(std::move(options)) {
    // BENCH_CALL_TIMEOUT_S: how long a routine may take, unless the options say.
    if (options_.callTimeoutS) {
        callTimeoutS_ = *options_.callTimeoutS;
    } else if (const char* timeout = std::getenv("BENCH_CALL_TIMEOUT_S"); timeout && *timeout) {
        char* end = nullptr;
        const double seconds = std::strtod(timeout, &end);
        // Text after the number is refused: "2.5s" leaves end at the "s". The range test is
        // written as a negation so that "nan", for which both comparisons are false, is refused
        // too.
        if (*end != '\0' || !(seconds > 0.0 && seconds <= kMaxRoutineTimeoutS))
            throw std::invalid_argument("BENCH_CALL_TIMEOUT_S takes seconds, more than 0 and at most " +
                                        std::to_string(static_cast<int>(kMaxRoutineTimeoutS)) + ", not '" + timeout + "'");
        callTimeoutS_ = seconds;
    }
    // BENCH_IN_PROCESS=1: the .so modules in this process, unless the options say.
    if (options_.inProcess) {
        inProcess_ = *options_.inProcess;
    } else if (const char* inProcess = std::getenv("BENCH_IN_PROCESS"); inProcess && *inProcess) {
        // An empty variable counts as unset and does not get this far.
        const std::string value = inProcess;
        if (value != "0" && value != "1") throw std::invalid_argument("BENCH_IN_PROCESS takes 1 or 0, not '" + value + "'");
        inProcess_ = value == "1";
    }
    // The listener captures this, which stays valid because a Panel can be neither copied nor
    // assigned.
    host_.setKeyEventListener([this](const KeyEvent& e) { keyEvent(e); });
    host_.setCallbackTimeout(callTimeoutS_);
}

void Panel::setCallTimeout(double seconds) {
#if !defined(_WIN32)
    // A gauge host process was told its limit when it started.
    if (windowsHost_.client || linuxHost_.client)
        throw std::logic_error("the call timeout is set before a module is loaded (PanelOptions)");
#endif
    callTimeoutS_ = seconds;
    host_.setCallbackTimeout(seconds);
}

void Panel::close() {
    // Gauges refer to their modules, and both refer to the host or a link, so they are dropped in
    // that order before either back end is shut down.
    gauges_.clear();
    modules_.clear();
    host_.close();
#if !defined(_WIN32)
    // Both processes end; the first that reports a fault is the one the caller hears of.
    std::exception_ptr first;
    for (HostLink* link : {&linuxHost_, &windowsHost_}) {
        if (!link->client) continue;
        // Moving the client out empties the link first, so the process object is destroyed at the
        // end of this round even if stop() throws, and a second close() or the destructor finds
        // nothing left to stop.
        const std::unique_ptr<GaugeHostClient> host = std::move(link->client);
        try {
            host->stop();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
#endif
}

Panel::~Panel() {
    gauges_.clear();
    modules_.clear();
#if !defined(_WIN32)
    for (HostLink* link : {&linuxHost_, &windowsHost_}) {
        try {
            link->client.reset();
        } catch (const std::exception& e) {
            // An exception must not leave a destructor, so the fault is printed and the loop goes
            // on to the other process.
            std::cerr << "bench: " << e.what() << "\n";
        }
    }
#endif
}

void Panel::keyEvent(const KeyEvent& event) {
    // Recorded before the listener is called, so a listener that reads keyEvents() finds the event
    // already there.
    keyEvents_.push_back(event);
    if (keyListener_) keyListener_(event);
}

#if !defined(_WIN32)

namespace {

std::filesystem::path selfDirectory() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

// gauge_host.exe: named by the options or BENCH_GAUGE_HOST, else in the win32 build beside the
// module (build/win32/gauges/x.gau -> build/win32/bench/), else in the win32 build beside this
// bench's build (build/linux32/bench/bench -> build/win32/bench/).
std::filesystem::path findGaugeHost(const PanelOptions& options, const std::filesystem::path& module) {
    // A path from the options or the environment is returned unchecked. The candidates are tested
    // in order with the error_code form, which yields false instead of throwing.
    if (!options.gaugeHost.empty()) return options.gaugeHost;
    if (const char* named = std::getenv("BENCH_GAUGE_HOST"); named && *named) return named;
    const char* program = "gauge_host.exe";
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(module, ec);
    if (!ec) candidates.push_back(absolute.parent_path().parent_path() / "bench" / program);
    const std::filesystem::path self = selfDirectory();
    if (!self.empty()) candidates.push_back(self.parent_path().parent_path() / "win32" / "bench" / program);
#if defined(BENCH_WIN32_BUILD_DIR)
    candidates.push_back(std::filesystem::path(BENCH_WIN32_BUILD_DIR) / "bench" / program);
#endif
    for (const auto& c : candidates) {
        if (std::filesystem::is_regular_file(c, ec)) return c;
    }
    // With no candidate present the first one is returned although it is not a file.
    return candidates.empty() ? std::filesystem::path(program) : candidates.front();
}

// The Linux gauge host: beside this bench (build/linux32/bench/), else where the build put it.
std::filesystem::path findLinuxGaugeHost() {
    const char* program = "gauge_host";
    const std::filesystem::path self = selfDirectory();
    std::error_code ec;
    if (!self.empty() && std::filesystem::is_regular_file(self / program, ec)) return self / program;
#if defined(BENCH_LINUX_GAUGE_HOST)
    return BENCH_LINUX_GAUGE_HOST;
#else
    return self / program;
#endif
}

}  // namespace

GaugeHostClient& Panel::HostLink::operator*() const {
    // Requests to a process go through this operator, so a link without a client ends in an
    // exception and not in a null dereference.
    if (!client) throw GaugeHostError("no gauge host process runs for this panel");
    return *client;
}

Panel::HostLink& Panel::startHost(ModuleKind kind, const std::filesystem::path& file) {
    HostLink& link = kind == ModuleKind::WindowsDll ? windowsHost_ : linuxHost_;
    // A running process is reused, so the path of a later module has no say in where the host
    // program is looked for.
    if (link.client) return link;
    if (kind == ModuleKind::WindowsDll) {
        const char* wine = std::getenv("BENCH_WINE");
        link.client = std::make_unique<GaugeHostClient>(findGaugeHost(options_, file), wine && *wine ? wine : "wine", callTimeoutS_);
    } else {
        link.client = std::make_unique<GaugeHostClient>(findLinuxGaugeHost(), "", callTimeoutS_);
    }
    return link;
}

#endif

Module& Panel::load(const std::filesystem::path& file) {
#if !defined(_WIN32)
    std::error_code ec;
    const ModuleKind kind = std::filesystem::is_regular_file(file, ec) ? moduleKindOf(file) : ModuleKind::SharedObject;
    // A .gau goes to its host process even when inProcess_ is set. A path that is no regular file
    // skips this branch, so no process is started for it.
    if (std::filesystem::is_regular_file(file, ec) && (kind == ModuleKind::WindowsDll || !inProcess_)) {
        // A file the Windows loader must not see is refused here, before Wine starts.
        if (kind == ModuleKind::WindowsDll) {
            if (auto fault = peImageFault(readModuleBytes(file)))
                throw ModuleError(file.string() + " is not a gauge module: " + *fault);
        }
        HostLink& link = startHost(kind, file);
        gauge_host::Effects effects;
        GaugeHostClient::Loaded loaded = (*link).load(file, effects);
        // The init routine may already have sent key events or caused problems; they are taken
        // over before the module joins modules_.
        takeEffects(link, effects);
        modules_.push_back(std::make_unique<HostedModule>(link, file, kind, std::move(loaded)));
        // The vector holds pointers, so this reference stays valid when later loads make it grow.
        return *modules_.back();
    }
#endif
    ModuleFile& loaded = host_.load(file);
    // The panel gets its key events through the listener set in the constructor, so the host's own
    // list is emptied rather than left to grow.
    host_.clearKeyEvents();
    modules_.push_back(std::make_unique<LocalModule>(loaded));
    return *modules_.back();
}

Gauge& Panel::place(Module& module, const std::string& gaugeName) {
    const GaugeInfo* info = gaugeName.empty() ? &module.gauges().front() : module.gauge(gaugeName);
    if (!info) {
        std::string names;
        for (const GaugeInfo& g : module.gauges()) names += (names.empty() ? "" : ", ") + g.name;
        throw ModuleError(module.path().string() + " has no gauge named '" + gaugeName + "' (its gauges: " + names + ")");
    }
#if !defined(_WIN32)
    if (auto* hosted = dynamic_cast<HostedModule*>(&module)) {
        HostLink& link = hosted->link();
        // Placing runs routines of the gauge, so the process must first hear the current
        // variables, blocks and failures.
        syncHosted(link);
        gauge_host::Effects effects;
        const uint32_t id = (*link).place(hosted->id(), info->name, effects);
        takeEffects(link, effects);
        gauges_.push_back(std::make_unique<HostedGauge>(*hosted, *info, id));
        return *gauges_.back();
    }
#endif
    // A reference dynamic_cast throws std::bad_cast if the module is of another kind.
    auto& local = dynamic_cast<LocalModule&>(module);
    GaugeInstance& instance = host_.place(local.file(), info->name);
    host_.clearKeyEvents();
    gauges_.push_back(std::make_unique<LocalGauge>(local, *info, instance));
    return *gauges_.back();
}

// Blocks and failures change in host_ alone; a gauge host process learns of them at the next
// syncHosted, before a place, pass or click.
void Panel::registerBlock(const std::string& name, NamedBlock block) { host_.registerBlock(name, std::move(block)); }

void Panel::unregisterBlock(const std::string& name) { host_.unregisterBlock(name); }

void Panel::setFailure(int32_t key, bool inEffect) { host_.setFailure(key, inEffect); }

const Frame& Panel::pass(Gauge& gauge) {
    passAll(std::vector<Gauge*>{&gauge});
    return gauge.lastFrame();
}

void Panel::passAll() {
    std::vector<Gauge*> all;
    for (auto& g : gauges_) all.push_back(g.get());
    passAll(all);
}

void Panel::passAll(const std::vector<Gauge*>& gauges) {
    for (size_t i = 0; i < gauges.size();) {
#if !defined(_WIN32)
        // Gauges of one gauge host process in a row make one request.
        std::vector<uint32_t> ids;
        std::vector<Frame*> frames;
        HostLink* link = nullptr;
        // Collects the run of gauges that share one link and stops at a local gauge or another
        // link, which keeps the given order. For two .so gauges, a .gau and another .so, all
        // hosted, that makes three requests. The two vectors run in parallel: frames[n] receives
        // the result of ids[n].
        for (; i < gauges.size(); ++i) {
            auto* hosted = dynamic_cast<HostedGauge*>(gauges[i]);
            if (!hosted || (link && &hosted->link() != link)) break;
            link = &hosted->link();
            ids.push_back(hosted->id());
            frames.push_back(&hosted->frame());
        }
        if (link) {
            // State is sent once per request, so a variable that a key listener changes while
            // effects are taken reaches hosted gauges from the next request on.
            syncHosted(*link);
            gauge_host::Effects effects;
            (**link).pass(ids, frames, effects);
            takeEffects(*link, effects);
            continue;
        }
#endif
        auto& local = dynamic_cast<LocalGauge&>(*gauges[i]);
        local.took(host_.pass(local.instance()));
        host_.clearKeyEvents();
        ++i;
    }
}

ClickResult Panel::click(Gauge& gauge, int32_t x, int32_t y, uint32_t mouseEvent) {
#if !defined(_WIN32)
    if (auto* hosted = dynamic_cast<HostedGauge*>(&gauge)) {
        HostLink& link = hosted->link();
        syncHosted(link);
        gauge_host::Effects effects;
        const ClickResult result = (*link).click(hosted->id(), x, y, mouseEvent, effects);
        // Taken before returning, so the key events the click caused are in keyEvents() when the
        // caller gets the result.
        takeEffects(link, effects);
        return result;
    }
#endif
    auto& local = dynamic_cast<LocalGauge&>(gauge);
    const ClickResult result = host_.click(local.instance(), x, y, mouseEvent);
    host_.clearKeyEvents();
    return result;
}

uint64_t Panel::lookupCount() const { return host_.lookupCount() + windowsHost_.lookups + linuxHost_.lookups; }

std::vector<std::string> Panel::problems() const {
    // Problems of this process come first, then the hosted ones in order of arrival; the two lists
    // are not merged by time.
    std::vector<std::string> all = host_.problems();
    all.insert(all.end(), hostedProblems_.begin(), hostedProblems_.end());
    return all;
}

#if !defined(_WIN32)

void Panel::takeEffects(HostLink& link, const gauge_host::Effects& effects) {
    for (const KeyEvent& e : effects.keyEvents) keyEvent(e);
    hostedProblems_.insert(hostedProblems_.end(), effects.problems.begin(), effects.problems.end());
    // Assigned and not added: the reply carries a running total, which lookupCount() sums over the
    // links.
    link.lookups = effects.lookupCount;
}

// What changed since the gauge host process last heard: tokens, blocks, failures.
void Panel::syncHosted(HostLink& link) {
    gauge_host::StateUpdate state;
    const VariableStore& store = host_.variables();
    store.forEachChangedSince(link.sentRevision, [&](int32_t token, const VariableStore::Slot& slot) {
        state.tokens.emplace_back(token, slot);
    });
    // Kept per link, so the two processes catch up independently, each from the revision it last
    // heard.
    link.sentRevision = store.revision();

    for (const auto& [name, block] : host_.blocks()) {
        gauge_host::BlockCopy copy;
        copy.name = name;
        copy.registered = true;
        const auto* bytes = static_cast<const uint8_t*>(block.data);
        // A block's memory can change without a call to the panel, so it is copied on every sync
        // and compared with the copy last sent.
        copy.bytes.assign(bytes, bytes + block.bytes);
        for (size_t offset : block.textFields) {
            // A pointer must fit wholly inside the block. With 4-byte pointers and a 12-byte
            // block, offset 8 is taken and offset 9 is skipped.
            if (offset + sizeof(const char*) > block.bytes) continue;
            const char* text;
            // memcpy because the offset need not be aligned for a pointer.
            std::memcpy(&text, bytes + offset, sizeof text);
            gauge_host::BlockCopy::Text t{.offset = static_cast<uint32_t>(offset), .null = text == nullptr, .text = {}};
            // The length is capped, so a text with no terminator is read for at most kMaxBlockText
            // characters and a longer one is cut. The null flag keeps a null pointer apart from an
            // empty text.
            if (text) t.text.assign(text, strnlen(text, kMaxBlockText));
            // Clearing the pointer also keeps addresses out of the comparison below: the same text
            // at a new address is no change.
            std::memset(copy.bytes.data() + offset, 0, sizeof text);  // the child's own pointer goes here
            copy.texts.push_back(std::move(t));
        }
        auto sent = link.sentBlocks.find(name);
        if (sent != link.sentBlocks.end() && sent->second.bytes == copy.bytes && sent->second.texts == copy.texts) continue;
        // The copy for the update is made before the move in the next line empties the original.
        state.blocks.push_back(copy);
        link.sentBlocks[name] = std::move(copy);
    }
    // Blocks the process knows but host_ no longer has are reported by name as unregistered. The
    // entry is built before the erase, which frees the name it reads and returns the next
    // iterator.
    for (auto it = link.sentBlocks.begin(); it != link.sentBlocks.end();) {
        if (host_.blocks().count(it->first)) {
            ++it;
            continue;
        }
        state.blocks.push_back(gauge_host::BlockCopy{.name = it->first, .registered = false, .bytes = {}, .texts = {}});
        it = link.sentBlocks.erase(it);
    }
    if (const std::set<int32_t>& failures = host_.failures(); failures != link.sentFailures) {
        // The whole set is sent, not the difference: going from {3, 7} to {3} sends just 3, and
        // the absence of 7 says that it ended.
        state.failures = std::vector<int32_t>(failures.begin(), failures.end());
        link.sentFailures = failures;
    }
    (*link).queueState(state);
}

#endif

}  // namespace bench
