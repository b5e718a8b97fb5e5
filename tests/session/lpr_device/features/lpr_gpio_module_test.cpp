// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "session/lpr_device/features/lpr_gpio_module.h"
#include "session/lpr_device/io_fixture.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::HttpReply;
using kxtest::StateReply;
using std::chrono::milliseconds;

// Exercises an LprGpioModule against a test camera in both directions. Calls on the module go out
// as framed JSON commands or HTTP requests, and the tests compare the returned 0 or -1 with what
// the camera actually received. Pushes from the camera travel the other way, through a registered
// callback into a Recorder, which stores them under a mutex because they arrive on another thread.
// Tests of pushes therefore wait for deliveries to settle before they count them, and tests of
// refused calls compare request counts before and after.
constexpr char kAddress[] = "127.0.0.62";

HttpReply Reply(const std::string& body, int status = 200) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// One shape serves all three callbacks: a and b hold gpio and value for an input change, a and
// text hold type and content for an alarm, and io is filled only by IoResult.
struct Event {
    long handle = 0;
    int a = 0;
    int b = 0;
    std::string text;
    KX_IO_RESULT io;
    void* user = nullptr;
    std::thread::id thread;
};

struct Recorder {
    std::mutex mutex;
    std::vector<Event> events;

    // Must run on the delivering thread, because the id stamped here is what a test later compares
    // with worker 0. The event is taken by value so it can be stamped before the lock is taken.
    void Add(Event e) {
        e.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(mutex);
        events.push_back(e);
    }
    // Returns a copy made under the lock, so a test can index the result while a late callback
    // still appends to the original.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> g(mutex);
        return events;
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return events.size();
    }
    // Static so that it fits a plain function pointer; the recorder itself travels through user,
    // which must be the pointer given at registration.
    static void Gpio(long handle, int gpio, int value, void* user) {
        Event e;
        e.handle = handle;
        e.a = gpio;
        e.b = value;
        e.user = user;
        static_cast<Recorder*>(user)->Add(e);
    }
    static void Alarm(long handle, int type, const char* content, void* user) {
        Event e;
        e.handle = handle;
        e.a = type;
        // Copies the characters, so the event does not depend on the buffer after the callback
        // returns. The pointer must not be null, which holds as long as an alarm without text is
        // delivered as an empty string.
        e.text = content;
        e.user = user;
        static_cast<Recorder*>(user)->Add(e);
    }
    static void IoResult(long handle, KX_IO_RESULT* result, void* user) {
        Event e;
        e.handle = handle;
        // Copies the whole record during the callback, so the later field and byte comparisons do
        // not rely on the lifetime of the pointer.
        std::memcpy(&e.io, result, sizeof(e.io));
        e.user = user;
        static_cast<Recorder*>(user)->Add(e);
    }
};

class GpioModuleTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        // A fatal assertion inside StartIoCamera returns only from that function. Without this
        // check the setup would go on to use a session that may not exist.
        if (HasFatalFailure())
            return;
        // The session hands out the module by its base type. A module of another type would turn
        // into null here and stop the test at the assertion below.
        gpio_ =
            std::dynamic_pointer_cast<kxsdk::session::LprGpioModule>(session_->GetBaseGpioModule());
        ASSERT_NE(gpio_, nullptr);
    }
    void TearDown() override {
        // Gives up the test's own reference first, so that it does not keep the module alive while
        // the fixture takes the session down.
        gpio_.reset();
        IoFixture::TearDown();
    }
    // Output writes and output reads share one page, so the start of the query tells them apart. A
    // query shorter than the prefix simply compares unequal.
    std::vector<kxtest::HttpRequestRecord> VbRequests(const std::string& prefix) {
        std::vector<kxtest::HttpRequestRecord> out;
        for (const auto& r : camera_->RequestsTo("/vb.htm"))
            if (r.query.compare(0, prefix.size(), prefix) == 0)
                out.push_back(r);
        return out;
    }

    std::shared_ptr<kxsdk::session::LprGpioModule> gpio_;
};

