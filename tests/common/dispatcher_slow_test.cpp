// Real production timings of the dispatcher: the 30-second stop bound and the
// 15-second keep-alive period of a timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Set when the queued item is destroyed. The holding item polls it, which ties the end of the
// worker's call to the drop made by Stop.
std::atomic<bool> queued_dropped{false};

class QueuedItem : public CBaseRunItem {
  public:
    ~QueuedItem() override { queued_dropped = true; }
};

class HoldingItem : public CBaseRunItem {
  public:
    void operator()() override {
        started = true;
        // The cap of 60 seconds, twice the stop bound, lets the worker end even if the queued item
        // is never dropped.
        auto end = Clock::now() + seconds(60);
        while (!queued_dropped && Clock::now() < end)
            std::this_thread::sleep_for(milliseconds(10));
    }
    static std::atomic<bool> started;
};
std::atomic<bool> HoldingItem::started{false};

TEST(DispatcherSlow, StopGivesUpWaitingForABusyWorkerAfterThirtySeconds) {
    // Puts the default timings back, as the 30-second bound is one of them.
    common::test_hook::reset_timings();
    CMultiDispatch d;
    ASSERT_TRUE(d.Start());
    ASSERT_EQ(0, d.BindRunItem(new HoldingItem, 0, 2));
    const bool started = kxtest::WaitUntil([] { return HoldingItem::started.load(); });
    if (!started)
        queued_dropped = true;  // lets the holding item go, should it run
    ASSERT_TRUE(started) << "the worker did not take the holding item";
    // Bound to the same worker as the holding item, so it stays queued until Stop drops it.
    ASSERT_EQ(0, d.BindRunItem(new QueuedItem, 0, 2));
    auto t0 = Clock::now();
    d.Stop();
    auto took = Clock::now() - t0;
    EXPECT_GE(took, seconds(30));
    EXPECT_LT(took, seconds(50));
    EXPECT_TRUE(queued_dropped.load());
}

// Only the first run finds zero and stores its time; later runs leave it alone, so the case
// measures the first period.
void Tick(void* arg) {
    auto* first = static_cast<std::atomic<int64_t>*>(arg);
    int64_t zero = 0;
    first->compare_exchange_strong(
        zero, std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

TEST(DispatcherSlow, KeepAlivePeriodTimerFirstRunsAfterFifteenSeconds) {
    CMultiDispatch d;
    ASSERT_TRUE(d.Start());
    std::atomic<int64_t> first{0};
    auto t0 = std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
    int id = d.BindTimerItem(15000, &Tick, &first);
    ASSERT_GT(id, 0);
    auto end = Clock::now() + seconds(40);
    while (first == 0 && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(20));
    // Ends the callbacks before first, a local they write to, goes out of scope.
    d.UnbindTimerItem(id);
    ASSERT_NE(0, first.load());
    // Leaves 100 ms of slack below the period of 15000.
    EXPECT_GE(first - t0, 14900);
    EXPECT_LT(first - t0, 30000);
}

}  // namespace
