/*
 * Runs jobs on worker threads fed from a bounded queue. submit() adds a job and wakes one worker;
 * work() takes jobs from the front until the destructor sets stopping_; wait() blocks until
 * nothing is queued or running. The queue, the counters and the failure are guarded by mutex_,
 * which is released while a job runs.
 */
#include "bench/render/drawing_pool.h"

namespace bench {

namespace {
constexpr size_t kWaitingJobsPerWorker = 4;
}  // namespace

unsigned DrawingPool::processors() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

DrawingPool::DrawingPool(unsigned workers)
    : workers_(workers == 0 ? processors() : workers), maxWaiting_(kWaitingJobsPerWorker * workers_) {
    if (workers_ == 1) return;
    threads_.reserve(workers_);
    for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
}

DrawingPool::~DrawingPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker about to sleep cannot miss it.
        stopping_ = true;
        waiting_.clear();
    }
    jobReady_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void DrawingPool::rethrowFailure() {
    if (!failure_) return;
    std::exception_ptr failure = failure_;
    // Cleared first, so a failure is reported once and the pool can take jobs again.
    failure_ = nullptr;
    std::rethrow_exception(failure);
}

void DrawingPool::submit(std::function<void()> job) {
    if (threads_.empty()) {
        job();
        return;
    }
    std::unique_lock lock(mutex_);
    // With 4 workers, the caller waits here once 16 jobs are queued.
    roomOrIdle_.wait(lock, [this] { return waiting_.size() < maxWaiting_ || failure_; });
    rethrowFailure();
    waiting_.push_back(std::move(job));
    lock.unlock();
    jobReady_.notify_one();
}

void DrawingPool::wait() {
    if (threads_.empty()) return;
    std::unique_lock lock(mutex_);
    roomOrIdle_.wait(lock, [this] { return (waiting_.empty() && running_ == 0) || (failure_ && running_ == 0); });
    rethrowFailure();
}

void DrawingPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        std::function<void()> job = std::move(waiting_.front());
        waiting_.pop_front();
        ++running_;
        roomOrIdle_.notify_all();
        lock.unlock();
        std::exception_ptr failed;
        try {
            job();
        } catch (...) {
            failed = std::current_exception();
        }
        // Releases what the job captured before running_ falls, so wait() cannot return while that
        // is still alive.
        job = nullptr;
        lock.lock();
        --running_;
        if (failed && !failure_) {
            failure_ = failed;
            waiting_.clear();
        }
        roomOrIdle_.notify_all();
    }
}

}  // namespace bench
