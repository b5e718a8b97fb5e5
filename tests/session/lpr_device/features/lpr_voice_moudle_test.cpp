// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/features/lpr_voice_moudle.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::StateReply;

// Checks voice playback, voice settings and talk requests of LprVoiceMoudle against a fake camera.
// Requests go out through voice_ and are judged by their return value and by the body the camera
// received; frame counts show which calls were refused before sending. In the other direction the
// camera pushes talk requests, and TalkRecorder, passed as the user pointer, stores them for the
// test to read after Settle().
constexpr char kAddress[] = "127.0.0.65";

struct Talk {
    long handle;
    int state;
    std::string text;
    void* user;
    std::thread::id thread;
};

// Filled on an SDK thread and read on the test thread, hence the mutex around both. It must stay
// alive until the callback is cleared.
struct TalkRecorder {
    std::mutex mutex;
    std::vector<Talk> calls;
    static void Callback(long handle, int state, const char* text, void* user) {
        auto* self = static_cast<TalkRecorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        // The text is copied into a std::string, so it stays valid after the callback returns.
        // This needs a non-null pointer; a push without "error_msg" gives an empty string.
        self->calls.push_back({handle, state, text, user, std::this_thread::get_id()});
    }
    std::vector<Talk> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

class VoiceMoudleTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        if (HasFatalFailure())
            return;
        // Needs the camera that StartIoCamera created, so it comes after the fatal-failure check.
        // It gives the camera its answers for the voice commands.
        kxtest::InstallCommands(camera_->framed(), kxtest::VoiceGroupCommandTable());
        voice_ = std::dynamic_pointer_cast<kxsdk::session::LprVoiceMoudle>(
            session_->GetBaseVoiceMoudle());
        ASSERT_NE(voice_, nullptr);
    }
    void TearDown() override {
        voice_.reset();
        IoFixture::TearDown();
    }
    // Playing a text and setting the configuration share this command name and differ in the
    // body's "type", so both are counted here.
    size_t PlayFrames() { return camera_->framed().CountFrames("playserver_json_request"); }
    // Needs at least one such frame already received, since back() is undefined on an empty list.
    Json::Value LastBody() {
        Json::Value v;
        EXPECT_TRUE(
            common::JsonParse(BodiesOf(camera_->framed(), "playserver_json_request").back(), v));
        return v["body"];
    }

    std::shared_ptr<kxsdk::session::LprVoiceMoudle> voice_;
};

TEST_F(VoiceMoudleTest, PlayedTextTravelsAsItsOwnBytesInBase64) {
    // 5000, 100 and 1 are the upper limits for interval, volume and male, all still accepted. The
    // byte 41 encodes to "QQ==".
    ASSERT_EQ(voice_->PlayVoice("A", 5000, 100, 1), 0);
    EXPECT_EQ(common::JsonStringOr(LastBody(), "voice", ""), "QQ==");
    EXPECT_EQ(common::JsonIntOr(LastBody(), "voice_interval", 0), 5000);
    // GB2312 bytes go as they are, not converted to UTF-8.
    ASSERT_EQ(voice_->PlayVoice("\xc4\xe3\xba\xc3", 0, 0, 0), 0);
    EXPECT_EQ(common::JsonStringOr(LastBody(), "voice", ""), "xOO6ww==");
    EXPECT_EQ(PlayFrames(), 2u);

    // Each row breaks one rule: a value just above or below its range, or an empty or null text.
    // The unchanged frame count shows the check happens before sending.
    struct Case {
        const char* text;
        int interval, volume, male;
    } refused[] = {
        {"A", 5001, 0, 0}, {"A", 0, 101, 0}, {"A", 0, 0, 2}, {"A", -1, 0, 0},
        {"A", 0, -1, 0},   {"A", 0, 0, -1},  {"", 0, 0, 0},  {nullptr, 0, 0, 0},
    };
    for (const auto& c : refused)
        EXPECT_EQ(voice_->PlayVoice(c.text, c.interval, c.volume, c.male), -1);
    EXPECT_EQ(PlayFrames(), 2u);
}

