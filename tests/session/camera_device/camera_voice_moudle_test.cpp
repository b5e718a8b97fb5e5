// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "common/settings.h"
#include "session/base_voice_moudle.h"
#include "session/camera_device/camera_fixture.h"
#include "session/camera_device/camera_voice_moudle.h"
#include "support/log_folder.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::CameraVoiceMoudle;
using kxtest::Answer;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

// This address differs from the ones in the other camera tests, so their fake devices do not meet
// on it.
const char kAddress[] = "127.0.0.165";

// Gives each test a logged-in session and its voice module. The helpers script the device's answer
// and read back the frames it received, so results can be checked on both sides of the channel.
class CameraVoiceTest : public kxtest::CameraFixture {
  protected:
    CameraVoiceTest() : CameraFixture(kAddress) {}

    void SetUp() override {
        CameraFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function. Without this test the
        // code would go on to open a session against a device that may not exist.
        if (HasFatalFailure())
            return;
        session_ = Opened();
        ASSERT_TRUE(session_);
        voice_ = session_->GetBaseVoiceMoudle();
        ASSERT_TRUE(voice_);
    }
    void TearDown() override {
        // The test's own references go first. The base TearDown can then drop the last ones in its
        // list before it stops the dispatcher.
        voice_.reset();
        session_.reset();
        CameraFixture::TearDown();
    }
    // The state code is inserted without quotes, so the default 200 reaches the module as a
    // number. A caller wanting text would have to pass the quotes along.
    void AcceptVoice(const char* state_code = "200") {
        device_->SetAnswer("playserver_json_request",
                           Answer::Reply(std::string("{\"cmd\":\"playserver_json_request\","
                                                     "\"state_code\":") +
                                         state_code + "}"));
    }
    // Bodies of the frames of one command, in order.
    std::vector<Json::Value> Sent(const std::string& cmd) {
        std::vector<Json::Value> out;
        for (const auto& f : device_->Frames()) {
            if (f.cmd != cmd)
                continue;
            Json::Value root;
            // A frame that is not valid JSON fails the test here but is still added, so the size
            // of the result matches the number of frames sent.
            EXPECT_TRUE(common::JsonParse(f.body, root)) << f.body;
            out.push_back(root);
        }
        return out;
    }
    // Returns the raw text and not a parsed value, because some tests compare spacing and member
    // order too. It is empty when no such frame was sent.
    std::string LastBody(const std::string& cmd) {
        std::string body;
        for (const auto& f : device_->Frames())
            if (f.cmd == cmd)
                body = f.body;
        return body;
    }

    std::shared_ptr<kxsdk::session::camera_device> session_;
    std::shared_ptr<kxsdk::session::BaseVoiceMoudle> voice_;
};

TEST_F(CameraVoiceTest, PlayVoiceSendsTheTextInBase64WithTheExactCommand) {
    AcceptVoice();
    // These are the highest values accepted: the next test refuses an interval of 5001, a volume
    // of 101 and a male value of 2.
    ASSERT_EQ(voice_->PlayVoice("hello", 5000, 100, 1), 0);
    EXPECT_EQ(LastBody("playserver_json_request"),
              "{\n"
              "   \"body\" : {\n"
              "      \"type\" : \"ps_voice_play\",\n"
              "      \"voice\" : \"aGVsbG8=\",\n"
              "      \"voice_interval\" : 5000,\n"
              "      \"voice_male\" : 1,\n"
              "      \"voice_volume\" : 100\n"
              "   },\n"
              "   \"cmd\" : \"playserver_json_request\",\n"
              "   \"id\" : \"132156\"\n"
              "}\n");
    // The caller's bytes travel as they are: no character conversion.
    ASSERT_EQ(voice_->PlayVoice("\xc4\xe3\xba\xc3", 0, 0, 0), 0);
    // The first three bytes, c4 e3 ba, encode to xOO6 and the remaining c3 to ww==. Any conversion
    // of the text to another character set on the way would change this result.
    EXPECT_EQ(Sent("playserver_json_request").back()["body"]["voice"].asString(), "xOO6ww==");
}

