#include "routine_guard.h"

#include "element_names.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <mutex>
#include <thread>
#else
#include <windows.h>

#include <float.h>
#include <malloc.h>

#include <atomic>
#endif

namespace bench {

namespace {

// Every kind of crash the guards take, with what it means: a signal on Linux, an exception code
// on Windows. The wording is the same whichever build ran the module.
struct CrashKind {
    unsigned long kind;  // signal number or exception code
    const char* meaning;
};
constexpr const char* kArithmetic = "an arithmetic fault such as a division by zero";
constexpr const char* kMemory = "it touched memory it may not";
constexpr const char* kIllegal = "an illegal instruction";
constexpr CrashKind kCrashKinds[] = {
#if defined(_WIN32)
    {EXCEPTION_ACCESS_VIOLATION,       kMemory},
    {EXCEPTION_IN_PAGE_ERROR,          "memory it touched could not be read in"},
    {EXCEPTION_STACK_OVERFLOW,         "it ran out of stack"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO,     kArithmetic},
    {EXCEPTION_INT_OVERFLOW,           kArithmetic},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO,     kArithmetic},
    {EXCEPTION_FLT_INVALID_OPERATION,  kArithmetic},
    {EXCEPTION_FLT_OVERFLOW,           kArithmetic},
    {EXCEPTION_FLT_UNDERFLOW,          kArithmetic},
    {EXCEPTION_FLT_INEXACT_RESULT,     kArithmetic},
    {EXCEPTION_FLT_DENORMAL_OPERAND,   kArithmetic},
    {EXCEPTION_FLT_STACK_CHECK,        kArithmetic},
    {EXCEPTION_ILLEGAL_INSTRUCTION,    kIllegal},
    {EXCEPTION_PRIV_INSTRUCTION,       kIllegal},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED,  "it went past an array's bounds"},
    {EXCEPTION_DATATYPE_MISALIGNMENT,  "it touched misaligned data"},
#else
    {SIGSEGV, kMemory},
    {SIGBUS,  "it touched memory it may not (a bus error)"},
    {SIGFPE,  kArithmetic},
    {SIGILL,  kIllegal},
    {SIGABRT, "it aborted (the C library found it damaged the heap, or it called abort)"},
#endif
};

const char* crashMeaning(unsigned long kind) {
    for (const CrashKind& k : kCrashKinds)
        if (k.kind == kind) return k.meaning;
    return nullptr;
}

}  // namespace

