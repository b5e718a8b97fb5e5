// A channel in front of a small backlog that the test fills and drains by hand
// (each pushed frame holds a result until the test lets it go, as behind a
// stuck callback): where reading stops and goes on, what a call gets at the
// ceiling and past it, and that a reply read after its call gave up answers
// no other call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/backlog.h"
#include "common/settings.h"
#include "common/thread.h"
#include "rpc/channel.h"
#include "rpc/channel_frames.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "support/bounded_thread.h"
#include "support/fake_framed_device.h"
#include "support/fault_point_gate.h"
#include "support/thread_state.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using kxsdk::rpc::Channel;
using kxsdk::rpc::Observer;
using kxsdk::rpc::ReplyPtr;
using kxsdk::rpc::Request;
using kxtest::Answer;
using kxtest::Cmd;
using kxtest::FakeFramedDevice;
using kxtest::MakeFrame;
using kxtest::ReceivedFrame;
using kxtest::Req;
using kxtest::WaitUntil;

// Bound 2 results (ceiling 4) or 1000 bytes; each push weighs 400 bytes
// against the limit: reading stops for everyone at the kLimitPushes-th.
constexpr size_t kBound = 2;
constexpr size_t kCeiling = 2 * kBound;
constexpr size_t kBoundBytes = 1000;
constexpr size_t kPushBytes = 400;
constexpr size_t kLimitPushes =
    (common::Backlog::LimitOf(kBoundBytes) + kPushBytes - 1) / kPushBytes;
// A reply behind one push more than the ceiling still lies before the limit.
static_assert(kLimitPushes > kCeiling + 1 && kLimitPushes < 9, "the limit as the cases use it");

std::string Pushes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += MakeFrame(Cmd("push"));
    return bytes;
}

// Holds one result of the backlog per "push" frame until Drain.
class StuckCallback : public Observer {
  public:
    explicit StuckCallback(std::shared_ptr<common::Backlog> backlog)
        : Observer("push"), backlog_(std::move(backlog)) {}
    void on_data(const char*, uint32_t, void*) override {
        std::lock_guard<std::mutex> g(mutex_);
        held_.emplace_back(backlog_, kPushBytes);
        ++seen_;
    }
    size_t seen() {
        std::lock_guard<std::mutex> g(mutex_);
        return seen_;
    }
    // Lets count results go, the oldest first (all by default).
    void Drain(size_t count = SIZE_MAX) {
        std::vector<common::BacklogTicket> going;
        {
            std::lock_guard<std::mutex> g(mutex_);
            count = std::min(count, held_.size());
            for (size_t i = 0; i < count; ++i)
                going.push_back(std::move(held_[i]));
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // The results end here, outside the lock, as a run item's would.
    }

  private:
    std::shared_ptr<common::Backlog> backlog_;
    std::mutex mutex_;
    std::vector<common::BacklogTicket> held_;
    size_t seen_ = 0;
};

std::atomic<int> g_resumes{0};
void CountResumes(const char* point) {
    if (std::strcmp(point, "connection.resume") == 0)
        ++g_resumes;
}

class ChannelBacklogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& timings = common::test_hook::mutable_timings();
        timings.request_second_ms = 100;
        timings.heartbeat_period_ms = 50;  // the loop's own ticks show time passing
        ASSERT_TRUE(service.Run());
        ASSERT_TRUE(device.Start());
        channel =
            std::make_shared<Channel>(&service, std::make_shared<kxsdk::session::TcpSerialize>());
        channel->set_heartbeat(std::make_shared<kxsdk::session::TcpHeartbeat>());
        std::weak_ptr<Channel> weak = channel;
        backlog = std::make_shared<common::Backlog>(
            [weak] {
                if (auto c = weak.lock())
                    c->ResumeReading();
            },
            common::Backlog::Bounds{kBound, kBoundBytes, 0});
        std::weak_ptr<common::Backlog> weak_backlog = backlog;
        channel->set_pressure([weak_backlog] {
            auto b = weak_backlog.lock();
            return b ? b->Level() : common::BacklogLevel::kHalved;
        });
        stuck = std::make_shared<StuckCallback>(backlog);
        ASSERT_TRUE(channel->RegsiterObserver(stuck));
        ASSERT_TRUE(channel->Construction(device.address().c_str(), device.port()));
        ASSERT_TRUE(device.WaitForAccepted(1, 5s));
    }
    void TearDown() override {
        common::test_hook::set_fault_hook(nullptr);
        own.clear();
        if (stuck)
            stuck->Drain();
        channel.reset();
        device.Stop();
        service.Stop();
        common::test_hook::reset_timings();
    }
    size_t Queued() { return backlog->Results(); }
    // Results the test itself holds (frames alone stop at the bound).
    void Hold(size_t count) {
        for (size_t i = 0; i < count; ++i)
            own.emplace_back(backlog, kPushBytes);
    }
    void LetGo(size_t count) {
        for (size_t i = 0; i < count && !own.empty(); ++i)
            own.pop_back();
    }
    // Two of the channel's heartbeat ticks, run by the loop thread that reads:
    // a frame it could read by now has been read.
    bool LoopTurned() {
        const size_t ticks = device.HeartbeatCount();
        return device.WaitForFrames("heartbeat", ticks + 2, 5s);
    }
    // The device answers the first "get" with count pushes before its reply,
    // the later ones at once; each reply names its turn.
    void AnswerGetBehind(size_t count) {
        auto turn = std::make_shared<std::atomic<int>>(0);
        device.SetResponder("get", [turn, count](const ReceivedFrame&) {
            const int n = ++*turn;
            Answer answer;
            if (n == 1)
                for (size_t i = 0; i < count; ++i)
                    answer.bodies.push_back(Cmd("push"));
            answer.bodies.push_back(Cmd("get", ",\"n\":" + std::to_string(n)));
            return answer;
        });
    }

    kxsdk::rpc::Service service;
    FakeFramedDevice device{"127.0.0.151"};
    std::shared_ptr<Channel> channel;
    std::shared_ptr<common::Backlog> backlog;
    std::shared_ptr<StuckCallback> stuck;
    std::vector<common::BacklogTicket> own;
};

