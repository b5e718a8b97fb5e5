// Calls on a session flooded with 2 000 plate results of 1 MiB while its plate
// callback is stuck, with the production waits: the process grows by less
// than 256 MiB, every result arrives once, in order, and no call is handed
// another call's answer, whether the camera answers at once or 1.5 s late; a
// session whose every callback calls it goes on at full speed once the
// callback is let go, each call answered or failing at once.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "session/lpr_device/ceiling_calls.h"
#include "support/process_memory.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr char kAddress[] = "127.0.0.153";
constexpr int kResults = 2000;
constexpr size_t kImage = size_t{1024} * 1024;
constexpr long kMaxGrowthKb = 256L * 1024;
const auto kWait = milliseconds(4000);  // a command's production wait

class CallsAtTheCeilingSlowTest : public kxtest::CeilingCallsFixture {
  protected:
    // After the warm-up result: the baseline of the growth.
    void MarkBaseline() {
        before_kb_ = kxtest::StatusKb("VmRSS");
        ASSERT_GT(before_kb_, 0);
        kxtest::ResetPeakResident();
        common::test_hook::mutable_timings().request_second_ms = 1000;
    }
    void ExpectGrowthBounded() {
        const long growth_kb = kxtest::StatusKb("VmHWM") - before_kb_;
        RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
        EXPECT_LT(growth_kb, kMaxGrowthKb);
    }
    long before_kb_ = 0;
};

struct LateCase {
    const char* name;
    milliseconds answer_delay;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}

class EightCallersSlowTest : public CallsAtTheCeilingSlowTest,
                             public ::testing::WithParamInterface<LateCase> {};

TEST_P(EightCallersSlowTest, NoCallGetsAnotherCallsAnswer) {
    StartFloodCamera(kAddress, GetParam().answer_delay);
    ASSERT_FALSE(HasFatalFailure());
    MarkBaseline();
    ASSERT_FALSE(HasFatalFailure());
    StartPushing(kResults, kImage);
    StartCallers(kxtest::kInputs);
    // Stuck while every thread's calls wait out their time twice.
    WaitStuckAtTheCeiling(milliseconds(30000));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(pushed_all_.load());
    gate_.Open();
    ExpectDrainedAndAnswered(kResults, Clock::now(), milliseconds(60000));
    StopCallers();
    const std::vector<CallResult> calls = Copy(thread_calls_);
    EXPECT_EQ(Wrong(calls), 0u) << "of " << calls.size() << " calls";
    ExpectEveryResultInOrder(kResults);
    ExpectGrowthBounded();
}

INSTANTIATE_TEST_SUITE_P(Answers, EightCallersSlowTest,
                         ::testing::Values(LateCase{"AtOnce", milliseconds(0)},
                                           LateCase{"Late", milliseconds(1500)}),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CallsAtTheCeilingSlowTest, EveryCallbackCallsItsSessionAfterAStall) {
    StartFloodCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    MarkBaseline();
    ASSERT_FALSE(HasFatalFailure());
    CallFromEachCallback();
    // Its pushes block, so the camera answers no heartbeat: only our own
    // frames are heard.
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    StartPushing(kResults, kImage);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return QueuedBytes() >= common::Backlog::kMaxBytes; },
                                  milliseconds(20000)))
        << QueuedBytes() << " bytes queued";
    // Held there for three heartbeat ticks: the camera's pushes block.
    const size_t ticks = camera_->framed().HeartbeatCount();
    ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(10000)));
    EXPECT_FALSE(pushed_all_.load());

    gate_.Open();
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kAnswer);
    const bool all = kxtest::WaitUntil(
        [&] { return Copy(callback_calls_).size() == static_cast<size_t>(kResults); },
        milliseconds(90000));
    const std::vector<CallResult> calls = Copy(callback_calls_);
    ASSERT_TRUE(all) << calls.size() << " of " << kResults << " callbacks in 90 s; "
                     << gate_.Count() << " through the gate, " << Queued() << " queued, "
                     << camera_->framed().AcceptedCount() << " connections, pusher "
                     << (pushed_all_.load() ? "done" : "not done");
    EXPECT_TRUE(JoinPusher());
    size_t waited_out = 0;
    size_t answered = 0;
    for (const CallResult& call : calls) {
        if (call.took >= kWait / 2)
            ++waited_out;
        if (call.rc == 0)
            ++answered;
    }
    RecordProperty("answered_calls", static_cast<int>(answered));
    EXPECT_EQ(waited_out, 0u) << "calls that waited for a reply behind the ceiling";
    EXPECT_EQ(Wrong(calls), 0u);
    EXPECT_EQ(calls.back().rc, 0);
    ExpectEveryResultInOrder(kResults);
    ExpectGrowthBounded();
}

}  // namespace
