// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/fake_camera_io.h"
#include "support/temp_file.h"
#include "support/wait_until.h"

namespace {

using kxtest::BodiesOf;
using kxtest::ExportTest;
using kxtest::FakeCamera;
using kxtest::WaitUntil;

// Each fake camera has its own loopback address, so a test can keep two of them open side by side.
constexpr char kAddress[] = "127.0.0.70";
constexpr char kSecondAddress[] = "127.0.0.72";
constexpr char kFaceCameraAddress[] = "127.0.0.73";
// A handle that no test opens, used where a call has to be refused.
constexpr long kNoSession = 0x1234567;

// Clears the whole object, arrays included, so T must be a plain struct without constructors or
// virtual functions. The counts start at 0, which makes a fresh area struct an empty one.
template <typename T>
T Zeroed() {
    T v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

class FaceExportsTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        if (HasFatalFailure())
            return;
        // Requests wait 1 s: a loaded machine's late answer stays within its own request.
        common::test_hook::mutable_timings().request_second_ms = 250;
        camera_ = Camera(kAddress);
        ASSERT_TRUE(camera_);
        // The answers are in place before the session opens, so no request of the session can come
        // ahead of them.
        kxtest::InstallCommands(
            camera_->framed(),
            kxtest::FaceCommandTable({{"get_sd_info", "{\"used\":6000000000,\"total_size\":1}"},
                                      {"get_video_params", "{\"video_param\":{\"flip\":1}}"},
                                      {"get_ircut_params", "{\"ircut\":1}"},
                                      {"get_rule_area", "{}"},
                                      {"get_shield_area", "{}"}}));
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
    }
    // The session is closed while its camera still runs, and the camera goes before the base
    // fixture is torn down.
    void TearDown() override {
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        camera_.reset();
        ExportTest::TearDown();
    }

    std::unique_ptr<FakeCamera> camera_;
    // 0 means there is nothing to close; a test that closes the session itself has to set it back
    // to 0.
    long handle_ = 0;
};

// The pointers are valid and, as the next test shows, a live session accepts null callbacks, so
// each -1 comes from the handle alone.
TEST_F(FaceExportsTest, UnknownSessionsFail) {
    auto rule = Zeroed<tagZR_FaceRuleArea>();
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    auto sd = Zeroed<tagZR_FaceSDInfo>();
    auto video = Zeroed<tagZR_FaceVideoDaynightParam>();
    int ircut = 0;
    EXPECT_EQ(KxLPRClient_SetFaceResultCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetFaceCountStatCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetFaceAreaCountCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetGuideDataCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_GetFaceRuleArea(kNoSession, &rule), -1);
    EXPECT_EQ(KxLPRClient_SetFaceRuleArea(kNoSession, &rule), -1);
    EXPECT_EQ(KxLPRClient_GetFaceShieldArea(kNoSession, &shield), -1);
    EXPECT_EQ(KxLPRClient_SetFaceShieldArea(kNoSession, &shield), -1);
    EXPECT_EQ(KxLPRClient_SetFaceIrcutParams(kNoSession, 1), -1);
    EXPECT_EQ(KxLPRClient_GetFaceIrcutParams(kNoSession, &ircut), -1);
    EXPECT_EQ(KxLPRClient_FaceResetCounter(kNoSession), -1);
    EXPECT_EQ(KxLPRClient_FaceFormatSd(kNoSession), -1);
    EXPECT_EQ(KxLPRClient_GetFaceSDInfo(kNoSession, &sd), -1);
    EXPECT_EQ(KxLPRClient_SetFaceVideoParam(kNoSession, &video), -1);
    EXPECT_EQ(KxLPRClient_GetFaceVideoParam(kNoSession, &video), -1);
}