std::string crashText(unsigned long kind, const void* address) {
    char where[64];
#if defined(_WIN32)
    std::snprintf(where, sizeof where, "exception 0x%08lX at 0x%08X", kind, static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
#else
    const char* name = sigabbrev_np(static_cast<int>(kind));
    if (kind == SIGABRT) {
        std::snprintf(where, sizeof where, "SIGABRT");
    } else {
        std::snprintf(where, sizeof where, "SIG%s at %p", name ? name : "?", address);
    }
#endif
    const char* meaning = crashMeaning(kind);
    return std::string("crashed: ") + (meaning ? std::string(meaning) + " " : "") + "(" + where + ")";
}

std::string faultMessage(const std::string& module, const std::string& gauge, int element, int area,
                         const std::string& routine, const std::string& service, const std::string& what) {
    std::string text = module.empty() ? "a module" : module;
    if (!gauge.empty()) text += ": gauge " + gauge;
    if (element >= 0) {
        const std::string name = elementName(gauge, element);
        text += ", element " + std::to_string(element) + (name.empty() ? "" : " (" + name + ")");
    }
    if (area >= 0) text += ", mouse area " + std::to_string(area);
    if (!routine.empty()) text += (gauge.empty() && element < 0 && area < 0 ? ": " : ", ") + routine;
    if (!service.empty()) text += ", in the service " + service;
    return text + ": " + what;
}

#if !defined(_WIN32)

namespace {

// The one guard whose module runs now, with where its outermost call began. Signals reach the
// process, not an object: the state a handler reads is plain and set before module code runs.
struct Active {
    sigjmp_buf resume;
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t signalNumber = 0;
    void* volatile address = nullptr;
    pthread_t thread{};
};
Active active;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A real-time signal of its own: SIGALRM belongs to others (libFuzzer's time limit among them).
int timeoutSignal() { return SIGRTMIN + 3; }
struct sigaction previous[sizeof kFaultSignals / sizeof kFaultSignals[0]];
struct sigaction previousTimeout;
int guards = 0;  // guards alive: the handlers stay installed while there is one
constexpr size_t kAltStackBytes = 256 * 1024;  // room for the handler after a stack overflow

// The thread that runs module routines gets a signal stack, so that the handler runs after a
// stack overflow too; one that has one already (the sanitizer gives every thread its own, and
// frees it when the thread ends) keeps it.
void ensureSignalStack() {
    // A word, not a byte: valgrind on i386 faults on a thread-local byte at the very end of the
    // thread's segment, where a lone bool lands, and scripts/profile-pass.sh runs under it.
    thread_local int done = 0;
    if (done) return;
    done = 1;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    // Kept for the thread's life: the kernel may switch to it at any moment until then.
    void* memory = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    sigaltstack(&stack, nullptr);
}

void onSignal(int signal, siginfo_t* info, void* context) {
    if (active.armed && pthread_equal(pthread_self(), active.thread)) {
        active.armed = 0;
        active.signalNumber = signal;
        active.address = info ? info->si_addr : nullptr;
        siglongjmp(active.resume, 1);
    }
    if (signal == timeoutSignal()) return;  // a late watchdog signal: the call has returned
    // Not in a module's routine (another thread, or the bench's own fault): for the handler that
    // was there before, called now when there was one, else as the signal comes again.
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
        if (kFaultSignals[i] != signal) continue;
        const struct sigaction& before = previous[i];
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
            before.sa_sigaction(signal, info, context);
            return;
        }
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
        sigaction(signal, &before, nullptr);
    }
}

void install() {
    if (guards++ > 0) return;
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
        sigaction(kFaultSignals[i], &action, &previous[i]);
    }
    sigaction(timeoutSignal(), &action, &previousTimeout);
}

void uninstall() {
    if (--guards > 0) return;
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
        sigaction(kFaultSignals[i], &previous[i], nullptr);
    }
    sigaction(timeoutSignal(), &previousTimeout, nullptr);
}

}  // namespace

std::span<const int> crashSignals() { return kFaultSignals; }

#endif

