// The gauge host: hosts gauge modules for the Linux bench in a process of their own, one program
// for both builds: gauge_host.exe (win32 preset, run under Wine) for the .gau modules, gauge_host
// (linux32 preset) for the .so modules. With pipes on its standard input and output, it loads the
// modules with the bench's own panel host (the loader, the service table, the passes, the mouse
// dispatch), answers the requests of gauge_host_protocol.h and reads the modules' bitmaps.
//
// The panel host's routine guard catches a call into a module that crashes, lets an exception
// out or does not return within the call timeout, as it does in the bench's own process; the
// child then reports a Fault with the call's facts (module, gauge, element, mouse area, routine,
// service) and ends. What the guard cannot take is reported the same way by a last resort: a
// crash on a thread the module started (a signal handler, or the unhandled-exception filter), and
// a call that could not be stopped (a module that blocks every signal and spins) by a watchdog
// thread of the child. The bench kills a child that cannot even do that.
#include "bench/host/gauge_host_protocol.h"
#include "bench/host/module_file.h"
#include "bench/host/panel_host.h"
#include "bench/host/routine_guard.h"

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Built with AddressSanitizer: gcc says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GAUGE_HOST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAUGE_HOST_UNDER_ASAN 1
#endif
#endif
#ifndef GAUGE_HOST_UNDER_ASAN
#define GAUGE_HOST_UNDER_ASAN 0
#endif

namespace {

using namespace bench;
using namespace bench::gauge_host;

constexpr int kExitCrashed = 3;
constexpr int kExitHung = 4;
constexpr unsigned kWatchdogPollMs = 50;
// The last resort for a call the guard could not stop waits this long past the call timeout;
// the bench waits longer still before it kills the child.
constexpr double kLastResortGraceS = 2.0;
constexpr size_t kLengthBytes = 4;
constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr int kWriteLockTries = 1000;

// ---- the shared channels -----------------------------------------------------------------------

SharedRegion* shared = nullptr;  // the bench's channels, when it handed them over
uint32_t seenBatches = 0, sentBatches = 0;
bool lastViaShared = false;      // the request being answered came through the channel
// The next request of a flight comes within microseconds of a reply: the child looks for it this
// long before it sleeps, so that an exchange per tick costs no wake-up of a sleeping process.
constexpr unsigned kSpinBeforeSleepUs = 1000;

// The batch just placed in the channel to the child, copied out; false for an empty one.
bool takeBatch(std::vector<uint8_t>& buffer, size_t& got) {
    const uint32_t bytes = std::min<uint32_t>(shared->toChild.bytes, kChannelBytes);
    if (buffer.size() < bytes) buffer.resize(bytes);
    std::memcpy(buffer.data(), shared->toChild.data, bytes);
    got = bytes;
    lastViaShared = true;
    return bytes > 0;
}

// A reply to a request that came through the channel goes back through the other, if it fits.
bool sendShared(const std::vector<uint8_t>& bytes) {
    if (!shared || !lastViaShared || bytes.size() > kChannelBytes) return false;
    postBatch(shared->toBench, sentBatches, bytes.data(), bytes.size());
    return true;
}

// ---- the platform ------------------------------------------------------------------------------

#if defined(_WIN32)

HANDLE protocolIn = INVALID_HANDLE_VALUE;
HANDLE protocolOut = INVALID_HANDLE_VALUE;

std::string nativePath(const std::string& unixPath);

constexpr int kSleepMs = 1;        // one sleep on the channel before a look at the pipe

// The process's Unix parent (getppid through the kernel's i386 entry: Wine has no call for it).
long unixParent() {
    long parent;
    asm volatile("int $0x80" : "=a"(parent) : "a"(64) : "memory");
    return parent;
}
const long firstParent = unixParent();

void takeSharedFile(const std::string& unixPath) {
    const HANDLE file = CreateFileA(nativePath(unixPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, sizeof(SharedRegion), nullptr);
    CloseHandle(file);
    if (!mapping) return;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedRegion));
    CloseHandle(mapping);
    shared = static_cast<SharedRegion*>(view);
}

