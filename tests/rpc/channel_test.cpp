#include "rpc/channel.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_sink.h"
#include "common/settings.h"
#include "rpc/channel_frames.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "support/fake_framed_device.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kxsdk::rpc::Channel;
using kxsdk::rpc::Observer;
using kxsdk::rpc::ReplyPtr;
using kxsdk::rpc::Request;
using kxsdk::rpc::RpcEvent;
using kxtest::Answer;
using kxtest::Cmd;
using kxtest::FakeFramedDevice;
using kxtest::MakeFrame;
using kxtest::Req;
using kxtest::WaitUntil;

// Collects the bodies of one packet name.
class Collector : public Observer {
  public:
    explicit Collector(const std::string& type) : Observer(type) {}
    void on_data(const char* data, uint32_t length, void* context) override {
        std::lock_guard<std::mutex> g(mutex_);
        bodies_.emplace_back(data, length);
        contexts_null_ = contexts_null_ && context == nullptr;
        if (on_data_hook)
            on_data_hook();
    }
    std::vector<std::string> bodies() {
        std::lock_guard<std::mutex> g(mutex_);
        return bodies_;
    }
    size_t count() { return bodies().size(); }
    bool WaitCount(size_t n) {
        return WaitUntil([&] { return count() >= n; });
    }
    std::function<void()> on_data_hook;  // runs on the event-loop thread
    bool contexts_null_ = true;

  private:
    std::mutex mutex_;
    std::vector<std::string> bodies_;
};

// The connect observer; records each event with a value the test supplies.
class Events : public Observer {
  public:
    Events() : Observer("connect") {}
    void on_data(const char*, uint32_t, void*) override {}
    void on_event(RpcEvent event) override {
        int mark = on_event_hook ? on_event_hook() : 0;
        std::lock_guard<std::mutex> g(mutex_);
        events_.push_back({event, mark});
    }
    std::vector<std::pair<RpcEvent, int>> events() {
        std::lock_guard<std::mutex> g(mutex_);
        return events_;
    }
    size_t count() { return events().size(); }
    std::function<int()> on_event_hook;  // runs on the thread that reports

  private:
    std::mutex mutex_;
    std::vector<std::pair<RpcEvent, int>> events_;
};

class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        common::test_hook::mutable_timings().request_second_ms = 100;
        ASSERT_TRUE(service.Run());
        ASSERT_TRUE(device.Start());
        channel =
            std::make_shared<Channel>(&service, std::make_shared<kxsdk::session::TcpSerialize>());
        channel->set_heartbeat(std::make_shared<kxsdk::session::TcpHeartbeat>());
        channel->enable_observer(std::weak_ptr<Observer>(events));
    }
    void TearDown() override {
        channel.reset();
        device.Stop();
        service.Stop();
        common::test_hook::reset_timings();
    }
    // Connected, and the device has accepted (so pushes have a connection to go to).
    bool Connect() {
        int before = device.AcceptedCount();
        return channel->Construction(device.address().c_str(), device.port()) &&
               device.WaitForAccepted(before + 1, 5s);
    }

    kxsdk::rpc::Service service;
    FakeFramedDevice device{"127.0.0.31"};
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<Channel> channel;
};

TEST_F(ChannelTest, ConstructionRules) {
    EXPECT_FALSE(channel->Construction(nullptr, device.port()));
    EXPECT_FALSE(channel->Construction(device.address().c_str(), 0));
    EXPECT_EQ(device.AcceptedCount(), 0);

    device.SetRefusing(true);
    auto t0 = Clock::now();
    EXPECT_FALSE(Connect());
    EXPECT_LT(Clock::now() - t0, 4s);  // refused: well inside the 5 s connect wait
    EXPECT_FALSE(channel->IsConnect());

    device.SetRefusing(false);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(channel->IsConnect());
    EXPECT_TRUE(channel->is_ip(device.address()));
    EXPECT_FALSE(Connect());  // already connected
    ASSERT_TRUE(device.WaitForAccepted(1, 5s));
    EXPECT_EQ(device.AcceptedCount(), 1);
    EXPECT_EQ(events->count(), 0u);  // Construction reports nothing
}

