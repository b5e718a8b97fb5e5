// The play registry's rules (with a scripted player behind the play item) and the
// exported media functions as this build has them: no player, every start -1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "core/media_talk.h"
#include "core/play_manage.h"
#include "session/stream_url_sink.h"
#include "session/session_manager.h"
#include "support/stub_device.h"
#include "support/stub_hardware_param_module.h"

namespace {

using kxsdk::core::CPlayItem;
using kxsdk::core::CPlayManage;
using kxsdk::session::BaseDevice;
using kxsdk::session::SessionManager;

// A session whose stream addresses a test sets.
class MediaDevice : public kxtest::StubDevice {
  public:
    explicit MediaDevice(int handle) : StubDevice(handle, std::string(), true) {}
    int GetUrl(std::string& out) override {
        ++url_calls;
        out = url;
        return url_result;
    }
    int GetSubStreamUrl(std::string& out) override {
        out = sub_url;
        return -1;
    }

    int url_result = 0;
    std::string url = "rtsp://127.0.0.1:8557/h264";
    std::string sub_url = "rtsp://127.0.0.1:8557/sub";
    int url_calls = 0;
};

// A player that plays every window stream, with handles from 100 upwards.
struct PlayerLog {
    std::vector<int> stopped;
    std::vector<std::string> urls;
    std::vector<std::string> new_urls;
    int deleted = 0;
};

class ScriptedPlayer : public CPlayItem {
  public:
    explicit ScriptedPlayer(PlayerLog* log, int* next) : log_(log), next_(next) {}
    ~ScriptedPlayer() override { log_->deleted++; }
    int Play(const std::string& url, int device_handle, void* window) override {
        Remember(device_handle, window);
        log_->urls.push_back(url);
        return play_handle_ = (*next_)++;
    }
    int Play(const std::string& url, int device_handle, void* window, RealPlayFrameCallBack,
             void*) override {
        return Play(url, device_handle, window);
    }
    void Stop() override {
        if (play_handle_ != -1)
            log_->stopped.push_back(play_handle_);
        CPlayItem::Stop();
    }
    void SetNewUrl(const std::string& url) override { log_->new_urls.push_back(url); }

  private:
    PlayerLog* log_;
    int* next_;
};

class MediaTest : public ::testing::Test {
  protected:
    static constexpr int kHandle = 7001;

    void SetUp() override {
        device_ = std::make_shared<MediaDevice>(kHandle);
        ASSERT_TRUE(SessionManager::instance()->put_session(kHandle, device_));
    }
    void TearDown() override {
        SessionManager::instance()->Close(kHandle);
        CPlayManage::GetInstance()->StopAll();
        CPlayManage::GetInstance()->SetItemFactory(nullptr);
    }
    void UsePlayer() {
        CPlayManage::GetInstance()->SetItemFactory(
            [this] { return new ScriptedPlayer(&log_, &next_); });
    }
    CPlayManage& registry() { return *CPlayManage::GetInstance(); }

