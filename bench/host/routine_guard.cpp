#include "routine_guard.h"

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
#endif

namespace bench {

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

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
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
    thread_local bool done = false;
    if (done) return;
    done = true;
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

void onSignal(int signal, siginfo_t* info, void*) {
    if (active.armed && pthread_equal(pthread_self(), active.thread)) {
        active.armed = 0;
        active.signalNumber = signal;
        active.address = info ? info->si_addr : nullptr;
        siglongjmp(active.resume, 1);
    }
    if (signal == timeoutSignal()) return;  // a late watchdog signal: the call has returned
    // Not in a module's routine: the bench's own fault, for the handler that was there before.
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
        if (kFaultSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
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

std::string signalText(int signal, void* address) {
    char where[32];
    std::snprintf(where, sizeof where, "%p", address);
    switch (signal) {
        case SIGSEGV: return std::string("crashed: it touched memory it may not (SIGSEGV at ") + where + ")";
        case SIGBUS: return std::string("crashed: a bus error (SIGBUS at ") + where + ")";
        case SIGFPE: return std::string("crashed: an arithmetic fault such as a division by zero (SIGFPE at ") + where + ")";
        case SIGILL: return std::string("crashed: an illegal instruction (SIGILL at ") + where + ")";
        default: return "crashed (signal " + std::to_string(signal) + ")";
    }
}

}  // namespace

#endif

#if defined(_WIN32)
struct RoutineGuard::Watchdog {};
#else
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

RoutineGuard::RoutineGuard(std::function<std::string(const RoutineCall&)> describe,
                           std::function<std::string(const void*)> explain)
    : describe_(std::move(describe)), explain_(std::move(explain)) {
#if !defined(_WIN32)
    install();
#endif
}

RoutineGuard::~RoutineGuard() {
    watchdog_.reset();
#if !defined(_WIN32)
    uninstall();
#endif
}

void RoutineGuard::setTimeoutSeconds(double seconds) {
    timeoutS_ = seconds > 0.0 ? seconds : 0.0;
    watchdog_.reset();  // the next call starts one with the new limit
}

RoutineGuard::Nesting::Nesting(RoutineGuard& g, const RoutineCall& c) : guard(g) {
    guard.calls_.push_back(c);
    ++guard.depth_;
}

RoutineGuard::Nesting::~Nesting() {
    --guard.depth_;
    guard.calls_.pop_back();
}

void RoutineGuard::runOutermost(const RoutineCall& call, const std::function<void()>& f) {
#if defined(_WIN32)
    Nesting nesting(*this, call);
    f();
#else
    if (timeoutS_ > 0.0 && !watchdog_) watchdog_ = std::make_unique<Watchdog>(timeoutS_);
    calls_.assign(1, call);
    depth_ = 1;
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
        f();
        if (watchdog_) watchdog_->inCall.store(false);
        active.armed = 0;
        depth_ = 0;
        calls_.clear();
        return;
    }
    // Back from a signal: the innermost routine running then is the one that faulted.
    if (watchdog_) watchdog_->inCall.store(false);
    const RoutineCall faulted = calls_.back();
    const int signal = active.signalNumber;
    std::string what = signal == timeoutSignal()
                           ? "did not return within " + [this] {
                                 char text[32];
                                 std::snprintf(text, sizeof text, "%g s", timeoutS_);
                                 return std::string(text);
                             }() + " (--callback-timeout)"
                           : signalText(signal, active.address);
    if (signal == SIGSEGV || signal == SIGBUS) {
        if (std::string meaning = explain_ ? explain_(active.address) : ""; !meaning.empty()) what = meaning;
    }
    depth_ = 0;
    calls_.clear();
    fault_ = describe_(faulted) + " " + what;
    throw ModuleFault(fault_);
#endif
}

}  // namespace bench
