// Every push a camera sends for a callback queues in its session's one backlog:
// behind a callback that does not return, the backlog reaches its bound and
// stays there (the session stops reading, the camera's pushes block); once the
// callback returns every push arrives, in order. A callback that asks its own
// session something meanwhile still gets the answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"
#include "session/lpr_device/push_families.h"
#include "support/callback_gate.h"
#include "support/fake_camera_wlist.h"

namespace {

using kxtest::PushFamilies;
using kxtest::PushFamily;
using kxtest::PushFamilyNamed;
using std::chrono::milliseconds;

constexpr char kAddress[] = "127.0.0.133";
constexpr int kPushes = 1000;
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
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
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
        });
    }
    size_t Queued() { return session_->result_backlog()->Results(); }

    // Waits for the bound, then for three heartbeat ticks (more than the two
    // that end a link) with the reading stopped: the backlog stays at its
    // bound and the camera's pushes block.
    void ExpectHeldAtTheBound() {
        ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                      milliseconds(10000)))
            << Queued() << " queued";
        const size_t ticks = camera_->framed().HeartbeatCount();
        ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(5000)));
        // One read takes at most 2 MiB: that many pushes may follow the bound.
        EXPECT_LE(Queued(), common::Backlog::kMaxResults + 40);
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
        pusher_.join();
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
    pusher_.join();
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
    ASSERT_TRUE(kxtest::WaitUntil([&] { return asked.load(); }, milliseconds(10000)));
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
    std::thread query([&] {
        rc = module->QueryPageRecordByTimeAndPlate("2020-01-01 00:00:00", "2030-01-01 00:00:00",
                                                   "A", 0, kRecords);
    });
    const bool returned = kxtest::WaitUntil([&] { return rc.load() != 1; }, milliseconds(5000));
    // None has run: every one is counted.
    EXPECT_EQ(Queued(), size_t{kRecords});
    gate_.Open();  // a query held at the bound goes on from here, for the join
    query.join();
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