TEST_F(ChannelTest, CallGetsTheReplyOfItsName) {
    device.SetAnswer("get_x", Answer::Reply(Cmd("get_x", ",\"state_code\":200")));
    ASSERT_TRUE(Connect());
    auto req = Req("get_x", ",\"id\":7");
    ReplyPtr reply = channel->Call(req, 4);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->has_reply);
    EXPECT_TRUE(reply->sent);
    EXPECT_EQ(reply->text, Cmd("get_x", ",\"state_code\":200"));
    auto frames = device.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, 0);
    EXPECT_EQ(frames[0].body, Cmd("get_x", ",\"id\":7"));
    EXPECT_EQ(channel->GetRequst("get_x", false), nullptr);  // the reply took it
}

TEST_F(ChannelTest, WithoutCodecCallGivesNothing) {
    Channel bare(&service, nullptr);
    EXPECT_EQ(bare.Call(Req("a"), 1), nullptr);
}

// A device that answers after the wait, while every frame is read at once:
// nothing of the call stays pending (were it kept, a device that never answers
// one call would hand each later call of the name the answer of the one
// before).
TEST_F(ChannelTest, TimeoutReturnsUnansweredAndLeavesNothingPending) {
    device.SetAnswer("slow", Answer::Late(Cmd("slow", ",\"n\":1"), 400ms));
    auto seen = std::make_shared<Collector>("slow");
    ASSERT_TRUE(channel->RegsiterObserver(seen));
    ASSERT_TRUE(Connect());
    auto req = Req("slow");
    ReplyPtr reply = channel->Call(req, 1);  // one "second" is 100 ms here
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_TRUE(reply->sent);
    EXPECT_EQ(channel->GetRequst("slow", false), nullptr);
    // The late frame comes and answers nobody.
    ASSERT_TRUE(seen->WaitCount(1));
    EXPECT_FALSE(req->Snapshot()->has_reply);
    EXPECT_FALSE(reply->has_reply);

    // The next call of that name gets its own reply.
    device.SetAnswer("slow", Answer::Reply(Cmd("slow", ",\"n\":2")));
    ReplyPtr second = channel->Call(Req("slow"), 4);
    EXPECT_TRUE(second->has_reply);
    EXPECT_EQ(second->text, Cmd("slow", ",\"n\":2"));
}

TEST_F(ChannelTest, LateFrameOfAnEarlierCommandReachesNoLaterRequest) {
    // The device answers "b" with a stale "a" first, then "b".
    device.SetAnswer("b", Answer::Twice(Cmd("a", ",\"late\":1"), Cmd("b")));
    ASSERT_TRUE(Connect());
    auto first = Req("a");
    EXPECT_FALSE(channel->Call(first, 1)->has_reply);
    ReplyPtr b = channel->Call(Req("b"), 4);
    EXPECT_TRUE(b->has_reply);
    EXPECT_EQ(b->text, Cmd("b"));
    EXPECT_FALSE(first->Snapshot()->has_reply);  // nothing of it was left pending
}

TEST_F(ChannelTest, TwoThreadsOnOneNameGetRepliesInRecordingOrder) {
    ASSERT_TRUE(Connect());
    ReplyPtr r1, r2;
    std::thread t1([&] { r1 = channel->Call(Req("same", ",\"who\":1"), 50); });
    std::thread t2;
    bool answered = device.WaitForFrames("same", 1, 5s);
    if (answered) {
        t2 = std::thread([&] { r2 = channel->Call(Req("same", ",\"who\":2"), 50); });
        answered =
            device.WaitForFrames("same", 2, 5s) &&
            device.Push(MakeFrame(Cmd("same", ",\"n\":1")) + MakeFrame(Cmd("same", ",\"n\":2")));
    }
    if (!answered)
        channel->Disconstruction();  // ends the calls still waiting
    // Both joined before any assertion can leave the test.
    t1.join();
    if (t2.joinable())
        t2.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(r1 && r2);
    EXPECT_TRUE(r1->has_reply);
    EXPECT_TRUE(r2->has_reply);
    EXPECT_EQ(r1->text, Cmd("same", ",\"n\":1"));
    EXPECT_EQ(r2->text, Cmd("same", ",\"n\":2"));
}