TEST_F(GpioModuleTest, OutputLineValueCarriesFourBitsOfTheNumberAndTheState) {
    camera_->http().SetHandler("/vb.htm",
                               [](const kxtest::HttpRequestRecord&) { return Reply("OK\n"); });
    struct Case {
        unsigned int io;
        int on;
        const char* query;  // nullptr: refused, nothing sent
    } cases[] = {
        {1, 1, "giodirectout0=17"}, {1, 5, "giodirectout0=17"},   {2, 0, "giodirectout0=32"},
        {0, 1, "giodirectout0=1"},  {15, 1, "giodirectout0=241"}, {16, 1, nullptr},
        {17, 0, nullptr},           {0xFFFFFFFFu, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Requests pile up across the loop, so each case is measured against the count just before
        // its own call.
        const size_t before = VbRequests("giodirectout0").size();
        const int result = gpio_->SetIOOutput(c.io, c.on);
        const auto sent = VbRequests("giodirectout0");
        if (c.query == nullptr) {
            EXPECT_EQ(result, -1) << c.io;
            EXPECT_EQ(sent.size(), before) << c.io;
            continue;
        }
        EXPECT_EQ(result, 0) << c.io;
        // Fatal because back() on an empty list would be undefined.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().query, c.query);
        EXPECT_EQ(sent.back().method, "GET");
    }
}

// Both conditions count: a body with OK anywhere in it passes, while the same OK under status 500
// fails.
TEST_F(GpioModuleTest, OutputNeedsStatus200AndOkInTheReply) {
    struct Case {
        HttpReply reply;
        int result;
    } cases[] = {
        {Reply("OK\n"), 0},
        {Reply("xxOKxx"), 0},
        {Reply("Error\n"), -1},
        {Reply("OK\n", 500), -1},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/vb.htm?giodirectout0=17", c.reply);
        EXPECT_EQ(gpio_->SetIOOutput(1, 1), c.result) << c.reply.body << c.reply.status;
    }
}

TEST_F(GpioModuleTest, PulseIsWrittenWithoutWaitingAndFailsWhenNothingIsWritten) {
    // With no answer from the camera, a call that waited for one would run into its timeout, which
    // is what the time limit below would expose.
    camera_->framed().SetAnswer("ioctl", Answer::NoReply());
    const auto start = kxtest::Clock::now();
    EXPECT_EQ(gpio_->SetIOOutputAuto(3, 1500), 0);
    EXPECT_LT(kxtest::Clock::now() - start, milliseconds(300));  // a wait would take 400 ms
    // The call returns once the frame is written, possibly before the camera has read it, so the
    // body can be fetched only after this wait.
    ASSERT_TRUE(camera_->framed().WaitForFrames("ioctl", 1, milliseconds(2000)));
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "ioctl")[0], sent));
    EXPECT_EQ(common::JsonIntOr(sent, "io", 0), 3);
    // The caller passes only the line and the delay; the module itself adds the value 2 that marks
    // a pulse.
    EXPECT_EQ(common::JsonIntOr(sent, "value", 0), 2);
    EXPECT_EQ(common::JsonIntOr(sent, "delay", 0), 1500);

    // The channel goes down and stays down: nothing can be written.
    camera_->SetTcpRefusing(true);
    // Refusing has to be switched on before the connections are closed, or the client could
    // reconnect in between and writes would succeed again.
    camera_->framed().CloseConnections();
    // The client may notice the closed connection only after a moment, and until then a write can
    // still return 0, hence the polling.
    EXPECT_TRUE(kxtest::WaitUntil([&] { return gpio_->SetIOOutputAuto(3, 1) == -1; }));
    EXPECT_EQ(gpio_->SetIOOutputAutoResp(3, 1), -1);
}

