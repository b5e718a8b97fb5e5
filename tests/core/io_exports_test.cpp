// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "session/base_gpio_module.h"
#include "session/session_manager.h"
#include "support/bounded_thread.h"
#include "support/export_fixture.h"
#include "support/fake_camera_io.h"
#include "support/fault_point_gate.h"
#include "support/wait_until.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::BoundedThread;
using kxtest::ExportTest;
using kxtest::FakeCamera;
using kxtest::StateReply;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

// Two different loopback addresses let two fake cameras run side by side in one test.
constexpr char kAddress[] = "127.0.0.64";
constexpr char kOtherAddress[] = "127.0.0.75";
constexpr long kNoSession = 0x1234567;

// Collects the calls of every callback type as pairs of handle and text, so tests can compare them
// simply. The mutex is needed because a callback can add an entry while the test thread polls
// Count.
struct Inbox {
    std::mutex mutex;
    std::vector<std::pair<long, std::string>> got;
    void Add(long id, std::string bytes) {
        std::lock_guard<std::mutex> g(mutex);
        got.emplace_back(id, std::move(bytes));
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return got.size();
    }
    // Returns a copy made under the lock, so the caller can index it while further entries arrive.
    std::vector<std::pair<long, std::string>> Got() {
        std::lock_guard<std::mutex> g(mutex);
        return got;
    }
    // The text is built from pointer and length, so zero bytes inside the data are kept.
    static void Serial(int serial_handle, const char* data, unsigned int length, void* user) {
        static_cast<Inbox*>(user)->Add(serial_handle, std::string(data, length));
    }
    static void Gpio(long handle, int gpio, int value, void* user) {
        static_cast<Inbox*>(user)->Add(handle, std::to_string(gpio) + "=" + std::to_string(value));
    }
    static void Push(long handle, const char* data, int length, void* user) {
        static_cast<Inbox*>(user)->Add(handle, std::string(data, static_cast<size_t>(length)));
    }
    static void IoResult(long handle, KX_IO_RESULT* result, void* user) {
        static_cast<Inbox*>(user)->Add(handle, std::to_string(result->plate_id));
    }
    // Type and content are joined without a separator: type 2 with content "c" becomes "2c".
    static void Alarm(long handle, int type, const char* content, void* user) {
        static_cast<Inbox*>(user)->Add(handle, std::to_string(type) + content);
    }
};

// Gives each test a fake camera that answers the IO commands and one open session in handle_. A
// test that closes this session itself must set handle_ to 0, or TearDown closes it again.
class IoExportsTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // Requests wait 1 s: a loaded machine's late answer stays within its own request.
        common::test_hook::mutable_timings().request_second_ms = 250;
        camera_ = Camera(kAddress);
        ASSERT_TRUE(camera_);
        // The answers are installed before the session opens, so they are in place for its very
        // first command.
        kxtest::InstallCommands(camera_->framed(), kxtest::IoCommandTable());
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
    }
    void TearDown() override {
        // The session is closed while the camera still exists, because closing sends a logout
        // request to it.
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        camera_.reset();
        ExportTest::TearDown();
    }
    // Lists the ports of all open requests the camera received, in order of arrival. Refused and
    // unanswered requests count too, so this shows what was asked, not what is open.
    std::vector<std::string> OpenedPorts() {
        std::vector<std::string> ports;
        for (const auto& body : BodiesOf(camera_->framed(), "ttransmission")) {
            Json::Value v;
            if (common::JsonParse(body, v) && common::JsonStringOr(v, "subcmd", "") == "init")
                ports.push_back(common::JsonStringOr(v, "data", ""));
        }
        return ports;
    }
    // Counts data frames that have arrived at the camera. A send may return before that, so tests
    // wait for the count to rise.
    size_t SendFrames() {
        size_t n = 0;
        for (const auto& body : BodiesOf(camera_->framed(), "ttransmission")) {
            Json::Value v;
            if (common::JsonParse(body, v) && common::JsonStringOr(v, "subcmd", "") == "send")
                ++n;
        }
        return n;
    }

    std::unique_ptr<FakeCamera> camera_;
    long handle_ = 0;
};