TEST_F(ChannelTest, CallsThatCannotBeSentReturnAtOnceWithNothingPending) {
    ASSERT_TRUE(Connect());
    // Too long for one frame.
    auto big = Req("big", ",\"pad\":\"" + std::string(9000, 'p') + "\"");
    auto t0 = Clock::now();
    ReplyPtr reply = channel->Call(big, 50);
    EXPECT_LT(Clock::now() - t0, 2s);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_FALSE(reply->sent);
    EXPECT_EQ(channel->GetRequst("big", false), nullptr);

    // On a channel that is down.
    device.CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return !channel->IsConnect(); }));
    t0 = Clock::now();
    reply = channel->Call(Req("down"), 50);
    EXPECT_LT(Clock::now() - t0, 2s);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_FALSE(reply->sent);
    EXPECT_EQ(channel->GetRequst("down", false), nullptr);
    EXPECT_EQ(device.Frames().size(), 0u);
}

TEST_F(ChannelTest, CallWithoutReplyReturnsRightAfterTheWrite) {
    ASSERT_TRUE(Connect());
    auto req = Req("fire");
    req->set_need_ret(false);
    auto t0 = Clock::now();
    ReplyPtr reply = channel->Call(req, 50);
    EXPECT_LT(Clock::now() - t0, 2s);
    EXPECT_TRUE(reply->sent);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_EQ(channel->GetRequst("fire", false), nullptr);
    EXPECT_TRUE(device.WaitForFrames("fire", 1, 5s));
}

TEST_F(ChannelTest, ObserverRules) {
    auto first = std::make_shared<Collector>("evt");
    auto second = std::make_shared<Collector>("evt");
    EXPECT_TRUE(channel->RegsiterObserver(first));
    EXPECT_FALSE(channel->RegsiterObserver(second));
    EXPECT_EQ(channel->GetObserver("evt"), first);
    EXPECT_EQ(channel->GetObserver("none"), nullptr);
    ASSERT_TRUE(Connect());

    ASSERT_TRUE(device.PushFrame(Cmd("evt", ",\"n\":1")));
    ASSERT_TRUE(first->WaitCount(1));
    EXPECT_EQ(first->bodies()[0], Cmd("evt", ",\"n\":1"));
    EXPECT_TRUE(first->contexts_null_);

    // A frame that answers a pending request also reaches the observer.
    device.SetAnswer("evt", Answer::Reply(Cmd("evt", ",\"n\":2")));
    ReplyPtr reply = channel->Call(Req("evt"), 4);
    EXPECT_TRUE(reply->has_reply);
    EXPECT_EQ(reply->text, Cmd("evt", ",\"n\":2"));
    ASSERT_TRUE(first->WaitCount(2));

    // Unregistered: no more deliveries. A marker frame behind proves the
    // earlier one was read.
    auto marker = std::make_shared<Collector>("marker");
    ASSERT_TRUE(channel->RegsiterObserver(marker));
    channel->UnregsiterObserver(second);  // removes whatever holds the type
    EXPECT_EQ(channel->GetObserver("evt"), nullptr);
    ASSERT_TRUE(device.Push(MakeFrame(Cmd("evt")) + MakeFrame(Cmd("marker"))));
    ASSERT_TRUE(marker->WaitCount(1));
    EXPECT_EQ(first->count(), 2u);
    EXPECT_EQ(second->count(), 0u);
}

