// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/features/lpr_ttransmission.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::StateReply;
using std::chrono::milliseconds;

// Drives the serial and push-channel calls of LprTtransmission against a fake camera, checking
// both the JSON frames the camera receives and the callbacks fired by frames it pushes. The
// fixture logs a session in, each test talks through module_, and camera_->framed() scripts the
// answers and keeps the received bodies. A serial channel has to be started before it can send or
// stop, so the tests follow that order and count frames to prove that a refused call writes
// nothing. Recorder is handed over as the user pointer and collects what the callbacks get, for
// the test to read after Settle().
constexpr char kAddress[] = "127.0.0.63";

// One shape for both callback kinds. length is kept apart from bytes.size() so a test can check
// the length argument on its own.
struct Delivery {
    long id = 0;  // serial handle or session handle
    std::string bytes;
    size_t length = 0;
    void* user = nullptr;
    std::thread::id thread;
};

// Callbacks arrive on a thread of the SDK while the test reads from its own, so calls is touched
// only under the mutex. A Recorder must outlive its registration, because the module holds a bare
// pointer to it.
struct Recorder {
    std::mutex mutex;
    std::vector<Delivery> calls;

    // The thread id is taken here, on the calling thread, which lets the tests assert where a
    // callback ran.
    void Add(Delivery d) {
        d.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(mutex);
        calls.push_back(d);
    }
    // Returns a copy, so the test can index it without the lock while later callbacks still
    // append.
    std::vector<Delivery> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
    static void Serial(int serial_handle, const char* data, unsigned int length, void* user) {
        Delivery d;
        d.id = serial_handle;
        // Length-based copy: serial data may hold zero bytes, and "\x01\x00\xff" would shrink to
        // one byte if it were read as a C string.
        d.bytes.assign(data, length);
        d.length = length;
        d.user = user;
        static_cast<Recorder*>(user)->Add(d);
    }
    static void Push(long handle, const char* data, int length, void* user) {
        Delivery d;
        d.id = handle;
        d.bytes = data;  // a zero-terminated text
        d.length = static_cast<size_t>(length);
        d.user = user;
        static_cast<Recorder*>(user)->Add(d);
    }
};

// A parse failure is a non-fatal EXPECT, so the caller goes on with whatever root holds and its
// own field checks then fail as well.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParse(text, root)) << text;
    return root;
}

// The decoder reports the byte count through n, since decoded data may contain zeros. The buffer
// belongs to the caller, so it is copied into the string before it is freed.
std::string Decoded(const std::string& text) {
    int n = 0;
    char* bytes = kx_encrypt::base64_decode(text.c_str(), &n);
    std::string out(bytes, static_cast<size_t>(n));
    free(bytes);
    return out;
}

class TtransmissionTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        // An ASSERT inside StartIoCamera only leaves that function. Without this check the code
        // below would use a session_ that may not exist.
        if (HasFatalFailure())
            return;
        module_ = std::dynamic_pointer_cast<kxsdk::session::LprTtransmission>(
            session_->GetBaseTtransmissionModule());
        ASSERT_NE(module_, nullptr);
    }
    // The module reference is dropped before the base fixture tears down, so the test does not
    // keep the module alive past its session.
    void TearDown() override {
        module_.reset();
        IoFixture::TearDown();
    }
    // Open, send and close all travel under the same "cmd", so this counts the three kinds
    // together.
    size_t SerialFrames() { return camera_->framed().CountFrames("ttransmission"); }
    // Needs at least one received frame, as back() on an empty list is undefined. A send returns
    // without waiting for the camera, so wait for its frame before calling this.
    Json::Value LastSerialFrame() {
        return Parsed(BodiesOf(camera_->framed(), "ttransmission").back());
    }

    std::shared_ptr<kxsdk::session::LprTtransmission> module_;
};