#if !defined(_WIN32)
// Counts outermost calls; one that is still the same call after the limit gets the timeout signal.
struct RoutineGuard::Watchdog {
    explicit Watchdog(double limitS) : limitS(limitS), thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    void watch() {
        std::unique_lock<std::mutex> lock(mutex);
        uint64_t seenSerial = 0;
        auto seenSince = std::chrono::steady_clock::now();
        while (!stop) {
            wake.wait_for(lock, std::chrono::duration<double>(std::min(0.1, limitS / 10.0)));
            if (stop) break;
            const uint64_t serial = callSerial.load();
            const auto now = std::chrono::steady_clock::now();
            if (!inCall.load() || serial != seenSerial) {
                seenSerial = serial;
                seenSince = now;
                continue;
            }
            if (std::chrono::duration<double>(now - seenSince).count() >= limitS) {
                pthread_kill(active.thread, timeoutSignal());
                seenSince = now;
            }
        }
    }
    const double limitS;
    std::atomic<uint64_t> callSerial{0};
    std::atomic<bool> inCall{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;  // last: it starts once the rest is in place
};
#endif

#if defined(_WIN32)

namespace {

// The one guard whose module runs now, with where its outermost call began. The exception
// handler and the watchdog each claim a fault by moving `state` from armed to taken; the one that
// wins sends the thread to resumeAtStart, the other leaves it be.
constexpr LONG kIdle = 0;
constexpr LONG kArmed = 1;
constexpr LONG kTaken = 2;

struct Active {
    void* resume[5] = {};  // __builtin_setjmp's buffer
    volatile LONG state = kIdle;
    volatile DWORD threadId = 0;
    HANDLE thread = nullptr;  // the same thread, for the watchdog to stop and redirect
    DWORD threadOfHandle = 0;
    void* resumeStack = nullptr;                 // where resumeAtStart runs: below the outermost call's frame
    void* sehHead = nullptr;     // the SEH chain as the outermost call began
    DWORD code = 0;
    void* address = nullptr;  // access violations: the address touched; otherwise the instruction's
    volatile bool timedOut = false;
};
Active active;
void* vectoredHandler = nullptr;
int guards = 0;  // guards alive: the handler stays installed while there is one
constexpr DWORD kDirectionFlag = 0x400;
constexpr DWORD kTrapFlag = 0x100;
constexpr uintptr_t kResumeStackMargin = 256;  // between the outermost call's frame and the stub's

// Where a crashed or overdue thread is sent: back to where its outermost call began, with no
// unwinding of the frames in between (the module's have no unwind information to trust).
[[noreturn]] __attribute__((noinline)) void resumeAtStart() { __builtin_longjmp(active.resume, 1); }

// An address below the caller's frame, for resumeAtStart to run at: the stack there belonged to
// the routine, which will not run again.
__attribute__((noinline)) void* stackBelowCaller() {
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // As if called: the return address slot 4 bytes under a 16-byte boundary.
    return reinterpret_cast<void*>(((frame - kResumeStackMargin) & ~uintptr_t{15}) - 4);
}

// The head of the thread's SEH chain (NtCurrentTeb()->NtTib.ExceptionList, at fs:[0]).
void* sehHead() {
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void setSehHead(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

void sendToResume(CONTEXT& context) {
    context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&resumeAtStart));
    context.Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(active.resumeStack));
    context.EFlags &= ~(kDirectionFlag | kTrapFlag);  // compiled code expects the direction flag clear
}

bool isCrash(DWORD code) { return crashMeaning(code) != nullptr; }

// First in line for every exception of the process; takes only a crash of the guarded thread
// while a guarded call runs, and resumes it at resumeAtStart. It comes before any SEH handler,
// so a fault a module would have caught with its own __try is taken as a crash too.
LONG CALLBACK onException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& e = *info->ExceptionRecord;
    if (!isCrash(e.ExceptionCode) || GetCurrentThreadId() != active.threadId) return EXCEPTION_CONTINUE_SEARCH;
    if (InterlockedCompareExchange(&active.state, kTaken, kArmed) != kArmed) return EXCEPTION_CONTINUE_SEARCH;
    active.code = e.ExceptionCode;
    const bool touched = (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || e.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
                         e.NumberParameters >= 2;
    active.address = touched ? reinterpret_cast<void*>(e.ExceptionInformation[1]) : e.ExceptionAddress;
    sendToResume(*info->ContextRecord);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The images whose code the watchdog does not interrupt unless it must: the bench's own (a host
// service halfway through changing its tables) and the system's (a heap or loader lock held).
HMODULE ownImages[10] = {};

void findOwnImages() {
    const char* names[] = {"ntdll.dll", "kernel32.dll", "kernelbase.dll", "msvcrt.dll", "ucrtbase.dll",
                           "user32.dll", "gdi32.dll", "win32u.dll", "advapi32.dll"};
    ownImages[0] = GetModuleHandleA(nullptr);
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) ownImages[i + 1] = GetModuleHandleA(names[i]);
}

// Takes no lock: the thread it asks about is stopped, maybe holding one.
bool inModuleCode(DWORD instruction) {
    MEMORY_BASIC_INFORMATION m{};
    if (!VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(instruction)), &m, sizeof m) || m.Type != MEM_IMAGE)
        return false;
    for (HMODULE own : ownImages) {
        if (own && m.AllocationBase == own) return false;
    }
    return true;
}

void install() {
    if (guards++ > 0) return;
    findOwnImages();
    vectoredHandler = AddVectoredExceptionHandler(1, onException);
}

void uninstall() {
    if (--guards > 0) return;
    if (vectoredHandler) RemoveVectoredExceptionHandler(vectoredHandler);
    vectoredHandler = nullptr;
    if (active.thread) CloseHandle(active.thread);
    active.thread = nullptr;
    active.threadOfHandle = 0;
}

// The calling thread becomes the guarded one (a handle for the watchdog is opened once per thread).
void adoptThisThread() {
    const DWORD id = GetCurrentThreadId();
    active.threadId = id;
    if (active.thread && active.threadOfHandle == id) return;
    if (active.thread) CloseHandle(active.thread);
    active.thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, id);
    active.threadOfHandle = id;
}

}  // namespace