    std::shared_ptr<MediaDevice> device_;
    PlayerLog log_;
    int next_ = 100;
};

int window_a = 0;
int window_b = 0;

TEST_F(MediaTest, RegistryKeepsOneStreamPerWindow) {
    UsePlayer();
    EXPECT_EQ(registry().Play("u1", kHandle, &window_a), 100);
    EXPECT_EQ(registry().Play("u2", kHandle, &window_a), -1);
    EXPECT_EQ(registry().Play("u3", kHandle, &window_b), 101);
    // Windowless plays do not collide in the plain form ...
    EXPECT_EQ(registry().Play("u4", kHandle, nullptr), 102);
    EXPECT_EQ(registry().Play("u5", kHandle, nullptr), 103);
    EXPECT_EQ(registry().ItemCount(), 4u);
    // ... but the frame-callback form allows one play without a window.
    registry().StopAll();
    EXPECT_EQ(registry().Play("u6", kHandle, nullptr, nullptr, nullptr), 104);
    EXPECT_EQ(registry().Play("u7", kHandle, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(registry().ItemCount(), 1u);
}

TEST_F(MediaTest, RegistryStopsRemoveAndDeleteTheFirstMatch) {
    UsePlayer();
    ASSERT_EQ(registry().Play("a", kHandle, &window_a), 100);
    ASSERT_EQ(registry().Play("b", kHandle, &window_b), 101);
    ASSERT_EQ(registry().Play("c", kHandle + 1, nullptr), 102);

    EXPECT_TRUE(registry().StopFromPlayHandle(101));
    EXPECT_FALSE(registry().StopFromPlayHandle(101)) << "a stopped item is never found again";
    EXPECT_TRUE(registry().StopFromDeviceHandle(kHandle));  // the first of that session: 100
    EXPECT_FALSE(registry().StopFromDeviceHandle(kHandle));
    EXPECT_EQ(log_.stopped, (std::vector<int>{101, 100}));
    EXPECT_EQ(log_.deleted, 2);
    // The window of a stopped play is free again.
    EXPECT_EQ(registry().Play("d", kHandle, &window_a), 103);

    registry().StopAll();
    EXPECT_EQ(registry().ItemCount(), 0u);
    EXPECT_EQ(log_.stopped, (std::vector<int>{101, 100, 102, 103}));
    EXPECT_EQ(log_.deleted, 4);
}

// A session hands a changed stream address through the sink the registry
// registered: the first stream of that session takes it, no other.
TEST_F(MediaTest, ASessionsNewStreamAddressReachesItsStream) {
    UsePlayer();
    ASSERT_EQ(registry().Play("a", kHandle, &window_a), 100);
    ASSERT_EQ(registry().Play("b", kHandle + 1, &window_b), 101);
    kxsdk::session::HandStreamUrl(kHandle + 1, "rtsp://127.0.0.9:8557/new");
    kxsdk::session::HandStreamUrl(kHandle + 2, "rtsp://127.0.0.9:8557/none");
    EXPECT_EQ(log_.new_urls, (std::vector<std::string>{"rtsp://127.0.0.9:8557/new"}));
}

TEST_F(MediaTest, RegistryDeletesAnItemThatCannotPlay) {
    int deleted = 0;
    struct Refusing : CPlayItem {
        explicit Refusing(int* d) : d_(d) {}
        ~Refusing() override { ++*d_; }
        int* d_;
    };
    registry().SetItemFactory([&] { return new Refusing(&deleted); });
    EXPECT_EQ(registry().Play("u", kHandle, &window_a), -1);
    EXPECT_EQ(registry().Play("u", kHandle, &window_a, nullptr, nullptr), -1);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(registry().ItemCount(), 0u);
    // Decode and recording plays have no player at all.
    EXPECT_EQ(registry().Play("u", kHandle, static_cast<VideoFrameCallBack>(nullptr), nullptr), -1);
    EXPECT_EQ(registry().Play("u", kHandle, "/tmp/x.mp4", 1920, 1080, 1, 2048, 13, 0), -1);
    EXPECT_EQ(deleted, 2);
}

struct DataSeen {
    long handle = 0;
    void* user = nullptr;
    KX_LPRC_DATA_TYPE type = static_cast<KX_LPRC_DATA_TYPE>(-1);
    KX_LPRC_DATA_INFO info{};
    int calls = 0;
};

void OnData(long handle, void* user, KX_LPRC_DATA_TYPE type, const KX_LPRC_DATA_INFO* data) {
    auto* seen = static_cast<DataSeen*>(user);
    seen->handle = handle;
    seen->user = user;
    seen->type = type;
    seen->info = *data;
    seen->calls++;
}

TEST_F(MediaTest, RawDataReachesTheCallbackOfTheItem) {
    CPlayItem item;
    const uint8_t bytes[3] = {1, 2, 3};
    kxsdk::core::gKXPLAYER_CALLBACK_ENC_DATA(nullptr, 0, bytes, 3, 1, 2, 3, &item);  // no callback
    kxsdk::core::gKXPLAYER_CALLBACK_ENC_DATA(nullptr, 0, bytes, 3, 1, 2, 3, nullptr);

    DataSeen seen;
    ASSERT_EQ(item.Play("u", kHandle, &window_a), -1);  // records the session all the same
    item.SetRealDataCallBack(&OnData, &seen, "");
    kxsdk::core::gKXPLAYER_CALLBACK_ENC_DATA(nullptr, 0, bytes, 3, 11, 22, 0x133, &item);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.handle, kHandle);
    EXPECT_EQ(seen.type, KX_LPRC_DATA_TYPE_ENCODED);
    EXPECT_EQ(seen.info.pBuffer, bytes);
    EXPECT_EQ(seen.info.uLength, 3u);
    EXPECT_EQ(seen.info.uAttr1, 11u);
    EXPECT_EQ(seen.info.uAttr2, 22u);
    EXPECT_EQ(seen.info.uAttr3, 0x33);
    EXPECT_EQ(seen.info.reserved[0] | seen.info.reserved[1] | seen.info.reserved[2], 0);
}

TEST_F(MediaTest, StartRealPlayWithoutPlayerFailsAndClearsTheWindowHandle) {
    device_->SetRealPlayHandle(9);
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle, &window_a), -1);
    EXPECT_EQ(device_->GetRealPlayHandle(), -1);
    EXPECT_EQ(registry().ItemCount(), 0u);

