#include "bench/sim/side_worker.h"

#include <sched.h>

#include <chrono>

namespace bench::sim {

namespace {

// How long the worker looks for the next job before it sleeps: a flight's ticks come tens of
// microseconds apart when it runs as fast as it can.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(300);
// How often the caller, waiting for the job, lets another thread run: the worker may have been
// put off its processor.
constexpr unsigned kWaitTurnsBeforeYield = 4000;

inline void pause() { __builtin_ia32_pause(); }

}  // namespace

bool SideWorker::worthwhile() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) > 2;
}

SideWorker::SideWorker() : thread_([this] { work(); }) {}

SideWorker::~SideWorker() {
    stopping_.store(true);
    posted_.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
    }
    wake_.notify_one();
    thread_.join();
}

void SideWorker::start(void (*job)(void*), void* context) {
    job_ = job;
    context_ = context;
    error_ = nullptr;
    posted_.fetch_add(1);
    if (sleeping_.load()) {
        // Taken so that the notice cannot fall between the worker's look and its sleep.
        { std::lock_guard lock(mutex_); }
        wake_.notify_one();
    }
}

void SideWorker::finish() noexcept {
    const uint32_t posted = posted_.load(std::memory_order_relaxed);
    for (unsigned turn = 1; done_.load(std::memory_order_acquire) != posted; ++turn) {
        pause();
        if (turn % kWaitTurnsBeforeYield == 0) std::this_thread::yield();
    }
}

void SideWorker::wait() {
    finish();
    if (error_) std::rethrow_exception(error_);
}

void SideWorker::work() {
    uint32_t seen = 0;
    for (;;) {
        uint32_t posted = posted_.load(std::memory_order_acquire);
        const auto spinUntil = std::chrono::steady_clock::now() + kSpinBeforeSleep;
        for (unsigned turn = 1; posted == seen; ++turn) {
            if (turn % 16 == 0 && std::chrono::steady_clock::now() >= spinUntil) break;
            pause();
            posted = posted_.load(std::memory_order_acquire);
        }
        if (posted == seen) {
            std::unique_lock lock(mutex_);
            sleeping_.store(true);
            wake_.wait(lock, [&] { return posted_.load() != seen; });
            sleeping_.store(false);
            continue;
        }
        seen = posted;
        if (stopping_.load()) return;
        try {
            job_(context_);
        } catch (...) {
            error_ = std::current_exception();
        }
        done_.store(seen, std::memory_order_release);
    }
}

}  // namespace bench::sim
