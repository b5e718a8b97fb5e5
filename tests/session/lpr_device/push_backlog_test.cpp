// Every push a camera sends for a callback queues in its session's one backlog:
// behind a callback that does not return, the backlog reaches its bound and
// stays there (the session stops reading, the camera's pushes block); once the
// callback returns every push arrives, in order. A call that waits for its
// reply lets the session read on to that reply, past the ceiling (twice the
// bound) too, up to the byte limit: a callback that asks its own session
// something meanwhile still gets the answer. At the ceiling a call is not
// sent: an application's waits within its time-out for the backlog to fall.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"
#include "session/lpr_device/push_families.h"
#include "support/bounded_thread.h"
#include "support/callback_gate.h"
#include "support/fake_camera_wlist.h"

namespace {

using kxtest::PushFamilies;
using kxtest::PushFamily;
using kxtest::PushFamilyNamed;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr char kAddress[] = "127.0.0.133";
constexpr int kPushes = 1000;
constexpr size_t kBound = common::Backlog::kMaxResults;
constexpr size_t kCeiling = 2 * common::Backlog::kMaxResults;
// Big enough that the camera's socket fills after a few hundred pushes.
const std::string& Filler() {
    static const std::string filler(size_t{64} * 1024, 'p');
    return filler;
}

class PushBacklogTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        if (HasFatalFailure())
            return;
        // Its pushes block, so the camera answers no heartbeat: only our own
        // frames (and its pushes, once we read again) are heard.
        camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    }
    void TearDown() override {
        gate_.Open();
        StopCalling();
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
        StopWatching();
        IoFixture::TearDown();
    }
    // Pushes count pushes of the family from a thread of its own: they block
    // once the session stops reading.
    void StartPushing(const PushFamily& family, int count = kPushes) {
        pusher_ = std::thread([this, &family, count] {
            for (int n = 1; n <= count; ++n) {
                if (!camera_->framed().PushFrame(family.push(kxtest::NumberedPayload(n, Filler()))))
                    break;
                ++pushed_;
            }
            pusher_done_ = true;
        });
    }
    // count pushes of the family in one write, from a thread of its own.
    void StartBurst(const PushFamily& family, int count) {
        std::string burst;
        for (int n = 1; n <= count; ++n)
            burst += kxtest::MakeFrame(family.push(kxtest::NumberedPayload(n, "")));
        pusher_ = std::thread([this, burst, count] {
            if (camera_->framed().Push(burst))
                pushed_ = count;
            pusher_done_ = true;
        });
    }
    // The pushes have all arrived: the pusher ends soon after.
    void JoinPusher() { EXPECT_TRUE(camera_->framed().JoinPusher(pusher_, pusher_done_)); }
    size_t Queued() { return session_->result_backlog()->Results(); }

    // The most the backlog held, looked at all along from a thread of its own.
    void StartWatching() {
        watcher_ = std::thread([this] {
            while (!stop_watching_.load()) {
                size_t now = Queued();
                if (now > most_queued_.load())
                    most_queued_ = now;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    void StopWatching() {
        stop_watching_ = true;
        if (watcher_.joinable())
            watcher_.join();
    }

    // One call of the caller thread: when it began and ended, and its result.
    struct CallRecord {
        Clock::time_point began, ended;
        int rc;
    };
    // A thread that asks the camera for an input's value again and again; each
    // call waits 1 s at most, so it ends soon after it is told to (a call held
    // behind the stuck callback stops the case instead).
    void StartCalling() {
        caller_ = std::make_unique<kxtest::BoundedThread>([this] {
            while (!stop_calling_.load()) {
                int value = 0;
                const auto began = Clock::now();
                const int rc = KxLPRClient_GetGPIOValue(handle_, 1, &value);
                std::lock_guard<std::mutex> g(calls_mutex_);
                calls_.push_back(CallRecord{began, Clock::now(), rc});
            }
        });
    }
    void StopCalling() {
        stop_calling_ = true;
        if (caller_)
            caller_->Join();
    }
    std::vector<CallRecord> CallsSince(Clock::time_point since) {
        std::lock_guard<std::mutex> g(calls_mutex_);
        std::vector<CallRecord> since_then;
        for (const CallRecord& c : calls_)
            if (c.began >= since)
                since_then.push_back(c);
        return since_then;
    }

    // Waits for the bound, then for three heartbeat ticks (more than the two
    // that end a link) with the reading stopped: the backlog stays at its
    // bound and the camera's pushes block.
    void ExpectHeldAtTheBound() {
        ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                      milliseconds(10000)))
            << Queued() << " queued";
        const size_t ticks = camera_->framed().HeartbeatCount();
        ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(5000)));
        // Looked at before each frame: not one more.
        EXPECT_EQ(Queued(), kBound);
        EXPECT_LT(pushed_.load(), kPushes);
    }

    // After the gate has opened.
    void ExpectEveryPushInOrder() {
        // Its pushes flow again, and end before the last callbacks have run: from
        // here on the camera shows itself alive by its heartbeat answers.
        camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kAnswer);
        ASSERT_TRUE(kxtest::WaitUntil([&] { return gate_.Count() == size_t{kPushes}; },
                                      milliseconds(20000)))
            << gate_.Count();
        JoinPusher();
        const std::vector<int> seen = gate_.Seen();
        for (int i = 0; i < kPushes; ++i)
            ASSERT_EQ(seen[i], i + 1) << i;
        EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
        EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
    }

    kxtest::CallbackGate gate_;
    // What every family's callback hands over goes through the gate.
    kxtest::PushSink sink_ = [this](int n, const char*, size_t) { gate_.Pass(n); };
    std::thread pusher_;
    std::atomic<int> pushed_{0};
    std::atomic<bool> pusher_done_{false};
    std::thread watcher_;
    std::atomic<bool> stop_watching_{false};
    std::atomic<size_t> most_queued_{0};
    std::unique_ptr<kxtest::BoundedThread> caller_;
    std::atomic<bool> stop_calling_{false};
    std::mutex calls_mutex_;
    std::vector<CallRecord> calls_;
};

