// gauge_host.exe: hosts .gau modules for the Linux bench. Run under Wine with pipes on its
// standard input and output, it loads the modules with the bench's own panel host (LoadLibrary,
// the service table, the passes, the mouse dispatch), answers the requests of
// gauge_host_protocol.h and reads the modules' bitmaps with the Windows resource functions.
//
// A call into a module that crashes is caught by the process's last exception filter, one that
// does not return within the call timeout by a watchdog thread; either reports a Fault naming
// the module, gauge, element or service being called, and the process ends.
#include "bench/host/gauge_host_protocol.h"
#include "bench/host/module_file.h"
#include "bench/host/panel_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace {

using namespace bench;
using namespace bench::gauge_host;

constexpr int kExitCrashed = 3;
constexpr int kExitHung = 4;
constexpr DWORD kWatchdogPollMs = 50;
constexpr size_t kLengthBytes = 4;

HANDLE protocolIn = INVALID_HANDLE_VALUE;
HANDLE protocolOut = INVALID_HANDLE_VALUE;
CRITICAL_SECTION writeLock;
PanelHost* host = nullptr;
double callTimeoutS = kDefaultRoutineTimeoutS;  // --call-timeout S
volatile LONG busy = 0;            // 1 while a request runs
volatile LONGLONG busySinceMs = 0;

struct LoadedModule {
    ModuleFile* file;
    std::string dosPath;  // as the module file names itself
    std::string given;    // as the bench named it
};
std::vector<LoadedModule> modules;
std::vector<GaugeInstance*> gauges;
size_t problemsSent = 0;

// Named blocks: one buffer per name for the whole run (a module may keep the address), and the
// texts their pointers point to.
struct BlockBuffer {
    std::vector<uint8_t> bytes;
    std::map<uint32_t, std::string> texts;
};
std::map<std::string, std::unique_ptr<BlockBuffer>> blocks;

bool writeAll(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(protocolOut, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || written == 0)
            return false;
        at += written;
    }
    return true;
}

bool send(Writer& w) {
    EnterCriticalSection(&writeLock);
    const bool ok = writeAll(w.message());
    LeaveCriticalSection(&writeLock);
    return ok;
}

// Requests come in bursts (a State and a Pass at every tick): one read takes what is there.
constexpr size_t kReadChunkBytes = 64 * 1024;
std::vector<uint8_t> inBuffer(kReadChunkBytes);
size_t inStart = 0, inEnd = 0;

bool readExactly(uint8_t* into, size_t size) {
    size_t at = 0;
    while (at < size) {
        if (inStart == inEnd) {
            DWORD got = 0;
            if (!ReadFile(protocolIn, inBuffer.data(), static_cast<DWORD>(inBuffer.size()), &got, nullptr) || got == 0) return false;
            inStart = 0;
            inEnd = got;
        }
        const size_t n = std::min(size - at, inEnd - inStart);
        std::memcpy(into + at, inBuffer.data() + inStart, n);
        inStart += n;
        at += n;
    }
    return true;
}

int32_t moduleNumber(const ModuleFile* file) {
    for (size_t i = 0; i < modules.size(); ++i) {
        if (modules[i].file == file) return static_cast<int32_t>(i);
    }
    return -1;
}

Fault faultHere(const std::string& what) {
    const CallSite site = host ? host->calling() : CallSite{};
    Fault f;
    f.what = what;
    f.module = moduleNumber(site.module);
    if (site.gauge && site.gauge->name) f.gauge = site.gauge->name;
    f.element = site.element;
    f.area = site.area;
    if (site.routine) f.routine = site.routine;
    if (site.service) f.service = site.service;
    return f;
}

// Writes the fault (once) and ends the process.
[[noreturn]] void reportAndEnd(const Fault& fault, int exitCode) {
    Writer w(static_cast<uint8_t>(Reply::Fault));
    writeFault(w, fault);
    writeAll(w.message());
    FlushFileBuffers(protocolOut);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    ExitProcess(static_cast<UINT>(exitCode));
}