// Channels count from 0 and ports from 1, so channel 3 is "rs485-4". The open text carries the
// port in "data" with its length in "len" (7 for "rs485-4"), while send and close carry it in
// "comm".
TEST_F(TtransmissionTest, TextsNameThePortOfTheChannel) {
    struct Case {
        short channel;
        const char* port;
    } cases[] = {{0, "rs485-1"}, {3, "rs485-4"}, {7, "rs485-8"}};
    for (const auto& c : cases) {
        const Json::Value open = Parsed(kxsdk::session::OpenLprTtransmissionChanelText(c.channel));
        EXPECT_EQ(common::JsonStringOr(open, "cmd", ""), "ttransmission");
        EXPECT_EQ(common::JsonStringOr(open, "subcmd", ""), "init");
        EXPECT_EQ(common::JsonStringOr(open, "data", ""), c.port);
        EXPECT_EQ(common::JsonIntOr(open, "len", 0), 7);
        EXPECT_EQ(common::JsonMember(open, "comm"), nullptr);

        // The explicit length 3 keeps the zero byte inside the string. Bytes 61 00 62 encode to
        // "YQBi", and "datalen" counts the 3 raw bytes, not the 4 encoded characters.
        const Json::Value send = Parsed(
            kxsdk::session::SendLprTtransmissionChanelText(c.channel, std::string("a\0b", 3)));
        EXPECT_EQ(common::JsonStringOr(send, "subcmd", ""), "send");
        EXPECT_EQ(common::JsonStringOr(send, "comm", ""), c.port);
        EXPECT_EQ(common::JsonStringOr(send, "data", ""), "YQBi");
        EXPECT_EQ(common::JsonIntOr(send, "datalen", 0), 3);

        const Json::Value close =
            Parsed(kxsdk::session::CloseLprTtransmissionChanelText(c.channel));
        EXPECT_EQ(common::JsonStringOr(close, "subcmd", ""), "uninit");
        EXPECT_EQ(common::JsonStringOr(close, "comm", ""), c.port);
    }
    // Empty data still gives a full send text. The defaults "x" and -1 differ from the expected
    // values, so a missing member fails the check.
    const Json::Value empty = Parsed(kxsdk::session::SendLprTtransmissionChanelText(0, ""));
    EXPECT_EQ(common::JsonStringOr(empty, "data", "x"), "");
    EXPECT_EQ(common::JsonIntOr(empty, "datalen", -1), 0);
}

