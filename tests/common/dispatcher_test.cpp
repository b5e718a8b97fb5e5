/*
 * Checks the dispatcher's two services: run items queued to one of three workers, and periodic
 * timers. Items report their run and their destruction to a Journal, so a case can bind items,
 * wait with Eventually and compare what happened and in which order. A BlockingItem keeps a worker
 * busy while a queue builds up behind it or while Stop is waiting. Timer cases pass a TimerProbe
 * to a callback and read its counters from the test thread. The fixture shortens the production
 * timings before each case and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/multi_dispatch.h"
#include "common/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits for pred() up to a generous deadline; the tests never rely on timing
// beyond "it happened before the deadline".
template <class Pred>
bool Eventually(Pred pred, milliseconds limit = milliseconds(5000)) {
    // The predicate is tried before the deadline is looked at, so it is evaluated at least once,
    // even with a limit of zero.
    auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// The shared record of a case. Workers write to it while the test thread reads, hence the mutex in
// each method; cases that read the vectors directly first wait until no item is left to write. It
// must outlive the items, as their destructors report here too.
struct Journal {
    std::mutex m;
    std::vector<int> ran;
    std::vector<int> destroyed;
    // Keeps runs and destructions in one sequence, which the two separate lists above cannot show:
    // r1 d1 r2 d2 differs from r1 r2 d1 d2 only here.
    std::vector<std::pair<char, int>> events;  // ('r' ran | 'd' destroyed, id) in order
    void Ran(int id) {
        std::lock_guard<std::mutex> g(m);
        ran.push_back(id);
        events.emplace_back('r', id);
    }
    void Destroyed(int id) {
        std::lock_guard<std::mutex> g(m);
        destroyed.push_back(id);
        events.emplace_back('d', id);
    }
    size_t RanCount() {
        std::lock_guard<std::mutex> g(m);
        return ran.size();
    }
    size_t DestroyedCount() {
        std::lock_guard<std::mutex> g(m);
        return destroyed.size();
    }
    bool WasDestroyed(int id) {
        std::lock_guard<std::mutex> g(m);
        for (int d : destroyed)
            if (d == id)
                return true;
        return false;
    }
    bool DidRun(int id) {
        std::lock_guard<std::mutex> g(m);
        for (int d : ran)
            if (d == id)
                return true;
        return false;
    }
};

// Reports its run and its destruction under its id. An item that was dropped leaves only the
// destruction, which is how cases tell "dropped" from "ran". The session flag is what
// GoesWithItsSession answers; the case that drops one session's results needs both values.
class RecordingItem : public CBaseRunItem {
  public:
    RecordingItem(Journal* j, int id, bool goes_with_session = false)
        : j_(j), id_(id), goes_with_session_(goes_with_session) {}
    ~RecordingItem() override { j_->Destroyed(id_); }
    void operator()() override { j_->Ran(id_); }
    bool GoesWithItsSession() const override { return goes_with_session_; }

  private:
    Journal* j_;
    int id_;
    bool goes_with_session_;
};

// Runs until released (or a long safety limit passes).
class BlockingItem : public RecordingItem {
  public:
    BlockingItem(Journal* j, int id, std::function<bool()> release)
        : RecordingItem(j, id), release_(std::move(release)) {}
    // Raises started first, so a case knows the worker is held, and reports the run only after the
    // wait. DidRun is therefore false for as long as the item blocks.
    void operator()() override {
        started = true;
        Eventually(release_, milliseconds(10000));
        RecordingItem::operator()();
    }
    // One flag for all instances, so SetUp lowers it again; otherwise a case could take an earlier
    // item's start for its own.
    static std::atomic<bool> started;

  private:
    std::function<bool()> release_;
};
std::atomic<bool> BlockingItem::started{false};

class DispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& t = common::test_hook::mutable_timings();
        t.dispatcher_idle_wait_ms = 50;
        // One "second" of delay lasts 100 ms in these cases, so a delay of 5 means 500 ms.
        t.dispatch_delay_second_ms = 100;
        t.dispatcher_stop_wait_ms = 5000;
        BlockingItem::started = false;
        d = std::make_shared<CMultiDispatch>();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the journal before d. Giving up the dispatcher
        // here lets items it still holds report to a live journal.
        d.reset();
        common::test_hook::reset_timings();
    }
    std::shared_ptr<CMultiDispatch> d;
    Journal j;
};

TEST_F(DispatcherTest, ItemsOfEqualDueTimeRunInBindOrderAndAreDestroyed) {
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, i), 0, 0));
    // Waits for the destructions, not the runs: each comes after its item's run, so after eight of
    // them both lists are complete and can be read without the lock.
    ASSERT_TRUE(Eventually([&] { return j.DestroyedCount() == 8; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), j.ran);
    EXPECT_EQ(j.ran, j.destroyed);
}

TEST_F(DispatcherTest, DelayedItemRunsAfterLaterUndelayedOne) {
    ASSERT_TRUE(d->Start());
    auto t0 = Clock::now();
    // Both items go to worker 1, so their order is decided by due time alone: id 5 is bound first
    // but due 500 ms later than id 0.
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 5), 5, 1));
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 0), 0, 1));
    ASSERT_TRUE(Eventually([&] { return j.RanCount() == 2; }));
    // Five "seconds" of 100 ms each.
    EXPECT_GE(Clock::now() - t0, milliseconds(500));
    EXPECT_EQ((std::vector<int>{0, 5}), j.ran);
}

TEST_F(DispatcherTest, WorkersRunIndependently) {
    ASSERT_TRUE(d->Start());
    std::atomic<bool> release{false};
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, 100, [&] { return release.load(); }), 0, 0));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    // Worker 0 is held; workers 1 and 2 still deliver.
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 1), 0, 1));
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 2), 0, 2));
    EXPECT_TRUE(Eventually([&] { return j.DidRun(1) && j.DidRun(2); }));
    // The held item has not reported yet, so the other two workers delivered without waiting for
    // worker 0.
    EXPECT_FALSE(j.DidRun(100));
    release = true;
    EXPECT_TRUE(Eventually([&] { return j.DidRun(100); }));
}

// The valid indexes are 0 to 2, so -1 and 3 are the nearest bad ones. With a raw pointer a refusal
// leaves ownership with the caller; these items live on the stack, and a dispatcher that deleted
// them would break the program.
TEST_F(DispatcherTest, BadWorkerIndexLeavesItemWithCaller) {
    ASSERT_TRUE(d->Start());
    for (int worker : {-1, 3, 100}) {
        RecordingItem item(&j, worker);
        EXPECT_EQ(-1, d->BindRunItem(&item, 0, worker)) << worker;
    }
    d->Stop();
    EXPECT_EQ(0u, j.RanCount());
    EXPECT_EQ(3u, j.DestroyedCount());  // only by the stack objects above
}

// With a unique_ptr the item is handed over even when the index is refused: the call returns -1
// and the item is gone by then, so the count is read without waiting.
TEST_F(DispatcherTest, OwnedItemForABadWorkerIsDestroyedUnrun) {
    ASSERT_TRUE(d->Start());
    for (int worker : {-1, 3, 100})
        EXPECT_EQ(-1, d->BindRunItem(std::make_unique<RecordingItem>(&j, worker), 0, worker));
    EXPECT_EQ(3u, j.DestroyedCount());
    ASSERT_EQ(0, d->BindRunItem(std::make_unique<RecordingItem>(&j, 7), 0, kResultWorker));
    EXPECT_TRUE(Eventually([&] { return j.DidRun(7) && j.WasDestroyed(7); }));
    d->Stop();
    EXPECT_EQ(1u, j.RanCount());
}

TEST_F(DispatcherTest, ItemsBoundBeforeStartOrAfterStopAreDestroyedUnrun) {
    // A dispatcher that is not running still accepts the item and returns 0, but destroys it
    // before the call returns. The caller must not touch the pointer after a 0.
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 1), 0, 0));
    EXPECT_TRUE(j.WasDestroyed(1));
    ASSERT_TRUE(d->Start());
    d->Stop();
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 2), 0, 2));
    EXPECT_TRUE(j.WasDestroyed(2));
    EXPECT_EQ(0u, j.RanCount());
}

TEST_F(DispatcherTest, StartTwiceAndStopTwice) {
    d->Stop();  // not started: nothing
    ASSERT_TRUE(d->Start());
    // Refused while running; the dispatcher stays started, and the Stop below ends it.
    EXPECT_FALSE(d->Start());
    d->Stop();
    d->Stop();
    EXPECT_FALSE(d->IsStarted());
    // A stopped dispatcher starts again.
    ASSERT_TRUE(d->Start());
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 7), 0, 0));
    EXPECT_TRUE(Eventually([&] { return j.DidRun(7); }));
}

TEST_F(DispatcherTest, StopWaitsForRunningItemToFinish) {
    ASSERT_TRUE(d->Start());
    std::atomic<bool> stopping{false};
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, 1, [&] { return stopping.load(); }), 0, 0));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    // The flag may be raised before Stop begins or while it waits. In both orders the item must
    // have run and been destroyed when Stop returns.
    std::thread releaser([&] { stopping = true; });
    d->Stop();
    releaser.join();
    EXPECT_TRUE(j.DidRun(1));
    EXPECT_TRUE(j.WasDestroyed(1));
}

// Follows Stop past its bound. Item 1 holds worker 0, so Stop waits 200 ms and then drops the
// queued items 2 and 3; the loss of item 2 releases item 1, and Stop returns with that worker
// done.
TEST_F(DispatcherTest, StopBoundDropsQueuedItemsWhileWorkerStaysBusy) {
    common::test_hook::mutable_timings().dispatcher_stop_wait_ms = 200;
    ASSERT_TRUE(d->Start());
    // The first item runs until the queued one behind it has been dropped,
    // which happens only once the stop bound has passed.
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, 1, [&] { return j.WasDestroyed(2); }), 0, 0));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 2), 0, 0));
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 3), 9, 1));  // not yet due
    auto t0 = Clock::now();
    d->Stop();
    EXPECT_GE(Clock::now() - t0, milliseconds(200));
    // Below the blocking item's own limit of 10 seconds, so a pass means the drop released it and
    // not that limit.
    EXPECT_LT(Clock::now() - t0, milliseconds(5000));
    EXPECT_TRUE(j.DidRun(1));
    EXPECT_FALSE(j.DidRun(2));
    EXPECT_FALSE(j.DidRun(3));
    EXPECT_TRUE(j.WasDestroyed(2));
    EXPECT_TRUE(j.WasDestroyed(3));
}

// Records when it ran, to compare with its due time.
class TimedItem : public RecordingItem {
  public:
    TimedItem(Journal* j, int id, Clock::time_point* ran_at) : RecordingItem(j, id), at_(ran_at) {}
    // The time is stored before the run is reported, so a case that has seen the report can read
    // it.
    void operator()() override {
        *at_ = Clock::now();
        RecordingItem::operator()();
    }

  private:
    Clock::time_point* at_;
};

TEST_F(DispatcherTest, ItemsDueTogetherRunInOrderEachDestroyedBeforeTheNextRuns) {
    ASSERT_TRUE(d->Start());
    std::atomic<bool> release{false};
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, -1, [&] { return release.load(); }), 0, 2));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    // Queued behind the busy item: the first 400 are due when it returns; the
    // last 100 are delayed one "second" (100 ms) and must wait for their time.
    constexpr int kItems = 500;
    // Sized in advance: the items keep pointers to elements of ran_at, which growing the vector
    // would invalidate.
    std::vector<Clock::time_point> bound_at(kItems), ran_at(kItems);
    std::vector<int> want_now, want_later;
    for (int i = 0; i < kItems; ++i) {
        const int delay = i < 400 ? 0 : 1;
        // Taken before the bind, so the gap measured later cannot come out shorter than the delay
        // the dispatcher counted.
        bound_at[i] = Clock::now();
        ASSERT_EQ(0, d->BindRunItem(new TimedItem(&j, i, &ran_at[i]), delay, 2));
        (delay ? want_later : want_now).push_back(i);
    }
    release = true;
    // The 500 timed items and the blocking one make 501.
    ASSERT_TRUE(Eventually([&] { return j.DestroyedCount() == kItems + 1; }));
    // The wanted sequence is r-1 d-1 r0 d0 r1 d1 and so on: an item must be gone before the next
    // one runs, or the pairs would not be adjacent.
    std::vector<std::pair<char, int>> want{{'r', -1}, {'d', -1}};
    for (const auto* ids : {&want_now, &want_later}) {
        for (int id : *ids) {
            want.emplace_back('r', id);
            want.emplace_back('d', id);
        }
    }
    EXPECT_EQ(want, j.events);
    for (int id : want_later)
        EXPECT_GE(ran_at[id] - bound_at[id], milliseconds(100)) << id;
}

// A delayed item falls due while its worker is busy, and an undelayed item is
// bound after that: the delayed one is the front and runs first; each runs and
// is destroyed once.
TEST_F(DispatcherTest, DelayedItemDueWhileBusyRunsBeforeALaterUndelayedOne) {
    ASSERT_TRUE(d->Start());
    std::atomic<bool> release{false};
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, 1, [&] { return release.load(); }), 0, 2));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 2), 1, 2));
    // Due one "second" (100 ms) after it was bound, rounded up to the millisecond.
    const auto due = Clock::now() + milliseconds(102);
    std::this_thread::sleep_until(due);
    ASSERT_EQ(0, d->BindRunItem(new RecordingItem(&j, 3), 0, 2));
    // Item 2 is overdue by now, but its worker is still held, so it waits at the front of the
    // queue.
    EXPECT_FALSE(j.DidRun(2));
    release = true;
    // Uses >= so that an item destroyed twice also ends the wait and then shows up in the
    // comparison, instead of timing out.
    ASSERT_TRUE(Eventually([&] { return j.DestroyedCount() >= 3; }));
    d->Stop();  // waits for the workers to be idle: whatever ran twice has by then
    std::lock_guard<std::mutex> g(j.m);
    const std::vector<std::pair<char, int>> want{{'r', 1}, {'d', 1}, {'r', 2},
                                                 {'d', 2}, {'r', 3}, {'d', 3}};
    EXPECT_EQ(want, j.events);
}

// Delays mixed in bind order: items run by due time, those due together in bind
// order; dropping one session's results leaves the others' order as it was, and
// that session's items that are not results.
TEST_F(DispatcherTest, MixedDelaysRunByDueTimeThenBindOrderAndDropKeepsTheRest) {
    ASSERT_TRUE(d->Start());
    std::atomic<bool> release{false};
    ASSERT_EQ(0, d->BindRunItem(new BlockingItem(&j, -1, [&] { return release.load(); }), 0, 2));
    ASSERT_TRUE(Eventually([&] { return BlockingItem::started.load(); }));
    auto mine = std::make_shared<common::Backlog>();
    auto other = std::make_shared<common::Backlog>();
    // id = 10 * delay + n; odd n are counted in "other" and dropped.
    const int delays[] = {2, 0, 1, 0, 2, 1, 0, 1, 0, 2};
    int next[3] = {0, 0, 0};
    std::vector<int> want;
    const auto t0 = Clock::now();
    for (int delay : delays) {
        const int n = next[delay]++;
        auto item = std::make_unique<RecordingItem>(&j, 10 * delay + n, true);
        // The ticket ties the item to a session's backlog: DropItemsOf is given that backlog, and
        // Results counts the tickets still held.
        item->HoldTicket(common::BacklogTicket(n % 2 ? other : mine, 1));
        ASSERT_EQ(0, d->BindRunItem(std::move(item), delay, 2));
    }
    // A notice of the dropped session: it stays.
    auto notice = std::make_unique<RecordingItem>(&j, 3);
    notice->HoldTicket(common::BacklogTicket(other, 1));
    ASSERT_EQ(0, d->BindRunItem(std::move(notice), 0, 2));
    // One "second" is 100 ms: the binding above must take less for the groups to hold.
    ASSERT_LT(Clock::now() - t0, milliseconds(100));
    EXPECT_EQ(d->DropItemsOf(other.get()), 4u);
    // Of the five tickets on "other", the four dropped items gave theirs back; the notice still
    // holds one.
    EXPECT_EQ(other->Results(), 1u);
    for (int delay = 0; delay < 3; ++delay) {
        // Steps over the odd, dropped ids. The notice was bound last with no delay, so it follows
        // 0 and 2 and comes before 10: the whole order is 0, 2, 3, 10, 12, 20, 22.
        for (int n = 0; n < next[delay]; n += 2)
            want.push_back(10 * delay + n);
        if (delay == 0)
            want.push_back(3);
    }
    release = true;
    ASSERT_TRUE(Eventually([&] { return j.RanCount() == want.size() + 1; }));
    std::vector<int> ran;
    {
        std::lock_guard<std::mutex> g(j.m);
        // Skips the first entry, the blocking item's -1.
        ran.assign(j.ran.begin() + 1, j.ran.end());
    }
    EXPECT_EQ(want, ran);
    // A run is reported before its item is destroyed and gives its ticket back, so the counts may
    // reach zero a little later than the run list fills.
    EXPECT_TRUE(Eventually([&] { return mine->Results() == 0 && other->Results() == 0; }));
}

TEST_F(DispatcherTest, GetInstanceIsSharedUntilCleared) {
    auto a = CMultiDispatch::GetInstance();
    EXPECT_EQ(a, CMultiDispatch::GetInstance());
    CMultiDispatch::ClearInstance();
    auto b = CMultiDispatch::GetInstance();
    // The first instance is still held by a, so the new one cannot have the same address by
    // chance.
    EXPECT_NE(a, b);
    CMultiDispatch::ClearInstance();
}

// ---- timers ----------------------------------------------------------------

// Stops the dispatcher when a test leaves early, before its probes go away.
struct StopGuard {
    std::shared_ptr<CMultiDispatch> d;
    ~StopGuard() { d->Stop(); }
};

// What a timer callback and its case share. The counters are atomic because the callback does not
// run on the test thread. The plain fields d, child and hold_ms are set before the timer is bound
// and not changed afterwards.
struct TimerProbe {
    std::atomic<int> runs{0};
    std::atomic<bool> in_call{false};
    std::shared_ptr<CMultiDispatch> d;
    std::atomic<int> id{0};
    int extra_id = 0;
    TimerProbe* child = nullptr;
    int hold_ms = 0;
};

// Keeps in_call raised for the whole call and counts before lowering it. Once in_call is seen low
// after an unbind, the count already includes that last run.
void CountTimer(void* arg) {
    auto* p = static_cast<TimerProbe*>(arg);
    p->in_call = true;
    if (p->hold_ms > 0)
        std::this_thread::sleep_for(milliseconds(p->hold_ms));
    p->runs++;
    p->in_call = false;
}

void SelfUnbindTimer(void* arg) {
    auto* p = static_cast<TimerProbe*>(arg);
    p->runs++;
    // The first run can come before BindTimerItem's caller stored the id; one
    // that never comes leaves the timer bound, which the case sees.
    int id = 0;
    if (!Eventually([&] { return (id = p->id.load()) != 0; }))
        return;
    p->d->UnbindTimerItem(id);
}

void BindFromCallbackTimer(void* arg) {
    auto* p = static_cast<TimerProbe*>(arg);
    // The first run alone binds the child; the parent timer goes on, and its later runs only
    // count.
    if (p->runs++ == 0)
        p->extra_id = p->d->BindTimerItem(5, &CountTimer, p->child);
}

TEST_F(DispatcherTest, TimerBeforeStartIsRefused) {
    TimerProbe p;
    EXPECT_EQ(-1, d->BindTimerItem(10, &CountTimer, &p));
}

TEST_F(DispatcherTest, TimerRunsPeriodicallyUntilUnbound) {
    ASSERT_TRUE(d->Start());
    TimerProbe a, b;
    // Declared after the probes and so destroyed before them: the timers are stopped while the
    // memory they write to still exists.
    StopGuard guard{d};
    int ida = d->BindTimerItem(5, &CountTimer, &a);
    int idb = d->BindTimerItem(5, &CountTimer, &b);
    for (int id : {ida, idb}) {
        EXPECT_NE(0, id);
        EXPECT_NE(-1, id);
    }
    EXPECT_NE(ida, idb);
    ASSERT_TRUE(Eventually([&] { return a.runs >= 3; }));
    d->UnbindTimerItem(ida);
    // Read once the unbind has returned, from when a must not run again. Waiting for five more
    // runs of b gives a stray run of a time to show.
    int after = a.runs;
    // b keeps running; a, unbound, never runs again.
    int b_now = b.runs;
    ASSERT_TRUE(Eventually([&] { return b.runs >= b_now + 5; }));
    EXPECT_EQ(after, a.runs.load());
    // 0 and ids that name no timer change nothing.
    d->UnbindTimerItem(0);
    d->UnbindTimerItem(ida);
    d->UnbindTimerItem(123456);
    b_now = b.runs;
    EXPECT_TRUE(Eventually([&] { return b.runs >= b_now + 2; }));
    d->Stop();
    EXPECT_EQ(-1, d->BindTimerItem(5, &CountTimer, &a));
}

TEST_F(DispatcherTest, ManyTimersEachRunAsTheirOwnUntilUnbound) {
    ASSERT_TRUE(d->Start());
    StopGuard guard{d};
    constexpr int kTimers = 64;
    std::vector<TimerProbe> probes(kTimers);
    std::vector<int> ids;
    for (auto& p : probes)
        ids.push_back(d->BindTimerItem(3, &CountTimer, &p));
    // A set drops duplicates, so a size of 64 means that no two timers share an id.
    EXPECT_EQ(kTimers, static_cast<int>(std::set<int>(ids.begin(), ids.end()).size()));
    ASSERT_TRUE(Eventually([&] {
        for (auto& p : probes)
            if (p.runs < 1)
                return false;
        return true;
    }));
    // Every other one unbound, in no particular order: those stop, the rest go on.
    for (int i = kTimers - 2; i >= 0; i -= 4)
        d->UnbindTimerItem(ids[i]);
    for (int i = 0; i < kTimers; i += 4)
        d->UnbindTimerItem(ids[i]);
    std::vector<int> stopped_at(kTimers);
    for (int i = 0; i < kTimers; i += 2)
        stopped_at[i] = probes[i].runs;
    std::vector<int> now(kTimers);
    for (int i = 1; i < kTimers; i += 2)
        now[i] = probes[i].runs;
    // Each surviving timer must make three more runs, not just the group as a whole, so one that
    // was unbound by mistake is noticed.
    ASSERT_TRUE(Eventually([&] {
        for (int i = 1; i < kTimers; i += 2)
            if (probes[i].runs < now[i] + 3)
                return false;
        return true;
    }));
    for (int i = 0; i < kTimers; i += 2)
        EXPECT_EQ(stopped_at[i], probes[i].runs.load()) << i;
    // A new timer gets an id no live one holds.
    TimerProbe fresh;
    const int id = d->BindTimerItem(3, &CountTimer, &fresh);
    for (int i = 1; i < kTimers; i += 2)
        EXPECT_NE(ids[i], id);
    EXPECT_TRUE(Eventually([&] { return fresh.runs >= 1; }));
    // Stops the timers while probes and fresh, which they write to, are still in scope.
    d->Stop();
}

TEST_F(DispatcherTest, TimerUnbindingItselfFromItsCallbackRunsOnce) {
    ASSERT_TRUE(d->Start());
    TimerProbe self, witness;
    StopGuard guard{d};
    self.d = d;
    // The callback can start before this store; it waits for a non-zero id, since it has nothing
    // to unbind until then.
    self.id = d->BindTimerItem(2, &SelfUnbindTimer, &self);
    ASSERT_GT(self.id.load(), 0);
    ASSERT_TRUE(Eventually([&] { return self.runs == 1; }));
    ASSERT_GT(d->BindTimerItem(2, &CountTimer, &witness), 0);
    // The witness has the same period of 2 ms, so its five runs leave time for a second run of the
    // unbound timer to appear.
    ASSERT_TRUE(Eventually([&] { return witness.runs >= 5; }));
    EXPECT_EQ(1, self.runs.load());
    d->Stop();
}

TEST_F(DispatcherTest, TimerBindingFromItsCallbackWorks) {
    ASSERT_TRUE(d->Start());
    TimerProbe parent, child;
    StopGuard guard{d};
    parent.d = d;
    parent.child = &child;
    parent.id = d->BindTimerItem(2, &BindFromCallbackTimer, &parent);
    ASSERT_GT(parent.id.load(), 0);
    ASSERT_TRUE(Eventually([&] { return child.runs >= 3; }));
    EXPECT_GT(parent.extra_id, 0);
    EXPECT_NE(parent.extra_id, parent.id.load());
    d->Stop();
}

TEST_F(DispatcherTest, TypedTimerReleasesWhatItHoldsOnceUnbound) {
    ASSERT_TRUE(d->Start());
    StopGuard guard{d};
    auto held = std::make_shared<std::atomic<int>>(0);
    const int id = d->BindTimerItem(1, [held] { ++*held; });
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Eventually([&] { return held->load() >= 2; }));
    // One reference is the test's, the other sits in the callback kept with the timer. After the
    // unbind only the test's may remain, without any wait.
    EXPECT_EQ(2, held.use_count());
    d->UnbindTimerItem(id);
    EXPECT_EQ(1, held.use_count());
}

TEST_F(DispatcherTest, TypedTimerUnbindingItselfKeepsItsStateForTheRestOfTheCall) {
    ASSERT_TRUE(d->Start());
    StopGuard guard{d};
    struct State {
        std::shared_ptr<CMultiDispatch> d;
        std::atomic<int> id{0};
        std::atomic<int> runs{0};
        std::atomic<int> after_unbind{0};
    };
    auto state = std::make_shared<State>();
    state->d = d;
    std::weak_ptr<State> weak = state;
    // The callback holds the state and the state holds the dispatcher, so the three keep each
    // other alive until the unbind inside the callback breaks the ring.
    state->id = d->BindTimerItem(1, [state] {
        int id = 0;
        if (!Eventually([&] { return (id = state->id.load()) != 0; }))
            return;
        state->runs++;
        state->d->UnbindTimerItem(id);
        // The timer's copy of the callback is gone now; this one is still whole.
        state->after_unbind = state->runs.load();
    });
    ASSERT_GT(state->id.load(), 0);
    ASSERT_TRUE(Eventually([&] { return state->after_unbind.load() == 1; }));
    // With the test's own reference gone, the state can only expire once the finished call has let
    // go of its copy too.
    state.reset();
    EXPECT_TRUE(Eventually([&] { return weak.expired(); }));
}

TEST_F(DispatcherTest, UnbindFromAnotherThreadWaitsForRunningCallback) {
    ASSERT_TRUE(d->Start());
    TimerProbe p, witness;
    StopGuard guard{d};
    // Each call lasts 30 ms, so the unbind below is likely to arrive in the middle of one.
    p.hold_ms = 30;
    int id = d->BindTimerItem(1, &CountTimer, &p);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Eventually([&] { return p.in_call.load(); }));
    d->UnbindTimerItem(id);
    // Holds straight after the unbind: the call that was running has ended, so the caller may free
    // what the callback uses.
    EXPECT_FALSE(p.in_call.load());
    int runs = p.runs;
    ASSERT_GT(d->BindTimerItem(1, &CountTimer, &witness), 0);
    ASSERT_TRUE(Eventually([&] { return witness.runs >= 3; }));
    EXPECT_EQ(runs, p.runs.load());
    d->Stop();
}

TEST_F(DispatcherTest, StopClosesRunningTimers) {
    ASSERT_TRUE(d->Start());
    TimerProbe p, witness;
    StopGuard guard{d};
    ASSERT_GT(d->BindTimerItem(1, &CountTimer, &p), 0);
    ASSERT_TRUE(Eventually([&] { return p.runs >= 2; }));
    d->Stop();
    int runs = p.runs;
    EXPECT_FALSE(p.in_call.load());
    ASSERT_TRUE(d->Start());  // a fresh timer thread, without the old timer
    ASSERT_GT(d->BindTimerItem(1, &CountTimer, &witness), 0);
    ASSERT_TRUE(Eventually([&] { return witness.runs >= 3; }));
    // The count has stood still since the first Stop, while the witness ran three times on the
    // restarted dispatcher.
    EXPECT_EQ(runs, p.runs.load());
    d->Stop();
}

}  // namespace