TEST_F(ChannelTest, ReceiveStreamEdgeCasesReachTheObserver) {
    auto obs = std::make_shared<Collector>("evt");
    ASSERT_TRUE(channel->RegsiterObserver(obs));
    ASSERT_TRUE(Connect());
    std::vector<std::string> want;
    auto frame = [&](int n) {
        std::string body = Cmd("evt", ",\"n\":" + std::to_string(n));
        want.push_back(body);
        return MakeFrame(body);
    };
    // Split byte by byte.
    ASSERT_TRUE(device.PushSplit(frame(1)));
    // Several in one write, an unnamed frame between them: nothing is held back.
    std::string several = frame(2);
    several += MakeFrame("[]") + MakeFrame("x", 9);
    several += frame(3);
    ASSERT_TRUE(device.Push(several));
    ASSERT_TRUE(obs->WaitCount(3));
    // Junk, then a frame.
    std::string junk = "junk bytes";
    ASSERT_TRUE(device.Push(junk + frame(4)));
    // A header larger than any frame can be, then a frame.
    std::string oversized = kxtest::MakeHeader(0, 0x7fffffff);
    ASSERT_TRUE(device.Push(oversized + frame(5)));
    // Frames other than JSON: a heartbeat and an image-sized result between them.
    auto results = std::make_shared<Collector>("ivsresult");
    ASSERT_TRUE(channel->RegsiterObserver(results));
    std::string image(2 * 1024 * 1024 - 1, '\xab');
    std::string mixed = kxtest::MakeHeartbeat() + MakeFrame(image, 2);
    ASSERT_TRUE(device.Push(mixed + frame(6)));
    ASSERT_TRUE(obs->WaitCount(6));
    EXPECT_EQ(obs->bodies(), want);
    ASSERT_TRUE(results->WaitCount(1));
    EXPECT_EQ(results->bodies()[0], image);
}

TEST_F(ChannelTest, CallOnTheLoopThreadReturnsAtOnce) {
    auto obs = std::make_shared<Collector>("evt");
    std::atomic<bool> answered{true};
    std::atomic<long long> took_ms{-1};
    obs->on_data_hook = [&] {
        auto t0 = Clock::now();
        ReplyPtr r = channel->Call(Req("inner"), 50);
        answered = r && r->has_reply;
        took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    };
    device.SetAnswer("inner", Answer::Reply(Cmd("inner")));
    ASSERT_TRUE(channel->RegsiterObserver(obs));
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(device.PushFrame(Cmd("evt")));
    ASSERT_TRUE(WaitUntil([&] { return took_ms >= 0; }, 10000ms));
    EXPECT_FALSE(answered);
    EXPECT_LT(took_ms, 2000);
    EXPECT_EQ(channel->GetRequst("inner", false), nullptr);
}

TEST_F(ChannelTest, DisconstructionAndReconstructEndPendingCalls) {
    ASSERT_TRUE(Connect());
    ReplyPtr reply;
    auto t0 = Clock::now();
    std::thread t([&] { reply = channel->Call(Req("hang"), 100); });  // 10 s here
    const bool pending = device.WaitForFrames("hang", 1, 5s) &&
                         WaitUntil([&] { return channel->GetRequst("hang", false) != nullptr; });
    EXPECT_TRUE(channel->ReConstruct(device.address().c_str(), device.port()));
    t.join();  // before any assertion can leave the test
    ASSERT_TRUE(pending);
    EXPECT_LT(Clock::now() - t0, 5s);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_EQ(channel->GetRequst("hang", false), nullptr);

    std::thread t2([&] { reply = channel->Call(Req("hang"), 100); });
    const bool pending_again = device.WaitForFrames("hang", 2, 5s) && WaitUntil([&] {
                                   return channel->GetRequst("hang", false) != nullptr;
                               });
    channel->Disconstruction();
    t2.join();
    ASSERT_TRUE(pending_again);
    EXPECT_FALSE(reply->has_reply);
    EXPECT_FALSE(channel->IsConnect());
}