class PushFamilyTest : public PushBacklogTest, public ::testing::WithParamInterface<PushFamily> {};

TEST_P(PushFamilyTest, BoundedBehindAStuckCallbackThenEveryPushInOrder) {
    ASSERT_TRUE(GetParam().set(*session_, &sink_));
    StartPushing(GetParam());
    ExpectHeldAtTheBound();
    gate_.Open();
    ExpectEveryPushInOrder();
}

INSTANTIATE_TEST_SUITE_P(Pushes, PushFamilyTest, ::testing::ValuesIn(PushFamilies()),
                         [](const ::testing::TestParamInfo<PushFamily>& info) {
                             return std::string(info.param.name);
                         });

// Closing a session drops its queued results (the plate backlog test shows
// it); its queued notices and data still reach their callbacks, on either
// worker, and leave its backlog as they go.
TEST_F(PushBacklogTest, CloseLeavesTheQueuedPushesToTheirCallbacks) {
    // One family on each worker, pushed in turn.
    static const PushFamily kBoth = {
        "FaceSnapshotAndGpioInput",
        [](kxsdk::session::lpr_device& s, kxtest::PushSink* sink) {
            return PushFamilyNamed("FaceSnapshot").set(s, sink) &&
                   PushFamilyNamed("GpioInput").set(s, sink);
        },
        [](const std::string& payload) {
            const bool odd = std::atoi(payload.c_str()) % 2 != 0;
            return PushFamilyNamed(odd ? "GpioInput" : "FaceSnapshot").push(payload);
        }};
    ASSERT_TRUE(kBoth.set(*session_, &sink_));
    constexpr int kQueued = 120;  // below the bound: all are read
    StartPushing(kBoth, kQueued);
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return Queued() == size_t{kQueued}; }, milliseconds(10000)));
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    EXPECT_EQ(Queued(), size_t{kQueued});
    gate_.Open();
    ASSERT_TRUE(kxtest::WaitUntil([&] { return gate_.Count() == size_t{kQueued}; }));
    JoinPusher();
    std::vector<int> seen = gate_.Seen();
    // In order on each worker; the two workers interleave as they will.
    for (int parity = 0; parity < 2; ++parity) {
        int last = 0;
        for (int n : seen)
            if (n % 2 == parity) {
                EXPECT_GT(n, last);
                last = n;
            }
    }
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
}