TEST_F(GpioModuleTest, OperationsOfASessionNeverLoggedInFail) {
    // Built directly on a fresh device instead of the fixture's session, so there is no login
    // behind it. The calls below cover both the framed commands and the HTTP ones.
    kxsdk::session::LprGpioModule lone(std::make_shared<kxsdk::session::lpr_device>());
    int value = 0;
    EXPECT_EQ(lone.SetIOOutputAuto(1, 1), -1);
    EXPECT_EQ(lone.SetIOOutputAutoResp(1, 1), -1);
    EXPECT_EQ(lone.GetGpioValue(1, &value), -1);
    EXPECT_EQ(lone.EnableIoCtrlResult(1), -1);
    EXPECT_EQ(lone.SetIOOutput(1, 1), -1);
    EXPECT_EQ(lone.GetIOOutput(1, &value), -1);
}

// The state code may be a number or a string such as "200 OK". An answer without a state code is a
// failure, just like an error code or no answer at all.
TEST_F(GpioModuleTest, PulseWithAnswerIsJudgedByTheCommonCheck) {
    struct Case {
        Answer answer;
        int result;
    } cases[] = {
        {Answer::Reply(StateReply("ioctl_resp")), 0},
        {Answer::Reply("{\"cmd\":\"ioctl_resp\",\"state_code\":\"200 OK\"}"), 0},
        {Answer::Reply(StateReply("ioctl_resp", 500)), -1},
        {Answer::Reply("{\"cmd\":\"ioctl_resp\"}"), -1},
        {Answer::NoReply(), -1},
    };
    for (const auto& c : cases) {
        camera_->framed().SetAnswer("ioctl_resp", c.answer);
        EXPECT_EQ(gpio_->SetIOOutputAutoResp(4, 250), c.result);
    }
    Json::Value sent;
    // All cases send the same arguments, so the first frame stands for the others.
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "ioctl_resp")[0], sent));
    // The fallbacks differ from the expected values, so a missing member fails the check instead
    // of matching by accident.
    EXPECT_EQ(common::JsonStringOr(sent, "id", ""), "132156");
    EXPECT_EQ(common::JsonIntOr(sent, "io", 0), 4);
    EXPECT_EQ(common::JsonIntOr(sent, "value", 0), 2);
    EXPECT_EQ(common::JsonIntOr(sent, "delay", 0), 250);
}

TEST_F(GpioModuleTest, InputValueIsReadFromItsAnswer) {
    int value = 0;
    ASSERT_EQ(gpio_->GetGpioValue(2, &value), 0);
    EXPECT_EQ(value, 1);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "get_gpio_value")[0], sent));
    EXPECT_EQ(common::JsonIntOr(sent, "gpio", -1), 2);

    camera_->framed().SetAnswer("get_gpio_value", Answer::Reply("{\"cmd\":\"get_gpio_value\"}"));
    // Starts from 9 so that the 0 below proves a write: an answer without a value still succeeds
    // and reads as 0.
    value = 9;
    EXPECT_EQ(gpio_->GetGpioValue(2, &value), 0);
    EXPECT_EQ(value, 0);

    camera_->framed().SetAnswer("get_gpio_value", Answer::NoReply());
    // Unlike an answer that lacks the value, a missing answer is a failure.
    EXPECT_EQ(gpio_->GetGpioValue(2, &value), -1);

    // A null result pointer has to be refused before anything is sent, which the unchanged frame
    // count shows.
    const size_t sent_before = BodiesOf(camera_->framed(), "get_gpio_value").size();
    EXPECT_EQ(gpio_->GetGpioValue(2, nullptr), -1);
    EXPECT_EQ(BodiesOf(camera_->framed(), "get_gpio_value").size(), sent_before);
}