    // Not connected or unknown: -1 and the handle is left as it is.
    device_->SetRealPlayHandle(9);
    device_->connected = false;
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle, &window_a), -1);
    EXPECT_EQ(device_->GetRealPlayHandle(), 9);
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle + 50, &window_a), -1);
}

TEST_F(MediaTest, StartRealPlayWithAPlayerStoresTheHandle) {
    UsePlayer();
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle, &window_a), 100);
    EXPECT_EQ(device_->GetRealPlayHandle(), 100);
    EXPECT_EQ(log_.urls, (std::vector<std::string>{device_->url}));
    // An empty or unreadable main address does not play.
    device_->url.clear();
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle, &window_b), -1);
    EXPECT_EQ(device_->GetRealPlayHandle(), -1);
    device_->url = "rtsp://x";
    device_->url_result = -1;
    EXPECT_EQ(KxLPRClient_StartRealPlay(kHandle, &window_b), -1);
    EXPECT_EQ(KxLPRClient_StartRealPlayFrameCallBack(kHandle, &window_b, nullptr, nullptr), -1);
    device_->url_result = 0;
    EXPECT_EQ(KxLPRClient_StartRealPlayFrameCallBack(kHandle, &window_b, nullptr, nullptr), 101);
    // The sub stream plays whatever its address read reported; not stored.
    EXPECT_EQ(KxLPRClient_StartSubStreamRealPlay(kHandle, nullptr), 102);
    EXPECT_EQ(log_.urls.back(), device_->sub_url);
    EXPECT_EQ(device_->GetRealPlayHandle(), -1);

    EXPECT_EQ(KxLPRClient_StopRealPlay(100), 0);
    EXPECT_EQ(KxLPRClient_StopRealPlay(100), -1);
}

TEST_F(MediaTest, RawDataCallbackStartsAndStopsItsPlay) {
    UsePlayer();
    DataSeen seen;
    EXPECT_EQ(KxLPRClient_SetRealDataCallBack(kHandle, &OnData, &seen), 0);
    EXPECT_EQ(device_->GetPlayHandle(), 100);
    // Clearing stops it, also on a session that is not connected.
    device_->connected = false;
    EXPECT_EQ(KxLPRClient_SetRealDataCallBack(kHandle, nullptr, nullptr), 0);
    EXPECT_EQ(device_->GetPlayHandle(), -1);
    EXPECT_EQ(log_.stopped, (std::vector<int>{100}));
    // Nothing to stop and not connected: -1, nothing started.
    EXPECT_EQ(KxLPRClient_SetRealDataCallBack(kHandle, &OnData, &seen), -1);
    EXPECT_EQ(registry().ItemCount(), 0u);
    EXPECT_EQ(KxLPRClient_SetRealDataCallBack(kHandle + 50, nullptr, nullptr), -1);
}