// Each call has to return 0, and the loop at the end then checks what really went out on the wire.
TEST_F(FaceExportsTest, FaceCallsReachTheCamera) {
    EXPECT_EQ(KxLPRClient_SetFaceResultCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetFaceCountStatCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetFaceAreaCountCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetGuideDataCallBack(handle_, nullptr, nullptr), 0);

    auto sd = Zeroed<tagZR_FaceSDInfo>();
    EXPECT_EQ(KxLPRClient_GetFaceSDInfo(handle_, &sd), 0);
    // 6000000000 does not fit in 32 bits: cut to that width it would read 1705032704.
    EXPECT_EQ(sd.used, 6000000000LL);
    auto video = Zeroed<tagZR_FaceVideoDaynightParam>();
    EXPECT_EQ(KxLPRClient_GetFaceVideoParam(handle_, &video), 0);
    EXPECT_EQ(video.flip, 1);
    // Writes back the struct just read, so the set needs no second get_video_params, which the
    // count below would show.
    EXPECT_EQ(KxLPRClient_SetFaceVideoParam(handle_, &video), 0);
    EXPECT_EQ(KxLPRClient_FaceFormatSd(handle_), 0);
    int ircut = 0;
    EXPECT_EQ(KxLPRClient_GetFaceIrcutParams(handle_, &ircut), 0);
    EXPECT_EQ(ircut, 1);
    EXPECT_EQ(KxLPRClient_SetFaceIrcutParams(handle_, 0), 0);
    EXPECT_EQ(KxLPRClient_FaceResetCounter(handle_), 0);

    // The fixture answers get_rule_area with an empty object, so the 1000 expected after the read
    // does not come from that answer.
    auto rule = Zeroed<tagZR_FaceRuleArea>();
    rule.polygon_num = 1;
    rule.polygon[0].point_num = 1;
    rule.polygon[0].point[0] = {1000, 1000};
    EXPECT_EQ(KxLPRClient_SetFaceRuleArea(handle_, &rule), 0);
    EXPECT_EQ(KxLPRClient_GetFaceRuleArea(handle_, &rule), 0);
    EXPECT_EQ(rule.polygon[0].point[0].x, 1000);
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    EXPECT_EQ(KxLPRClient_SetFaceShieldArea(handle_, &shield), 0);
    EXPECT_EQ(KxLPRClient_GetFaceShieldArea(handle_, &shield), 0);

    // Exactly one frame for each command: a getter served without asking the camera would give 0,
    // and a setter that first read the old value would give 2 for its getter.
    for (const char* cmd : {"get_sd_info", "get_video_params", "set_video_params", "ctrl_format_sd",
                            "get_ircut_params", "set_ircut_params", "reset_counter",
                            "set_rule_area", "get_rule_area", "set_shield_area", "get_shield_area"})
        EXPECT_EQ(BodiesOf(camera_->framed(), cmd).size(), 1u) << cmd;
}

// Closes the session from inside that session's own callback. close_result starts at 1, which is
// neither the 0 of success nor the -1 of failure, so a close that never ran cannot pass for
// either.
struct Closer {
    std::atomic<int> calls{0};
    std::atomic<int> close_result{1};
    static void Callback(long handle, tagZR_FaceGuideData*, void* user) {
        auto* self = static_cast<Closer*>(user);
        self->close_result = KxLPRClient_Close(handle);
        // Counted last, so a test that sees calls at 1 also sees the stored close result.
        ++self->calls;
    }
};

// Stands on the other session and shows that pushes are still delivered there.
struct Counter {
    std::atomic<int> calls{0};
    static void Callback(long, tagZR_FaceGuideData*, void* user) {
        ++static_cast<Counter*>(user)->calls;
    }
};