TEST_F(GpioModuleTest, ResultReportingSwitchAndItsStoredCallback) {
    // Only 0 and 1 are accepted. Other values fail locally, so the camera must not have seen a
    // single frame by now.
    EXPECT_EQ(gpio_->EnableIoCtrlResult(2), -1);
    EXPECT_EQ(gpio_->EnableIoCtrlResult(-1), -1);
    EXPECT_EQ(camera_->framed().CountFrames("io_ctrl_cfg"), 0u);

    EXPECT_EQ(gpio_->EnableIoCtrlResult(1), 0);
    EXPECT_EQ(gpio_->EnableIoCtrlResult(0), 0);
    const auto bodies = BodiesOf(camera_->framed(), "io_ctrl_cfg");
    ASSERT_EQ(bodies.size(), 2u);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(bodies[0], sent));
    EXPECT_EQ(common::JsonStringOr(sent, "id", ""), "123");
    EXPECT_EQ(common::JsonIntOr(sent, "enable", -1), 1);
    ASSERT_TRUE(common::JsonParse(bodies[1], sent));
    EXPECT_EQ(common::JsonIntOr(sent, "enable", -1), 0);
    EXPECT_EQ(gpio_->GetIsEnableCtrlResult(), 0);  // nothing stored by the switch

    // The camera now rejects the switch, yet the getter turns to 1 below as soon as a callback is
    // stored and back to 0 when it is cleared. It reports the callback and not the camera's
    // setting.
    camera_->framed().SetAnswer("io_ctrl_cfg", Answer::Reply(StateReply("io_ctrl_cfg", 500)));
    EXPECT_EQ(gpio_->EnableIoCtrlResult(1), -1);
    Recorder rec;
    gpio_->SetIoCtrlRecvCallBack(Recorder::IoResult, &rec);
    EXPECT_EQ(gpio_->GetIsEnableCtrlResult(), 1);
    gpio_->SetIoCtrlRecvCallBack(nullptr, nullptr);
    EXPECT_EQ(gpio_->GetIsEnableCtrlResult(), 0);
}

// Device kind 1 makes the module ask by a JSON post. The state in the reply must be the number
// 200; the string "200" fails. The output is written even when that state is an error, as the case
// with 500 and io_status 1 shows, so callers must go by the return value.
TEST_F(GpioModuleTest, OutputStateOfAnEventServerCamera) {
    session_->SetDeviceKind(1);
    struct Case {
        HttpReply reply;
        int result;
        int state;
    } cases[] = {
        {Reply("{\"state\":200,\"body\":{\"io_status\":1}}"), 0, 1},
        {Reply("{\"state\":200,\"body\":{}}"), 0, 7},
        {Reply("{\"state\":500,\"body\":{\"io_status\":1}}"), -1, 1},
        {Reply("{\"state\":\"200\",\"body\":{\"io_status\":1}}"), -1, 1},
        {Reply("{\"state\":200,\"body\":[1]}"), 0, 7},
        {Reply("[200]"), -1, 7},
        {Reply("not json"), -1, 7},
        {Reply("{\"state\":200,\"body\":{\"io_status\":1}}", 500), -1, 7},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/evtjson.php", c.reply);
        // 7 never occurs in a reply, so a 7 in the table means the output was left alone. That
        // includes two successful cases, where the body has no io_status or is not an object.
        int state = 7;
        EXPECT_EQ(gpio_->GetIOOutput(5, &state), c.result) << c.reply.body;
        EXPECT_EQ(state, c.state) << c.reply.body;
    }
    const auto posts = camera_->RequestsTo("/evtjson.php");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts[0].method, "POST");
    // Compared as text, so the order of the members and the lack of spaces are fixed too. Only
    // io_number comes from the caller.
    EXPECT_EQ(posts[0].body,
              "{\"type\":\"evs_gpio_test_ctrl\",\"body\":{\"io_number\":5,\"io_opera\":2,"
              "\"io_type\":2}}");
    EXPECT_EQ(gpio_->GetIOOutput(5, nullptr), -1);
    EXPECT_EQ(camera_->RequestsTo("/evtjson.php").size(), posts.size());
}