TEST_F(IoExportsTest, UnknownSessionsAndSerialHandlesFail) {
    int value = 0;
    char out[8];
    char data[] = "x";
    EXPECT_EQ(KxLPRClient_SetIOOutput(kNoSession, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_GetIOOutput(kNoSession, 1, &value), -1);
    EXPECT_EQ(KxLPRClient_SetIOOutputAuto(kNoSession, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_SetIOOutputAutoResp(kNoSession, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_GetGPIOValue(kNoSession, 1, &value), -1);
    EXPECT_EQ(KxLPRClient_SetGPIORecvCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetAlarmPushCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetIoCtrlRecvCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_HttpTransSend(kNoSession, "/x", "", out, 8), -1);
    // The start calls report failure as 0 because their success value is a positive handle. The
    // other calls here use -1.
    EXPECT_EQ(KxLPRClient_SerialStart(kNoSession, 0, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SerialStart_V2(kNoSession, 0, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SerialSend(777, "x", 1), -1);
    EXPECT_EQ(KxLPRClient_SerialSend_V2(777, "x", 1), -1);
    EXPECT_EQ(KxLPRClient_SerialStop(777), -1);
    EXPECT_EQ(KxLPRClient_SerialStop_V2(777), -1);
    EXPECT_EQ(KxLPRClient_RegisterTcpServerChannal(kNoSession), -1);
    EXPECT_EQ(KxLPRClient_SetTcpServerRecvCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SendTcpServerData(kNoSession, data, 1), -1);
    // A session to this camera is open all along, yet none of the refused calls sent it a serial
    // frame.
    EXPECT_EQ(camera_->framed().CountFrames("ttransmission"), 0u);
}

TEST_F(IoExportsTest, IoCallsReachTheCamera) {
    camera_->http().SetReply("/vb.htm?giodirectout0=33", [] {
        kxtest::HttpReply r;
        r.body = "OK\n";
        return r;
    }());
    EXPECT_EQ(KxLPRClient_SetIOOutput(handle_, 2, 1), 0);
    EXPECT_EQ(KxLPRClient_SetIOOutput(handle_, 16, 1), -1);
    int value = 0;
    EXPECT_EQ(KxLPRClient_GetGPIOValue(handle_, 1, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(KxLPRClient_SetIOOutputAuto(handle_, 1, 100), 0);
    EXPECT_EQ(KxLPRClient_SetIOOutputAutoResp(handle_, 1, 100), 0);
    char out[8];
    // The path below has no leading slash. The count taken here shows that the call fails without
    // sending the camera a request.
    const size_t requests = camera_->Requests().size();
    EXPECT_EQ(KxLPRClient_HttpTransSend(handle_, "@127.0.0.1/x", "", out, sizeof(out)), -1);
    EXPECT_EQ(camera_->Requests().size(), requests);

    Inbox inbox;
    EXPECT_EQ(KxLPRClient_SetGPIORecvCallBack(handle_, Inbox::Gpio, &inbox), 0);
    EXPECT_EQ(KxLPRClient_SetAlarmPushCallBack(handle_, Inbox::Alarm, &inbox), 0);
    ASSERT_TRUE(camera_->framed().PushFrame(
        "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":2,\"content\":\"c\"}}"));
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::GpioTriggerPush(3, 1)));
    // Pushes are delivered asynchronously, so both must have arrived before the entries are
    // indexed. They are expected in the order they were pushed.
    ASSERT_TRUE(WaitUntil([&] { return inbox.Count() == 2; }));
    EXPECT_EQ(inbox.Got()[0], std::make_pair(handle_, std::string("2c")));
    EXPECT_EQ(inbox.Got()[1], std::make_pair(handle_, std::string("3=1")));
}

// The pulse with an answer sends "ioctl_resp", waits for the camera's answer and
// goes by it.
TEST_F(IoExportsTest, PulseWithAnswerWaitsForTheCamerasAnswer) {
    struct Case {
        Answer answer;
        int result;
    } cases[] = {
        {Answer::Reply(StateReply("ioctl_resp")), 0},
        {Answer::Reply(StateReply("ioctl_resp", 500)), -1},
        {Answer::NoReply(), -1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // Each round replaces the previous answer, so the same call meets success, then state 500,
        // then silence.
        camera_->framed().SetAnswer("ioctl_resp", cases[i].answer);
        const auto start = kxtest::Clock::now();
        EXPECT_EQ(KxLPRClient_SetIOOutputAutoResp(handle_, 3, 700), cases[i].result) << i;
        // An answer without bodies is the silent case. The limit lies a little under the full
        // second to allow for timer tolerance.
        if (cases[i].answer.bodies.empty()) {
            // Given up only after the request's wait (1 s here).
            EXPECT_GE(kxtest::Clock::now() - start, milliseconds(900));
        }
        const auto sent = BodiesOf(camera_->framed(), "ioctl_resp");
        // The camera keeps the frames of earlier rounds, so round i must see i + 1. This also
        // shows that an unanswered request is not sent again.
        ASSERT_EQ(sent.size(), i + 1);
        Json::Value v;
        ASSERT_TRUE(common::JsonParse(sent.back(), v));
        EXPECT_EQ(common::JsonIntOr(v, "io", 0), 3);
        // The caller passes only output 3 and delay 700; the value 2 is filled in by the call
        // itself.
        EXPECT_EQ(common::JsonIntOr(v, "value", 0), 2);
        EXPECT_EQ(common::JsonIntOr(v, "delay", 0), 700);
    }
    // The pulse must not fall back to the plain "ioctl" command, even after a refusal or a
    // timeout.
    EXPECT_EQ(camera_->framed().CountFrames("ioctl"), 0u);
}

TEST_F(IoExportsTest, ResultCallbackSwitchesReportingAndStaysWhenRefused) {
    // The module is fetched directly because the test reads its enable flag, which it compares
    // with what the calls return.
    auto gpio =
        kxsdk::session::SessionManager::instance()->get_session(handle_)->GetBaseGpioModule();
    ASSERT_NE(gpio, nullptr);
    Inbox inbox;
    camera_->framed().SetAnswer("io_ctrl_cfg", Answer::Reply(StateReply("io_ctrl_cfg", 500)));
    // The call returns -1 but keeps the callback and the enable flag, so the result pushed below
    // is still delivered. A caller must not take -1 to mean that no callbacks will come.
    EXPECT_EQ(KxLPRClient_SetIoCtrlRecvCallBack(handle_, Inbox::IoResult, &inbox), -1);
    EXPECT_EQ(gpio->GetIsEnableCtrlResult(), 1);
    ASSERT_TRUE(
        camera_->framed().PushFrame("{\"cmd\":\"io_ctrl_result\",\"plate_id\":8,\"plate\":\"A\"}"));
    ASSERT_TRUE(WaitUntil([&] { return inbox.Count() == 1; }));
    EXPECT_EQ(inbox.Got()[0], std::make_pair(handle_, std::string("8")));

    camera_->framed().SetAnswer("io_ctrl_cfg", Answer::Reply(StateReply("io_ctrl_cfg")));
    // A null callback turns reporting off: the camera is sent enable 0 and the flag follows.
    EXPECT_EQ(KxLPRClient_SetIoCtrlRecvCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(gpio->GetIsEnableCtrlResult(), 0);
    std::vector<int> enables;
    for (const auto& body : BodiesOf(camera_->framed(), "io_ctrl_cfg")) {
        Json::Value v;
        ASSERT_TRUE(common::JsonParse(body, v));
        enables.push_back(common::JsonIntOr(v, "enable", -1));
    }
    // One configuration frame per call, with the refused one included.
    EXPECT_EQ(enables, std::vector<int>({1, 0}));
}

TEST_F(IoExportsTest, SerialRecordsNameOneChannelEach) {
    Inbox inbox, other;
    const int serial = KxLPRClient_SerialStart(handle_, 2, Inbox::Serial, &inbox);
    ASSERT_GT(serial, 0);
    // A second start gives the same handle and opens nothing; its callback is not taken.
    EXPECT_EQ(KxLPRClient_SerialStart(handle_, 2, Inbox::Serial, &other), serial);
    EXPECT_EQ(KxLPRClient_SerialStart_V2(handle_, 2, Inbox::Serial, &other),
              static_cast<long>(serial));
    // The port number is the channel plus one, so channel 2 opens "rs485-3". Three starts led to a
    // single open.
    EXPECT_EQ(OpenedPorts(), std::vector<std::string>({"rs485-3"}));

    const int second = KxLPRClient_SerialStart(handle_, 5, Inbox::Serial, &other);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, serial);

    // The length argument counts, not the terminator: strlen would give 1 here, while all three
    // bytes must be sent.
    ASSERT_EQ(KxLPRClient_SerialSend(serial, "a\0b", 3), 0);
    ASSERT_TRUE(WaitUntil([&] { return SendFrames() == 1; }));
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "ttransmission").back(), sent));
    EXPECT_EQ(common::JsonStringOr(sent, "comm", ""), "rs485-3");
    EXPECT_EQ(common::JsonIntOr(sent, "datalen", 0), 3);
    EXPECT_EQ(KxLPRClient_SerialSend_V2(second, nullptr, 0), 0);  // empty data is sent
    ASSERT_TRUE(WaitUntil([&] { return SendFrames() == 2; }));
    // A null pointer is accepted only with length 0. With length 4 the call fails, and the
    // unchanged count below shows that nothing was sent.
    EXPECT_EQ(KxLPRClient_SerialSend(serial, nullptr, 4), -1);
    EXPECT_EQ(SendFrames(), 2u);

    // Received bytes carry the serial handle.
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::SerialDataPush(2, "in")));
    // The push names channel 2, and the callback receives the handle of that channel's record. It
    // lands in inbox, the one given at the first start, not in other.
    ASSERT_TRUE(WaitUntil([&] { return inbox.Count() == 1; }));
    EXPECT_EQ(inbox.Got()[0], std::make_pair(static_cast<long>(serial), std::string("in")));

    // A failed stop keeps the record; a good one drops it.
    camera_->framed().SetAnswer("ttransmission",
                                Answer::Reply("{\"cmd\":\"ttransmission\",\"response\":\"busy\"}"));
    EXPECT_EQ(KxLPRClient_SerialStop(serial), -1);
    // Restores the normal answers, so the next stop can succeed. That it returns 0 proves the
    // record survived the failed one.
    kxtest::InstallCommands(camera_->framed(), kxtest::IoCommandTable());
    EXPECT_EQ(KxLPRClient_SerialStop_V2(serial), 0);
    // The record is gone, so a repeated stop fails, whichever of the two stop calls removed it.
    EXPECT_EQ(KxLPRClient_SerialStop(serial), -1);
    EXPECT_EQ(KxLPRClient_SerialSend(serial, "x", 1), -1);

    // Started again: a new open and a new record.
    const int again = KxLPRClient_SerialStart(handle_, 2, Inbox::Serial, &inbox);
    ASSERT_GT(again, 0);
    // The new record gets a different number, so a stale handle kept by a caller does not reach
    // the reopened channel.
    EXPECT_NE(again, serial);
    EXPECT_EQ(OpenedPorts(), std::vector<std::string>({"rs485-3", "rs485-6", "rs485-3"}));

    // A refused open leaves no record behind: the next start asks again.
    camera_->framed().SetAnswer("ttransmission",
                                Answer::Reply("{\"cmd\":\"ttransmission\",\"state_code\":500}"));
    EXPECT_EQ(KxLPRClient_SerialStart(handle_, 7, Inbox::Serial, &inbox), 0);
    EXPECT_EQ(KxLPRClient_SerialStart(handle_, 7, Inbox::Serial, &inbox), 0);
    // Three earlier opens plus one for each refused start make five. A leftover record would have
    // answered the second start without asking.
    EXPECT_EQ(OpenedPorts().size(), 5u);
    // Channel 9 fails before anything is sent, so the count stays at five.
    EXPECT_EQ(KxLPRClient_SerialStart(handle_, 9, Inbox::Serial, &inbox), 0);
    EXPECT_EQ(OpenedPorts().size(), 5u);
}

TEST_F(IoExportsTest, ConcurrentStartsOfOneChannelOpenItOnce) {
    // The delay keeps the first open pending for 100 ms, which gives the other threads time to
    // arrive while it is in progress.
    camera_->framed().SetAnswer(
        "ttransmission",
        Answer::Late("{\"cmd\":\"ttransmission\",\"response\":\"ok\"}", milliseconds(100)));
    std::atomic<int> results[4];
    std::vector<std::unique_ptr<BoundedThread>> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(std::make_unique<BoundedThread>(
            [&, i] { results[i] = KxLPRClient_SerialStart(handle_, 1, nullptr, nullptr); }));
    // One open answered after 0.1 s; even four that each wait out their 1 s end
    // well before this.
    const auto deadline = kxtest::Clock::now() + milliseconds(7000);
    // All threads share one deadline, so the total wait is bounded rather than the wait for each.
    for (auto& t : threads)
        t->JoinBy(deadline);
    // Checked before the comparison below, because four equal zeros would otherwise pass as the
    // same handle.
    ASSERT_GT(results[0].load(), 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(results[i].load(), results[0].load());
    EXPECT_EQ(OpenedPorts().size(), 1u);
}

// The camera answers the open while the session closes, and the start goes on
// to record only once the close has ended: it records nothing and fails.
TEST_F(IoExportsTest, AStartAnsweredWhileItsSessionClosesLeavesNoRecord) {
    common::test_hook::mutable_timings().request_second_ms = 1000;  // the open waits 4 s
    // With no automatic answer, the test itself decides when the open is answered, by pushing the
    // reply.
    camera_->framed().SetAnswer("ttransmission", Answer::NoReply());
    // The threads use this copy, since the test sets handle_ to 0 while one of them is still
    // running.
    const long closing_handle = handle_;
    std::atomic<int> serial{-1};
    std::atomic<int> closed{-1};
    Inbox inbox;
    std::unique_ptr<BoundedThread> starting, closing;
    // Declared after the threads: gone first, so no thread stays held.
    kxtest::FaultPointGate opened("serial_start.after_open");

    starting = std::make_unique<BoundedThread>(
        [&] { serial = KxLPRClient_SerialStart(closing_handle, 2, Inbox::Serial, &inbox); });
    // The open must be on its way before the close begins; otherwise the start could fail on a
    // closed session and never reach the gate.
    ASSERT_TRUE(camera_->framed().WaitForFrames("ttransmission", 1, milliseconds(5000)));
    // Holding the logout keeps the close unfinished until the start has its answer and stands at
    // the gate.
    camera_->SetLogoutsHeld(true);
    closing = std::make_unique<BoundedThread>([&] { closed = KxLPRClient_Close(closing_handle); });
    ASSERT_TRUE(camera_->WaitForRequestsTo("/logout.php", 1, 5000));
    // The close has begun: the open is answered now, and the start waits after it.
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"ttransmission\",\"response\":\"ok\"}"));
    // The start has now received its answer and is stopped just before recording. Only then may
    // the close run to its end.
    ASSERT_TRUE(opened.WaitArrived(1, milliseconds(5000)));
    camera_->SetLogoutsHeld(false);
    closing->Join();
    ASSERT_EQ(closed.load(), 0);
    handle_ = 0;
    // Opened only after the close has returned, so the recording step meets a session that is
    // already gone.
    opened.Open();
    starting->Join();

    EXPECT_EQ(serial.load(), 0);
    EXPECT_EQ(
        kxsdk::session::SessionManager::instance()->GetSessionIdFromChannel(closing_handle, 2),
        nullptr);
    // Runs only if the check above has failed, and then tells whether the unwanted record can also
    // be found and used.
    if (serial.load() > 0) {
        EXPECT_EQ(kxsdk::session::SessionManager::instance()->GetSessionIdFromSerialHandle(serial),
                  nullptr);
        EXPECT_EQ(KxLPRClient_SerialSend(serial, "x", 1), -1);
        EXPECT_EQ(KxLPRClient_SerialStop(serial), -1);
    }

    // A new session of the camera opens the channel anew.
    kxtest::InstallCommands(camera_->framed(), kxtest::IoCommandTable());
    handle_ = Open(*camera_);
    ASSERT_NE(handle_, 0);
    const int fresh = KxLPRClient_SerialStart(handle_, 2, Inbox::Serial, &inbox);
    ASSERT_GT(fresh, 0);
    // Two opens of the same port: one from the closed session, one from the new session, which
    // inherits nothing.
    EXPECT_EQ(OpenedPorts(), std::vector<std::string>({"rs485-3", "rs485-3"}));
    EXPECT_EQ(KxLPRClient_SerialStop(fresh), 0);
}