const char* exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating-point division by zero";
        case EXCEPTION_FLT_INVALID_OPERATION: return "invalid floating-point operation";
        case EXCEPTION_IN_PAGE_ERROR: return "page error";
        default: return "exception";
    }
}

// "orvane_ehsi.gau+0x1a2b" for an address inside a loaded image.
std::string whereIs(const void* address) {
    char text[MAX_PATH + 32];
    HMODULE image = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &image) && image) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(image, path, MAX_PATH);
        const char* base = std::strrchr(path, '\\');
        std::snprintf(text, sizeof text, "%s+0x%X", base ? base + 1 : path,
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(image)));
    } else {
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    }
    return text;
}

LONG WINAPI crashed(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& e = *info->ExceptionRecord;
    char text[256];
    std::snprintf(text, sizeof text, "crashed: exception 0x%08lX (%s) at %s", static_cast<unsigned long>(e.ExceptionCode),
                  exceptionName(e.ExceptionCode), whereIs(e.ExceptionAddress).c_str());
    std::string what = text;
    if (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e.NumberParameters >= 2) {
        std::snprintf(text, sizeof text, ", %s address 0x%08X", e.ExceptionInformation[0] == 1 ? "writing" : e.ExceptionInformation[0] == 8 ? "executing" : "reading",
                      static_cast<unsigned>(e.ExceptionInformation[1]));
        what += text;
        // Into the guard page after a string element's text: the element wrote past its count.
        const std::string meaning = host ? host->explainFault(reinterpret_cast<const void*>(e.ExceptionInformation[1])) : "";
        if (!meaning.empty()) what = meaning;
    }
    // The main thread crashed, so it holds no lock unless it crashed while writing.
    TryEnterCriticalSection(&writeLock);
    reportAndEnd(faultHere(what), kExitCrashed);
}

DWORD WINAPI watchdog(void*) {
    const LONGLONG limitMs = static_cast<LONGLONG>(callTimeoutS * 1000.0);
    for (;;) {
        Sleep(kWatchdogPollMs);
        if (InterlockedCompareExchange(&busy, 0, 0) == 0) continue;
        const LONGLONG since = InterlockedCompareExchange64(&busySinceMs, 0, 0);
        if (static_cast<LONGLONG>(GetTickCount64()) - since < limitMs) continue;
        EnterCriticalSection(&writeLock);
        if (InterlockedCompareExchange(&busy, 0, 0) == 0 || InterlockedCompareExchange64(&busySinceMs, 0, 0) != since) {
            LeaveCriticalSection(&writeLock);
            continue;
        }
        char what[96];
        std::snprintf(what, sizeof what, "did not return within %g s", callTimeoutS);
        reportAndEnd(faultHere(what), kExitHung);
    }
}

void beginCall() {
    InterlockedExchange64(&busySinceMs, static_cast<LONGLONG>(GetTickCount64()));
    InterlockedExchange(&busy, 1);
}

void endCall() { InterlockedExchange(&busy, 0); }

