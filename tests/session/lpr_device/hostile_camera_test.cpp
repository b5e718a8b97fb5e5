// A camera that misbehaves on purpose: whatever it sends, the session keeps
// working, bounded and in time.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/lpr_device/results_fixture.h"

namespace {

using kxtest::FakeCamera;
using kxtest::FakeCameraOptions;
using kxtest::FakeCameraResults;
using kxtest::PlateJson;
using kxtest::PlateRecorder;
using std::chrono::milliseconds;

const char* const kCameraIp = "127.0.0.25";

class HostileCameraTest : public kxtest::ResultsFixture {};

// Every request of a session carries its cookie in a header line: a cookie with
// a line break could never be sent back, so the login fails before the channel
// is opened.
TEST_F(HostileCameraTest, CookieWithALineBreakFailsTheLogin) {
    auto& t = common::test_hook::mutable_timings();
    t.http_timeout_ms = 2000;
    t.connect_wait_ms = 1000;
    ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
    ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    FakeCameraOptions options;
    options.address = kCameraIp;
    options.tcp_port = 0;
    FakeCamera camera(options);
    ASSERT_TRUE(camera.Start());

    for (const char* insert : {"\r ", "\r\t"}) {
        camera.SetCookieInsert(insert);
        auto session = std::make_shared<kxsdk::session::lpr_device>();
        session->SetTcpPort(camera.tcp_port());
        EXPECT_EQ(session->Login(kCameraIp, camera.http_port(), "admin", "123456"), 0);
        EXPECT_EQ(session->GetCookie(), "") << ::testing::PrintToString(session->GetCookie());
        EXPECT_FALSE(session->IsConnect());
    }
    EXPECT_EQ(camera.LoginCount(), 2);
    EXPECT_EQ(camera.framed().AcceptedCount(), 0);

    // The same camera with a clean cookie logs in.
    camera.SetCookieInsert("");
    auto session = std::make_shared<kxsdk::session::lpr_device>();
    session->SetTcpPort(camera.tcp_port());
    EXPECT_NE(session->Login(kCameraIp, camera.http_port(), "admin", "123456"), 0);
    session->Unlogin();
}

// Results and the subscription's acknowledgement share their name: a streamed
// result must not end the wait for the acknowledgement (and make the session
// ask again), so one subscription is sent however many results stream in.
TEST_F(HostileCameraTest, StreamingCameraIsAskedToSubscribeAtMostOnceASecond) {
    StartCamera(kCameraIp);
    ASSERT_FALSE(HasFatalFailure());
    PlateRecorder plates;
    plate_->SetPlateInfoCallBack(&PlateRecorder::Callback, &plates, 1);
    const struct {
        FakeCameraResults::Ack ack;
        int result;
    } cases[] = {{FakeCameraResults::Ack::kNone, -1}, {FakeCameraResults::Ack::kOk, 0}};
    for (const auto& c : cases) {
        results_->SetAck(c.ack);
        const size_t before = results_->SubscriptionCount();
        results_->StartStreaming(kxtest::PlateResultBody(kxtest::PlateResultJson(PlateJson())),
                                 milliseconds(1));
        EXPECT_EQ(plate_->RequestRecvPlate(), c.result) << static_cast<int>(c.ack);
        results_->StopStreaming();
        ASSERT_TRUE(kxtest::WaitUntil([&] { return results_->SubscriptionCount() > before; }));
        EXPECT_EQ(results_->SubscriptionCount() - before, 1u) << static_cast<int>(c.ack);
    }
    // Every streamed result still reached the callback.
    EXPECT_TRUE(kxtest::WaitUntil([&] { return plates.Count() == results_->StreamedCount(); },
                                  milliseconds(5000)));
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
}

// A camera that streams results but no longer answers heartbeats is alive:
// its link is kept; one that sends nothing at all is reconnected.
TEST_F(HostileCameraTest, AnyFrameIsASignOfLife) {
    StartCamera(kCameraIp);  // a heartbeat tick every 200 ms
    ASSERT_FALSE(HasFatalFailure());
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    results_->StartStreaming(kxtest::PlateResultBody(kxtest::PlateResultJson(PlateJson())),
                             milliseconds(20));
    // Six ticks: three times the two that end a silent link.
    const size_t ticks = camera_->framed().HeartbeatCount();
    ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 6, milliseconds(5000)));
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);

    results_->StopStreaming();
    EXPECT_TRUE(camera_->framed().WaitForAccepted(2, milliseconds(5000)));
}

