// The side worker: each job runs once and is done when wait() returns, whether the worker was
// spinning for it or had gone to sleep; a job's exception reaches the caller; the worker ends with
// its owner whatever it was doing.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "bench/sim/side_worker.h"

namespace {

using bench::sim::SideWorker;

struct Counter {
    int runs = 0;
    static void add(void* context) { ++static_cast<Counter*>(context)->runs; }
};

TEST(SideWorker, EachJobIsDoneWhenTheWaitReturnsAfterASpinOrASleep) {
    SideWorker worker;
    Counter counter;
    for (int i = 0; i < 1000; ++i) {
        worker.start(&Counter::add, &counter);
        worker.wait();
        ASSERT_EQ(counter.runs, i + 1);
    }
    // Long enough that the worker has gone to sleep: a job still wakes it.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker.start(&Counter::add, &counter);
        worker.wait();
    }
    EXPECT_EQ(counter.runs, 1003);
}

TEST(SideWorker, AJobsExceptionReachesTheCallerAndTheNextJobRuns) {
    SideWorker worker;
    worker.start([](void*) { throw std::runtime_error("no station"); }, nullptr);
    EXPECT_THROW(
        {
            try {
                worker.wait();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "no station");
                throw;
            }
        },
        std::runtime_error);
    Counter counter;
    worker.start(&Counter::add, &counter);
    EXPECT_NO_THROW(worker.wait());
    EXPECT_EQ(counter.runs, 1);
}

TEST(SideWorker, EndsWithItsOwnerAwakeOrAsleep) {
    { SideWorker spinning; }
    {
        SideWorker sleeping;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SUCCEED();
}

}  // namespace