// The module file's own name for itself (under Wine, a unix path as a DOS path).
std::string dosPathOf(const std::string& unixPath) {
    using ToDos = LPWSTR(CDECL*)(LPCSTR);
    static const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos || unixPath.empty() || unixPath[0] != '/') return unixPath;
    LPWSTR wide = toDos(unixPath.c_str());
    if (!wide) return unixPath;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string dos(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, dos.data(), bytes, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return dos;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

void writeEffectsNow(Writer& w) {
    Effects effects;
    effects.keyEvents = host->keyEvents();
    host->clearKeyEvents();
    effects.lookupCount = host->lookupCount();
    const std::vector<std::string>& problems = host->problems();
    for (size_t i = problemsSent; i < problems.size(); ++i) effects.problems.push_back(problems[i]);
    problemsSent = problems.size();
    writeEffects(w, effects);
}

void replyError(const std::string& message) {
    Writer w(static_cast<uint8_t>(Reply::Error));
    w.text(message);
    endCall();
    send(w);
}

void applyState(Reader& r) {
    const StateUpdate state = readState(r);
    for (const auto& [token, slot] : state.tokens) host->variables().setSlot(token, slot);
    for (const BlockCopy& b : state.blocks) {
        if (!b.registered) {
            host->unregisterBlock(b.name);
            continue;
        }
        std::unique_ptr<BlockBuffer>& buffer = blocks[b.name];
        if (!buffer) buffer = std::make_unique<BlockBuffer>();
        // The buffer keeps its address while the size stays; a module rebinds the block by name.
        if (buffer->bytes.size() != b.bytes.size()) buffer->bytes.assign(b.bytes.size(), 0);
        std::memcpy(buffer->bytes.data(), b.bytes.data(), b.bytes.size());
        for (const BlockCopy::Text& t : b.texts) {
            const char* pointer = nullptr;
            if (!t.null) {
                std::string& text = buffer->texts[t.offset];
                if (text != t.text) text = t.text;
                pointer = text.c_str();
            }
            std::memcpy(buffer->bytes.data() + t.offset, &pointer, sizeof pointer);
        }
        host->registerBlock(b.name, buffer->bytes.data());
    }
    if (state.failures) {
        // The whole set: clear what is no longer in effect, then put the rest in effect.
        static std::vector<int32_t> inEffect;
        for (int32_t key : inEffect) host->setFailure(key, false);
        inEffect = *state.failures;
        for (int32_t key : inEffect) host->setFailure(key, true);
    }
}

void load(Reader& r) {
    const std::string path = r.text();
    const std::string given = r.text();
    const std::string dos = dosPathOf(path);
    try {
        ModuleFile& file = host->load(dos);
        modules.push_back(LoadedModule{&file, file.path().string(), given});
        Writer w(static_cast<uint8_t>(Reply::Loaded));
        w.u32(static_cast<uint32_t>(modules.size() - 1));
        w.u32(file.linkage()->version);
        w.u32(static_cast<uint32_t>(file.gauges().size()));
        for (GAUGEHDR* g : file.gauges()) writeGaugeInfo(w, describeGauge(*g));
        writeEffectsNow(w);
        endCall();
        send(w);
    } catch (const std::exception& e) {
        std::string message = replaceAll(e.what(), dos, given);
        message = replaceAll(message, std::filesystem::path(dos).string(), given);
        replyError(message);
    }
}

LoadedModule* moduleAt(uint32_t index) { return index < modules.size() ? &modules[index] : nullptr; }

void place(Reader& r) {
    const uint32_t index = r.u32();
    const std::string name = r.text();
    LoadedModule* m = moduleAt(index);
    if (!m) return replyError("no module " + std::to_string(index) + " is loaded");
    try {
        GaugeInstance& gauge = host->place(*m->file, name);
        gauges.push_back(&gauge);
        Writer w(static_cast<uint8_t>(Reply::Placed));
        w.u32(static_cast<uint32_t>(gauges.size() - 1));
        writeEffectsNow(w);
        endCall();
        send(w);
    } catch (const std::exception& e) {
        replyError(replaceAll(e.what(), m->dosPath, m->given));
    }
}

void pass(Reader& r) {
    const uint32_t n = r.u32();
    std::vector<GaugeInstance*> which;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t g = r.u32();
        if (g >= gauges.size()) return replyError("no gauge " + std::to_string(g) + " is placed");
        which.push_back(gauges[g]);
    }
    Writer w(static_cast<uint8_t>(Reply::Passed));
    w.u32(n);
    for (GaugeInstance* g : which) writeFrame(w, host->pass(*g));
    writeEffectsNow(w);
    endCall();
    send(w);
}

void click(Reader& r) {
    const uint32_t g = r.u32();
    const int32_t x = r.i32(), y = r.i32();
    const uint32_t bits = r.u32();
    if (g >= gauges.size()) return replyError("no gauge " + std::to_string(g) + " is placed");
    const ClickResult result = host->click(*gauges[g], x, y, bits);
    Writer w(static_cast<uint8_t>(Reply::Clicked));
    w.i32(result.area);
    w.i32(result.returned);
    writeEffectsNow(w);
    endCall();
    send(w);
}