// Without a device kind set, the state is read from a single name=value line. Leading blanks, a
// sign and trailing characters are tolerated, so "= -12x" gives -12. Two assignments, no
// assignment, a value without digits or a status of 404 all fail and leave the 7 in place.
TEST_F(GpioModuleTest, OutputStateOfOtherCamerasIsOneCgiValue) {
    struct Case {
        HttpReply reply;
        int result;
        int state;
    } cases[] = {
        {Reply("giodirectout0.3=1\n"), 0, 1},   {Reply("giodirectout0.3= -12x\n"), 0, -12},
        {Reply("a=1\nb=0\n"), -1, 7},           {Reply("no value\n"), -1, 7},
        {Reply("giodirectout0.3=on\n"), -1, 7}, {Reply("giodirectout0.3=1\n", 404), -1, 7},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/vb.htm?paratest=giodirectout0.3", c.reply);
        int state = 7;
        EXPECT_EQ(gpio_->GetIOOutput(3, &state), c.result) << c.reply.body;
        EXPECT_EQ(state, c.state) << c.reply.body;
    }
    // One request per case: a reply that cannot be used does not lead to a second attempt.
    EXPECT_EQ(VbRequests("paratest=giodirectout0.3").size(), 6u);
}

TEST_F(GpioModuleTest, HttpPassThroughCopiesAReplyThatFits) {
    camera_->http().SetReply("/cgi/x.php", Reply("123456789"));
    char out[16];
    // The filler shows which bytes were written. Nine characters and the terminator use up the
    // capacity of 10, so out[10] must still be 'z'.
    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(gpio_->HttpTransSend("/cgi/x.php", "a=1", out, 10), 0);
    EXPECT_STREQ(out, "123456789");
    EXPECT_EQ(out[10], 'z');
    const auto posts = camera_->RequestsTo("/cgi/x.php");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "a=1");
    EXPECT_TRUE(camera_->IsLoggedIn(posts[0]));  // with the session's cookie

    // Ten characters would need 11 bytes. The reply is refused as a whole and not cut short, and
    // the buffer stays untouched.
    camera_->http().SetReply("/cgi/x.php", Reply("1234567890"));
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(gpio_->HttpTransSend("/cgi/x.php", "a=1", out, 10), -1);
    EXPECT_EQ(out[0], 'z');
    // This body would fit easily, so the failure can come only from the status.
    camera_->http().SetReply("/cgi/x.php", Reply("1", 404));
    EXPECT_EQ(gpio_->HttpTransSend("/cgi/x.php", "a=1", out, 10), -1);
    EXPECT_EQ(out[0], 'z');
}

TEST_F(GpioModuleTest, HttpPassThroughRefusesPathsThatLeaveTheCamera) {
    char out[16];
    // A path must start with a slash and hold no blank, tab, newline or backslash. Placed right
    // after a host, a leading @ would turn that host into the user part of the URL and the text
    // behind it into the new host.
    const char* refused[] = {"@127.0.0.1/x", "x.php", "", "/a b", "/a\tb", "/a\\b", "/a\nb"};
    // Counts requests to every path, so a refused call that still reached the camera anywhere
    // would be noticed.
    const size_t before = camera_->Requests().size();
    for (const char* path : refused)
        EXPECT_EQ(gpio_->HttpTransSend(path, "", out, sizeof(out)), -1) << path;
    EXPECT_EQ(gpio_->HttpTransSend(nullptr, "", out, sizeof(out)), -1);
    EXPECT_EQ(gpio_->HttpTransSend("/x", nullptr, out, sizeof(out)), -1);
    EXPECT_EQ(gpio_->HttpTransSend("/x", "", nullptr, sizeof(out)), -1);
    EXPECT_EQ(gpio_->HttpTransSend("/x", "", out, 0), -1);
    EXPECT_EQ(camera_->Requests().size(), before);

    camera_->http().SetReply("/a/b.php?x=1&y=2", Reply("OK"));
    // A query string in the path is allowed, and so is an empty body; only a null body is refused.
    EXPECT_EQ(gpio_->HttpTransSend("/a/b.php?x=1&y=2", "", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "OK");
}

TEST_F(GpioModuleTest, InputChangesReachTheirCallbackOnWorkerZero) {
    Recorder rec;
    // Before a callback is set nothing is kept for later.
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::GpioTriggerPush(5, 5)));
    // Gives the early push time to be handled while no callback is set. Otherwise it could arrive
    // after the registration and be counted as a fourth event.
    Settle();
    gpio_->SetGPIORecvCallBack(Recorder::Gpio, &rec);
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::GpioTriggerPush(1, 0)));
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"gpio_trigger\"}"));
    // Named by "type" alone: reaches the observer, which drops it.
    ASSERT_TRUE(camera_->framed().PushFrame("{\"type\":\"gpio_trigger\",\"gpio\":3,\"value\":1}"));
    ASSERT_TRUE(
        camera_->framed().PushFrame("{\"cmd\":\"gpio_trigger\",\"gpio\":\"3\",\"value\":{}}"));
    // Three of the four pushes since the registration count: the normal one, the one without
    // members and the one with mistyped members.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return rec.Count() == 3; }));
    // Leaves room for an unwanted extra event to show up before the exact count is checked.
    Settle();
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].handle, handle_);
    EXPECT_EQ(events[0].a, 1);
    EXPECT_EQ(events[0].b, 0);
    EXPECT_EQ(events[0].user, &rec);
    EXPECT_EQ(events[0].thread, worker0);
    EXPECT_EQ(events[1].a, 0);
    EXPECT_EQ(events[1].b, 0);
    EXPECT_EQ(events[2].a, 0);  // mistyped members read as absent
    EXPECT_EQ(events[2].b, 0);
}

