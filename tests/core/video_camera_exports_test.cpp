// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/multi_dispatch.h"
#include "session/camera_device/camera_device.h"
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/loopback_tcp.h"
#include "support/wait_until.h"

namespace {

using kxtest::Answer;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

// Loopback address shared by the fake camera and the open calls, so the two find each other.
const char kAddress[] = "127.0.0.167";

// Tests create their camera themselves, because the board type decides which kind of session an
// open produces: 21 gives a camera_device, while the test with 13 expects a session without record
// search.
class VideoCameraExports : public kxtest::ExportTest {
  protected:
    // A board-21 camera on the default command port, which the plain open uses.
    std::unique_ptr<kxtest::FakeCamera> VideoCamera(int board_type = 21) {
        kxtest::FakeCameraOptions o;
        o.address = kAddress;
        o.tcp_port = 8131;
        o.board_type = board_type;
        auto camera = std::make_unique<kxtest::FakeCamera>(o);
        // A camera that cannot start yields null, which is why each test asserts the pointer
        // before using it.
        if (!camera->Start())
            return nullptr;
        return camera;
    }
};

// A run item that shows when a worker has reached it. It keeps a reference to the caller's flag,
// so the flag must outlive the queued item.
class MarkerItem : public CBaseRunItem {
  public:
    explicit MarkerItem(std::atomic<bool>& ran) : ran_(ran) {}
    void operator()() override { ran_ = true; }