// A call whose reply lies past the limit gives up with the reading held; its
// thread's next call waits at the ceiling, goes out once the backlog falls,
// and gets its own answer, the late one taken by the call that gave up.
TEST_F(ChannelBacklogTest, AReplyReadAfterItsCallGaveUpAnswersNoOtherCall) {
    AnswerGetBehind(10);
    std::atomic<int> tid{0};
    std::atomic<bool> first_done{false};
    ReplyPtr first, second;
    kxtest::BoundedThread caller([&] {
        tid = kxtest::ThisThreadId();
        first = channel->Call(Req("get"), 2);
        first_done = true;
        second = channel->Call(Req("get"), 50);
    });
    const bool first_in = WaitUntil([&] { return first_done.load(); }, 5000ms);
    // Its second call waits (at the ceiling here, for its reply before).
    const bool asleep = first_in && kxtest::WaitUntilAsleep(tid.load(), 5000ms);
    EXPECT_EQ(Queued(), kLimitPushes);
    stuck->Drain();
    caller.Join();
    ASSERT_TRUE(first_in);
    ASSERT_TRUE(asleep);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->has_reply);
    EXPECT_TRUE(second->has_reply);
    EXPECT_EQ(second->text, Cmd("get", ",\"n\":2"));
    EXPECT_EQ(stuck->seen(), 10u);
    EXPECT_EQ(channel->GetRequst("get", false), nullptr);
}

// Frames that take the reader a while, the reply to a call behind them: the
// call gives up while the reader is still behind, not held, and its late reply
// answers nobody, not the next call of its thread.
class SlowFrames : public Observer {
  public:
    SlowFrames() : Observer("slow") {}
    void on_data(const char*, uint32_t, void*) override {
        // The reader's own work on a frame, as a heavy result would cost it.
        std::this_thread::sleep_for(2ms);
        ++seen;
    }
    std::atomic<size_t> seen{0};
};

TEST_F(ChannelBacklogTest, AReplyBehindASlowReadAnswersNoOtherCall) {
    auto slow = std::make_shared<SlowFrames>();
    ASSERT_TRUE(channel->RegsiterObserver(slow));
    auto turn = std::make_shared<std::atomic<int>>(0);
    device.SetResponder("get", [turn](const ReceivedFrame&) {
        const int n = ++*turn;
        Answer answer;
        if (n == 1)  // some 800 ms of reading before its reply
            for (int i = 0; i < 400; ++i)
                answer.bodies.push_back(Cmd("slow"));
        answer.bodies.push_back(Cmd("get", ",\"n\":" + std::to_string(n)));
        return answer;
    });
    ReplyPtr first = channel->Call(Req("get"), 5);  // 500 ms
    EXPECT_FALSE(first->has_reply);
    EXPECT_LT(slow->seen.load(), 400u);  // given up while the reader was behind
    ReplyPtr second = channel->Call(Req("get"), 50);
    EXPECT_TRUE(second->has_reply);
    EXPECT_EQ(second->text, Cmd("get", ",\"n\":2"));
    EXPECT_EQ(slow->seen.load(), 400u);
}