TEST_F(CameraVoiceTest, OutOfRangeValuesSendNothing) {
    AcceptVoice();
    struct Case {
        const char* text;
        int interval, volume, male;
    };
    // Each row breaks a single rule and keeps the other values valid, so a limit that is no longer
    // checked shows up as one failing row. Null and empty text are both refused.
    const Case cases[] = {
        {"a", 5001, 0, 0}, {"a", 0, 101, 0}, {"a", 0, 0, 2}, {"a", -1, 0, 0},
        {"a", 0, -1, 0},   {"a", 0, 0, -1},  {"", 0, 0, 0},  {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voice_->PlayVoice(c.text, c.interval, c.volume, c.male), -1)
            << c.interval << "," << c.volume << "," << c.male;
    for (const auto& c : cases) {
        // SetVoiceConfig takes no text. The last two rows have valid numbers and would be accepted
        // by it, so they are left out.
        if (c.text != nullptr && c.text[0] != '\0') {
            EXPECT_EQ(voice_->SetVoiceConfig(c.interval, c.volume, c.male), -1);
        }
    }
    // The device was ready to accept, so -1 alone would not prove where the call stopped. No frame
    // at all shows that the values are checked before anything is sent.
    EXPECT_EQ(device_->CountFrames("playserver_json_request"), 0u);
}

TEST_F(CameraVoiceTest, TheResultFollowsTheCameraAnswer) {
    struct Case {
        const char* name;
        const char* answer;  // nullptr: none
        int result;
    };
    const Case cases[] = {
        {"accepted", R"({"cmd":"playserver_json_request","state_code":200})", 0},
        {"accepted as text", R"({"cmd":"playserver_json_request","state_code":"200"})", 0},
        {"refused", R"({"cmd":"playserver_json_request","state_code":404})", -1},
        {"no state", R"({"cmd":"playserver_json_request"})", -1},
        {"root an array", R"([1])", -1},
        {"no answer", nullptr, -1},
    };
    // Both operations travel under the same command name, so one scripted answer serves both and
    // they must judge it alike. The state counts as accepted when it reads 200, as a number or as
    // text.
    for (const auto& c : cases) {
        device_->SetAnswer("playserver_json_request",
                           c.answer ? Answer::Reply(c.answer) : Answer::NoReply());
        EXPECT_EQ(voice_->PlayVoice("x", 1, 1, 1), c.result) << c.name;
        EXPECT_EQ(voice_->SetVoiceConfig(1, 1, 1), c.result) << c.name;
    }
}

TEST_F(CameraVoiceTest, SetVoiceConfigSendsTheSettings) {
    AcceptVoice();
    // Zero is the lower end of each range and must be sent like any other value, not be taken for
    // a missing one.
    ASSERT_EQ(voice_->SetVoiceConfig(0, 0, 0), 0);
    EXPECT_EQ(LastBody("playserver_json_request"),
              "{\n"
              "   \"body\" : {\n"
              "      \"type\" : \"ps_set_voice_config\",\n"
              "      \"voice_interval\" : 0,\n"
              "      \"voice_male\" : 0,\n"
              "      \"voice_volume\" : 0\n"
              "   },\n"
              "   \"cmd\" : \"playserver_json_request\",\n"
              "   \"id\" : \"132156\"\n"
              "}\n");
}

TEST_F(CameraVoiceTest, GetVoiceConfigIsNotSupported) {
    int a = 7, b = 8, c = 9;
    // The pointers are valid and the values distinct, so an accidental write to any of them would
    // show.
    EXPECT_EQ(voice_->GetVoiceConfig(&a, &b, &c), -1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(voice_->GetVoiceConfig(nullptr, nullptr, nullptr), -1);
}

TEST_F(CameraVoiceTest, StartTalkAsksForAPortAndReadsTheAnswer) {
    // All four start at -1 so that a 0 read for a missing member can be told from a variable that
    // was not written.
    int status = -1, encode = -1, port = -1, window = -1;
    // Any missing result pointer: nothing sent.
    EXPECT_EQ(voice_->StartTalk(4, nullptr, &encode, &port, &window), -1);
    EXPECT_EQ(voice_->StartTalk(4, &status, nullptr, &port, &window), -1);
    EXPECT_EQ(voice_->StartTalk(4, &status, &encode, nullptr, &window), -1);
    EXPECT_EQ(voice_->StartTalk(4, &status, &encode, &port, nullptr), -1);
    EXPECT_EQ(device_->CountFrames("audio_start_talk"), 0u);

    // The state is not judged; members missing from the body read as 0.
    device_->SetAnswer("audio_start_talk",
                       Answer::Reply(R"({"type":"audio_start_talk","state":500,)"
                                     R"("body":{"status":1,"encode_type":2,"port":9000}})"));
    // The answer carries state 500 and still gives 0, since only the body is read. It has no
    // window size, so window changes from -1 to 0.
    ASSERT_EQ(voice_->StartTalk(16, &status, &encode, &port, &window), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(encode, 2);
    EXPECT_EQ(port, 9000);
    EXPECT_EQ(window, 0);
    const std::vector<Json::Value> sent = Sent("audio_start_talk");
    // One frame in total: the four calls with a missing pointer added nothing.
    ASSERT_EQ(sent.size(), 1u);
    const Json::Value& r = sent[0];
    EXPECT_EQ(r["type"].asString(), "audio_start_talk");
    // The id is a number in this request, while the voice commands send the same digits as text.
    // The two forms are not interchangeable in the exact comparisons.
    EXPECT_TRUE(r["id"].isInt());
    EXPECT_EQ(r["id"].asInt(), 132156);
    EXPECT_EQ(r["module"].asString(), "AVS_REQUEST_MESSAGE");
    // The token from the settings goes out unchanged in the frame, although the log must not show
    // it.
    EXPECT_EQ(r["userinfo"].asString(), common::settings().talk_token);
    EXPECT_EQ(r["userinfo"].asString().size(), 15u);
    EXPECT_EQ(r["block_flag"].asInt(), 1);
    EXPECT_EQ(r["body"]["window_size"].asInt(), 16);

    // An answer that cannot be parsed and one that does not come both fail, unlike a readable
    // answer that merely lacks members.
    device_->SetAnswer("audio_start_talk", Answer::Reply("{not json"));
    EXPECT_EQ(voice_->StartTalk(16, &status, &encode, &port, &window), -1);
    device_->SetAnswer("audio_start_talk", Answer::NoReply());
    EXPECT_EQ(voice_->StartTalk(16, &status, &encode, &port, &window), -1);
}

TEST_F(CameraVoiceTest, TheTalkTokenNeverReachesTheLog) {
    kxtest::LogFolder log;
    ASSERT_TRUE(log.ok());
    // This answer has no body at all. The call must still return 0, so the request is complete and
    // its log line has been written when the log is read.
    device_->SetAnswer("audio_start_talk", Answer::Reply(R"({"type":"audio_start_talk"})"));
    int status, encode, port, window;
    ASSERT_EQ(voice_->StartTalk(8, &status, &encode, &port, &window), 0);
    const std::string text = log.All();
    EXPECT_NE(text.find("call requst:audio_start_talk,data:"), std::string::npos) << text;
    // These two searches show that the request was logged and its userinfo left blank. Without
    // them the last check would also pass on an empty log.
    EXPECT_NE(text.find("\"userinfo\" : \"\""), std::string::npos) << text;
    EXPECT_EQ(text.find(common::settings().talk_token), std::string::npos) << text;
}

// The talk-request callback's calls.
struct TalkLog {
    // The callback runs on another thread than the test, so the lists are guarded by this mutex.
    // The entries at one index belong to the same call.
    std::mutex mutex;
    std::vector<long> handles;
    std::vector<int> states;
    std::vector<std::string> texts;
    std::vector<pthread_t> threads;
    int wrong_pair = 0;

    // The library's callback type fixes the parameters.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    static void Callback(long handle, int state, const char* text, void* user) {
        auto* self = static_cast<TalkLog*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->handles.push_back(handle);
        self->states.push_back(state);
        // A null text is stored as a visible word, so a test expecting "" also proves that the
        // callback got a real, empty string.
        self->texts.push_back(text ? text : "(null)");
        self->threads.push_back(pthread_self());
    }
    size_t Count() {
        // Count takes the mutex itself, and a std::mutex cannot be locked twice by one thread, so
        // it must not be called while the caller holds it.
        std::lock_guard<std::mutex> lock(mutex);
        return handles.size();
    }
};

const char kListen[] =
    R"({"type" : "register_listen_msg", "id" : 132156, "module" : "TCP_BUS_REQUEST", )"
    R"("block_flag" : 1, "body" : {"register_flag" : 1,"listen_msg" :["AUDIO_TALK_REQUEST"]}})";

TEST_F(CameraVoiceTest, TalkRequestsReachTheCallbackWithTheHandle) {
    TalkLog talk;
    // The camera never answers the subscription: still 0. Unanswered, it may
    // still be on its way to the device when the call gives up.
    EXPECT_EQ(voice_->SetRequestTalkCallBack(&TalkLog::Callback, &talk), 0);
    ASSERT_TRUE(device_->WaitForFrames("register_listen_msg", 1, milliseconds(5000)));
    ASSERT_EQ(device_->CountFrames("register_listen_msg"), 1u);
    // The subscription is compared as raw text, so its uneven spacing is part of what is expected
    // and must not be tidied.
    EXPECT_EQ(LastBody("register_listen_msg"), kListen);

    ASSERT_TRUE(
        device_->PushFrame(R"({"type":"audio_talk_request","id":5,"body":{"anything":"else"}})"));
    // The push is handled on another thread, so the count is waited for. Only then are the
    // recorded entries read, again under the lock.
    ASSERT_TRUE(WaitUntil([&] { return talk.Count() == 1; }));
    {
        std::lock_guard<std::mutex> lock(talk.mutex);
        EXPECT_EQ(talk.handles[0], static_cast<long>(session_->GetHandle()));
        EXPECT_EQ(talk.states[0], 200);
        EXPECT_EQ(talk.texts[0], "");
        // The callback must not run on the thread that set it. Code in such a callback therefore
        // has to guard whatever it shares with the caller.
        EXPECT_FALSE(pthread_equal(talk.threads[0], pthread_self()));
    }
    // A null callback switches the requests off.
    device_->SetAnswer("register_listen_msg",
                       Answer::Reply(R"({"type":"register_listen_msg","state":200})"));
    EXPECT_EQ(voice_->SetRequestTalkCallBack(nullptr, &talk), 0);
    ASSERT_TRUE(device_->PushFrame(R"({"type":"audio_talk_request"})"));
    // An answered call behind the push returns once the push has been read:
    // the next callback is set only then, or the push could reach it.
    ASSERT_EQ(voice_->SetRequestTalkCallBack(nullptr, &talk), 0);
    TalkLog after;
    ASSERT_EQ(voice_->SetRequestTalkCallBack(&TalkLog::Callback, &after), 0);
    ASSERT_TRUE(device_->PushFrame(R"({"type":"audio_talk_request"})"));
    ASSERT_TRUE(WaitUntil([&] { return after.Count() >= 1; }));
    // Still the one call from the start: the push sent while the callback was off reached neither
    // the old log nor the new one.
    EXPECT_EQ(talk.Count(), 1u);
    EXPECT_EQ(after.Count(), 1u);
}

TEST_F(CameraVoiceTest, TheSubscriptionResultReadsTheState) {
    // RegisterListenTalkMsg is called on the concrete class, because its result is what
    // SetRequestTalkCallBack hides: that one returns 0 even when the camera does not answer.
    auto* module = dynamic_cast<CameraVoiceMoudle*>(voice_.get());
    ASSERT_NE(module, nullptr);
    struct Case {
        const char* answer;  // nullptr: none
        int result;
    };
    // Here only the number 200 counts. The text "200" fails, although the voice commands accept it
    // as a state code.
    const Case cases[] = {
        {R"({"type":"register_listen_msg","state":200})", 0},
        {R"({"type":"register_listen_msg","state":404})", -1},
        {R"({"type":"register_listen_msg","state":"200"})", -1},
        {R"({"type":"register_listen_msg"})", -1},
        {R"(["register_listen_msg"])", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        device_->SetAnswer("register_listen_msg",
                           c.answer ? Answer::Reply(c.answer) : Answer::NoReply());
        EXPECT_EQ(module->RegisterListenTalkMsg(), c.result) << (c.answer ? c.answer : "none");
    }
}

TEST_F(CameraVoiceTest, PushesOfAnotherShapeAreDropped) {
    TalkLog talk;
    ASSERT_EQ(voice_->SetRequestTalkCallBack(&TalkLog::Callback, &talk), 0);
    auto* module = dynamic_cast<CameraVoiceMoudle*>(voice_.get());
    ASSERT_NE(module, nullptr);
    // Each entry misses in one way: a longer name, a type that is an object or an array, a root
    // that is no object, the name under another key, or text cut off in the middle. None may reach
    // the callback or stop the test.
    const std::string pushes[] = {
        R"({"type":"audio_talk_request_x"})",
        R"({"type":{"a":1}})",
        R"({"type":["audio_talk_request"]})",
        R"(["audio_talk_request"])",
        R"("audio_talk_request")",
        R"({"cmd":"audio_talk_request"})",
        "{\"type\":\"audio_talk_req",
    };
    for (const std::string& p : pushes)
        module->parse(p.data(), static_cast<unsigned>(p.size()));
    // A null pointer with a length and a valid pointer with length 0 are both dropped.
    module->parse(nullptr, 5);
    module->parse("{}", 0);
    EXPECT_EQ(talk.Count(), 0u);
    // Only the given length is read.
    const std::string whole = R"({"type":"audio_talk_request"})";
    // Ten bytes end just after the first letter of the type's value, so this is broken JSON. A
    // parser that ran on to the terminating zero would see the whole message and call back.
    module->parse(whole.data(), 10);
    EXPECT_EQ(talk.Count(), 0u);
    module->parse(whole.data(), static_cast<unsigned>(whole.size()));
    // The same text at its full length does call back, which shows that the callback was in place
    // during all the drops above. parse runs on this thread, so no wait is needed.
    EXPECT_EQ(talk.Count(), 1u);
}

TEST_F(CameraVoiceTest, ACallbackReplacedDuringPushesKeepsItsOwnUserValue) {
    // Calls counts what arrived and mismatched counts calls that came with the other pair's
    // address. Both are atomic because the callbacks run while the test thread reads them.
    struct Pair {
        std::atomic<int> calls{0};
        std::atomic<int> mismatched{0};
    };
    // They are static so that the callbacks below can use them without a capture; a lambda with a
    // capture would not convert to a plain function pointer.
    static Pair a, b;
    auto check_a = [](long, int, const char*, void* user) {
        ++a.calls;
        if (user != &a)
            ++a.mismatched;
    };
    auto check_b = [](long, int, const char*, void* user) {
        ++b.calls;
        if (user != &b)
            ++b.mismatched;
    };
    device_->SetAnswer("register_listen_msg",
                       Answer::Reply(R"({"type":"register_listen_msg","state":200})"));
    std::atomic<bool> stop{false};
    // Pushes arrive about every 200 microseconds while the main thread swaps callbacks, so that
    // some fall in the middle of a swap.
    std::thread pusher([&] {
        while (!stop) {
            device_->PushFrame(R"({"type":"audio_talk_request"})");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // At least 40 rounds, and on until a push has come through: on a loaded
    // machine the pusher may start only after 40 rounds are over.
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(5000);
    // Each round sets both pairs in turn, so a function stored separately from its user value
    // could be seen with the wrong one. The 5-second limit ends the loop if no push gets through.
    for (int i = 0;
         i < 40 || (a.calls + b.calls == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
        voice_->SetRequestTalkCallBack(check_a, &a);
        voice_->SetRequestTalkCallBack(check_b, &b);
    }
    // The flag must be set before the join, since the pusher looks at it only between two pushes
    // and would otherwise keep going.
    stop = true;
    // A push blocked on a session that reads nothing gives up once the device
    // closes its connections.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        milliseconds(5000), [&] { pusher.join(); }, [&] { device_->CloseConnections(); }))
        << "the pushes were not read";
    // Without at least one call, zero mismatches would prove nothing.
    EXPECT_GT(a.calls.load() + b.calls.load(), 0);
    EXPECT_EQ(a.mismatched.load(), 0);
    EXPECT_EQ(b.mismatched.load(), 0);
}

}  // namespace