TEST_F(ChannelTest, ReconstructReportsItsOutcome) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(channel->ReConstruct(device.address().c_str(), device.port()));
    EXPECT_TRUE(channel->IsConnect());
    ASSERT_TRUE(device.WaitForAccepted(2, 5s));
    ASSERT_TRUE(device.WaitForOpenCount(1, 5s));  // the old connection was closed
    device.SetAnswer("q", Answer::Reply(Cmd("q")));
    EXPECT_TRUE(channel->Call(Req("q"), 4)->has_reply);  // on the new connection

    device.SetRefusing(true);
    EXPECT_FALSE(channel->ReConstruct(device.address().c_str(), device.port()));
    EXPECT_FALSE(channel->IsConnect());
    auto ev = events->events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].first, kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(ev[1].first, kxsdk::rpc::RPC_DISCONNECTED);
}

TEST_F(ChannelTest, AnsweredHeartbeatsAreNeverReported) {
    common::test_hook::mutable_timings().heartbeat_period_ms = 30;
    device.SetHeartbeatMode(kxtest::HeartbeatMode::kDelay, 10ms);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(device.WaitForFrames("heartbeat", 8, 10s)) << device.Log();
    EXPECT_EQ(events->count(), 0u) << device.Log();
}

TEST_F(ChannelTest, SilentDeviceIsReportedOnEverySecondTick) {
    common::test_hook::mutable_timings().heartbeat_period_ms = 100;
    device.SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    std::mutex m;
    std::vector<Clock::time_point> reported;
    events->on_event_hook = [&] {
        std::lock_guard<std::mutex> g(m);
        reported.push_back(Clock::now());
        return 0;
    };
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(device.WaitForFrames("heartbeat", 5, 10s)) << device.Log();
    channel->disable_observer();
    std::vector<Clock::time_point> hb;
    for (const auto& f : device.Frames())
        if (f.cmd == "heartbeat")
            hb.push_back(f.at);
    std::lock_guard<std::mutex> g(m);
    ASSERT_GE(reported.size(), 2u);
    // A report follows the heartbeat of its tick (which reaches the device just
    // after it): the first comes with tick 2, the second with tick 4.
    EXPECT_GT(reported[0], hb[0]);
    EXPECT_LT(reported[0], hb[2]);
    EXPECT_GT(reported[1], hb[2]);
    EXPECT_LT(reported[1], hb[4]);
    for (const auto& e : events->events())
        EXPECT_EQ(e.first, kxsdk::rpc::RPC_DISCONNECTED);
}

TEST_F(ChannelTest, DeviceThatFallsSilentIsReportedOnTheSecondMissedTick) {
    common::test_hook::mutable_timings().heartbeat_period_ms = 100;
    std::mutex m;
    std::vector<Clock::time_point> reported;
    events->on_event_hook = [&] {
        std::lock_guard<std::mutex> g(m);
        reported.push_back(Clock::now());
        return 0;
    };
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(device.WaitForFrames("heartbeat", 3, 10s));
    EXPECT_EQ(events->count(), 0u);
    device.SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    ASSERT_TRUE(WaitUntil([&] { return events->count() >= 1; }, 10000ms));
    const size_t last_answered = device.HeartbeatAnswers();
    ASSERT_TRUE(device.WaitForFrames("heartbeat", last_answered + 3, 10s));
    channel->disable_observer();
    std::vector<Clock::time_point> hb;
    for (const auto& f : device.Frames())
        if (f.cmd == "heartbeat")
            hb.push_back(f.at);
    std::lock_guard<std::mutex> g(m);
    // Ticks last_answered + 1 and + 2 went unanswered; the report comes with
    // the second of them (its heartbeat reaches the device just after).
    EXPECT_GT(reported[0], hb[last_answered]) << device.Log();
    EXPECT_LT(reported[0], hb[last_answered + 2]) << device.Log();
}