TEST_F(MediaTest, WithoutPlayerTheMediaFunctionsReportTheirResults) {
    DataSeen seen;
    EXPECT_EQ(KxLPRClient_StopRealPlay(5), -1);
    EXPECT_EQ(KxLPRClient_SetRealDataCallBack(kHandle, &OnData, &seen), -1);
    EXPECT_EQ(KxLPRClient_SetVideoFrameCallBack(kHandle, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetSubStreamVideoFrameCallBack(kHandle, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_StartRealPlayDecData(kHandle), -1);
    EXPECT_EQ(KxLPRClient_StopRealPlayDecData(kHandle), 0);
    char jpeg[16];
    EXPECT_EQ(KxLPRClient_GetJpegStreamFromRealPlayDec(kHandle, jpeg, sizeof jpeg, 0), -1);
    EXPECT_EQ(KxLPRClient_GetSnapShootToJpeg2(5, "/tmp/never.jpg"), -1);
    EXPECT_EQ(KxLPRClient_StartPlayAudio(5), -1);
    EXPECT_EQ(KxLPRClient_StopPlayAudio(5), -1);
    EXPECT_EQ(KxLPRClient_FaceSetIsDrawTargetRect(kHandle, 1), -1);
    EXPECT_EQ(device_->GetPlayHandle(), -1);
    EXPECT_EQ(device_->GetDecodePlayHandle(), -1);

    device_->connected = false;
    EXPECT_EQ(KxLPRClient_StopRealPlayDecData(kHandle), -1);
    EXPECT_EQ(KxLPRClient_StartRealPlayDecData(kHandle), -1);
}

TEST_F(MediaTest, DecodeHandleIsStoppedAndClearedByTheFrameCallbackSetters) {
    UsePlayer();
    ASSERT_EQ(registry().Play("u", kHandle, &window_a), 100);
    device_->SetDecodePlayHandle(100);
    EXPECT_EQ(KxLPRClient_FaceSetIsDrawTargetRect(kHandle, 1), 0);
    // The new decode play cannot start, yet the old one was stopped: 0.
    EXPECT_EQ(KxLPRClient_SetVideoFrameCallBack(
                  kHandle, [](long, void*, const KxYUV420P*) {}, nullptr),
              0);
    EXPECT_EQ(device_->GetDecodePlayHandle(), -1);
    EXPECT_EQ(log_.stopped, (std::vector<int>{100}));
    EXPECT_EQ(KxLPRClient_FaceSetIsDrawTargetRect(kHandle, 1), -1);
    device_->SetRealPlayHandle(3);
    EXPECT_EQ(KxLPRClient_FaceSetIsDrawTargetRect(kHandle, 0), 0);
}

TEST_F(MediaTest, RecordingsStartNothingAndStopOnlyWhatWasFiled) {
    auto hardware = std::make_shared<kxtest::StubHardwareParamModule>();
    device_->SetHardware(hardware);
    EXPECT_EQ(KxLPRClient_SaveRealData(kHandle, "/tmp/never.mp4"), -1);
    EXPECT_EQ(KxLPRClient_StartPVFRecord(kHandle, "/tmp/never.pvf"), -1);
    EXPECT_EQ(SessionManager::instance()->GetRecordHandle(kHandle), 0);
    EXPECT_EQ(KxLPRClient_StopSaveRealData(kHandle), -1);
    EXPECT_EQ(KxLPRClient_StopPVFRecord(kHandle), -1);

    // A recording filed for the session is stopped and dropped once.
    SessionManager::instance()->PutRecordHandle(kHandle, 42);
    EXPECT_EQ(KxLPRClient_SaveRealData(kHandle, "/tmp/never.mp4"), -1) << "already recording";
    const int url_calls = device_->url_calls;
    EXPECT_EQ(KxLPRClient_StartPVFRecord(kHandle, "/tmp/never.pvf"), -1);
    EXPECT_EQ(device_->url_calls, url_calls) << "refused before the address is read";
    EXPECT_EQ(KxLPRClient_StopSaveRealData(kHandle), 0);
    EXPECT_EQ(SessionManager::instance()->GetRecordHandle(kHandle), 0);
    EXPECT_EQ(KxLPRClient_StopSaveRealData(kHandle), -1);

    SessionManager::instance()->PutRecordHandle(kHandle, 43);
    device_->connected = false;  // the recording functions' stops skip the check
    EXPECT_EQ(KxLPRClient_StopPVFRecord(kHandle), 0);
    EXPECT_EQ(KxLPRClient_StopPVFRecord(kHandle), -1);
}

TEST_F(MediaTest, RecordingNeedsTheFrameSizeAndEncodeType) {
    auto hardware = std::make_shared<kxtest::StubHardwareParamModule>();
    device_->SetHardware(hardware);
    struct Case {
        int frame_size_result, encode_type_result, expected_url_calls;
    } cases[] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        hardware->frame_size_result = c.frame_size_result;
        hardware->encode_type_result = c.encode_type_result;
        device_->url_calls = 0;
        EXPECT_EQ(KxLPRClient_SaveRealData(kHandle, "/tmp/never.mp4"), -1);
        EXPECT_EQ(device_->url_calls, c.expected_url_calls);
        EXPECT_EQ(SessionManager::instance()->GetRecordHandle(kHandle), 0);
    }
    // Without a hardware module no recording can be prepared.
    device_->SetHardware(nullptr);
    device_->url_calls = 0;
    EXPECT_EQ(KxLPRClient_StartPVFRecord(kHandle, "/tmp/never.pvf"), -1);
    EXPECT_EQ(device_->url_calls, 0);
}

TEST_F(MediaTest, TheLastCleanupStopsEveryStream) {
    UsePlayer();
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    ASSERT_EQ(registry().Play("a", kHandle, &window_a), 100);
    ASSERT_EQ(registry().Play("b", kHandle, &window_b), 101);
    KxLPRClient_Cleanup();
    EXPECT_EQ(registry().ItemCount(), 0u);
    EXPECT_EQ(log_.stopped, (std::vector<int>{100, 101}));
    EXPECT_EQ(log_.deleted, 2);
}

TEST(MediaFixedResults, AnswerTheirConstants) {
    EXPECT_EQ(KxLPRClient_TalkStartByWaveFile(1, "a.wav"), -1);
    EXPECT_EQ(KxLPRClient_TalkStop(1), -1);
    EXPECT_EQ(KxLPRClient_TalkStart(1, nullptr, 0), -1);
    EXPECT_EQ(KxLPRClient_OpenSound(1), -1);
    EXPECT_EQ(KxLPRClient_CloseSound(1), -1);
    EXPECT_EQ(KxLPRClient_OpenSoundData(1, 0, nullptr, 0), -1);
    EXPECT_EQ(KxLPRClient_TalkStop_V2(1), -1);
    EXPECT_EQ(KxLPRClient_TalkStart_V2(1, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_OpenSoundData_V2(1, 0, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_CloseSoundData_V2(1), -1);
    EXPECT_EQ(KxLPRClient_CloseSoundData(1), 0);
    EXPECT_EQ(KxLPRClient_AudioEnable(1, 1), 0);
    EXPECT_EQ(KxLPRClient_StartTalk(1), -1);
    EXPECT_EQ(KxLPRClient_StopTalk(1), -1);
    EXPECT_EQ(KxLPRClient_StopRecordAudio(1), -1);
    char url[64];
    EXPECT_EQ(KxLPRClient_GetMjpegURL(1, url, sizeof url), -1);
    // No snapshot is taken, so none is reported.
    const std::string snapshot = "/tmp/kx_media_never_" + std::to_string(getpid()) + ".jpg";
    EXPECT_EQ(KxLPRClient_GetSnapShootToJpeg(1, snapshot.c_str()), -1);
    EXPECT_NE(access(snapshot.c_str(), F_OK), 0);
    EXPECT_EQ(KxLPRClient_StartRecordAudio(1, "/tmp/never.wav"), -1);
    EXPECT_EQ(KxLPRClient_StartRecordAudio(1, nullptr), -1);
}

}  // namespace