// On a library thread (a callback of this very backlog, maybe) a call whose
// reply lies past the limit gives up as soon as reading stops there: waiting
// would hold up the callbacks that could bring the reading back. Its late
// reply answers nobody.
TEST_F(ChannelBacklogTest, ALibraryThreadsCallBehindTheLimitGivesUpAtOnce) {
    AnswerGetBehind(kLimitPushes + 4);
    std::atomic<bool> done{false};
    ReplyPtr first, second;
    kxtest::BoundedThread caller([&] {
        common::MarkLibraryThread();
        first = channel->Call(Req("get"), 50);  // 5 s
        done = true;
        // The callbacks it held up run; the reading goes on to the late reply.
        WaitUntil([&] {
            stuck->Drain();
            return stuck->seen() == kLimitPushes + 4;
        });
        second = channel->Call(Req("get"), 50);
    });
    const bool at_once = WaitUntil([&] { return done.load(); }, 2000ms);
    caller.Join();
    ASSERT_TRUE(at_once) << "waited for a reply past the limit";
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->has_reply);
    EXPECT_TRUE(second->has_reply);
    EXPECT_EQ(second->text, Cmd("get", ",\"n\":2"));
}

// A call sent below the ceiling reads on to its reply past it; one given up
// there leaves its entry only until a reply to a later request is read
// (replies come in order, so its own will not come).
TEST_F(ChannelBacklogTest, PastTheCeilingASentCallReadsOnToItsReply) {
    AnswerGetBehind(kCeiling + 1);
    ReplyPtr reply = channel->Call(Req("get"), 20);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->has_reply);
    EXPECT_EQ(reply->text, Cmd("get", ",\"n\":1"));
    EXPECT_EQ(Queued(), kCeiling + 1);
    stuck->Drain();

    // Given up behind the limit: the device answered it only with pushes.
    constexpr size_t kLost = kLimitPushes + 3;
    Answer pushes_only;
    pushes_only.bodies.assign(kLost, Cmd("push"));
    device.SetAnswer("lost", pushes_only);
    EXPECT_FALSE(channel->Call(Req("lost"), 2)->has_reply);
    // Let go as they come (the bound stops the reader again).
    ASSERT_TRUE(WaitUntil([&] {
        stuck->Drain();
        return stuck->seen() == kCeiling + 1 + kLost;
    }));
    stuck->Drain();
    // A later request's reply: the one given up is gone with it.
    device.SetAnswer("lost", Answer::Reply(Cmd("lost", ",\"n\":2")));
    device.SetAnswer("other", Answer::Reply(Cmd("other")));
    EXPECT_TRUE(channel->Call(Req("other"), 20)->has_reply);
    ReplyPtr lost = channel->Call(Req("lost"), 20);
    EXPECT_TRUE(lost->has_reply);
    EXPECT_EQ(lost->text, Cmd("lost", ",\"n\":2"));
}

struct CeilingCase {
    const char* name;
    size_t queued;  // the backlog when the call begins
    size_t drain;   // then let go
    bool library_thread;
    bool answered;
};