TEST_F(ChannelTest, LostLinkIsReportedByTheHeartbeatAlone) {
    // The drop itself reports nothing: seen with no tick due, since a tick soon
    // after the drop may report it already.
    common::test_hook::mutable_timings().heartbeat_period_ms = 60000;
    ASSERT_TRUE(Connect());
    device.CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return !channel->IsConnect(); }));
    EXPECT_FALSE(WaitUntil([&] { return events->count() > 0; }, 100ms));

    common::test_hook::mutable_timings().heartbeat_period_ms = 30;
    ASSERT_TRUE(Connect());
    size_t before = device.HeartbeatCount();
    device.CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return !channel->IsConnect(); }));
    ASSERT_TRUE(WaitUntil([&] { return events->count() >= 1; }, 10000ms));
    EXPECT_EQ(events->events()[0].first, kxsdk::rpc::RPC_DISCONNECTED);
    EXPECT_LE(device.HeartbeatCount(), before + 1);  // nothing written while down
}

TEST_F(ChannelTest, ReleasedInsideItsObserverIsDestroyedAfterTheRead) {
    auto obs = std::make_shared<Collector>("bye");
    std::mutex m;
    std::shared_ptr<Channel> holder = channel;
    std::weak_ptr<Channel> watch = channel;
    obs->on_data_hook = [&] {
        std::lock_guard<std::mutex> g(m);
        holder.reset();  // the last reference goes inside the read function
    };
    ASSERT_TRUE(channel->RegsiterObserver(obs));
    common::test_hook::mutable_timings().heartbeat_period_ms = 20;
    ASSERT_TRUE(Connect());
    channel.reset();
    ASSERT_TRUE(device.Push(MakeFrame(Cmd("bye")) + MakeFrame(Cmd("bye"))));
    ASSERT_TRUE(WaitUntil([&] { return watch.expired(); }));
    ASSERT_TRUE(device.WaitForOpenCount(0, 5s));
    // The channel lives until the read function returns: a second frame read in
    // the same pass is still delivered.
    EXPECT_GE(obs->count(), 1u);
    EXPECT_LE(obs->count(), 2u);
}

// Everything written under a folder, the files in any order.
std::string FolderText(const std::string& folder) {
    std::string text;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(folder + e->d_name, std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        closedir(dir);
    }
    return text;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ChannelTest, FrameRecordsAreVerboseAndSurviveTheSinksBeingRemade) {
    char tmpl[] = "/tmp/kx_channel_log.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = std::string(tmpl) + "/";
    FileSinkManage* logs = FileSinkManage::GetInstance();
    logs->SetFilePath(folder);
    logs->SetOutputFlag(true);
    const int verbosity = FLAGS_v;
    auto collector = std::make_shared<Collector>("frame");
    ASSERT_TRUE(channel->RegsiterObserver(collector));
    ASSERT_TRUE(Connect());

    FLAGS_v = 0;
    ASSERT_TRUE(device.Push(MakeFrame(Cmd("frame"))));
    ASSERT_TRUE(collector->WaitCount(1));
    EXPECT_EQ(Occurrences(FolderText(folder), "tcp recv cmd:"), 0u) << "not verbose";

    FLAGS_v = 1;
    ASSERT_TRUE(device.Push(MakeFrame(Cmd("frame"))));
    ASSERT_TRUE(collector->WaitCount(2));
    EXPECT_EQ(Occurrences(FolderText(folder), "tcp recv cmd:frame"), 1u);

    // The kept sink is not used once the sinks are gone: the next record goes to
    // a new one.
    logs->DestoryAllSink();
    ASSERT_TRUE(device.Push(MakeFrame(Cmd("frame"))));
    ASSERT_TRUE(collector->WaitCount(3));
    EXPECT_EQ(Occurrences(FolderText(folder), "tcp recv cmd:frame"), 2u);

    FLAGS_v = verbosity;
    channel.reset();
    logs->SetOutputFlag(false);
    logs->DestoryAllSink();
    logs->SetFilePath("./");
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                unlink((folder + e->d_name).c_str());
        closedir(dir);
    }
    rmdir(tmpl);
}

}  // namespace