  private:
    std::atomic<bool>& ran_;
};

// Both plain opens must recognise the board type and build the video session, without a web login.
// The last part counts connections to show that the open with a command port makes none.
TEST_F(VideoCameraExports, BoardTypeTwentyOneOpensAVideoCameraSession) {
    auto camera = VideoCamera();
    ASSERT_TRUE(camera);
    for (bool extended : {true, false}) {
        const long handle =
            extended ? KxLPRClient_OpenEx(kAddress, camera->http_port(), nullptr, nullptr, 0)
                     : KxLPRClient_Open(kAddress, camera->http_port(), "admin", "123456");
        ASSERT_NE(handle, 0) << extended;
        auto session = kxsdk::session::SessionManager::instance()->get_session(handle);
        // The cast succeeds only for a camera_device, so it proves which session type was chosen.
        ASSERT_TRUE(std::dynamic_pointer_cast<kxsdk::session::camera_device>(session));
        EXPECT_TRUE(session->get_isn() != nullptr);
        EXPECT_TRUE(session->GetTovCameraParamModule());
        EXPECT_EQ(session->GetDeviceKind(), 0);
        // Starts at 0, so the 1 checked below must have been written by the call.
        char flag = 0;
        ASSERT_EQ(KxLPRClient_IsConnected(handle, &flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(KxLPRClient_Close(handle), 0);
        EXPECT_EQ(KxLPRClient_IsConnected(handle, &flag), -1);
    }
    // The probe is its only web request: no login anywhere.
    EXPECT_EQ(camera->LoginCount(), 0);
    // Even the open that was given a user name and password sends nothing but the hardware query.
    for (const auto& r : camera->Requests())
        EXPECT_EQ(r.target, "/vb.htm?gethwinfo");
    // A session is connected once the kernel has taken its connect, which the
    // fake may accept later.
    EXPECT_TRUE(camera->framed().WaitForAccepted(2, milliseconds(5000)));
    // The open with a command port does not know video cameras: it connects
    // nowhere. The fake accepts in arrival order, so once it has taken a probe
    // made now, it has taken every connection made before.
    EXPECT_EQ(KxLPRClient_OpenEx2(kAddress, camera->http_port(), "admin", "123456", 0, 8131), 0);
    // This connection is a fence: anything OpenEx2 had opened would be ahead of it in the accept
    // queue.
    const int probe = kxtest::ConnectTcp(kAddress, 8131);
    ASSERT_GE(probe, 0);
    close(probe);
    ASSERT_TRUE(camera->framed().WaitForAccepted(3, milliseconds(5000)));
    // Two sessions from the loop plus the probe make 3; a connection made by OpenEx2 would have
    // made it 4.
    EXPECT_EQ(camera->framed().AcceptedCount(), 3);
}

// The search goes out as a command over the session's link, and its rows are copied into the
// caller's record. Handles that name no open session fail without sending anything.
TEST_F(VideoCameraExports, RecordedVideosAreSearchedThroughTheSession) {
    auto camera = VideoCamera();
    ASSERT_TRUE(camera);
    camera->framed().SetAnswer(
        "sas_record_search",
        Answer::Reply(R"({"type":"sas_record_search","state":"200","body":{"total":2,)"
                      R"("res_size":2,"rows":[{"file_name":"a.mp4","event_type":1,"sub_type":4,)"
                      R"("time":"2024-05-06 07:08:09"},{"file_name":"b.mp4"}]}})"));
    const long handle = KxLPRClient_Open(kAddress, camera->http_port(), "admin", "123456");
    ASSERT_NE(handle, 0);
    auto info = std::make_unique<KX_TOV_RECORD_VIDEO_INFO>();
    // Gives fields that the reply leaves out a known value; the second row brings only its file
    // name.
    memset(info.get(), 0, sizeof(*info));
    ASSERT_EQ(KxTovClient_QueryRecordVideo(handle, 4, "2024-05-06 00:00:00", "2024-05-07 00:00:00",
                                           1, info.get()),
              0);
    EXPECT_EQ(info->total, 2);
    EXPECT_EQ(info->count, 2);
    EXPECT_STREQ(info->rows[0].file_name, "a.mp4");
    EXPECT_EQ(info->rows[0].event_type, 1);
    EXPECT_EQ(info->rows[0].sub_type, 4);
    EXPECT_STREQ(info->rows[0].time, "2024-05-06 07:08:09");
    EXPECT_STREQ(info->rows[1].file_name, "b.mp4");
    // handle + 1 was never returned by an open; further down, the real handle fails in the same
    // way once it is closed.
    EXPECT_EQ(KxTovClient_QueryRecordVideo(handle + 1, 4, "s", "e", 1, info.get()), -1);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    EXPECT_EQ(KxTovClient_QueryRecordVideo(handle, 4, "s", "e", 1, info.get()), -1);
    // One frame for three calls: the two failing searches never reached the camera.
    EXPECT_EQ(camera->framed().CountFrames("sas_record_search"), 1u);
}

// Here the handle is valid and the session open, so the -1 comes from the kind of session and not
// from the lookup.
TEST_F(VideoCameraExports, AnLprCameraHasNoRecordSearch) {
    auto camera = VideoCamera(13);
    ASSERT_TRUE(camera);
    const long handle = KxLPRClient_Open(kAddress, camera->http_port(), "admin", "123456");
    ASSERT_NE(handle, 0);
    KX_TOV_RECORD_VIDEO_INFO info;
    EXPECT_EQ(KxTovClient_QueryRecordVideo(handle, 0, "s", "e", 1, &info), -1);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
}

// Closing a session must also end the reconnects it has already queued. The camera is made
// unreachable, the session closed, the camera made reachable again, and then no new connection may
// arrive.
TEST_F(VideoCameraExports, AClosedSessionStopsReconnecting) {
    auto camera = VideoCamera();
    ASSERT_TRUE(camera);
    const long handle = KxLPRClient_Open(kAddress, camera->http_port(), "admin", "123456");
    ASSERT_NE(handle, 0);
    // There has to be an accepted connection, or the cut below would have nothing to close.
    ASSERT_TRUE(camera->framed().WaitForAccepted(1, milliseconds(2000)));
    // The camera goes away; the session keeps trying with its back-off.
    camera->SetTcpRefusing(true);
    // Refusing is switched on before the cut, so that a fast reconnect cannot slip in between.
    camera->framed().CloseConnections();
    char flag = 1;
    // The session still exists, so the query keeps returning 0 while the flag drops from 1 to 0.
    ASSERT_TRUE(
        WaitUntil([&] { return KxLPRClient_IsConnected(handle, &flag) == 0 && flag == 0; }));
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    // The camera accepts again, so a leftover reconnect would now succeed and be counted.
    camera->SetTcpRefusing(false);
    // Past every back-off already queued: still nothing.
    std::atomic<bool> ran{false};
    // The marker is queued behind the pending retries. When it has run, a retry that outlived the
    // session would have had its turn.
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkerItem>(ran), 6, kNoticeWorker);
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    // Only the connection made by the open itself.
    EXPECT_EQ(camera->framed().AcceptedCount(), 1);
}

}  // namespace