void PrintTo(const CeilingCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelCeilingTest : public ChannelBacklogTest,
                           public ::testing::WithParamInterface<CeilingCase> {};

// At the ceiling a call does not go on the wire: on a library thread (a
// callback of this very backlog, maybe) it fails at once; elsewhere it waits
// within its time-out and goes out once one result ends.
TEST_P(ChannelCeilingTest, ACallAtTheCeiling) {
    const CeilingCase& c = GetParam();
    device.SetAnswer("get", Answer::Reply(Cmd("get")));
    Hold(c.queued);
    std::atomic<int> tid{0};
    ReplyPtr reply;
    std::atomic<bool> done{false};
    kxtest::BoundedThread caller([&] {
        if (c.library_thread)
            common::MarkLibraryThread();
        tid = kxtest::ThisThreadId();
        reply = channel->Call(Req("get"), 50);  // 5 s
        done = true;
    });
    bool waited = true;
    if (c.library_thread) {
        waited = WaitUntil([&] { return done.load(); }, 2000ms);
    } else {
        waited = WaitUntil([&] { return tid.load() != 0; }) &&
                 kxtest::WaitUntilAsleep(tid.load(), 5000ms);
        // Held back, not sent.
        EXPECT_EQ(device.CountFrames("get"), 0u);
        LetGo(c.drain);
    }
    if (!waited)
        own.clear();  // lets it go, for the join
    caller.Join();
    ASSERT_TRUE(waited);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->has_reply, c.answered);
    EXPECT_EQ(reply->sent, c.answered);
    EXPECT_EQ(device.CountFrames("get"), c.answered ? 1u : 0u);
    EXPECT_EQ(channel->GetRequst("get", false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ChannelCeilingTest,
    ::testing::Values(
        // Exactly at the ceiling, one result ends: the call goes out.
        CeilingCase{"FromExactlyTheCeilingOneEnds", kCeiling, 1, false, true},
        CeilingCase{"AtTheLimitAllEnd", kLimitPushes, kLimitPushes, false, true},
        CeilingCase{"OnALibraryThread", kCeiling, 0, true, false}),
    [](const ::testing::TestParamInfo<CeilingCase>& info) { return std::string(info.param.name); });

// A call the device never answers lets the reader read past the bound while
// it waits, and not a frame after it has given up.
TEST_F(ChannelBacklogTest, ACallThatEndsUnansweredStopsHoldingTheReaderAtOnce) {
    ASSERT_TRUE(device.Push(Pushes(kBound + 1)));
    ASSERT_TRUE(WaitUntil([&] { return stuck->seen() == kBound; }));
    ASSERT_TRUE(LoopTurned());
    EXPECT_EQ(Queued(), kBound);  // one frame waits behind the bound
    EXPECT_FALSE(channel->Call(Req("silent"), 2)->has_reply);
    EXPECT_EQ(Queued(), kBound + 1);  // read while the call waited
    ASSERT_TRUE(device.Push(Pushes(2)));
    ASSERT_TRUE(LoopTurned());
    EXPECT_EQ(Queued(), kBound + 1);
    stuck->Drain();
    ASSERT_TRUE(WaitUntil([&] { return stuck->seen() == kBound + 3; }));
}

struct IdleCase {
    const char* name;
    size_t held;    // results held before the call
    size_t behind;  // pushes the device sends before the call's reply
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelIdleTest : public ChannelBacklogTest,
                        public ::testing::WithParamInterface<IdleCase> {};

// A paused reader costs nothing: while a call waits at the ceiling (not sent)
// or at the limit (sent, its reply not read), the loop thread does not resume
// and pause over and over.
TEST_P(ChannelIdleTest, APausedReaderIsNotResumedWhileACallWaits) {
    const IdleCase& c = GetParam();
    AnswerGetBehind(c.behind);
    Hold(c.held);
    g_resumes = 0;
    common::test_hook::set_fault_hook(&CountResumes);
    std::atomic<int> tid{0};
    ReplyPtr reply;
    kxtest::BoundedThread caller([&] {
        tid = kxtest::ThisThreadId();
        reply = channel->Call(Req("get"), 5);  // 500 ms
    });
    // Held back at the ceiling: a frame comes, which the reader stops before.
    const bool pushed =
        c.held == 0 || (WaitUntil([&] { return tid.load() != 0; }) &&
                        kxtest::WaitUntilAsleep(tid.load(), 5000ms) && device.Push(Pushes(1)));
    caller.Join();
    common::test_hook::set_fault_hook(nullptr);
    ASSERT_TRUE(pushed);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_EQ(device.CountFrames("get"), c.held > 0 ? 0u : 1u);
    EXPECT_EQ(stuck->seen(), c.held > 0 ? 0u : kLimitPushes);
    EXPECT_LE(g_resumes.load(), 2) << "resumed while nothing could be read";
}

INSTANTIATE_TEST_SUITE_P(Waits, ChannelIdleTest,
                         ::testing::Values(IdleCase{"HeldBackAtTheCeiling", kCeiling, 0},
                                           IdleCase{"SentBehindTheLimit", 0, kLimitPushes + 2}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             return std::string(info.param.name);
                         });

// A drain that comes while the reader has looked at the backlog but not yet
// paused: the reader looks again once paused, so it reads on (a session that
// only receives pushes would otherwise stay paused for good). A call there
// needs no such look: its write waits for the read to end, then resumes it.
TEST_F(ChannelBacklogTest, ADrainBetweenTheLookAndThePauseIsNotLost) {
    kxtest::FaultPointGate gate("channel.before_pause");
    ASSERT_TRUE(device.Push(Pushes(kBound + 2)));
    ASSERT_TRUE(gate.WaitArrived(1, 5000ms));
    EXPECT_EQ(Queued(), kBound);
    stuck->Drain();
    gate.Open();
    EXPECT_TRUE(WaitUntil([&] { return stuck->seen() == kBound + 2; }));
}

}  // namespace
