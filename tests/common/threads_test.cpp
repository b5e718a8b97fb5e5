/*
 * Exercises the thread base class, the condition wrapper and the owner-tracking mutex with real
 * threads and real time. State that a worker and the test body share is atomic, and the test polls
 * it through WaitUntil instead of sleeping for a guessed time. Where a test must show that
 * something did not happen, it sleeps briefly and then checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "common/basic_thread.h"
#include "common/cond.h"
#include "common/mutex.h"
#include "support/bounded_thread.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

class CountingThread : public common::BasicThread {
  public:
    // The worker must end here, while runs, hold_ms and Run() still exist. A failed ASSERT leaves
    // a test early with the thread running, and this covers that path too.
    ~CountingThread() override {
        if (IsRun())
            Stop();
    }
    void Run() override {
        in_run = true;
        runs++;
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms.load()));
        in_run = false;
    }
    std::atomic<int> runs{0};
    std::atomic<int> hold_ms{0};
    std::atomic<bool> in_run{false};
};

TEST(BasicThread, StartRunsLoopAndSecondStartIsRefused) {
    CountingThread t;
    auto t0 = Clock::now();
    ASSERT_TRUE(t.Start());
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1500));  // the report is not lost
    EXPECT_TRUE(t.IsRun());
    EXPECT_FALSE(t.Start());
    ASSERT_TRUE(kxtest::WaitUntil([&] { return t.runs >= 3; }));
    t.Stop();
    EXPECT_FALSE(t.IsRun());
}

TEST(BasicThread, StopWaitsForCurrentRun) {
    CountingThread t;
    t.hold_ms = 100;
    ASSERT_TRUE(t.Start());
    // Stop() has to arrive in the middle of a pass. Only then does a cleared in_run show that it
    // waited for the rest of the 100 ms.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return t.in_run.load(); }));
    t.Stop();
    EXPECT_FALSE(t.in_run);
}

TEST(BasicThread, CanBeRestartedAfterStop) {
    CountingThread t;
    ASSERT_TRUE(t.Start());
    t.Stop();
    // The counter is not reset by a restart, so progress is judged against this value.
    int before = t.runs;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(kxtest::WaitUntil([&] { return t.runs != before; }));
    t.Stop();
}

class SelfStoppingThread : public common::BasicThread {
  public:
    void Run() override {
        passes++;
        Stop();  // detaches: nobody joins this thread
    }
    std::atomic<int> passes{0};
};

TEST(BasicThread, StopOnOwnThreadEndsAfterOnePass) {
    SelfStoppingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(kxtest::WaitUntil([&] { return !t.IsRun(); }));
    // Leaves time for an unwanted second pass to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.passes, 1);
}

TEST(WaitCond, ZeroWaitReturnsAtOnce) {
    common::WaitCond w;
    auto t0 = Clock::now();
    EXPECT_EQ(w.Wait(0), ETIMEDOUT);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(200));
}

TEST(WaitCond, WakeUpBeforeWaitIsNotLostWithPredicate) {
    common::WaitCond w;
    bool flag = false;
    {
        common::MutexGuard g(w.mutex());
        flag = true;
    }
    // Nobody is waiting yet, so this wake-up reaches no one and WaitFor() has to find the flag by
    // itself.
    w.WakeUp();
    EXPECT_TRUE(w.WaitFor(5000, [&] { return flag; }));
}

TEST(ThreadMutex, OwnerReentersOthersBlock) {
    common::ThreadMutex m;
    EXPECT_EQ(m.GetBelongThreadId(), pthread_t{0});
    std::atomic<bool> other_got_it{false};
    std::unique_ptr<kxtest::BoundedThread> other;
    {
        common::ThreadMutexGuard outer(m);
        EXPECT_TRUE(outer.locked());
        {
            common::ThreadMutexGuard inner(m);  // same thread: no second lock
            EXPECT_FALSE(inner.locked());
        }
        // Destroying the inner guard must not have released the lock that outer still holds.
        EXPECT_TRUE(pthread_equal(m.GetBelongThreadId(), pthread_self()));
        other = std::make_unique<kxtest::BoundedThread>([&] {
            common::ThreadMutexGuard g(m);
            other_got_it = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(other_got_it);
    }
    // Joining inside the block above would wait for a thread that needs the lock held there.
    other->Join();  // the lock is free now
    EXPECT_TRUE(other_got_it);
}

}  // namespace