// Once the state shows a wave upload's end, the next one starts on the first try.
TEST_F(FaceExportsTest, WaveUploadStartsAtOnceOnceTheLastOneShowsItsEnd) {
    kxtest::TempFile file("kx_wave", "RIFFwave");
    ASSERT_TRUE(file.ok());
    const char* wave = file.path();
    kxtest::HttpReply taken;
    taken.body = "All update success";
    // The upload goes to the camera's HTTP side, not over the framed connection that carries the
    // commands.
    camera_->http().SetReply("/filepost.php", taken);
    // Only 1 (taken) and a -1 of an unreadable file are ends: a -1 also comes
    // while the answer is awaited, after five reads.
    const struct {
        const char* file;
        int end;
    } cases[] = {{wave, 1}, {"/tmp/kx_no_such_wave", -1}, {wave, 1}, {"/tmp/kx_no_such_wave", -1}};
    // The two ends alternate, so a start is tried right after a taken upload and right after an
    // unreadable file.
    for (const auto& c : cases) {
        // The start returns 0 even for the missing file; that failure shows only in the state read
        // afterwards.
        ASSERT_EQ(KxLPRClient_UpdateLoadWaveFile(handle_, c.file), 0) << c.file;
        // Read without a pause: the next start follows the end at once.
        EXPECT_TRUE(WaitUntil([&] { return KxLPRClient_GetUpdateLoadWaveState(handle_) == c.end; },
                              std::chrono::milliseconds(5000), std::chrono::milliseconds(0)))
            << c.file;
    }
    // Four starts but two requests: the unreadable file never gets as far as the camera.
    EXPECT_EQ(camera_->RequestsTo("/filepost.php").size(), 2u);
}