void bitmapIds(Reader& r) {
    LoadedModule* m = moduleAt(r.u32());
    if (!m) return replyError("no such module is loaded");
    const std::vector<int32_t> ids = m->file->bitmapIds();
    Writer w(static_cast<uint8_t>(Reply::BitmapIds));
    w.u32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) w.i32(id);
    endCall();
    send(w);
}

void bitmap(Reader& r) {
    LoadedModule* m = moduleAt(r.u32());
    const int32_t id = r.i32();
    if (!m) return replyError("no such module is loaded");
    const std::vector<uint8_t> bytes = m->file->bitmapResource(id);
    Writer w(static_cast<uint8_t>(Reply::Bitmap));
    w.run(bytes.data(), bytes.size());
    endCall();
    send(w);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--call-timeout") == 0) {
            const double s = std::atof(argv[i + 1]);
            if (s > 0) callTimeoutS = s;
        }
    }
    // The protocol keeps standard input and output for itself; whatever else writes to standard
    // output (a module, the runtime) goes to standard error instead.
    HANDLE self = GetCurrentProcess();
    DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &protocolIn, 0, FALSE, DUPLICATE_SAME_ACCESS);
    DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &protocolOut, 0, FALSE, DUPLICATE_SAME_ACCESS);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    _dup2(_fileno(stderr), _fileno(stdout));

    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    InitializeCriticalSection(&writeLock);
    SetUnhandledExceptionFilter(crashed);
    CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);

    Writer hello(static_cast<uint8_t>(Reply::Hello));
    for (char c : kGreeting) hello.u8(static_cast<uint8_t>(c));
    hello.u32(kProtocolVersion);
    if (!send(hello)) return 1;

    auto panelHost = std::make_unique<PanelHost>();
    // The filter and the watchdog above report a crash or hang with the service being called, and
    // end the process: the panel host's own guard would take the fault first.
    panelHost->setRoutinesGuarded(false);
    host = panelHost.get();
    for (;;) {
        uint8_t head[kLengthBytes + 1];
        if (!readExactly(head, sizeof head)) return 0;  // the bench has gone
        const uint32_t length = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
        if (length < 1 || length > kMaxMessageBytes) {
            std::fprintf(stderr, "gauge_host: a message of %u bytes: the bench does not speak this protocol\n", length);
            return 2;
        }
        std::vector<uint8_t> payload(length - 1);
        if (!readExactly(payload.data(), payload.size())) return 0;
        Reader r(head[kLengthBytes], std::move(payload));
        beginCall();
        try {
            switch (static_cast<Request>(r.type())) {
                case Request::State:
                    try {
                        applyState(r);
                    } catch (const std::exception& e) {
                        // No reply is due to a State: a garbled one ends the conversation.
                        reportAndEnd(Fault{.what = std::string("could not read the panel state the bench sent: ") + e.what(),
                                           .module = -1, .gauge = {}, .element = -1, .area = -1, .routine = {}, .service = {}},
                                     kExitCrashed);
                    }
                    endCall();
                    break;
                case Request::Load: load(r); break;
                case Request::Place: place(r); break;
                case Request::Pass: pass(r); break;
                case Request::Click: click(r); break;
                case Request::BitmapIds: bitmapIds(r); break;
                case Request::Bitmap: bitmap(r); break;
                case Request::Quit: {
                    panelHost.reset();  // kill and deinit routines
                    host = nullptr;
                    Writer bye(static_cast<uint8_t>(Reply::Bye));
                    endCall();
                    send(bye);
                    FlushFileBuffers(protocolOut);
                    return 0;
                }
                default: replyError("unknown request " + std::to_string(r.type())); break;
            }
        } catch (const std::exception& e) {
            replyError(e.what());
        }
    }
}