// A "response" member decides alone when present: it must be exactly the string "ok", and "fail"
// is refused even beside state_code 200. Without it, state_code must be the number 200, not the
// text "200". The "cmd" has to match in either case.
TEST_F(TtransmissionTest, OpenAndCloseAnswersAreJudgedStrictly) {
    struct Case {
        const char* answer;
        bool accepted;
    } cases[] = {
        {"{\"cmd\":\"ttransmission\",\"response\":\"ok\"}", true},
        {"{\"cmd\":\"ttransmission\",\"state_code\":200}", true},
        {"{\"cmd\":\"ttransmission\",\"response\":\"OK\"}", false},
        {"{\"cmd\":\"ttransmission\",\"response\":\"ok \"}", false},
        {"{\"cmd\":\"ttransmission\",\"response\":\"fail\",\"state_code\":200}", false},
        {"{\"cmd\":\"ttransmission\",\"state_code\":500}", false},
        {"{\"cmd\":\"ttransmission\",\"state_code\":\"200\"}", false},
        {"{\"cmd\":\"ttransmission\",\"response\":[\"ok\"]}", false},
        {"{\"cmd\":\"ttransmission\"}", false},
        {"{\"cmd\":\"other\",\"response\":\"ok\"}", false},
        {"not json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxsdk::session::ParseTransmissionRepondText(c.answer), c.accepted) << c.answer;
}

TEST_F(TtransmissionTest, StartOpensOnlyAValidClosedChannel) {
    Recorder rec;
    // Valid channels are 0 to 7. Either side of that range is refused before anything is written,
    // which the frame count of 0 confirms.
    EXPECT_EQ(module_->SerialStart(8, 1, Recorder::Serial, &rec), -1);
    EXPECT_EQ(module_->SerialStart(-1, 1, Recorder::Serial, &rec), -1);
    EXPECT_EQ(SerialFrames(), 0u);

    ASSERT_EQ(module_->SerialStart(7, 11, Recorder::Serial, &rec), 0);
    EXPECT_EQ(common::JsonStringOr(LastSerialFrame(), "data", ""), "rs485-8");
    EXPECT_EQ(module_->SerialStart(7, 12, Recorder::Serial, &rec), -1);  // already open
    EXPECT_EQ(SerialFrames(), 1u);

    // A refused or unanswered open leaves the channel closed.
    camera_->framed().SetAnswer("ttransmission",
                                Answer::Reply("{\"cmd\":\"ttransmission\",\"state_code\":500}"));
    // This open does reach the camera and is refused there, so it adds a frame although the result
    // is the same -1 as for a bad channel.
    EXPECT_EQ(module_->SerialStart(2, 21, Recorder::Serial, &rec), -1);
    camera_->framed().SetAnswer("ttransmission", Answer::NoReply());
    EXPECT_EQ(module_->SerialStart(2, 21, Recorder::Serial, &rec), -1);
    // Send and stop on a channel that never opened fail locally. The total of 3 below is one open
    // for channel 7 and two for channel 2.
    EXPECT_EQ(module_->SerialSend(2, "x"), -1);
    EXPECT_EQ(module_->SerialStop(2), -1);
    EXPECT_EQ(SerialFrames(), 3u);
}

// A channel counts as closed only once the camera has accepted the stop. The two failed stops
// therefore leave it usable, and the send that follows them has to succeed.
TEST_F(TtransmissionTest, StopClosesAndTheChannelOpensAgainWithANewCallback) {
    Recorder first, second;
    ASSERT_EQ(module_->SerialStart(0, 5, Recorder::Serial, &first), 0);
    // Unanswered or refused: still open.
    camera_->framed().SetAnswer("ttransmission", Answer::NoReply());
    EXPECT_EQ(module_->SerialStop(0), -1);
    camera_->framed().SetAnswer("ttransmission",
                                Answer::Reply("{\"cmd\":\"ttransmission\",\"response\":\"no\"}"));
    EXPECT_EQ(module_->SerialStop(0), -1);
    // The send is never answered, whenever the camera reads it: an answer to it
    // would be taken as the answer to the stop below.
    camera_->framed().SetResponder("ttransmission", [](const kxtest::ReceivedFrame& f) {
        Json::Value v;
        if (common::JsonParse(f.body, v) && common::JsonStringOr(v, "subcmd", "") == "send")
            return Answer::NoReply();
        return Answer::Reply("{\"cmd\":\"ttransmission\",\"response\":\"ok\"}");
    });
    // Returns 0 although the responder stays silent on sends: the result says that the frame was
    // written, not that the camera acknowledged it.
    EXPECT_EQ(module_->SerialSend(0, "still"), 0);
    ASSERT_EQ(module_->SerialStop(0), 0);
    EXPECT_EQ(common::JsonStringOr(LastSerialFrame(), "subcmd", ""), "uninit");
    EXPECT_EQ(common::JsonStringOr(LastSerialFrame(), "comm", ""), "rs485-1");
    EXPECT_EQ(module_->SerialStop(0), -1);
    EXPECT_EQ(module_->SerialSend(0, "x"), -1);

    // The stopped slot keeps its callback until the next start.
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::SerialDataPush(0, "late")));
    // The push has to be handled before the recorder is read, otherwise the count could still be
    // 0.
    Settle();
    ASSERT_EQ(first.Calls().size(), 1u);
    EXPECT_EQ(first.Calls()[0].bytes, "late");
    EXPECT_EQ(first.Calls()[0].id, 5);

    // A new start replaces both the callback target and the serial handle: "new" reaches second
    // with id 6, and first stays at its one call.
    ASSERT_EQ(module_->SerialStart(0, 6, Recorder::Serial, &second), 0);
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::SerialDataPush(0, "new")));
    Settle();
    EXPECT_EQ(first.Calls().size(), 1u);
    ASSERT_EQ(second.Calls().size(), 1u);
    EXPECT_EQ(second.Calls()[0].id, 6);
}