// Counts outermost calls; one that is still the same call after the limit is stopped, sent to
// resumeAtStart and let go. It waits for the thread to be in a module's code (a few tries), so
// as not to leave a lock of the bench or the system held for ever.
struct RoutineGuard::Watchdog {
    explicit Watchdog(double limitS) : limitS(limitS) {
        stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, &Watchdog::start, this, 0, nullptr);
    }
    ~Watchdog() {
        SetEvent(stop);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        CloseHandle(stop);
    }
    static DWORD WINAPI start(void* self) {
        static_cast<Watchdog*>(self)->watch();
        return 0;
    }
    void watch() {
        const DWORD pollMs = static_cast<DWORD>(std::max(1.0, std::min(100.0, limitS * 100.0)));
        uint64_t seenSerial = 0;
        auto seenSince = std::chrono::steady_clock::now();
        int tries = 0;
        while (WaitForSingleObject(stop, pollMs) == WAIT_TIMEOUT) {
            const uint64_t serial = callSerial.load();
            const auto now = std::chrono::steady_clock::now();
            if (!inCall.load() || serial != seenSerial) {
                seenSerial = serial;
                seenSince = now;
                tries = 0;
                continue;
            }
            if (std::chrono::duration<double>(now - seenSince).count() < limitS) continue;
            if (interrupt(serial, tries++ >= kTriesBeforeAnywhere)) {
                seenSince = now;
                tries = 0;
            }
        }
    }
    // Whether the thread was sent to resumeAtStart.
    bool interrupt(uint64_t serial, bool anywhere) {
        const HANDLE target = active.thread;
        if (!target || SuspendThread(target) == static_cast<DWORD>(-1)) return false;
        bool sent = false;
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        // The context is read before anything is decided: that waits until the thread has stopped.
        if (GetThreadContext(target, &context) && callSerial.load() == serial && (anywhere || inModuleCode(context.Eip)) &&
            InterlockedCompareExchange(&active.state, kTaken, kArmed) == kArmed) {
            active.timedOut = true;
            sendToResume(context);
            sent = SetThreadContext(target, &context) != 0;
            if (!sent) {
                active.timedOut = false;
                InterlockedExchange(&active.state, kArmed);
            }
        }
        ResumeThread(target);
        return sent;
    }
    static constexpr int kTriesBeforeAnywhere = 10;
    const double limitS;
    std::atomic<uint64_t> callSerial{0};
    std::atomic<bool> inCall{false};
    HANDLE stop = nullptr;
    HANDLE thread = nullptr;
};

#endif

RoutineGuard::RoutineGuard(std::function<std::string(const ModuleCall&, const std::string&)> describe,
                           std::function<std::string(const void*)> explain)
    : describe_(std::move(describe)), explain_(std::move(explain)) {
    setGuarding(true);
}

RoutineGuard::~RoutineGuard() {
    watchdog_.reset();
    setGuarding(false);
}

void RoutineGuard::setGuarding(bool on) {
    if (on == guarding_) return;
    guarding_ = on;
    if (on) {
        install();
    } else {
        watchdog_.reset();
        uninstall();
    }
}

void RoutineGuard::setTimeoutSeconds(double seconds) {
    timeoutS_ = seconds > 0.0 ? seconds : 0.0;
    watchdog_.reset();  // the next call starts one with the new limit
}

RoutineGuard::Nesting::Nesting(RoutineGuard& g, const ModuleCall& c) : guard(g), depth(g.depth_) {
    if (depth < kMaxDepth) {
        guard.calls_[depth] = c;
        guard.calls_[depth + 1] = ModuleCall{};
    }
    guard.depth_ = depth + 1;
}

RoutineGuard::Nesting::~Nesting() {
    if (guard.depth_ == 0) return;  // a fault has ended every call
    guard.depth_ = depth;
    if (depth < kMaxDepth) guard.calls_[depth] = ModuleCall{};
}

const ModuleCall& RoutineGuard::current() const {
    static const ModuleCall none;
    const int depth = depth_;
    return depth > 0 ? calls_[std::min(depth, kMaxDepth) - 1] : none;
}

void RoutineGuard::setService(const char* service) {
    const int depth = depth_;
    if (depth > 0) calls_[std::min(depth, kMaxDepth) - 1].service = service;
}