// Small pushes in one write: a single read takes thousands of them, yet the
// backlog stops at its bound, looked at before each frame; a thread's call
// (its reply behind the whole write) reads on to its reply, past the ceiling:
// the count does not stop it, only the byte limit would. Calls made at the
// ceiling are not sent. The frames
// read but not taken wait in the read buffer: once the callback returns they
// run without new bytes from the camera (a write that one read takes whole has
// none behind it), and every push arrives once, in order.
struct BurstCase {
    const char* name;
    int pushes;
    bool calling;
    size_t most;  // the backlog behind the stuck callback
};

void PrintTo(const BurstCase& c, std::ostream* os) {
    *os << c.name;
}

class PushBurstTest : public PushBacklogTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(PushBurstTest, HeldAtItsLimitThenEveryPushOnceInOrder) {
    const BurstCase& c = GetParam();
    const int burst = c.pushes;
    ASSERT_TRUE(PushFamilyNamed("GpioInput").set(*session_, &sink_));
    common::test_hook::mutable_timings().request_second_ms = 100;  // a call waits 400 ms
    StartWatching();
    StartBurst(PushFamilyNamed("GpioInput"), burst);
    if (c.calling)
        StartCalling();
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= c.most; }, milliseconds(10000)))
        << Queued() << " queued";
    if (c.calling) {
        // Two calls waited out at the ceiling show the time passing (a camera
        // whose replies wait behind its write reads no heartbeat meanwhile).
        const auto since = Clock::now();
        ASSERT_TRUE(
            kxtest::WaitUntil([&] { return CallsSince(since).size() >= 2; }, milliseconds(5000)));
        const size_t sent = camera_->framed().CountFrames("get_gpio_value");
        ASSERT_TRUE(
            kxtest::WaitUntil([&] { return CallsSince(since).size() >= 4; }, milliseconds(5000)));
        for (const CallRecord& call : CallsSince(since))
            EXPECT_EQ(call.rc, -1);
        EXPECT_EQ(camera_->framed().CountFrames("get_gpio_value"), sent) << "sent at the ceiling";
    } else {
        const size_t ticks = camera_->framed().HeartbeatCount();
        ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(5000)));
    }
    EXPECT_EQ(Queued(), c.most);

    gate_.Open();
    // The camera sends nothing more once its write is read: the last frames
    // run from the read buffer alone.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return gate_.Count() >= static_cast<size_t>(burst); },
                                  milliseconds(10000)))
        << gate_.Count();
    // From here on it shows itself alive by its heartbeat answers.
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kAnswer);
    StopCalling();
    JoinPusher();
    EXPECT_EQ(pushed_.load(), burst);  // the write went through whole
    StopWatching();
    EXPECT_LE(most_queued_.load(), c.most);
    const std::vector<int> seen = gate_.Seen();
    ASSERT_EQ(seen.size(), static_cast<size_t>(burst));
    for (int i = 0; i < burst; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Bursts, PushBurstTest,
                         // 55 KB, about 1.1 MB (the sockets take both whole).
                         ::testing::Values(BurstCase{"InOneRead", 1000, false, kBound},
                                           BurstCase{"NoCallWaits", 20000, false, kBound},
                                           // Read whole within a call's wait.
                                           BurstCase{"AThreadCallsOnAndOn", 2000, true, 2000}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) {
                             return std::string(info.param.name);
                         });

