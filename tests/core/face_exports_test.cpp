// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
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
#include "support/wait_until.h"

namespace {

using kxtest::BodiesOf;
using kxtest::ExportTest;
using kxtest::FakeCamera;
using kxtest::WaitUntil;

constexpr char kAddress[] = "127.0.0.70";
constexpr char kSecondAddress[] = "127.0.0.72";
constexpr long kNoSession = 0x1234567;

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
    void TearDown() override {
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        camera_.reset();
        ExportTest::TearDown();
    }

    std::unique_ptr<FakeCamera> camera_;
    long handle_ = 0;
};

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

TEST_F(FaceExportsTest, FaceCallsReachTheCamera) {
    EXPECT_EQ(KxLPRClient_SetFaceResultCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetFaceCountStatCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetFaceAreaCountCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetGuideDataCallBack(handle_, nullptr, nullptr), 0);

    auto sd = Zeroed<tagZR_FaceSDInfo>();
    EXPECT_EQ(KxLPRClient_GetFaceSDInfo(handle_, &sd), 0);
    EXPECT_EQ(sd.used, 6000000000LL);
    auto video = Zeroed<tagZR_FaceVideoDaynightParam>();
    EXPECT_EQ(KxLPRClient_GetFaceVideoParam(handle_, &video), 0);
    EXPECT_EQ(video.flip, 1);
    EXPECT_EQ(KxLPRClient_SetFaceVideoParam(handle_, &video), 0);
    EXPECT_EQ(KxLPRClient_FaceFormatSd(handle_), 0);
    int ircut = 0;
    EXPECT_EQ(KxLPRClient_GetFaceIrcutParams(handle_, &ircut), 0);
    EXPECT_EQ(ircut, 1);
    EXPECT_EQ(KxLPRClient_SetFaceIrcutParams(handle_, 0), 0);
    EXPECT_EQ(KxLPRClient_FaceResetCounter(handle_), 0);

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

    for (const char* cmd : {"get_sd_info", "get_video_params", "set_video_params", "ctrl_format_sd",
                            "get_ircut_params", "set_ircut_params", "reset_counter",
                            "set_rule_area", "get_rule_area", "set_shield_area", "get_shield_area"})
        EXPECT_EQ(BodiesOf(camera_->framed(), cmd).size(), 1u) << cmd;
}

struct Closer {
    std::atomic<int> calls{0};
    std::atomic<int> close_result{1};
    static void Callback(long handle, tagZR_FaceGuideData*, void* user) {
        auto* self = static_cast<Closer*>(user);
        self->close_result = KxLPRClient_Close(handle);
        ++self->calls;
    }
};

struct Counter {
    std::atomic<int> calls{0};
    static void Callback(long, tagZR_FaceGuideData*, void* user) {
        ++static_cast<Counter*>(user)->calls;
    }
};

TEST_F(FaceExportsTest, GuideDataCallbackMayCloseItsOwnSession) {
    auto second_camera = Camera(kSecondAddress);
    ASSERT_TRUE(second_camera);
    const long second = Open(*second_camera);
    ASSERT_NE(second, 0);
    ASSERT_TRUE(camera_->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    ASSERT_TRUE(second_camera->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    Counter counter;
    ASSERT_EQ(KxLPRClient_SetGuideDataCallBack(second, Counter::Callback, &counter), 0);

    Closer closer;
    ASSERT_EQ(KxLPRClient_SetGuideDataCallBack(handle_, Closer::Callback, &closer), 0);
    std::weak_ptr<kxsdk::session::BaseDevice> weak =
        kxsdk::session::SessionManager::instance()->get_session(handle_);
    const std::string push = "{\"cmd\":\"guide_data_push\",\"body\":{\"face_info\":[]}}";
    ASSERT_TRUE(camera_->framed().PushFrame(push));
    ASSERT_TRUE(WaitUntil([&] { return closer.calls.load() == 1; }));
    EXPECT_EQ(closer.close_result.load(), 0);
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
    handle_ = 0;

    ASSERT_TRUE(second_camera->framed().PushFrame(push));
    ASSERT_TRUE(WaitUntil([&] { return counter.calls.load() == 1; }));
    EXPECT_EQ(KxLPRClient_Close(second), 0);
}

}  // namespace
