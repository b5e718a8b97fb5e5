// A camera that misbehaves on purpose: whatever it sends, the session keeps
// working, bounded and in time.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