// A thread calls a getter again and again behind a stuck callback, the camera
// answering each at once between its pushes: every call lets the session read
// on to its reply, so the backlog passes its bound, up to the ceiling and a
// little past it (the last call sent reads on to its reply); there a call is
// not sent: it waits for the backlog to fall and fails after its wait, as with
// a silent camera, and nothing more is read. Once the callback returns, every
// push arrives and calls are answered again.
TEST_F(PushBacklogTest, CallsAtTheCeilingAreNotSentAndFailAfterTheirWait) {
    constexpr int kMany = 1500;
    const PushFamily& gpio = PushFamilyNamed("GpioInput");
    ASSERT_TRUE(gpio.set(*session_, &sink_));
    // A call waits 4 "seconds" of 100 ms.
    common::test_hook::mutable_timings().request_second_ms = 100;
    const auto wait = milliseconds(400);
    StartWatching();
    StartCalling();
    StartPushing(gpio, kMany);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= kCeiling; }, milliseconds(10000)))
        << Queued() << " queued";
    const auto at_ceiling = Clock::now();
    // Two calls begun there, each waited out.
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return CallsSince(at_ceiling).size() >= 2; }, milliseconds(5000)));
    const size_t queued = Queued();
    const size_t sent = camera_->framed().CountFrames("get_gpio_value");
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return CallsSince(at_ceiling).size() >= 4; }, milliseconds(5000)));
    EXPECT_EQ(Queued(), queued);
    EXPECT_EQ(camera_->framed().CountFrames("get_gpio_value"), sent);
    for (const CallRecord& call : CallsSince(at_ceiling)) {
        EXPECT_EQ(call.rc, -1);
        EXPECT_GE(call.ended - call.began, wait - milliseconds(20));
    }

    gate_.Open();
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kAnswer);
    const auto opened = Clock::now();
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return gate_.Count() == size_t{kMany}; }, milliseconds(20000)))
        << gate_.Count();
    JoinPusher();
    const auto answered = [&] {
        for (const CallRecord& call : CallsSince(opened))
            if (call.rc == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(kxtest::WaitUntil(answered, milliseconds(5000)));
    StopCalling();
    StopWatching();
    EXPECT_LE(most_queued_.load(), queued);
    const std::vector<int> seen = gate_.Seen();
    for (int i = 0; i < kMany; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
}

// The paused channel would never read the answer: the call would wait out its
// time and fail.
TEST_F(PushBacklogTest, ACallbackAsksItsOwnSessionAtTheBoundAndGetsTheAnswer) {
    camera_->table().SetCommand("get_denoise",
                                "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1,\"strength\":3}}");
    int rc = 1, mode = 0, strength = 0;
    std::atomic<bool> asked{false};
    gate_.SetInside([&] {
        rc = KxLPRClient_GetDenoise(handle_, &mode, &strength);
        asked = true;
    });
    const PushFamily& face = PushFamilyNamed("FaceSnapshot");
    ASSERT_TRUE(face.set(*session_, &sink_));
    StartPushing(face);
    ExpectHeldAtTheBound();
    gate_.Open();
    // The call inside waits 1 s at most.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return asked.load(); }, milliseconds(5000)));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(strength, 3);
    ExpectEveryPushInOrder();
}

// Stored records come in a reply the caller's own thread reads: they are
// counted in the backlog like any result, past its bound too, but the caller
// never waits for them (its page bounds how many come); once the callback
// returns every record arrives, in order.
TEST_F(PushBacklogTest, StoredRecordsPassTheBoundWithoutHoldingTheCallerAndArriveInOrder) {
    constexpr int kRecords = 400;
    static_assert(kRecords > static_cast<int>(common::Backlog::kMaxResults), "past the bound");
    kxtest::FakeCameraWhiteList records(camera_->framed());
    for (int id = 1; id <= kRecords; ++id)
        records.AddRecord(id, "A" + std::to_string(id));
    auto module = std::make_shared<kxsdk::session::LprCWhiteListMoudle>(session_);
    ASSERT_EQ(module->SetQueryPlateCallBack(&kxtest::GatedPlateCallback, &gate_), 0);
    std::atomic<int> rc{1};
    kxtest::BoundedThread query([&] {
        rc = module->QueryPageRecordByTimeAndPlate("2020-01-01 00:00:00", "2030-01-01 00:00:00",
                                                   "A", 0, kRecords);
    });
    const bool returned = kxtest::WaitUntil([&] { return rc.load() != 1; }, milliseconds(5000));
    // None has run: every one is counted.
    EXPECT_EQ(Queued(), size_t{kRecords});
    gate_.Open();  // a query held at the bound goes on from here, for the join
    query.Join();
    ASSERT_TRUE(returned) << "the query waited for its callbacks";
    EXPECT_EQ(rc.load(), 0);
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return gate_.Count() == size_t{kRecords}; }, milliseconds(10000)))
        << gate_.Count();
    const std::vector<int> seen = gate_.Seen();
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }, milliseconds(5000)));
}

}  // namespace
