#include "kx_event/time_wheel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <event2/event.h>
#include <unistd.h>

#include "kx_event/event_service.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using kxsdk::kxev::EventService;
using kxsdk::kxev::TimeWheel;

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> again{true};
    std::atomic<int> stop_after{-1};  // the function stops its own wheel on that call
    TimeWheel* wheel = nullptr;

    static bool Tick(const std::shared_ptr<void>& user) {
        auto* self = static_cast<Counter*>(user.get());
        int n = ++self->calls;
        if (n == self->stop_after.load() && self->wheel)
            self->wheel->Stop();
        return self->again.load();
    }
};

TimeWheel::Ctx CtxOf(const std::shared_ptr<Counter>& c) {
    TimeWheel::Ctx ctx;
    ctx.func = &Counter::Tick;
    ctx.user = c;
    return ctx;
}

class TimeWheelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(service.Start()); }
    void TearDown() override { service.Stop(); }

    // A second wheel on the same loop serves as the clock: once it has run n
    // times, any wheel of the same interval had the chance to run as often.
    void LetTicksPass(int n) {
        auto clock = std::make_shared<Counter>();
        TimeWheel wheel(CtxOf(clock));
        wheel.Start(service.get_event_base(), 0, 10000);
        ASSERT_TRUE(kxtest::WaitUntil([&] { return clock->calls >= n; }));
        wheel.Stop();
    }

    EventService service;
};

TEST_F(TimeWheelTest, FunctionReturningFalseRunsOnce) {
    auto c = std::make_shared<Counter>();
    c->again = false;
    TimeWheel wheel(CtxOf(c));
    EXPECT_TRUE(wheel.IsStop());
    wheel.Start(service.get_event_base(), 0, 10000);
    EXPECT_FALSE(wheel.IsStop());
    ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls == 1; }));
    ASSERT_NO_FATAL_FAILURE(LetTicksPass(5));
    EXPECT_EQ(c->calls, 1);
}

TEST_F(TimeWheelTest, FunctionReturningTrueRunsUntilStop) {
    auto c = std::make_shared<Counter>();
    TimeWheel wheel(CtxOf(c));
    wheel.Start(service.get_event_base(), 0, 10000);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls >= 4; }));
    wheel.Stop();
    EXPECT_TRUE(wheel.IsStop());
    int after_stop = c->calls;
    ASSERT_NO_FATAL_FAILURE(LetTicksPass(5));
    EXPECT_LE(c->calls, after_stop + 1);  // at most the call that was running
}

TEST_F(TimeWheelTest, StopFromInsideItsOwnCallback) {
    auto c = std::make_shared<Counter>();
    TimeWheel wheel(CtxOf(c));
    c->wheel = &wheel;
    c->stop_after = 2;
    wheel.Start(service.get_event_base(), 0, 10000);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls >= 2; }));
    ASSERT_NO_FATAL_FAILURE(LetTicksPass(5));
    EXPECT_EQ(c->calls, 2);
    EXPECT_TRUE(wheel.IsStop());
}

// A tick after a long stretch of work on the loop (here its own first call)
// is followed by the next a whole interval later, even when other work wakes
// the loop at once: a channel's two ticks with nothing read between them would
// report a live link lost.
TEST_F(TimeWheelTest, NextTickComesAWholeIntervalAfterALongCall) {
    using Clock = std::chrono::steady_clock;
    struct Slow {
        std::atomic<int> calls{0};
        int wake = -1;  // a pipe the loop watches
        Clock::time_point first_ended;
        Clock::time_point second_began;

        static bool Tick(const std::shared_ptr<void>& user) {
            auto* self = static_cast<Slow*>(user.get());
            const int n = self->calls.load() + 1;  // counted once the times are set
            if (n == 1) {
                std::this_thread::sleep_for(300ms);  // the loop busy
                const char byte = 1;
                EXPECT_EQ(write(self->wake, &byte, 1), 1);
                self->first_ended = Clock::now();
            } else if (n == 2) {
                self->second_began = Clock::now();
            }
            self->calls.store(n);
            return n < 2;
        }
    };
    auto slow = std::make_shared<Slow>();
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    slow->wake = pipe_fds[1];
    // Bytes to read next: the loop's next turn comes at once.
    ::event* other_work = event_new(
        service.get_event_base(), pipe_fds[0], EV_READ | EV_PERSIST,
        [](evutil_socket_t fd, short, void*) {
            char byte;
            EXPECT_EQ(read(fd, &byte, 1), 1);
        },
        nullptr);
    ASSERT_NE(other_work, nullptr);
    event_add(other_work, nullptr);
    TimeWheel::Ctx ctx;
    ctx.func = &Slow::Tick;
    ctx.user = slow;
    TimeWheel wheel(ctx);
    wheel.Start(service.get_event_base(), 0, 100000);
    const bool twice = kxtest::WaitUntil([&] { return slow->calls.load() == 2; });
    wheel.Stop();
    event_free(other_work);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    ASSERT_TRUE(twice);
    EXPECT_GE(slow->second_began - slow->first_ended, 90ms);
}

TEST_F(TimeWheelTest, RestartReplacesTheEarlierTimer) {
    auto c = std::make_shared<Counter>();
    TimeWheel wheel(CtxOf(c));
    wheel.Start(service.get_event_base(), 3600, 0);
    wheel.Start(service.get_event_base(), 0, 10000);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls >= 2; }));
}

TEST_F(TimeWheelTest, ReleasedUserDataIsNotCalled) {
    auto c = std::make_shared<Counter>();
    std::weak_ptr<Counter> watch = c;
    TimeWheel wheel(CtxOf(c));
    wheel.Start(service.get_event_base(), 0, 10000);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls >= 1; }));
    // The wheel holds no strong reference; a call running now holds one until
    // it returns.
    c.reset();
    EXPECT_TRUE(kxtest::WaitUntil([&] { return watch.expired(); }));
    ASSERT_NO_FATAL_FAILURE(LetTicksPass(3));
}

TEST_F(TimeWheelTest, DestroyedWhileRunningLeavesNothingBehind) {
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_shared<Counter>();
        auto wheel = std::make_unique<TimeWheel>(CtxOf(c));
        wheel->Start(service.get_event_base(), 0, 100);
        ASSERT_TRUE(kxtest::WaitUntil([&] { return c->calls >= 1; }));
        wheel.reset();  // the sanitizer build checks for leaks and stale use
    }
}

}  // namespace