TEST_F(IoExportsTest, ASilentCameraHoldsUpOnlyItsOwnSerialChannel) {
    // The silent start could wait 10 s; it is answered by hand long before.
    common::test_hook::mutable_timings().request_second_ms = 2500;
    auto other = Camera(kOtherAddress);
    ASSERT_TRUE(other);
    kxtest::InstallCommands(other->framed(), kxtest::IoCommandTable());
    const long other_handle = Open(*other);
    ASSERT_NE(other_handle, 0);

    camera_->framed().SetAnswer("ttransmission", Answer::NoReply());
    std::atomic<int> first{-1}, second{-1};
    BoundedThread starting([&] { first = KxLPRClient_SerialStart(handle_, 3, nullptr, nullptr); });
    // The result is stored instead of asserted, so that both threads are joined before any ASSERT
    // can leave the test.
    const bool asked = camera_->framed().WaitForFrames("ttransmission", 1, milliseconds(5000));
    // The same channel again while its start waits: it waits too.
    BoundedThread again([&] {
        if (asked)
            second = KxLPRClient_SerialStart(handle_, 3, nullptr, nullptr);
    });

    int serial = 0, stopped = -1;
    if (asked) {
        // The same channel number on another camera. Both calls must finish while the first start
        // is still waiting.
        serial = KxLPRClient_SerialStart(other_handle, 3, nullptr, nullptr);
        stopped = KxLPRClient_SerialStop(serial);
    }
    // Read before the answer is pushed: -1 means the first start was still waiting when the other
    // session had finished its start and stop.
    const int first_meanwhile = first.load();
    camera_->framed().PushFrame("{\"cmd\":\"ttransmission\",\"response\":\"ok\"}");
    // Both go on with the answer; unanswered, the first would have waited out
    // its 10 s, which ends by then too.
    const auto deadline = kxtest::Clock::now() + milliseconds(6000);
    starting.JoinBy(deadline);
    again.JoinBy(deadline);

    ASSERT_TRUE(asked);
    EXPECT_GT(serial, 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(first_meanwhile, -1) << "the other session waited for the silent camera";
    EXPECT_GT(first.load(), 0);
    // The second start shares the open of the first, so both return one handle and the camera sees
    // a single request.
    EXPECT_EQ(second.load(), first.load());
    // Handles are distinct across sessions, even for equal channel numbers.
    EXPECT_NE(first.load(), serial);
    EXPECT_EQ(OpenedPorts(), std::vector<std::string>({"rs485-4"}));
    // TearDown knows only handle_, so this session is closed here, while its camera still exists.
    EXPECT_EQ(KxLPRClient_Close(other_handle), 0);
}

TEST_F(IoExportsTest, SendReachesADisconnectedSessionButStartDoesNot) {
    const int serial = KxLPRClient_SerialStart(handle_, 0, nullptr, nullptr);
    ASSERT_GT(serial, 0);
    // The failing answer makes the session count as disconnected, while its framed connection
    // still carries data, as the send below shows.
    camera_->SetNetIpAnswer(500, "");
    char flag = 1;
    // The flag is read only when the call itself returned 0. The state changes after some delay,
    // so it is polled.
    ASSERT_TRUE(
        WaitUntil([&] { return KxLPRClient_IsConnected(handle_, &flag) == 0 && flag == 0; }));
    EXPECT_EQ(KxLPRClient_SerialStart(handle_, 3, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SerialSend(serial, "z", 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return SendFrames() == 1; }));
    // Only the first start is listed: the refused one sent no open request.
    EXPECT_EQ(OpenedPorts().size(), 1u);
}

TEST_F(IoExportsTest, ClosingTheSessionDropsItsSerialRecords) {
    const int serial = KxLPRClient_SerialStart(handle_, 4, nullptr, nullptr);
    ASSERT_GT(serial, 0);
    ASSERT_EQ(KxLPRClient_Close(handle_), 0);
    handle_ = 0;
    // The handle stops working together with its session, without a SerialStop by the caller.
    EXPECT_EQ(KxLPRClient_SerialSend(serial, "x", 1), -1);
    EXPECT_EQ(KxLPRClient_SerialStop(serial), -1);

    // A new session of the same camera opens the channel anew.
    handle_ = Open(*camera_);
    ASSERT_NE(handle_, 0);
    const int fresh = KxLPRClient_SerialStart(handle_, 4, nullptr, nullptr);
    ASSERT_GT(fresh, 0);
    // The earlier open is not reused: channel 4 is requested as "rs485-5" once by each session.
    EXPECT_EQ(OpenedPorts(), std::vector<std::string>({"rs485-5", "rs485-5"}));
}

TEST_F(IoExportsTest, PushChannelCalls) {
    Inbox inbox;
    EXPECT_EQ(KxLPRClient_RegisterTcpServerChannal(handle_), 0);
    EXPECT_EQ(KxLPRClient_SetTcpServerRecvCallBack(handle_, Inbox::Push, &inbox), 0);
    char data[] = "{\"k\":\"v\"}";
    // The text is 9 bytes long without its terminator, and the length passed matches that.
    EXPECT_EQ(KxLPRClient_SendTcpServerData(handle_, data, 9), 0);
    EXPECT_EQ(KxLPRClient_SendTcpServerData(handle_, data, 0), -1);
    // One frame for two calls: the call with length 0 was refused without sending.
    ASSERT_EQ(BodiesOf(camera_->framed(), "push_msg_to_opensdk").size(), 1u);
    ASSERT_TRUE(camera_->framed().PushFrame(kxtest::PushChannelMessage("\"hello\"")));
    ASSERT_TRUE(WaitUntil([&] { return inbox.Count() == 1; }));
    // The camera pushed a quoted JSON string, and the callback receives its content without the
    // quotes.
    EXPECT_EQ(inbox.Got()[0], std::make_pair(handle_, std::string("hello")));
}

}  // namespace