// A state_code of 200 passes as a number or as the text "200". A missing state_code fails, and so
// does silence.
TEST_F(VoiceMoudleTest, VoiceRequestsAreJudgedByTheCommonCheck) {
    struct Case {
        Answer answer;
        int result;
    } cases[] = {
        {Answer::Reply(StateReply("playserver_json_request")), 0},
        {Answer::Reply("{\"cmd\":\"playserver_json_request\",\"state_code\":\"200\"}"), 0},
        {Answer::Reply(StateReply("playserver_json_request", 500)), -1},
        {Answer::Reply("{\"cmd\":\"playserver_json_request\"}"), -1},
        {Answer::NoReply(), -1},
    };
    for (const auto& c : cases) {
        camera_->framed().SetAnswer("playserver_json_request", c.answer);
        EXPECT_EQ(voice_->PlayVoice("hi", 1, 1, 0), c.result);
        EXPECT_EQ(voice_->SetVoiceConfig(10, 20, 1), c.result);
    }
    // The last request of the loop was SetVoiceConfig(10, 20, 1). Its frame was received even
    // though it went unanswered, so its body can be checked here.
    EXPECT_EQ(common::JsonStringOr(LastBody(), "type", ""), "ps_set_voice_config");
    EXPECT_EQ(common::JsonIntOr(LastBody(), "voice_volume", 0), 20);
    const size_t frames = PlayFrames();
    EXPECT_EQ(voice_->SetVoiceConfig(5001, 0, 0), -1);
    EXPECT_EQ(PlayFrames(), frames);

    int a = 1, b = 2, c = 3;
    // This call fails without sending a frame and leaves its outputs alone: 1 + 2 * 10 + 3 * 100 =
    // 321, so a change to a single one would show.
    EXPECT_EQ(voice_->GetVoiceConfig(&a, &b, &c), -1);
    EXPECT_EQ(a + b * 10 + c * 100, 321);
    EXPECT_EQ(PlayFrames(), frames);
}

TEST_F(VoiceMoudleTest, TalkStartFillsItsOutputsFromAnAcceptedReply) {
    // 9 differs from each expected output, so a value that was not written is noticed.
    int status = 9, encode = 9, port = 9, window = 9;
    ASSERT_EQ(voice_->StartTalk(640, &status, &encode, &port, &window), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(encode, 2);
    EXPECT_EQ(port, 9000);
    EXPECT_EQ(window, 640);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "start_talk").back(), sent));
    EXPECT_EQ(common::JsonIntOr(sent["body"], "window_size", 0), 640);

    camera_->framed().SetAnswer("start_talk", Answer::Reply(StateReply("start_talk", 500)));
    status = encode = port = window = 9;
    EXPECT_EQ(voice_->StartTalk(640, &status, &encode, &port, &window), -1);
    // Four untouched outputs of 9 add up to 36: a refused reply must not write to them.
    EXPECT_EQ(status + encode + port + window, 36);
    camera_->framed().SetAnswer("start_talk", Answer::NoReply());
    EXPECT_EQ(voice_->StartTalk(640, &status, &encode, &port, &window), -1);

    const size_t frames = camera_->framed().CountFrames("start_talk");
    // A missing output pointer is refused up front, so the camera is not asked to start a talk
    // whose details could not be returned.
    EXPECT_EQ(voice_->StartTalk(640, &status, &encode, &port, nullptr), -1);
    EXPECT_EQ(voice_->StartTalk(640, nullptr, &encode, &port, &window), -1);
    EXPECT_EQ(camera_->framed().CountFrames("start_talk"), frames);
}

TEST_F(VoiceMoudleTest, TalkRequestsReachTheCallbackOnTheNetworkThread) {
    TalkRecorder rec;
    // No callback is set yet, so this request is lost rather than delivered on registration.
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"request_talk\",\"state_code\":1}"));
    Settle();
    EXPECT_EQ(voice_->SetRequestTalkCallBack(TalkRecorder::Callback, &rec), 0);
    const char* pushes[] = {
        "{\"cmd\":\"request_talk\",\"state_code\":\"17\",\"error_msg\":\"busy\"}",
        "{\"cmd\":\"request_talk\",\"error_msg\":\"x\"}",
        "{\"cmd\":\"request_talk\",\"state_code\":3}",
        "{\"cmd\":\"request_talk\",\"state_code\":\"none\",\"error_msg\":7}",
        "{\"cmd\":\"request_talk\",\"state_code\":{}}",
        "{\"type\":\"request_talk\",\"state_code\":5}",
    };
    for (const char* p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    const std::thread::id workers[] = {kxtest::DrainWorker(0), kxtest::DrainWorker(1),
                                       kxtest::DrainWorker(2)};
    const auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 5u);
    // A numeric text is converted ("17" gives 17) and other text gives 0, while a missing or
    // object state_code gives -1. The last push names its command in "type" instead of "cmd" and
    // is not delivered.
    const int states[] = {17, -1, 3, 0, -1};
    const char* texts[] = {"busy", "x", "", "", ""};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].state, states[i]) << i;
        EXPECT_EQ(calls[i].text, texts[i]) << i;
        EXPECT_EQ(calls[i].handle, handle_);
        EXPECT_EQ(calls[i].user, &rec);
        // All calls share one thread, which is neither the test's nor one of the three workers'. A
        // callback here therefore runs where the session reads its frames.
        EXPECT_EQ(calls[i].thread, calls[0].thread);
        EXPECT_NE(calls[i].thread, std::this_thread::get_id());
        for (const auto& w : workers)
            EXPECT_NE(calls[i].thread, w);
    }
    voice_->SetRequestTalkCallBack(nullptr, nullptr);
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"request_talk\",\"state_code\":1}"));
    Settle();
    EXPECT_EQ(rec.Calls().size(), 5u);
}

}  // namespace
