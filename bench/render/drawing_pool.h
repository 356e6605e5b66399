// Drawing work spread over threads: jobs are started in the order they are handed in, by a fixed
// number of workers; with one worker there are no threads and each job runs at once, on the
// caller's thread. A job that throws stops the pool: the jobs not yet started are dropped and the
// first failure comes out of the next submit() or of wait().
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class DrawingPool {
public:
    // `workers` 0 takes one a processor. Jobs waiting to start are held to a few a worker: the
    // caller is held up in submit() rather than letting them pile up.
    explicit DrawingPool(unsigned workers);
    ~DrawingPool();  // waits for the jobs started; drops the others
    DrawingPool(const DrawingPool&) = delete;
    DrawingPool& operator=(const DrawingPool&) = delete;

    unsigned workers() const { return workers_; }
    void submit(std::function<void()> job);
    // Returns when every job handed in has finished; rethrows the first failure.
    void wait();

    // One a processor (at least one).
    static unsigned processors();

private:
    void work();
    void rethrowFailure();  // with mutex_ held

    unsigned workers_;
    size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable jobReady_, roomOrIdle_;
    std::deque<std::function<void()>> waiting_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace bench