// Five pushes give four events, because the command name must match in full and "alarm_push" does
// not. A missing body, a body that is not an object and mistyped members are still delivered, with
// type 0 and an empty text.
TEST_F(GpioModuleTest, AlarmMessagesAreDeliveredWithTheirTypeAndText) {
    Recorder rec;
    gpio_->SetAlarmPushCallBack(Recorder::Alarm, &rec);
    const char* pushes[] = {
        "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":4,\"content\":\"door open\"}}",
        "{\"cmd\":\"alarm_push_message\"}",
        "{\"cmd\":\"alarm_push_message\",\"body\":\"x\"}",
        "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":\"4\",\"content\":5}}",
        "{\"cmd\":\"alarm_push\",\"body\":{\"type\":1}}",
    };
    for (const char* p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].a, 4);
    EXPECT_EQ(events[0].text, "door open");
    EXPECT_EQ(events[0].handle, handle_);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(events[i].a, 0) << i;
        EXPECT_EQ(events[i].text, "") << i;
    }
}

TEST_F(GpioModuleTest, IoResultsFillTheRecordWithinItsBounds) {
    Recorder rec;
    gpio_->SetIoCtrlRecvCallBack(Recorder::IoResult, &rec);
    // Both texts are longer than the record keeps: 15 of the 20 plate characters and 31 of the 40
    // time characters remain.
    const std::string plate20 = "ABCDEFGHIJKLMNOPQRST";
    const std::string time40(40, 't');
    const std::string pushes[] = {
        "{\"cmd\":\"io_ctrl_result\",\"plate_id\":42,\"plate\":\"" + plate20 +
            "\",\"wl_rlt\":3,\"time\":\"" + time40 +
            "\",\"io_ctrl\":[{\"io\":1,\"ctrl_type\":2},{\"io\":3,\"ctrl_type\":4}]}",
        "{\"cmd\":\"io_ctrl_result\",\"plate_id\":\"42\",\"io_ctrl\":[{\"io\":1},{},{},{},{}]}",
        "{\"cmd\":\"io_ctrl_result\",\"io_ctrl\":[7,{\"io\":\"1\",\"ctrl_type\":5}]}",
        "{\"cmd\":\"io_ctrl_result\",\"io_ctrl\":[]}",
        "{\"cmd\":[\"io_ctrl_result\"],\"plate_id\":1}",
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    const auto events = rec.Events();
    // The push whose command is an array is not recognised, which leaves four events from five
    // pushes.
    ASSERT_EQ(events.size(), 4u);
    const KX_IO_RESULT& a = events[0].io;
    EXPECT_EQ(a.plate_id, 42);
    EXPECT_EQ(std::string(a.plate), plate20.substr(0, 15));
    EXPECT_EQ(a.wl_rlt, 3);
    EXPECT_EQ(std::string(a.time), time40.substr(0, 31));
    EXPECT_EQ(a.io_ctrl[0].io, 1);
    EXPECT_EQ(a.io_ctrl[0].ctrl_type, 2);
    EXPECT_EQ(a.io_ctrl[1].io, 3);
    EXPECT_EQ(a.io_ctrl[1].ctrl_type, 4);
    EXPECT_EQ(a.io_ctrl[2].io, 0);
    EXPECT_EQ(a.io_ctrl[3].ctrl_type, 0);
    // Every byte is cleared, so the comparisons below cover the whole record and not just named
    // fields.
    const KX_IO_RESULT zero = [] {
        KX_IO_RESULT r;
        std::memset(&r, 0, sizeof(r));
        return r;
    }();
    EXPECT_EQ(std::memcmp(&events[1].io, &zero, sizeof(zero)), 0);  // five entries: none
    // An entry that is not an object keeps its slot as zeros, so the second entry stays at index
    // 1. Its io is a string and reads as 0, while its ctrl_type of 5 is kept.
    EXPECT_EQ(events[2].io.io_ctrl[0].io, 0);
    EXPECT_EQ(events[2].io.io_ctrl[1].io, 0);
    EXPECT_EQ(events[2].io.io_ctrl[1].ctrl_type, 5);
    EXPECT_EQ(std::memcmp(&events[3].io, &zero, sizeof(zero)), 0);
}

TEST_F(GpioModuleTest, ResultReportingIsRenewedLastAfterAReconnectOnlyWhileWanted) {
    // Lists the commands of one connection in the order received. Heartbeats are left out because
    // one arriving late would otherwise be the last entry and upset the check on the order.
    auto on = [&](int connection) {
        std::vector<std::string> cmds;
        for (const auto& f : camera_->framed().Frames())
            if (f.connection == connection && f.cmd != "heartbeat")
                cmds.push_back(f.cmd);
        return cmds;
    };
    auto has = [](const std::vector<std::string>& cmds, const char* cmd) {
        return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end();
    };
    // Without a callback the renewal sends nothing; the plate subscription
    // comes earlier in the same renewal.
    kxtest::PlateRecorder plates;
    plate_->SetPlateInfoCallBack(kxtest::PlateRecorder::Callback, &plates, 0);
    camera_->framed().CloseConnections();
    ASSERT_TRUE(camera_->framed().WaitForAccepted(2, milliseconds(8000)));
    // Seeing the plate subscription proves that the renewal ran. Without that, the missing
    // io_ctrl_cfg below could merely mean it had not started yet.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return has(on(2), "ivsresult"); }));
    // Lets work queued on worker 0 finish, so the check for an absent command does not come too
    // early.
    kxtest::DrainWorker(0);
    EXPECT_FALSE(has(on(2), "io_ctrl_cfg"));

    Recorder rec;
    gpio_->SetIoCtrlRecvCallBack(Recorder::IoResult, &rec);
    camera_->framed().CloseConnections();
    ASSERT_TRUE(camera_->framed().WaitForAccepted(3, milliseconds(8000)));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return has(on(3), "io_ctrl_cfg"); }));
    kxtest::DrainWorker(0);
    const auto renewals = on(3);
    EXPECT_EQ(renewals.back(), "io_ctrl_cfg");
    EXPECT_TRUE(has(renewals, "ivsresult"));
    Json::Value sent;
    // Takes the newest frame, the one sent by the renewal.
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "io_ctrl_cfg").back(), sent));
    EXPECT_EQ(common::JsonIntOr(sent, "enable", -1), 1);
}

}  // namespace