TEST_F(FaceExportsTest, GuideDataCallbackMayCloseItsOwnSession) {
    auto second_camera = Camera(kSecondAddress);
    ASSERT_TRUE(second_camera);
    const long second = Open(*second_camera);
    ASSERT_NE(second, 0);
    // A frame can be pushed only over a connection the camera has accepted, so both are awaited
    // before any push.
    ASSERT_TRUE(camera_->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    ASSERT_TRUE(second_camera->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    Counter counter;
    ASSERT_EQ(KxLPRClient_SetGuideDataCallBack(second, Counter::Callback, &counter), 0);

    Closer closer;
    ASSERT_EQ(KxLPRClient_SetGuideDataCallBack(handle_, Closer::Callback, &closer), 0);
    // The shared pointer from get_session is a temporary that dies with this statement, so the
    // test itself does not keep the session alive.
    std::weak_ptr<kxsdk::session::BaseDevice> weak =
        kxsdk::session::SessionManager::instance()->get_session(handle_);
    // An empty face list is enough to bring the callback.
    const std::string push = "{\"cmd\":\"guide_data_push\",\"body\":{\"face_info\":[]}}";
    ASSERT_TRUE(camera_->framed().PushFrame(push));
    ASSERT_TRUE(WaitUntil([&] { return closer.calls.load() == 1; }));
    EXPECT_EQ(closer.close_result.load(), 0);
    // Expiry means the last owner has let go: the session object is really destroyed although its
    // close came from its own callback.
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
    // Keeps TearDown from closing the same handle again.
    handle_ = 0;

    // The second session must still get its data after the first was torn down from within a
    // callback.
    ASSERT_TRUE(second_camera->framed().PushFrame(push));
    ASSERT_TRUE(WaitUntil([&] { return counter.calls.load() == 1; }));
    EXPECT_EQ(KxLPRClient_Close(second), 0);
}

TEST_F(FaceExportsTest, TripCountsPeopleNumAndTheLedLevelsOfAFaceCamera) {
    camera_->framed().SetAnswer(
        "get_area_trip",
        kxtest::Answer::Reply("{\"cmd\":\"get_area_trip\",\"body\":{\"area1_num\":1,"
                              "\"area2_num\":2}}"));
    int a1 = 0, a2 = 0;
    EXPECT_EQ(KxLPRClient_FaceGetAreaTrip(handle_, &a1, &a2), 0);
    // Both values in one number: 1 and 2 give 12, while swapped outputs would give 21.
    EXPECT_EQ(a1 * 10 + a2, 12);
    // Taken after the trip query, so the equal count below shows that the people number call
    // returns 0 without sending a frame, and that calls on an unknown session send none either.
    const size_t frames = camera_->framed().Frames().size();
    EXPECT_EQ(KxLPRClient_FaceGetAreaPeopleNum(handle_), 0);
    EXPECT_EQ(KxLPRClient_FaceGetAreaPeopleNum(kNoSession), -1);
    EXPECT_EQ(KxLPRClient_FaceGetAreaTrip(kNoSession, &a1, &a2), -1);
    EXPECT_EQ(camera_->framed().Frames().size(), frames);

    // A face camera (board type 20) reads its LED levels through the face module.
    auto face_camera = Camera(kFaceCameraAddress, 20);
    ASSERT_TRUE(face_camera);
    face_camera->framed().SetAnswer(
        "avs_default_prameters",
        kxtest::Answer::Reply("{\"cmd\":\"avs_default_prameters\",\"body\":{"
                              "\"distance_level\":{\"default\":2,\"max\":9}}}"));
    const long face_handle = Open(*face_camera);
    ASSERT_NE(face_handle, 0);
    int def = 0, max = 0;
    EXPECT_EQ(KxLPRClient_GetLEDLightStatus(face_handle, &def, &max), 0);
    // A default of 2 and a maximum of 9 give 29; swapped they would give 92.
    EXPECT_EQ(def * 10 + max, 29);
    EXPECT_EQ(KxLPRClient_Close(face_handle), 0);
}

// Drives the face functions through the general get and set calls, where a number picks the
// operation and the caller passes a buffer with its size.
TEST_F(FaceExportsTest, ConfigurationCodesReachTheFaceModule) {
    camera_->framed().SetAnswer(
        "get_cvbs_state",
        kxtest::Answer::Reply("{\"cmd\":\"get_cvbs_state\",\"body\":{\"cvbs\":true}}"));
    camera_->framed().SetAnswer(
        "get_area_flow_statistic",
        kxtest::Answer::Reply("{\"cmd\":\"get_area_flow_statistic\",\"body\":{}}"));
    // These three only need an acknowledgement; what was sent in them is checked at the end.
    for (const char* cmd : {"cvbs_ctrl", "audio_ctrl", "set_guide_ctrl"})
        camera_->framed().SetAnswer(cmd, kxtest::Answer::Reply(kxtest::StateReply(cmd)));
    auto sd = Zeroed<tagZR_FaceSDInfo>();
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 3003, nullptr, &sd, sizeof sd), 0);
    EXPECT_EQ(sd.used, 6000000000LL);
    // The same code and buffer as above with a size of 23 fails, so the size is checked and not
    // just the pointer.
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 3003, nullptr, &sd, 23), -1);
    auto video = Zeroed<tagZR_FaceVideoDaynightParam>();
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 3001, nullptr, &video, sizeof video), 0);
    EXPECT_EQ(video.flip, 1);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3002, nullptr, &video, sizeof video), 0);
    tagZR_FaceCvbsParam cvbs = {0, 0};
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 3007, nullptr, &cvbs, sizeof cvbs), 0);
    // The field started at 0, so the 1 comes from the camera's true.
    EXPECT_EQ(cvbs.cvbs, 1);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3006, nullptr, &cvbs, sizeof cvbs), 0);
    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 3004, nullptr, &flow, sizeof flow), 0);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3005, nullptr, &flow, sizeof flow), 0);
    // The range depends on the code: 2 is accepted for 3008 and refused for 3010, which then takes
    // 1.
    int32_t value = 2;
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3008, nullptr, &value, sizeof value), 0);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3010, nullptr, &value, sizeof value), -1);
    value = 1;
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3010, nullptr, &value, sizeof value), 0);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 3017, nullptr, &value, sizeof value), 0);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "audio_ctrl").back(), sent));
    // The 2 passed with 3008 arrives unchanged; the later calls that passed 1 did not replace it.
    EXPECT_EQ(sent["body"]["audio_input"].asInt(), 2);
    // One frame over all the calls above, so the refused 2 did not add one of its own.
    EXPECT_EQ(BodiesOf(camera_->framed(), "set_guide_ctrl").size(), 1u);
}

}  // namespace