TEST_F(TtransmissionTest, ReceivedBytesReachTheChannelCallbackOnWorkerZero) {
    Recorder rec;
    ASSERT_EQ(module_->SerialStart(0, 31, Recorder::Serial, &rec), 0);
    ASSERT_EQ(module_->SerialStart(4, 35, Recorder::Serial, &rec), 0);
    const std::string with_nul("\x01\x00\xff", 3);
    // Four of these produce a call: "ABC", with_nul, the one without "comm" and the one with
    // "!!!!". The others are dropped for a channel out of range, a channel never started, a
    // "subcmd" other than "send", a textual "comm", empty data, and data that is not a string.
    const std::string pushes[] = {
        kxtest::SerialDataPush(0, "ABC"),
        kxtest::SerialDataPush(4, with_nul),
        kxtest::SerialDataPush(8, "eight"),
        kxtest::SerialDataPush(5, "no callback"),
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"init\",\"comm\":0,\"data\":\"QUJD\"}",
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"comm\":\"rs485-1\",\"data\":\"QUJD\"}",
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"comm\":0,\"data\":\"\"}",
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"comm\":0,\"data\":5}",
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"data\":\"WFla\"}",
        "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"comm\":0,\"data\":\"!!!!\"}",
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    // DrainWorker returns the id of the worker's thread, which the recorded thread ids are
    // compared with.
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    const auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].id, 31);
    EXPECT_EQ(calls[0].bytes, "ABC");
    EXPECT_EQ(calls[0].length, 3u);
    EXPECT_EQ(calls[0].user, &rec);
    EXPECT_EQ(calls[0].thread, worker0);
    EXPECT_EQ(calls[1].id, 35);
    EXPECT_EQ(calls[1].bytes, with_nul);
    EXPECT_EQ(calls[2].id, 31);  // no "comm": channel 0
    EXPECT_EQ(calls[2].bytes, "XYZ");
    EXPECT_EQ(calls[3].length, 0u);  // not base64: no bytes
}

// A channel may be opened without a callback, which is enough for a test that only sends.
TEST_F(TtransmissionTest, SendWritesOneFrameUpToTheFrameLimit) {
    ASSERT_EQ(module_->SerialStart(1, 41, nullptr, nullptr), 0);
    // 6051 is 3 * 2017, so it encodes to 8068 base64 characters without padding. One byte more
    // starts a new group and makes 8072, which no longer fits.
    std::string data(6051, '\0');
    // 7 shares no factor with 256, so every run of 256 bytes holds each byte value once, zero
    // included.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_EQ(module_->SerialSend(1, data), 0);
    // The open was frame 1 and this send is frame 2. The wait is needed because SerialSend can
    // return before the camera has read the frame.
    ASSERT_TRUE(camera_->framed().WaitForFrames("ttransmission", 2, milliseconds(2000)));
    const Json::Value sent = LastSerialFrame();
    EXPECT_EQ(common::JsonStringOr(sent, "comm", ""), "rs485-2");
    EXPECT_EQ(common::JsonIntOr(sent, "datalen", 0), 6051);
    EXPECT_EQ(Decoded(common::JsonStringOr(sent, "data", "")), data);

    // Over the limit nothing is written, and the caller hears of it.
    EXPECT_EQ(module_->SerialSend(1, data + "x"), -1);
    // An empty send is valid and writes a frame. The count of 3 below then shows that the
    // oversized one wrote none: open, full send, empty send.
    ASSERT_EQ(module_->SerialSend(1, ""), 0);
    ASSERT_TRUE(camera_->framed().WaitForFrames("ttransmission", 3, milliseconds(2000)));
    EXPECT_EQ(common::JsonIntOr(LastSerialFrame(), "datalen", -1), 0);
    EXPECT_EQ(SerialFrames(), 3u);
    EXPECT_EQ(module_->SerialSend(-1, "x"), -1);
    EXPECT_EQ(module_->SerialSend(8, "x"), -1);
}