// A camera that never reads: our output backs up to its high-water mark, then
// sends fail instead of queueing without end; once it reads again they pass.
class NeverReadingCameraTest : public HostileCameraTest {
  protected:
    // No heartbeat tick while the output fills: a lost link would start over.
    void AdjustTimings(common::Timings& t) override { t.heartbeat_period_ms = 60000; }
};

TEST_F(NeverReadingCameraTest, SendsFailAtTheHighWaterMark) {
    StartCamera(kCameraIp);
    ASSERT_FALSE(HasFatalFailure());
    camera_->framed().SetReading(false);
    bool refused = false;
    for (int i = 0; i < 2000000 && !refused; ++i)
        refused = plate_->ForceTriggerEx() != 0;
    EXPECT_TRUE(refused);

    camera_->framed().SetReading(true);
    EXPECT_TRUE(kxtest::WaitUntil([&] { return plate_->ForceTriggerEx() == 0; }));
}

class BacklogTest : public HostileCameraTest {
  protected:
    static constexpr int kResults = 1000;
    static constexpr size_t kImageBytes = size_t{64} * 1024;

    // Pushes kResults results with 64 KiB images from a thread of its own: the
    // pushes block once the session stops reading.
    void StartPushing() {
        pusher_ = std::thread([this] {
            for (int id = 1; id <= kResults; ++id) {
                PlateJson p;
                p.id = id;
                p.full_size = static_cast<long long>(kImageBytes);
                if (!results_->PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p),
                                                                 std::string(kImageBytes, 'f'))))
                    break;
            }
            pusher_done_ = true;
        });
    }
    // The results have all arrived: the pusher ends soon after.
    void JoinPusher() { EXPECT_TRUE(camera_->framed().JoinPusher(pusher_, pusher_done_)); }
    void TearDown() override {
        gate_.Open();
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
        HostileCameraTest::TearDown();
    }
    size_t Queued() { return session_->result_backlog()->Results(); }

    // Results queue behind a plate callback held shut until the test opens it.
    kxtest::CallbackGate gate_;
    std::thread pusher_;
    std::atomic<bool> pusher_done_{false};
};

// At the bound the session stops reading the camera, whose socket holds the
// rest; heartbeats it does not read meanwhile do not end the link; once the
// backlog drains everything arrives, in order, and the pool lets its surplus go.
TEST_F(BacklogTest, BoundStopsReadingUntilTheBacklogHalves) {
    StartCamera(kCameraIp);  // a heartbeat tick every 200 ms
    ASSERT_FALSE(HasFatalFailure());
    plate_->SetPlateInfoCallBack(&kxtest::GatedPlateCallback, &gate_, 1);
    // Its pushes block, so the camera answers no heartbeat: only our own frames
    // (and the results, once we read again) are heard.
    camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    StartPushing();
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                  milliseconds(10000)));
    // Three ticks with the reading stopped: more than the two that end a link.
    const size_t ticks = camera_->framed().HeartbeatCount();
    ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(5000)));
    // Looked at before each frame: not one more.
    EXPECT_EQ(Queued(), common::Backlog::kMaxResults);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);

    gate_.Open();
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return gate_.Count() == size_t{kResults}; }, milliseconds(20000)));
    JoinPusher();
    const std::vector<int> seen = gate_.Seen();
    for (int i = 0; i < kResults; ++i)
        ASSERT_EQ(seen[i], i + 1);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
    EXPECT_LE(BufferMemAllocator::Instance()->cache().EntryCount(), MemCacheAllocator::kKeepFree);
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
}

// The gated plate callback, and whether a record has reached it.
struct EnteredGate {
    kxtest::CallbackGate* gate;
    std::atomic<bool> entered{false};

    static int Callback(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                        KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                        const KX_LPRC_IMAGE_INFO* clip) {
        auto* self = static_cast<EnteredGate*>(user);
        self->entered = true;
        return kxtest::GatedPlateCallback(handle, self->gate, plate, count, type, full, clip);
    }
};

// Closing a session drops its queued results at once instead of skipping them
// one by one behind the callback that is running.
TEST_F(BacklogTest, CloseDropsTheQueuedResultsAtOnce) {
    StartCamera(kCameraIp);
    ASSERT_FALSE(HasFatalFailure());
    EnteredGate entered{&gate_};
    plate_->SetPlateInfoCallBack(&EnteredGate::Callback, &entered, 1);
    StartPushing();
    // The worker may take the first result later than the loop thread queues
    // the hundredth.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= 100 && entered.entered.load(); },
                                  milliseconds(10000)));
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    EXPECT_EQ(Queued(), 1u);  // only the one in the callback
    gate_.Open();
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
    EXPECT_EQ(gate_.Count(), 1u);
}

}  // namespace
