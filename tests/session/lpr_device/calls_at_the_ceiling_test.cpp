// Calls on a session whose plate callback falls behind the camera's results:
// no call is handed another call's answer, during the stall or after it, and
// a session whose callbacks call it goes on at full speed, each call answered
// or failing at once, never waiting out its time for a reply that lies behind
// the ceiling.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "session/lpr_device/ceiling_calls.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr char kAddress[] = "127.0.0.152";
constexpr size_t kSmall = 2000;  // a small result's image

class CallsAtTheCeilingTest : public kxtest::CeilingCallsFixture {};

// Eight threads ask for their own input again and again while the plate
// callback is stuck behind thousands of small results (the count of the
// ceiling fills), then after it lets them go.
TEST_F(CallsAtTheCeilingTest, EightCallersGetOnlyTheirOwnAnswersThroughAStall) {
    // More than the sockets hold; the first calls' replies come behind many of
    // them, read more slowly than the calls wait.
    constexpr int kResults = 20000;
    StartFloodCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    StartPushing(kResults, kSmall);
    StartCallers(kxtest::kInputs);
    // Each thread's calls there fail after their wait (1 s here), not sent.
    WaitStuckAtTheCeiling(milliseconds(10000));
    ASSERT_FALSE(HasFatalFailure());
    gate_.Open();
    ExpectDrainedAndAnswered(kResults, Clock::now(), milliseconds(20000));
    StopCallers();
    const std::vector<CallResult> calls = Copy(thread_calls_);
    EXPECT_EQ(Wrong(calls), 0u) << "of " << calls.size() << " calls";
    ExpectEveryResultInOrder(kResults);
}

struct CallbackCase {
    const char* name;
    int results;
    bool stall;  // the gate held until the bound, else open from the start
};

void PrintTo(const CallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class CallbacksCallTheirSessionTest : public kxtest::CeilingCallsFixture,
                                      public ::testing::WithParamInterface<CallbackCase> {};

// Every plate callback asks the camera something on its own session (to
// raise a barrier, say), with a burst of small results or after a stall: all
// callbacks run, every call answered or failing at once.
TEST_P(CallbacksCallTheirSessionTest, AllRunAndEveryCallIsAnsweredOrFailsAtOnce) {
    const CallbackCase& c = GetParam();
    StartFloodCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    // The production wait: a call that waits it out stands out.
    common::test_hook::mutable_timings().request_second_ms = 1000;
    const auto wait = milliseconds(4000);
    CallFromEachCallback();
    if (!c.stall)
        gate_.Open();
    StartPushing(c.results, kSmall);
    if (c.stall) {
        ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                      milliseconds(10000)))
            << Queued() << " queued";
        gate_.Open();
    }
    const bool all = kxtest::WaitUntil(
        [&] { return Copy(callback_calls_).size() == static_cast<size_t>(c.results); },
        milliseconds(60000));
    const std::vector<CallResult> calls = Copy(callback_calls_);
    ASSERT_TRUE(all) << calls.size() << " of " << c.results << " callbacks in 60 s";
    EXPECT_TRUE(JoinPusher());
    size_t waited_out = 0;
    for (const CallResult& call : calls)
        if (call.took >= wait / 2)
            ++waited_out;
    EXPECT_EQ(waited_out, 0u) << "calls that waited for a reply behind the ceiling";
    EXPECT_EQ(Wrong(calls), 0u);
    // Nothing is left behind the last ones: they are answered.
    EXPECT_EQ(calls.back().rc, 0);
    ExpectEveryResultInOrder(c.results);
}

INSTANTIATE_TEST_SUITE_P(Small, CallbacksCallTheirSessionTest,
                         ::testing::Values(CallbackCase{"ABurst", 3000, false},
                                           CallbackCase{"AfterAStall", 3000, true}),
                         [](const ::testing::TestParamInfo<CallbackCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