TEST_F(TtransmissionTest, PushChannelRegistrationAndMessages) {
    ASSERT_EQ(module_->RegisterTcpServerChannal(), 0);
    const Json::Value reg = Parsed(BodiesOf(camera_->framed(), "register_push_channel")[0]);
    EXPECT_EQ(common::JsonStringOr(reg, "id", ""), "132156");
    const Json::Value* body = common::JsonGetObject(reg, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(common::JsonIntOr(*body, "register_status", 0), 1);
    // Registration waits for the reply, so both a state other than 200 and silence turn into -1.
    camera_->framed().SetAnswer("register_push_channel",
                                Answer::Reply(StateReply("register_push_channel", 500)));
    EXPECT_EQ(module_->RegisterTcpServerChannal(), -1);
    camera_->framed().SetAnswer("register_push_channel", Answer::NoReply());
    EXPECT_EQ(module_->RegisterTcpServerChannal(), -1);

    char object[] = "{\"a\":1}";
    char text[] = "plain text";
    char number[] = "123";
    // Text that parses as JSON is embedded as that value and anything else as a JSON string, so
    // "123" arrives as a number. The length only has to be positive: 1 still sends all 7
    // characters of the object.
    ASSERT_EQ(module_->SendTcpServerData(object, 1), 0);  // the whole text goes
    ASSERT_EQ(module_->SendTcpServerData(text, 10), 0);
    ASSERT_EQ(module_->SendTcpServerData(number, 3), 0);
    EXPECT_EQ(module_->SendTcpServerData(text, 0), -1);
    EXPECT_EQ(module_->SendTcpServerData(nullptr, 4), -1);
    // Three bodies for five calls: the zero length and the null pointer were refused without a
    // frame.
    const auto bodies = BodiesOf(camera_->framed(), "push_msg_to_opensdk");
    ASSERT_EQ(bodies.size(), 3u);
    Json::Value expected(Json::objectValue);
    expected["a"] = 1;
    EXPECT_EQ(Parsed(bodies[0])["body"], expected);
    EXPECT_EQ(Parsed(bodies[1])["body"], Json::Value("plain text"));
    EXPECT_EQ(Parsed(bodies[2])["body"], Json::Value(123));

    camera_->framed().SetAnswer("push_msg_to_opensdk",
                                Answer::Reply(StateReply("push_msg_to_opensdk", 400)));
    EXPECT_EQ(module_->SendTcpServerData(text, 10), -1);
}

TEST_F(TtransmissionTest, PushedMessagesReachTheCallbackAsText) {
    Recorder rec;
    // Pushed before any callback is set, this message is not kept for later: the first recorded
    // text below is "abc".
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::PushChannelMessage("\"early\"")));
    Settle();
    EXPECT_EQ(module_->SetTcpServerRecvCallBack(Recorder::Push, &rec), 0);
    const std::string pushes[] = {
        kxtest::PushChannelMessage("\"abc\""),
        "{\"cmd\":\"opensdk_push_message\"}",
        kxtest::PushChannelMessage("5"),
        kxtest::PushChannelMessage("true"),
        kxtest::PushChannelMessage("null"),
        kxtest::PushChannelMessage("{\"k\":[1,2]}"),
        "{\"cmd\":\"opensdk_push\",\"body\":\"x\"}",
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    const auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 6u);
    // Strings arrive without their quotes, other values as compact JSON text, and both a missing
    // body and null as an empty string. The seventh push has another "cmd" and gives no call.
    const char* texts[] = {"abc", "", "5", "true", "", "{\"k\":[1,2]}"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(calls[i].bytes, texts[i]) << i;
        EXPECT_EQ(calls[i].length, std::strlen(texts[i])) << i;
        EXPECT_EQ(calls[i].id, handle_);
        EXPECT_EQ(calls[i].thread, worker0);
    }
    // Clearing the callback stops delivery, so the count stays at 6 after one more push. It also
    // ends the module's use of rec before rec goes out of scope.
    module_->SetTcpServerRecvCallBack(nullptr, nullptr);
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::PushChannelMessage("\"after\"")));
    Settle();
    EXPECT_EQ(rec.Calls().size(), 6u);
}

}  // namespace