// The next bytes from the bench: a batch placed in the channel, or what the pipe has.
bool readSome(std::vector<uint8_t>& buffer, size_t& got) {
    for (bool first = true; shared; first = false) {
        if (awaitBatch(shared->toChild, seenBatches, first ? kSpinBeforeSleepUs : 0, first ? 0 : kSleepMs)) {
            if (takeBatch(buffer, got)) return true;
            continue;
        }
        // Wine's handle for the pipe may not answer a peek: then the bench's going is seen in
        // the process's parent becoming another.
        DWORD waiting = 0;
        if (PeekNamedPipe(protocolIn, nullptr, 0, nullptr, &waiting, nullptr)) {
            if (waiting > 0) break;
        } else if (unixParent() != firstParent) {
            return false;
        }
    }
    DWORD n = 0;
    if (!ReadFile(protocolIn, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) || n == 0) return false;
    got = n;
    lastViaShared = false;
    return true;
}

void takeSharedMemory(int) {}

bool writeBytes(const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(protocolOut, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

[[noreturn]] void endProcess(int code) {
    FlushFileBuffers(protocolOut);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    ExitProcess(static_cast<UINT>(code));
}

uint64_t nowMs() { return GetTickCount64(); }
void sleepMs(unsigned ms) { Sleep(ms); }

DWORD WINAPI threadStart(void* body) {
    reinterpret_cast<void (*)()>(body)();
    return 0;
}

void startThread(void (*body)()) { CreateThread(nullptr, 0, threadStart, reinterpret_cast<void*>(body), 0, nullptr); }

// The protocol keeps standard input and output for itself; whatever else writes to standard
// output (a module, the runtime) goes to standard error instead.
void takeStandardStreams() {
    HANDLE self = GetCurrentProcess();
    DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &protocolIn, 0, FALSE, DUPLICATE_SAME_ACCESS);
    DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &protocolOut, 0, FALSE, DUPLICATE_SAME_ACCESS);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    _dup2(_fileno(stderr), _fileno(stdout));
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// The module file's own name for itself (under Wine, a unix path as a DOS path).
std::string nativePath(const std::string& unixPath) {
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

#else

int protocolIn = -1;
int protocolOut = -1;

constexpr int kSleepMs = 5;  // one sleep on the channel before a look at the pipe

void takeSharedMemory(int fd) {
    void* mapped = mmap(nullptr, sizeof(SharedRegion), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) shared = static_cast<SharedRegion*>(mapped);
}

// The next bytes from the bench: a batch placed in the channel, or what the pipe has.
bool readSome(std::vector<uint8_t>& buffer, size_t& got) {
    for (bool first = true;; first = false) {
        if (shared && awaitBatch(shared->toChild, seenBatches, first ? kSpinBeforeSleepUs : 0, kSleepMs)) {
            if (takeBatch(buffer, got)) return true;
            continue;
        }
        // Looked at without the pipe's lock, which the bench's write takes.
        pollfd p{protocolIn, POLLIN, 0};
        if (poll(&p, 1, shared ? 0 : -1) <= 0) continue;
        const ssize_t n = ::read(protocolIn, buffer.data(), buffer.size());
        if (n > 0) {
            got = static_cast<size_t>(n);
            lastViaShared = false;
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
}

void takeSharedFile(const std::string&) {}  // the Linux gauge host takes a descriptor

bool writeBytes(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(protocolOut, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void endProcess(int code) { _exit(code); }

uint64_t nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void sleepMs(unsigned ms) { usleep(ms * 1000u); }

void startThread(void (*body)()) {
    pthread_t thread;
    // Every signal blocked on it: the module's signals are not this thread's to take.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_create(&thread, nullptr, [](void* f) -> void* { reinterpret_cast<void (*)()>(f)(); return nullptr; },
                   reinterpret_cast<void*>(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_detach(thread);
}

void takeStandardStreams() {
    protocolIn = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    fcntl(protocolIn, F_SETFL, fcntl(protocolIn, F_GETFL) | O_NONBLOCK);
    protocolOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    // A write to a bench that has gone fails rather than ending the child unreported.
    signal(SIGPIPE, SIG_IGN);
}

std::string nativePath(const std::string& path) { return path; }

#endif

// ---- the state ---------------------------------------------------------------------------------

PanelHost* host = nullptr;
double callTimeoutS = kDefaultRoutineTimeoutS;  // --call-timeout S
std::atomic<int> busy{0};            // 1 while a request runs
std::atomic<uint64_t> busySinceMs{0};
std::atomic<bool> writing{false};    // one message at a time on the pipe

struct LoadedModule {
    ModuleFile* file;
    std::string nativePath;  // as the module file names itself
    std::string given;       // as the bench named it
};
std::vector<LoadedModule> modules;
std::vector<GaugeInstance*> gauges;
std::vector<Frame> framesSent;  // by gauge: the last frame the bench has of it
size_t problemsSent = 0;

// Named blocks: one buffer per name for the whole run (a module may keep the address), and the
// texts their pointers point to.
struct BlockBuffer {
    std::vector<uint8_t> bytes;
    std::map<uint32_t, std::string> texts;
};
std::map<std::string, std::unique_ptr<BlockBuffer>> blocks;

bool send(Writer& w) {
    bool expected = false;
    while (!writing.compare_exchange_weak(expected, true)) expected = false;
    const std::vector<uint8_t>& bytes = w.message();
    const bool ok = sendShared(bytes) || writeBytes(bytes.data(), bytes.size());
    writing.store(false);
    return ok;
}

// Requests come in bursts (a State and a Pass at every tick): one read takes what is there.
std::vector<uint8_t> inBuffer(kReadChunkBytes);
size_t inStart = 0, inEnd = 0;

bool readExactly(uint8_t* into, size_t size) {
    size_t at = 0;
    while (at < size) {
        if (inStart == inEnd) {
            size_t got = 0;
            if (!readSome(inBuffer, got)) return false;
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

// A call's facts as the protocol sends them.
Fault faultOf(const ModuleCall& call, const std::string& what) {
    Fault f;
    f.what = what;
    f.module = host ? moduleNumber(host->moduleOf(call)) : -1;
    if (call.gauge && call.gauge->name) f.gauge = call.gauge->name;
    f.element = call.element;
    f.area = call.area;
    if (call.routine) f.routine = call.routine;
    if (call.service) f.service = call.service;
    return f;
}

// Writes the fault and ends the process. From another thread than the one that holds the pipe
// (a crash while a reply is being written), it waits a moment for the pipe, then writes anyway.
[[noreturn]] void reportAndEnd(const Fault& fault, int exitCode) {
    Writer w(static_cast<uint8_t>(Reply::Fault));
    w(fault);
    bool expected = false;
    for (int i = 0; i < kWriteLockTries && !writing.compare_exchange_weak(expected, true); ++i) {
        expected = false;
        sleepMs(1);
    }
    const std::vector<uint8_t>& bytes = w.message();
    writeBytes(bytes.data(), bytes.size());
    endProcess(exitCode);
}

// ---- the last resort ---------------------------------------------------------------------------

std::string unstoppableText() { return bench::timeoutText(callTimeoutS) + " (it could not be stopped)"; }

// A request that outlasts the call timeout and the grace: the guard could not stop the call.
void watchdog() {
    const uint64_t limitMs = static_cast<uint64_t>((callTimeoutS + kLastResortGraceS) * 1000.0);
    for (;;) {
        sleepMs(kWatchdogPollMs);
        if (busy.load() == 0) continue;
        const uint64_t since = busySinceMs.load();
        if (nowMs() - since < limitMs) continue;
        if (busy.load() == 0 || busySinceMs.load() != since) continue;
        reportAndEnd(faultOf(host ? host->calling() : ModuleCall{}, unstoppableText()), kExitHung);
    }
}

#if defined(_WIN32)

DWORD mainThread = 0;

// A crash the guard did not take: on a thread the module started, or outside a guarded call.
LONG WINAPI lastResort(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& e = *info->ExceptionRecord;
    const bool touched = (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || e.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
                         e.NumberParameters >= 2;
    const void* address = touched ? reinterpret_cast<const void*>(e.ExceptionInformation[1]) : e.ExceptionAddress;
    std::string what = crashText(e.ExceptionCode, address);
    if (GetCurrentThreadId() != mainThread) what = "a thread it started " + what;
    reportAndEnd(faultOf(host ? host->calling() : ModuleCall{}, what), kExitCrashed);
}

void installLastResort() {
    mainThread = GetCurrentThreadId();
    SetUnhandledExceptionFilter(lastResort);
}

#else

pthread_t mainThread;

// A crash the guard did not take: on a thread the module started, or outside a guarded call.
void lastResort(int signal, siginfo_t* info, void*) {
    std::string what = crashText(static_cast<unsigned long>(signal), info ? info->si_addr : nullptr);
    if (!pthread_equal(pthread_self(), mainThread)) what = "a thread it started " + what;
    reportAndEnd(faultOf(host ? host->calling() : ModuleCall{}, what), kExitCrashed);
}

#if GAUGE_HOST_UNDER_ASAN
// Built with AddressSanitizer: a fault it finds in a module (a free of the host's buffer, say)
// ends the process through here, after its report, with the call that was running.
extern "C" void __sanitizer_set_death_callback(void (*callback)());
constexpr const char* kSanitizerFault = "crashed: AddressSanitizer stopped it (its report is above)";
void sanitizerFound() {
    reportAndEnd(faultOf(host ? host->calling() : ModuleCall{}, kSanitizerFault), kExitCrashed);
}
#endif

// Installed before the panel host's guard, which hands it what it does not take itself.
void installLastResort() {
#if GAUGE_HOST_UNDER_ASAN
    __sanitizer_set_death_callback(sanitizerFound);
#endif
    mainThread = pthread_self();
    struct sigaction action {};
    action.sa_sigaction = lastResort;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : crashSignals()) sigaction(s, &action, nullptr);
}

#endif

// ---- the requests ------------------------------------------------------------------------------

void beginCall() {
    busySinceMs.store(nowMs());
    busy.store(1);
}

void endCall() { busy.store(0); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

void sendReply(Writer& w) {
    endCall();
    send(w);
}

void writeEffectsNow(Writer& w) {
    Effects effects;
    effects.keyEvents = host->keyEvents();
    host->clearKeyEvents();
    effects.lookupCount = host->lookupCount();
    const std::vector<std::string>& problems = host->problems();
    for (size_t i = problemsSent; i < problems.size(); ++i) effects.problems.push_back(problems[i]);
    problemsSent = problems.size();
    w(effects);
}

void replyError(const std::string& message) {
    Writer w(static_cast<uint8_t>(Reply::Error));
    w.text(message);
    sendReply(w);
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
        host->registerBlock(b.name, NamedBlock{.data = buffer->bytes.data(), .bytes = buffer->bytes.size(), .textFields = {}});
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
    const std::string native = nativePath(path);
    try {
        ModuleFile& file = host->load(native);
        modules.push_back(LoadedModule{&file, file.path().string(), given});
        Writer w(static_cast<uint8_t>(Reply::Loaded));
        std::vector<GaugeInfo> declared;
        for (GAUGEHDR* g : file.gauges()) declared.push_back(describeGauge(*g));
        w(static_cast<uint32_t>(modules.size() - 1), file.linkage()->version, declared);
        writeEffectsNow(w);
        sendReply(w);
    } catch (const ModuleFault&) {
        throw;
    } catch (const std::exception& e) {
        std::string message = replaceAll(e.what(), native, given);
        message = replaceAll(message, std::filesystem::path(native).string(), given);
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
        framesSent.emplace_back();
        Writer w(static_cast<uint8_t>(Reply::Placed));
        w.u32(static_cast<uint32_t>(gauges.size() - 1));
        writeEffectsNow(w);
        sendReply(w);
    } catch (const ModuleFault&) {
        throw;
    } catch (const std::exception& e) {
        replyError(replaceAll(e.what(), m->nativePath, m->given));
    }
}

void pass(Reader& r) {
    const uint32_t n = r.u32();
    std::vector<uint32_t> which;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t g = r.u32();
        if (g >= gauges.size()) return replyError("no gauge " + std::to_string(g) + " is placed");
        which.push_back(g);
    }
    Writer w(static_cast<uint8_t>(Reply::Passed));
    w.u32(n);
    for (uint32_t g : which) writeFrameChange(w, host->pass(*gauges[g]), framesSent[g]);
    writeEffectsNow(w);
    sendReply(w);
}

void click(Reader& r) {
    const uint32_t g = r.u32();
    const int32_t x = r.i32(), y = r.i32();
    const uint32_t bits = r.u32();
    if (g >= gauges.size()) return replyError("no gauge " + std::to_string(g) + " is placed");
    const ClickResult result = host->click(*gauges[g], x, y, bits);
    Writer w(static_cast<uint8_t>(Reply::Clicked));
    w(result.area, result.returned);
    writeEffectsNow(w);
    sendReply(w);
}

void bitmapIds(Reader& r) {
    LoadedModule* m = moduleAt(r.u32());
    if (!m) return replyError("no such module is loaded");
    Writer w(static_cast<uint8_t>(Reply::BitmapIds));
    w(m->file->bitmapIds());
    sendReply(w);
}

void bitmap(Reader& r) {
    LoadedModule* m = moduleAt(r.u32());
    const int32_t id = r.i32();
    if (!m) return replyError("no such module is loaded");
    const std::vector<uint8_t> bytes = m->file->bitmapResource(id);
    Writer w(static_cast<uint8_t>(Reply::Bitmap));
    w.run(bytes.data(), bytes.size());
    sendReply(w);
}

// The guard stopped a call: its facts go to the bench, and the child ends.
[[noreturn]] void reportGuarded() {
    reportAndEnd(faultOf(host->faultCall(), host->faultWhat()), host->faultTimedOut() ? kExitHung : kExitCrashed);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--call-timeout") == 0) {
            const double s = std::atof(argv[i + 1]);
            if (s > 0) callTimeoutS = s;
        }
        if (std::strcmp(argv[i], "--shared-memory") == 0) takeSharedMemory(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--shared-memory-file") == 0) takeSharedFile(argv[i + 1]);
    }
    takeStandardStreams();
    installLastResort();
    startThread(watchdog);

    Writer hello(static_cast<uint8_t>(Reply::Hello));
    for (char c : kGreeting) hello.u8(static_cast<uint8_t>(c));
    hello.u32(kProtocolVersion);
    if (!send(hello)) return 1;

    auto panelHost = std::make_unique<PanelHost>();
    panelHost->setCallbackTimeout(callTimeoutS);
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
                        reportAndEnd(faultOf(ModuleCall{}, std::string("could not read the panel state the bench sent: ") + e.what()),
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
                    try {
                        panelHost->close();  // kill and deinit routines
                    } catch (const ModuleFault&) {
                        reportGuarded();
                    }
                    panelHost.reset();
                    host = nullptr;
                    Writer bye(static_cast<uint8_t>(Reply::Bye));
                    sendReply(bye);
#if defined(_WIN32)
                    FlushFileBuffers(protocolOut);
#endif
                    return 0;
                }
                default: replyError("unknown request " + std::to_string(r.type())); break;
            }
        } catch (const ModuleFault&) {
            reportGuarded();
        } catch (const std::exception& e) {
            replyError(e.what());
        }
    }
}