const char* RoutineGuard::service() const { return current().service; }

void RoutineGuard::thrown(const char* what) {
    reportFault(what ? std::string("let an exception out: ") + what : std::string("let an exception out"));
}

std::string timeoutText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return "did not return within " + std::string(text);
}

void RoutineGuard::reportFault(const std::string& what) {
    // The innermost routine running then is the one that faulted.
    faultCall_ = current();
    faultWhat_ = what;
    depth_ = 0;
    for (ModuleCall& c : calls_) c = ModuleCall{};
    fault_ = describe_(faultCall_, what);
    throw ModuleFault(fault_);
}

void RoutineGuard::runOutermost(const ModuleCall& call, const std::function<void()>& routine) {
    if (timeoutS_ > 0.0 && !watchdog_) watchdog_ = std::make_unique<Watchdog>(timeoutS_);
    calls_[0] = call;
    calls_[1] = ModuleCall{};
    depth_ = 1;
    // An exception out of the routine itself is its fault too.
    const auto f = [&] { faultOnException(routine); };
#if defined(_WIN32)
    adoptThisThread();
    active.resumeStack = stackBelowCaller();
    active.sehHead = sehHead();
    active.timedOut = false;
    active.code = 0;
    if (__builtin_setjmp(active.resume) == 0) {
        callArmed(f);
        depth_ = 0;
        calls_[0] = ModuleCall{};
        return;
    }
    // Back from resumeAtStart. The SEH chain still names records in the abandoned frames.
    setSehHead(active.sehHead);
    if (active.code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();  // the stack's guard page again
    _fpreset();  // the routine may have left values on the x87 stack
    if (watchdog_) watchdog_->inCall.store(false);
    InterlockedExchange(&active.state, kIdle);
    faultTimedOut_ = active.timedOut;
    std::string what = faultTimedOut_ ? timeoutText(timeoutS_) : crashText(active.code, active.address);
    if (active.code == EXCEPTION_ACCESS_VIOLATION || active.code == EXCEPTION_IN_PAGE_ERROR) {
        if (std::string meaning = explain_ ? explain_(active.address) : ""; !meaning.empty()) what = meaning;
    }
    reportFault(what);
#else
    active.thread = pthread_self();
    ensureSignalStack();
    // No mask to save: the handler blocks nothing (SA_NODEFER, empty mask), so a jump out of it
    // leaves the mask as it was.
    if (sigsetjmp(active.resume, 0) == 0) {
        active.armed = 1;
        if (watchdog_) {
            watchdog_->callSerial.fetch_add(1);
            watchdog_->inCall.store(true);
        }
        try {
            f();
        } catch (...) {
            if (watchdog_) watchdog_->inCall.store(false);
            active.armed = 0;
            depth_ = 0;
            throw;
        }
        if (watchdog_) watchdog_->inCall.store(false);
        active.armed = 0;
        depth_ = 0;
        calls_[0] = ModuleCall{};
        return;
    }
    // Back from a signal.
    if (watchdog_) watchdog_->inCall.store(false);
    const int signal = active.signalNumber;
    faultTimedOut_ = signal == timeoutSignal();
    std::string what = faultTimedOut_ ? timeoutText(timeoutS_) : crashText(static_cast<unsigned long>(signal), active.address);
    if (signal == SIGSEGV || signal == SIGBUS) {
        if (std::string meaning = explain_ ? explain_(active.address) : ""; !meaning.empty()) what = meaning;
    }
    reportFault(what);
#endif
}

#if defined(_WIN32)
// Apart from runOutermost, whose frame __builtin_setjmp marks: the call between arming and
// disarming, disarmed also when f throws.
void RoutineGuard::callArmed(const std::function<void()>& f) {
    if (watchdog_) {
        watchdog_->callSerial.fetch_add(1);
        watchdog_->inCall.store(true);
    }
    InterlockedExchange(&active.state, kArmed);
    try {
        f();
    } catch (...) {
        InterlockedExchange(&active.state, kIdle);
        if (watchdog_) watchdog_->inCall.store(false);
        depth_ = 0;
        throw;
    }
    InterlockedExchange(&active.state, kIdle);
    if (watchdog_) watchdog_->inCall.store(false);
}
#endif

}  // namespace bench
