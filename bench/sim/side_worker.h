// A second thread for part of one step: the caller hands it a job, does its own share meanwhile,
// and waits for it. For work of a few microseconds a time, where starting a thread or a pool's
// queue would cost more than the work: the worker spins briefly for the next job, then sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace bench::sim {

class SideWorker {
public:
    // Whether a worker pays here: more than two processors for this process (on fewer the
    // worker's spinning takes the time the other threads need).
    static bool worthwhile();

    SideWorker();
    ~SideWorker();
    SideWorker(const SideWorker&) = delete;
    SideWorker& operator=(const SideWorker&) = delete;

    // `job(context)` on the worker; the caller goes on until wait().
    void start(void (*job)(void*), void* context);
    // Until the job is done; rethrows what it threw.
    void wait();
    // Until the job is done, whatever it threw: for a caller on its way out (see Joined).
    void finish() noexcept;

    // The job of `worker` (none: no worker) done by the end of the scope, however the scope ends:
    // the job reads what the scope holds.
    struct Joined {
        SideWorker* worker;
        ~Joined() {
            if (worker) worker->finish();
        }
    };

private:
    void work();

    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    std::exception_ptr error_;
    std::atomic<uint32_t> posted_{0};
    std::atomic<uint32_t> done_{0};
    std::atomic<bool> sleeping_{false};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;  // last: it starts once everything it reads is there
};

}  // namespace bench::sim
