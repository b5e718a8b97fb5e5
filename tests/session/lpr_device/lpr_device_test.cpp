/*
 * Runs real lpr_device sessions against fake cameras, and for the cloud cases a fake port-lookup
 * service, and checks what went over the wire as well as what the session reports. The fixture
 * starts the session manager and the dispatcher before a session exists and stops them after it
 * has dropped its own references. A test changes how the fake answers and then waits, because
 * keep-alive ticks, relogins, channel reconnects and notices run on other threads. Where a test
 * must show that nothing more happened, it waits for further ticks or drains a dispatcher worker
 * before it counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "session/handle_allocator.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/bounded_thread.h"
#include "support/camera_credential.h"
#include "support/fake_camera.h"
#include "support/fake_cloud.h"
#include "support/fast_timings.h"
#include "support/fault_point_gate.h"
#include "session/lpr_device/recording_modules.h"

namespace {

using kxsdk::session::lpr_device;
using kxtest::FakeCamera;
using kxtest::FakeCameraOptions;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Polls a condition that other threads bring about. The predicate runs on the calling thread and
// is tested before the deadline, so a condition that already holds returns at once, even with a
// time-out of 0. The predicate must do its own locking for what it reads.
template <typename Pred>
bool WaitUntil(Pred pred, int timeout_ms = 5000) {
    const auto deadline = Clock::now() + milliseconds(timeout_ms);
    while (!pred()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// The caller's common-notify sink: codes in arrival order, and the thread.
struct NoticeLog {
    // Guards both vectors, since notices arrive on a dispatcher worker while the test thread
    // reads.
    std::mutex mutex;
    // Entry i here and entry i of handles belong to the same notice. In these tests 4 is the code
    // seen when a session is lost and 3 the one seen when it is back.
    std::vector<int> codes;
    std::vector<long> handles;

    // A plain function pointer carries no object, so the log travels in user. It has to be the
    // NoticeLog that the fixture stored in sink_.user, and that log must live as long as sessions
    // can notify.
    static void Callback(long handle, KX_LPRC_COMMON_NOTIFY code, void* user) {
        auto* self = static_cast<NoticeLog*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->codes.push_back(static_cast<int>(code));
        self->handles.push_back(handle);
    }
    // Returns a copy made under the lock, so a caller can compare it while more notices arrive.
    std::vector<int> Codes() {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
};

// Sets its flag when it runs: everything bound to the same worker before it has run then.
class MarkItem : public CBaseRunItem {
  public:
    // The flag is shared rather than referenced: if DrainWorker gives up waiting, the item may
    // still run later and must find the flag alive.
    explicit MarkItem(std::shared_ptr<std::atomic<bool>> ran) : ran_(std::move(ran)) {}
    void operator()() override { ran_->store(true); }

  private:
    std::shared_ptr<std::atomic<bool>> ran_;
};

// Waits until the given worker has got through what was queued on it before this call. This rests
// on a worker running its items in order, and says nothing of items queued later or on another
// worker. False means that the item could not be bound or did not run within the default 5
// seconds, so callers assert on the result.
bool DrainWorker(int worker) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    if (CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkItem>(ran), 0, worker) != 0)
        return false;
    return WaitUntil([&] { return ran->load(); });
}

// The general fast timings with an HTTP time-out of 600 ms, so a request that gets no answer fails
// soon. Tests that need a request to stay out longer, or to fail sooner, change the value through
// mutable_timings().
kxtest::FastTimings SessionTimings() {
    kxtest::FastTimings t;
    t.http_timeout_ms = 600;
    return t;
}

// Base of the session tests. It owns the notice log, the sink that leads to it and a reference to
// the sessions made by NewSession, and it brackets each test with the start and stop of the
// dispatcher and the session manager.
class LprDeviceTest : public kxtest::FastTimingsTest {
  protected:
    LprDeviceTest() : FastTimingsTest(SessionTimings()) {}
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the shared services live
        // entirely inside its span.
        FastTimingsTest::SetUp();
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        // Filled in before a session can be given the sink, so no notice meets a half-set pair.
        sink_.func = &NoticeLog::Callback;
        sink_.user = &notices_;
    }
    void TearDown() override {
        // The fixture's references go first, while the dispatcher and the session manager can
        // still serve a session that is ending. The cameras were locals of the test body and are
        // already gone here, so a session ending now can get no answer from them.
        sessions_.clear();
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        FastTimingsTest::TearDown();
    }

    // The sink is attached before any login, so the first notice cannot be missed. The extra
    // reference in sessions_ keeps the session alive until TearDown; a test about the end of a
    // session must create its own with make_shared instead.
    std::shared_ptr<lpr_device> NewSession() {
        auto s = std::make_shared<lpr_device>();
        s->set_isn(&sink_);
        sessions_.push_back(s);
        return s;
    }
    // The TCP port has to be set before Login, because Login opens the push channel as well as the
    // HTTP session. Returns the session's handle, or 0 when the login failed.
    int Login(const std::shared_ptr<lpr_device>& s, FakeCamera& camera, const char* user = "admin",
              const char* password = "123456") {
        s->SetTcpPort(camera.tcp_port());
        return s->Login(camera.address().c_str(), camera.http_port(), user, password);
    }

    NoticeLog notices_;
    kxsdk::session::ISessionNotify sink_;
    std::vector<std::shared_ptr<lpr_device>> sessions_;
};

}  // namespace

// TCP port 0 leaves the choice of a free port to the system, and Login later reads the real one
// from the camera. The function sits outside the unnamed namespace, which lets CloudTest reach it
// as ::At past its own member of that name.
FakeCameraOptions At(const char* address) {
    FakeCameraOptions o;
    o.address = address;
    o.tcp_port = 0;
    return o;
}

namespace {

// Checks one successful login from both ends: what the session says of itself, and what the camera
// received.
TEST_F(LprDeviceTest, LoginSendsTheEncryptedCredentialWithoutCookie) {
    FakeCamera camera(At("127.0.0.31"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    const int handle = Login(s, camera);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_TRUE(s->IsConnect());
    EXPECT_TRUE(s->IsIp("127.0.0.31"));
    // This address is a prefix of the real one, so a comparison by leading characters would
    // wrongly match.
    EXPECT_FALSE(s->IsIp("127.0.0.3"));
    EXPECT_EQ(s->GetDeviceIp(), "127.0.0.31");
    EXPECT_EQ(s->GetPort(), camera.http_port());
    EXPECT_EQ(s->GetUserName(), "admin");
    EXPECT_EQ(s->GetCookie(), camera.LatestCookie());

    const auto logins = camera.RequestsTo("/login.php");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].method, "POST");
    EXPECT_EQ(logins[0].version, "HTTP/1.0");
    // A fresh session has no cookie yet; the camera hands one out in its answer.
    EXPECT_FALSE(logins[0].HasHeader("Cookie"));
    EXPECT_EQ(logins[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    std::string text;
    ASSERT_TRUE(kxtest::DecryptCredentialBody(logins[0].body, text));
    EXPECT_EQ(text, "admin:123456");
    // 8 counter bytes and 12 text bytes, base64.
    EXPECT_EQ(logins[0].body.size(), 28u);
    // The channel is open.
    EXPECT_TRUE(camera.framed().WaitForAccepted(1, milliseconds(2000)));

    char id[64];
    ASSERT_EQ(s->GetSesID(id, sizeof(id)), 0);
    // The stored cookie keeps its leading space, and GetSesID returns only the part behind the
    // equals sign.
    EXPECT_EQ(" sessionID=" + std::string(id), camera.LatestCookie());
}

// User name and password must each have 1 to 32 characters. Anything outside that is refused
// inside the session, before it sends a request or opens the channel.
TEST_F(LprDeviceTest, CredentialLengthLimitsSendNothing) {
    FakeCamera camera(At("127.0.0.32"));
    ASSERT_TRUE(camera.Start());
    const std::string u32(32, 'u'), p32(32, 'p');
    struct Case {
        std::string user, password;
    } refused[] = {{"", "123456"},
                   {"admin", ""},
                   {std::string(33, 'u'), "123456"},
                   {"admin", std::string(33, 'p')}};
    for (const auto& c : refused) {
        // A new session for each case, so no refusal can be due to an earlier attempt on the same
        // object.
        auto s = NewSession();
        EXPECT_EQ(Login(s, camera, c.user.c_str(), c.password.c_str()), 0);
        EXPECT_EQ(s->GetHandle(), 0);
    }
    EXPECT_EQ(camera.Requests().size(), 0u);
    EXPECT_EQ(camera.framed().AcceptedCount(), 0);

    // The camera must know the longest permitted pair, or the boundary case would fail for the
    // wrong reason.
    camera.SetAccount(u32, p32);
    auto s = NewSession();
    ASSERT_NE(Login(s, camera, u32.c_str(), p32.c_str()), 0);
    ASSERT_EQ(camera.DecryptedLogins().size(), 1u);
    EXPECT_EQ(camera.DecryptedLogins()[0], u32 + ":" + p32);
    // 8 counter bytes, 32 for the name, 1 colon and 32 for the password are 73 bytes. That takes
    // 25 groups of three with padding, hence 100 characters.
    EXPECT_EQ(camera.RequestsTo("/login.php")[0].body.size(), 100u);
}

// Both the status and the whole body have to match. A trailing newline, another letter case, an
// empty body or the right body under another status is a failed login that leaves no cookie
// behind.
TEST_F(LprDeviceTest, OnlyExactlyOkWithStatus200IsALogin) {
    FakeCamera camera(At("127.0.0.33"));
    ASSERT_TRUE(camera.Start());
    const std::pair<int, const char*> answers[] = {{200, "OK\n"}, {200, "ok"}, {302, "OK"},
                                                   {401, "OK"},   {200, ""},   {500, "error"}};
    for (const auto& a : answers) {
        camera.SetLoginAnswer(a.first, a.second);
        auto s = NewSession();
        EXPECT_EQ(Login(s, camera), 0) << a.first << " " << a.second;
        EXPECT_EQ(s->GetCookie(), "");
        EXPECT_FALSE(s->IsConnect());
    }
    // The channel is opened only after the HTTP login succeeded, and a login that was never
    // granted needs no logout. Both counters therefore stay at 0 over the six answers.
    EXPECT_EQ(camera.framed().AcceptedCount(), 0);
    EXPECT_EQ(camera.LogoutCount(), 0);
    // Wrong credentials: the camera's own refusal.
    camera.ClearLoginAnswer();
    auto s = NewSession();
    EXPECT_EQ(Login(s, camera, "admin", "wrong"), 0);
}

// Login has two stages, HTTP first and the push channel second. When the second fails, the first
// has already created a session on the camera, which must be given back or it would stay open
// there with nobody using it.
TEST_F(LprDeviceTest, RefusedChannelLogsTheFreshSessionOut) {
    FakeCamera camera(At("127.0.0.34"));
    ASSERT_TRUE(camera.Start());
    camera.SetTcpRefusing(true);
    auto s = NewSession();
    EXPECT_EQ(Login(s, camera), 0);
    const auto requests = camera.Requests();
    // Exactly two requests: no second try at the login and no repeated logout.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/login.php");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/logout.php");
    // The stored cookie begins with a space that the received header value does not have, so the
    // first character is dropped for the comparison.
    EXPECT_EQ(requests[1].Header("Cookie"), camera.LatestCookie().substr(1));
    EXPECT_EQ(s->GetHandle(), 0);
}

// Unlogin ends the connection but not the claim on the handle. The number stays held while the
// object lives, so it cannot be given to another session while a caller may still use it for this
// one.
TEST_F(LprDeviceTest, TheEndOfASessionFreesItsHandle) {
    FakeCamera camera(At("127.0.0.12"));
    ASSERT_TRUE(camera.Start());
    std::weak_ptr<lpr_device> weak;
    int handle = 0;
    {
        // Made directly, because the copy that NewSession keeps in sessions_ would prevent the
        // object from ending inside the test.
        auto s = std::make_shared<lpr_device>();
        handle = Login(s, camera);
        ASSERT_NE(handle, 0);
        EXPECT_TRUE(kxsdk::session::HandleAllocator::IsHeld(handle));
        s->Unlogin();
        EXPECT_TRUE(kxsdk::session::HandleAllocator::IsHeld(handle)) << "freed only at its end";
        weak = s;
    }
    // A tick running just now may hold the session a moment longer.
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
    EXPECT_FALSE(kxsdk::session::HandleAllocator::IsHeld(handle));
}

// A session object can log in once in its life. The second attempt is refused while it is logged
// in, and again after Unlogin, in both cases before a request goes out. To log in again a caller
// needs a new object.
TEST_F(LprDeviceTest, SecondLoginIsRefusedWithoutARequest) {
    FakeCamera camera(At("127.0.0.35"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    const size_t before = camera.RequestsTo("/login.php").size();
    EXPECT_EQ(Login(s, camera), 0);
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_EQ(Login(s, camera), 0);
    EXPECT_EQ(camera.RequestsTo("/login.php").size(), before);
}

TEST_F(LprDeviceTest, UnloginLogsOutWithTheCookieOnce) {
    FakeCamera camera(At("127.0.0.36"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    // The channel must be seen open first; otherwise the later wait for 0 open connections could
    // be met by one that had not been made yet.
    ASSERT_TRUE(camera.framed().WaitForOpenCount(1, milliseconds(2000)));
    const std::string cookie = s->GetCookie();
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_FALSE(s->IsConnect());
    auto logouts = camera.RequestsTo("/logout.php");
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(" " + logouts[0].Header("Cookie"), cookie);
    EXPECT_TRUE(camera.framed().WaitForOpenCount(0, milliseconds(2000)));
    // Not connected any more: the second logout sends nothing.
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_EQ(camera.RequestsTo("/logout.php").size(), 1u);
    // And the keep-alive is gone.
    const size_t ticks = camera.RequestsTo("/vb.htm").size();
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(camera.RequestsTo("/vb.htm").size(), ticks);
}

// Before a login, the request functions fail without touching their outputs, Call gives back an
// empty pointer and GetSesID returns -1. Unlogin still returns 0, so a caller may close a session
// that never connected.
TEST_F(LprDeviceTest, ServicesNeedALogin) {
    auto s = NewSession();
    std::string body;
    // A value that no HTTP answer would produce, so any write to it shows.
    int status = -5;
    EXPECT_FALSE(s->get("/vb.htm?getnetip", body, status));
    EXPECT_FALSE(s->post("/x", "a", body, status));
    EXPECT_FALSE(s->post("/x", 80, "a", body, status));
    EXPECT_EQ(status, -5);
    auto request = std::make_shared<kxsdk::rpc::Request>(
        "get_snapshot", CommondAnalysis::GetCommonRequst("get_snapshot", 12345));
    EXPECT_FALSE(s->Call(request, 4));
    char id[16];
    EXPECT_EQ(s->GetSesID(id, sizeof(id)), -1);
    EXPECT_EQ(s->Unlogin(), 0);
}

// The cookie is set directly, so this runs without a camera. The size given to GetSesID includes
// the terminating zero: \"abc\" needs 4, and with 3 the call returns -1 instead of cutting the
// text short. The name is matched with its letter case and its equals sign, while an empty value
// behind the sign still counts as found.
TEST_F(LprDeviceTest, GetSesIDTakesWhatFollowsTheName) {
    auto s = NewSession();
    struct Case {
        const char* cookie;
        int size;
        int result;
        const char* id;
    } cases[] = {
        {" sessionID=abc", 4, 0, "abc"},
        {" sessionID=abc", 3, -1, ""},
        {" sessionID=5f3a9c", 16, 0, "5f3a9c"},
        {" sessionid=abc", 16, -1, ""},
        {" sessionID", 16, -1, ""},
        {" sessionID=", 16, 0, ""},
        {"", 16, -1, ""},
    };
    for (const auto& c : cases) {
        s->SetCookie(c.cookie);
        char buffer[32];
        // Cleared first, so that a refused case which writes nothing reads as the empty string
        // that the table expects.
        memset(buffer, 0, sizeof(buffer));
        EXPECT_EQ(s->GetSesID(buffer, c.size), c.result) << c.cookie;
        EXPECT_STREQ(buffer, c.id) << c.cookie;
    }
}

// Call has two kinds of failure. An empty pointer means that the request could not be made, as
// without a login; a result whose has_reply is false means that it was made but no answer came in
// time. Callers have to test both before they read the text.
TEST_F(LprDeviceTest, CallCarriesARequestAndItsReply) {
    FakeCamera camera(At("127.0.0.37"));
    ASSERT_TRUE(camera.Start());
    camera.framed().SetAnswer(
        "get_denoise",
        kxtest::Answer::Reply("{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1,\"strength\":4}}"));
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    auto request = std::make_shared<kxsdk::rpc::Request>(
        "get_denoise", CommondAnalysis::GetCommonRequst("get_denoise", 12345));
    auto reply = s->Call(request, 4);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->has_reply);
    int mode = 0, strength = 0;
    EXPECT_TRUE(CommondAnalysis::PraseDenoiseRespond(reply->text, &mode, &strength));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(strength, 4);
    // No answer: an unanswered reply after the time-out.
    auto silent = std::make_shared<kxsdk::rpc::Request>(
        "auto_focus", CommondAnalysis::GetCommonRequst("auto_focus", 12345));
    // The second argument is the time-out in seconds, which the test timings shorten.
    auto none = s->Call(silent, 1);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_reply);
}

// A camera that answers but no longer knows the session gives the one case in which a local
// session logs in again by itself. The caller sees exactly one loss and one return for it.
TEST_F(LprDeviceTest, KeepAliveReportsLossThenReloginThenConnectedOnce) {
    FakeCamera camera(At("127.0.0.38"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    const int handle = Login(s, camera);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(camera.WaitForRequestsTo("/vb.htm", 2, 3000));
    // Good ticks after a login are no change of state, so the first connection is not announced.
    EXPECT_TRUE(notices_.Codes().empty());
    const std::string old_cookie = s->GetCookie();

    camera.ForgetSessions();  // the next tick gets 401
    ASSERT_TRUE(WaitUntil([&] { return notices_.Codes().size() >= 2; }));
    // 4 comes from the tick that failed, 3 from a later tick that succeeds with the new cookie.
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4, 3}));
    EXPECT_EQ(notices_.handles[0], handle);
    // The relogin logged the old cookie out, logged in, stored the new cookie.
    EXPECT_GE(camera.LoginCount(), 2);
    auto logouts = camera.RequestsTo("/logout.php");
    ASSERT_GE(logouts.size(), 1u);
    EXPECT_EQ(" " + logouts[0].Header("Cookie"), old_cookie);
    EXPECT_EQ(s->GetCookie(), camera.LatestCookie());
    EXPECT_NE(s->GetCookie(), old_cookie);
    EXPECT_TRUE(s->IsConnect());
    // Further OK answers report nothing more.
    const size_t ticks = camera.RequestsTo("/vb.htm?getnetip").size();
    // Three more ticks give a repeated notice time to appear before the log is compared again.
    ASSERT_TRUE(camera.WaitForRequestsTo("/vb.htm?getnetip", ticks + 3, 3000));
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4, 3}));
}

// No answer at all is treated differently from a refusal. For a local session the loss is
// reported, but there is nothing to log in to, so the keep-alive simply goes on trying.
TEST_F(LprDeviceTest, UnpluggedLocalCameraIsReportedOnceAndNotReloggedIn) {
    FakeCamera camera(At("127.0.0.39"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    camera.http().Stop();  // no answer at all
    // The notice follows the flag, from worker 0.
    ASSERT_TRUE(WaitUntil([&] { return !s->IsConnect() && !notices_.Codes().empty(); }));
    std::this_thread::sleep_for(milliseconds(400));  // several failing ticks
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4}));
    // The one login is the test's own.
    EXPECT_EQ(camera.LoginCount(), 1);
}

// Ticks run on while a relogin is under way, and each of them fails. Without a guard each would
// queue another relogin, and these would run one after the other and replace a session that had
// just been restored.
TEST_F(LprDeviceTest, AtMostOneReloginIsPending) {
    FakeCamera camera(At("127.0.0.40"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    // The base for the final count, which must be exactly one higher.
    const int logins = camera.LoginCount();
    // The session is lost and the relogin's login hangs while ticks keep failing.
    camera.SetLoginsHeld(true);
    camera.ForgetSessions();
    // From here on the relogin is inside its login request, so the failing ticks below fall within
    // its run.
    ASSERT_TRUE(camera.http().WaitHeld(1, 5000));
    const size_t ticks = camera.RequestsTo("/vb.htm?getnetip").size();
    ASSERT_TRUE(camera.WaitForRequestsTo("/vb.htm?getnetip", ticks + 5, 5000));
    EXPECT_FALSE(s->IsConnect());
    // Once it answers, that one relogin brings the session back, and the
    // failed ticks have asked for no other.
    camera.SetLoginsHeld(false);
    ASSERT_TRUE(WaitUntil([&] { return s->IsConnect(); }));
    const size_t back = camera.RequestsTo("/vb.htm?getnetip").size();
    // The ticks after the return give a relogin that was queued during the outage time to show
    // itself as an extra login.
    ASSERT_TRUE(camera.WaitForRequestsTo("/vb.htm?getnetip", back + 3, 5000));
    EXPECT_EQ(camera.LoginCount(), logins + 1);
    EXPECT_TRUE(s->IsConnect());
}

// The caller drops the session without Unlogin while a keep-alive request is out. That request
// holds its own reference, so the object cannot vanish under it and ends when the answer arrives.
TEST_F(LprDeviceTest, ClosingDuringATickDestroysTheSessionSafely) {
    FakeCamera camera(At("127.0.0.41"));
    ASSERT_TRUE(camera.Start());
    std::weak_ptr<lpr_device> weak;
    {
        auto s = std::make_shared<lpr_device>();
        ASSERT_NE(Login(s, camera), 0);
        weak = s;
        // Only the keep-alive request is held; a held reply stays unanswered until ReleaseHeld.
        camera.http().SetHandler("/vb.htm?getnetip", [](const kxtest::HttpRequestRecord&) {
            kxtest::HttpReply held;
            held.body = "OK\n";
            held.hold = true;
            return held;
        });
        // Leaving the scope before this point would end the session between two ticks and miss the
        // case.
        ASSERT_TRUE(camera.http().WaitHeld(1, 3000));
    }
    // The keep-alive in flight holds the last reference until its answer.
    EXPECT_FALSE(weak.expired());
    camera.http().ReleaseHeld();
    EXPECT_TRUE(WaitUntil([&] { return weak.expired(); }));
    // The timer thread goes on serving other timers.
    FakeCamera other(At("127.0.0.42"));
    ASSERT_TRUE(other.Start());
    auto s2 = NewSession();
    ASSERT_NE(Login(s2, other), 0);
    EXPECT_TRUE(other.WaitForRequestsTo("/vb.htm?getnetip", 2, 3000));
}

// Keep-alive requests of different sessions must not wait for each other. One session's request is
// kept open while the other has to complete five more ticks, and the first must not pile up
// further requests meanwhile.
TEST_F(LprDeviceTest, SilentCameraDelaysNoOtherSessionsKeepAlive) {
    // The silent camera's keep-alive stays out far longer than this test runs.
    common::test_hook::mutable_timings().http_timeout_ms = 30000;
    FakeCamera silent(At("127.0.0.14")), healthy(At("127.0.0.15"));
    ASSERT_TRUE(silent.Start());
    ASSERT_TRUE(healthy.Start());
    auto quiet = NewSession();
    auto alive = NewSession();
    ASSERT_NE(Login(quiet, silent), 0);
    ASSERT_NE(Login(alive, healthy), 0);
    silent.SetSilent(true);
    ASSERT_TRUE(silent.http().WaitHeld(1, 3000));
    // Read once the request is being held, so the number already includes it.
    const size_t held_ticks = silent.RequestsTo("/vb.htm?getnetip").size();
    const size_t ticks = healthy.RequestsTo("/vb.htm?getnetip").size();
    // While the silent camera's request is out, the other session's go on.
    EXPECT_TRUE(healthy.WaitForRequestsTo("/vb.htm?getnetip", ticks + 5, 10000));
    // One keep-alive per session at a time: no second request to the silent one.
    EXPECT_EQ(silent.RequestsTo("/vb.htm?getnetip").size(), held_ticks);
    EXPECT_EQ(silent.http().HeldCount(), 1u);
    // A request that is still waiting is not a failure yet: nothing is reported before its
    // time-out.
    EXPECT_TRUE(notices_.Codes().empty());
    // Answered late, the silent camera's keep-alive resumes.
    silent.SetSilent(false);
    // Two requests beyond the held one show that the ticks run again and did not stop after the
    // late answer.
    EXPECT_TRUE(silent.WaitForRequestsTo("/vb.htm?getnetip", held_ticks + 2, 3000));
    EXPECT_TRUE(notices_.Codes().empty());
    EXPECT_TRUE(quiet->IsConnect());
}

// The counterpart with a short time-out: here the silence does become a failure, for the silent
// session and not for the healthy one that shares the dispatcher and the sink.
TEST_F(LprDeviceTest, CameraThatAcceptsButNeverAnswersIsReportedDisconnectedAlone) {
    common::test_hook::mutable_timings().http_timeout_ms = 300;
    FakeCamera silent(At("127.0.0.16")), healthy(At("127.0.0.17"));
    ASSERT_TRUE(silent.Start());
    ASSERT_TRUE(healthy.Start());
    auto quiet = NewSession();
    auto alive = NewSession();
    const int quiet_handle = Login(quiet, silent);
    ASSERT_NE(quiet_handle, 0);
    ASSERT_NE(Login(alive, healthy), 0);
    silent.SetSilent(true);
    ASSERT_TRUE(WaitUntil([&] { return !notices_.Codes().empty(); }));
    const size_t ticks = healthy.RequestsTo("/vb.htm?getnetip").size();
    // Three more ticks of the healthy session give a second notice, from either session, time to
    // appear.
    ASSERT_TRUE(healthy.WaitForRequestsTo("/vb.htm?getnetip", ticks + 3, 5000));
    // A local session without an answer: one notice, no relogin.
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4}));
    {
        std::lock_guard<std::mutex> lock(notices_.mutex);
        // Both sessions write to the same log, so the handle is what tells whose loss it was.
        EXPECT_EQ(notices_.handles[0], quiet_handle);
    }
    EXPECT_FALSE(quiet->IsConnect());
    EXPECT_TRUE(alive->IsConnect());
    EXPECT_EQ(silent.LoginCount(), 1);
    // Back again: reported connected once, after its stream address was asked.
    const size_t stream_asks = silent.RequestsTo("/vb.htm").size();
    silent.SetSilent(false);
    ASSERT_TRUE(WaitUntil([&] { return notices_.Codes().size() >= 2; }));
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4, 3}));
    bool asked = false;
    // RequestsTo with the bare path returns requests with any query, so the stream query has to be
    // picked out among the keep-alives.
    for (const auto& r : silent.RequestsTo("/vb.htm"))
        asked = asked || r.query == "paratest=streamuri.0";
    EXPECT_TRUE(asked);
    EXPECT_GT(silent.RequestsTo("/vb.htm").size(), stream_asks);
    EXPECT_TRUE(quiet->IsConnect());
}

// A single lost channel is repaired at once, but a second loss soon after is put off, so a camera
// that keeps dropping the connection is not hammered with reconnects.
TEST_F(LprDeviceTest, BackToBackDisconnectsAreRetriedAfterTheBackOff) {
    FakeCamera camera(At("127.0.0.43"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    // The login's own connection is number 1, which makes the two reconnects 2 and 3.
    ASSERT_TRUE(camera.framed().WaitForAccepted(1, milliseconds(2000)));
    // The first disconnect is handled at once: the channel reconnects.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(camera.framed().WaitForAccepted(2, milliseconds(3000)));
    // A second one soon after waits 5 dispatcher seconds (300 ms here; due
    // times have one-second resolution, so at least 4 of them).
    const auto bound = Clock::now();
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(camera.framed().WaitForAccepted(3, milliseconds(5000)));
    // Four dispatcher seconds of 60 ms are 240 ms. Only the lower bound is checked, since a loaded
    // machine may take longer.
    EXPECT_GE(Clock::now() - bound, milliseconds(4 * 60));
}

// Covers two ways to lose the push channel: the device stops answering heartbeats, or it closes
// the connection and refuses new ones for a while. In both the session reconnects by itself and
// its HTTP login stays untouched.
TEST_F(LprDeviceTest, LostChannelIsReconnected) {
    FakeCamera camera(At("127.0.0.44"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    ASSERT_TRUE(camera.framed().WaitForAccepted(1, milliseconds(2000)));
    // Silent device: heartbeats go unanswered, the second missed tick reports.
    camera.framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    ASSERT_TRUE(camera.framed().WaitForAccepted(2, milliseconds(5000)));
    camera.framed().SetHeartbeatMode(kxtest::HeartbeatMode::kAnswer);
    // A refusing camera is retried until it accepts again.
    camera.SetTcpRefusing(true);
    // Refusal is switched on before the close, so the first reconnect attempt already meets it.
    camera.framed().CloseConnections();
    std::this_thread::sleep_for(milliseconds(400));
    // Read after the pause and before the camera accepts again, so that one more connection can
    // only be a retry made after the refusal ended.
    const int accepted = camera.framed().AcceptedCount();
    camera.SetTcpRefusing(false);
    EXPECT_TRUE(camera.framed().WaitForAccepted(accepted + 1, milliseconds(5000)));
    // The HTTP session is watched apart: no notice.
    EXPECT_TRUE(notices_.Codes().empty());
}

struct StreamCase {
    const char* answer;  // camera's streamuri.0 value; "" = no answer
    const char* expected;
};

// The camera reports its stream under the address it knows for itself, which a caller elsewhere
// may not reach. If its host equals the session's address, the text is passed on unchanged.
// Otherwise the URL is rebuilt from the session's address, its RTSP port and a fixed path, and
// only a complete user and password pair is carried over; a user name alone is dropped.
TEST_F(LprDeviceTest, StreamAddressRules) {
    FakeCamera camera(At("127.0.0.45"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    const StreamCase cases[] = {
        // The camera names the address the library reaches it by: unchanged.
        {"rtsp://127.0.0.45:554/live/main", "rtsp://127.0.0.45:554/live/main"},
        {"rtsp://u:p@127.0.0.45/x", "rtsp://u:p@127.0.0.45/x"},
        // Another address: rebuilt for the session's address and RTSP port.
        {"rtsp://admin:pw@192.168.1.9:554/h264", "rtsp://admin:pw@127.0.0.45:8557/h264"},
        {"rtsp://192.168.1.9:554/h264", "rtsp://127.0.0.45:8557/h264"},
        {"rtsp://admin@192.168.1.9:554/h264", "rtsp://127.0.0.45:8557/h264"},
        // Containing the address is not naming it.
        {"rtsp://127.0.0.450:554/h264", "rtsp://127.0.0.45:8557/h264"},
        {"rtsp://u:p@1127.0.0.45:554/h264", "rtsp://u:p@127.0.0.45:8557/h264"},
        {"rtsp://10.0.0.1/127.0.0.45", "rtsp://127.0.0.45:8557/h264"},
        {"", "rtsp://127.0.0.45:8557/h264"},
    };
    for (const auto& c : cases) {
        // Both streams get the same text, so only the conversion can make a difference in this
        // loop.
        camera.SetStreamUri(c.answer, c.answer);
        std::string url;
        // The result is 0 even for the empty answer: the caller always gets a usable form in these
        // cases.
        EXPECT_EQ(s->GetUrl(url), 0);
        EXPECT_EQ(url, c.expected) << c.answer;
    }
    // The main stream is empty here, so the user and password in the result can only come from the
    // sub stream's own answer.
    camera.SetStreamUri("", "rtsp://a:b@10.9.9.9:554/sub");
    std::string sub;
    EXPECT_EQ(s->GetSubStreamUrl(sub), 0);
    EXPECT_EQ(sub, "rtsp://a:b@127.0.0.45:8557/sub_stream_1");
    // The port is read at each call, so a change applies to the next URL without a new login.
    s->SetRtspPort(9554);
    EXPECT_EQ(s->GetSubStreamUrl(sub), 0);
    EXPECT_EQ(sub, "rtsp://a:b@127.0.0.45:9554/sub_stream_1");
    // A camera that does not answer: the plain form.
    camera.SetSilent(true);
    common::test_hook::mutable_timings().http_timeout_ms = 200;
    EXPECT_EQ(s->GetUrl(sub), 0);
    EXPECT_EQ(sub, "rtsp://127.0.0.45:9554/h264");
    camera.SetSilent(false);
}

// The camera answers with text, which has to be a number in the range of a port. For 0, a negative
// number, letters, nothing or 70000 the call returns -1 and leaves the caller's variable as it
// was; 77 stands in for that earlier value.
TEST_F(LprDeviceTest, DeviceRtspPort) {
    FakeCamera camera(At("127.0.0.46"));
    ASSERT_TRUE(camera.Start());
    auto s = NewSession();
    ASSERT_NE(Login(s, camera), 0);
    const std::pair<const char*, int> cases[] = {
        {"554", 554}, {"8557", 8557}, {"0", -1}, {"abc", -1}, {"", -1}, {"-5", -1}, {"70000", -1}};
    for (const auto& c : cases) {
        camera.SetRtspPort(c.first);
        int port = 77;
        const int result = s->GetDeviceRtspPort(port);
        EXPECT_EQ(result, c.second < 0 ? -1 : 0) << c.first;
        EXPECT_EQ(port, c.second < 0 ? 77 : c.second) << c.first;
    }
}

// A session with recording modules in its slots, as GeneratorModule will fill them.
class SessionWithModules : public lpr_device {
  public:
    // Puts the recording modules into the slots that lpr_device itself uses for its calls. The
    // tests do this after Login, so the journal holds only what follows.
    void Install(kxtest::ModuleJournal& journal) {
        encrypt_module_ = std::make_shared<kxtest::RecordingEncryptModule>(journal);
        gpio_module_ = std::make_shared<kxtest::RecordingGpioModule>(journal);
        group_net_module_ = std::make_shared<kxtest::RecordingGroupNetModule>(journal);
        white_list_moudle_ = std::make_shared<kxtest::RecordingWhiteListMoudle>(journal);
        maintenance_module_ = std::make_shared<kxtest::RecordingMaintenanceModule>(journal);
        plate_module_ = std::make_shared<kxtest::RecordingPlateModule>(journal);
    }
};

// After the channel is back, the camera has to be told again what this client wants from it, and
// the order of these calls is part of the contract. The callback for IO results is set up again
// only if it was in use before.
TEST_F(LprDeviceTest, ReconnectRenewsTheModulesInOrder) {
    common::test_hook::mutable_timings().keepalive_period_ms = 600000;  // no ticks here
    FakeCamera camera(At("127.0.0.50"));
    ASSERT_TRUE(camera.Start());
    auto s = std::make_shared<SessionWithModules>();
    ASSERT_NE(Login(s, camera), 0);
    kxtest::ModuleJournal journal;
    s->Install(journal);
    // Makes the GPIO module say that an IO-result callback is set, which adds the seventh call.
    journal.enable_ctrl_result = 1;
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(WaitUntil([&] { return journal.Calls().size() >= 7; }));
    EXPECT_EQ(journal.Calls(),
              (std::vector<std::string>{
                  "EncryptModule::ReloginAuth", "PlateModule::RequestRecvPlate",
                  "GroupNetModule::RequstRecvGroupNet", "WhiteListMoudle::LoadLostPlate",
                  "MaintenanceModule::UpdateCheckLine", "GpioModule::GetIsEnableCtrlResult",
                  "GpioModule::EnableIoCtrlResult"}));
    // Without an IO-result callback the GPIO module is only asked.
    journal.Clear();
    journal.enable_ctrl_result = 0;
    // Called directly, it runs the modules on this thread, so the journal is complete on return
    // and needs no wait.
    s->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    const auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back(), "GpioModule::GetIsEnableCtrlResult");
    // The login's connection and the one reconnect make two; the direct call above opened none.
    EXPECT_TRUE(camera.framed().WaitForAccepted(2, milliseconds(2000)));
    // Plate record ids go to the white-list module.
    journal.Clear();
    s->RecvPlateId(17);
    EXPECT_EQ(journal.Calls(), (std::vector<std::string>{"WhiteListMoudle::AddRecvPlateId"}));
}

// SetConnectFlag is what a tick calls with its result. A result equal to the current state re-arms
// the offline check, but only for the first two since the login or the latest relogin; later ones
// do nothing. Four equal results therefore give two journal entries.
TEST_F(LprDeviceTest, FirstTwoUnchangedTicksRearmTheOfflineCheck) {
    common::test_hook::mutable_timings().keepalive_period_ms = 600000;
    FakeCamera camera(At("127.0.0.51"));
    ASSERT_TRUE(camera.Start());
    auto s = std::make_shared<SessionWithModules>();
    s->set_isn(&sink_);
    sessions_.push_back(s);
    ASSERT_NE(Login(s, camera), 0);
    kxtest::ModuleJournal journal;
    s->Install(journal);
    for (int i = 0; i < 4; i++)
        s->SetConnectFlag(true);
    // The keep-alive's re-arms run on worker 1: all have run once a later item there has.
    ASSERT_TRUE(DrainWorker(kReloginWorker));
    EXPECT_EQ(journal.Calls().size(), 2u);
    // A relogin starts the count again (and re-arms once itself).
    s->SetConnectFlag(false);  // a change: no re-arm, a notice
    camera.ForgetSessions();
    journal.Clear();
    // Called on this thread, so its own single re-arm is already in the journal at the next line.
    EXPECT_EQ(s->Relogin(), 0);
    EXPECT_EQ(journal.Calls().size(), 1u);
    s->SetConnectFlag(false);
    s->SetConnectFlag(false);
    s->SetConnectFlag(false);
    ASSERT_TRUE(DrainWorker(kReloginWorker));
    // Relogin does not set the connected flag itself, so these three results are again unchanged.
    // The first two re-arm and the third does not: 1 from the relogin plus 2 makes 3.
    EXPECT_EQ(journal.Calls().size(), 3u);
    ASSERT_TRUE(WaitUntil([&] { return notices_.Codes().size() >= 1; }));
}

// Adds sessions that reach their camera through the cloud service. Such a session knows the
// device's own ports and asks the service which public address and port stand for each of them at
// the moment.
class CloudTest : public LprDeviceTest {
  protected:
    const std::string sn_ = "KX-00A1";
    // Builds the host:port text that the fake service gives as the answer to a lookup. It hides
    // the free function of the same name, which is why the tests below write ::At.
    std::string At(const FakeCamera& c, int port) {
        return c.address() + ":" + std::to_string(port);
    }
    // The cloud settings are made before Login. The device HTTP port is the number looked up for
    // the web address, and it stays apart from the port that Login is given.
    std::shared_ptr<lpr_device> CloudSession(const kxtest::FakeCloud& cloud) {
        auto s = NewSession();
        s->SetByCloud(true);
        s->SetCloudHost(cloud.address());
        s->SetCloudPort(cloud.port());
        s->SetSerialNumber(sn_);
        s->SetDeviceHttpPort(80);
        return s;
    }
};

// The camera moves from one public address to another while the session is open. The relogin has
// to look up the ports, log in at the new place with the stored credentials and then switch the
// session over, while the caller keeps the same object.
TEST_F(CloudTest, ReloginRemapsEveryPortAndLogsInAtTheMappedAddress) {
    FakeCamera a(::At("127.0.0.52")), b(::At("127.0.0.53"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    kxtest::FakeCloud cloud("127.0.0.54");
    ASSERT_TRUE(cloud.Start());
    auto s = CloudSession(cloud);
    // The first login goes straight to the address it is given; the lookups belong to the relogin.
    ASSERT_NE(Login(s, a), 0);

    // The camera comes back at another public address.
    cloud.Map(sn_, 80, At(b, b.http_port()));
    cloud.Map(sn_, 8557, "127.0.0.53:18557");
    cloud.Map(sn_, 8131, At(b, b.tcp_port()));
    cloud.Map(sn_, 5566, "127.0.0.53:15566");
    cloud.Map(sn_, 5567, "127.0.0.53:15567");
    cloud.Map(sn_, 554, "127.0.0.53:10554");
    // The RTSP port that the camera reports is itself looked up, and its mapping replaces the one
    // for 8557: the session ends with 10554, not 18557.
    b.SetRtspPort("554");
    a.http().Stop();  // no answer in cloud mode: relogin

    ASSERT_TRUE(WaitUntil([&] { return s->GetDeviceIp() == b.address(); }));
    EXPECT_EQ(b.LoginCount(), 1);
    EXPECT_EQ(b.DecryptedLogins()[0], "admin:123456");
    EXPECT_EQ(s->GetPort(), b.http_port());
    EXPECT_EQ(s->GetCookie(), b.LatestCookie());
    // This lookup is the last of the six, so the value may follow a little after the new address
    // and needs its own wait.
    ASSERT_TRUE(WaitUntil([&] { return s->GetRtspPort() == 10554; }));
    EXPECT_EQ(s->GetTcpPort(), b.tcp_port());
    EXPECT_EQ(s->GetWlistPort(), 15566);
    EXPECT_EQ(s->GetRecordPort(), 15567);
    const auto asked = cloud.AskedPorts();
    ASSERT_GE(asked.size(), 6u);
    // Only the first six are compared, because a later relogin could add more.
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 6),
              (std::vector<int>{80, 8557, 8131, 5566, 5567, 554}));
    const auto lookup = cloud.Requests()[0];
    EXPECT_EQ(lookup.target, "/yelt?sn=KX-00A1&port=80");
    // Connected again through the new address: 4 then 3.
    ASSERT_TRUE(WaitUntil([&] { return notices_.Codes().size() >= 2; }));
    EXPECT_EQ(notices_.Codes(), (std::vector<int>{4, 3}));
    // The channel follows on its next reconnect, at the mapped TCP port.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    EXPECT_TRUE(b.framed().WaitForAccepted(1, milliseconds(3000)));
}

// A relogin through the cloud is all or nothing. It collects the mappings first and takes them
// over only after the login at the new address succeeded, so a failure at any earlier step leaves
// the old address and ports in place for the next try.
TEST_F(CloudTest, FailedLookupOrLoginChangesNothing) {
    FakeCamera a(::At("127.0.0.55")), b(::At("127.0.0.56"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    kxtest::FakeCloud cloud("127.0.0.57");
    ASSERT_TRUE(cloud.Start());
    auto s = CloudSession(cloud);
    ASSERT_NE(Login(s, a), 0);
    const int tcp = s->GetTcpPort();
    cloud.Map(sn_, 80, At(b, b.http_port()));
    cloud.Map(sn_, 8557, "127.0.0.56:18557");
    cloud.Map(sn_, 8131, "not a mapping");  // the TCP-port lookup fails
    a.ForgetSessions();
    // A failed attempt asks for three ports and stops, so six questions mean that two attempts
    // were made and the first has ended completely.
    ASSERT_TRUE(WaitUntil([&] { return cloud.AskedPorts().size() >= 6; }));
    const auto asked = cloud.AskedPorts();
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 3),
              (std::vector<int>{80, 8557, 8131}));
    // With one port unknown, no login is tried at the new address.
    EXPECT_EQ(b.LoginCount(), 0);
    EXPECT_EQ(s->GetRtspPort(), 8557);
    EXPECT_EQ(s->GetTcpPort(), tcp);
    EXPECT_EQ(s->GetDeviceIp(), a.address());

    // Every lookup answers, but the login at the new address is refused: the
    // mapping is not committed.
    cloud.Map(sn_, 8131, At(b, b.tcp_port()));
    cloud.Map(sn_, 5566, "127.0.0.56:15566");
    cloud.Map(sn_, 5567, "127.0.0.56:15567");
    b.SetLoginAnswer(200, "ERR");
    // The second login shows that the first refused attempt is over, so anything it had wrongly
    // stored would be visible below.
    ASSERT_TRUE(WaitUntil([&] { return b.LoginCount() >= 2; }));
    EXPECT_EQ(s->GetDeviceIp(), a.address());
    EXPECT_EQ(s->GetPort(), a.http_port());
    EXPECT_EQ(s->GetTcpPort(), tcp);
    EXPECT_EQ(s->GetRtspPort(), 8557);
    EXPECT_EQ(s->GetWlistPort(), 5566);
    EXPECT_EQ(s->GetRecordPort(), 5567);
}

// A close while a relogin runs or has just run: every login the session made is
// logged out once Unlogin has returned, local or through the cloud.
class ReloginCloseTest : public CloudTest {
  protected:
    // The session, local or opened through the cloud, whose every port the cloud
    // maps to the camera itself.
    std::shared_ptr<lpr_device> Session(bool cloud, const kxtest::FakeCloud& service) {
        return cloud ? CloudSession(service) : NewSession();
    }
    // Maps the ports to the same camera, so a cloud relogin ends where it began and the logins and
    // logouts can be counted in one place.
    void MapTo(kxtest::FakeCloud& service, const FakeCamera& camera) {
        service.Map(sn_, 80, At(camera, camera.http_port()));
        service.Map(sn_, 8557, camera.address() + ":18557");
        service.Map(sn_, 8131, At(camera, camera.tcp_port()));
        service.Map(sn_, 5566, camera.address() + ":15566");
        service.Map(sn_, 5567, camera.address() + ":15567");
    }
    // A camera, a cloud service that maps its every port to it, and a session
    // logged in to it, local or through the cloud.
    struct Scene {
        std::unique_ptr<FakeCamera> camera;
        std::unique_ptr<kxtest::FakeCloud> service;
        // The fixture's sessions_ holds this session too, so it lives on until TearDown when a
        // test moves to its next case.
        std::shared_ptr<lpr_device> session;
    };
    // Fills a Scene given by the caller, because the fatal assertions need a function that returns
    // void. A failed one leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Open(bool cloud, const char* camera_address, const char* service_address, Scene& scene) {
        scene.camera = std::make_unique<FakeCamera>(::At(camera_address));
        ASSERT_TRUE(scene.camera->Start());
        scene.service = std::make_unique<kxtest::FakeCloud>(service_address);
        ASSERT_TRUE(scene.service->Start());
        MapTo(*scene.service, *scene.camera);
        scene.session = Session(cloud, *scene.service);
        ASSERT_NE(Login(scene.session, *scene.camera), 0);
    }
    // Puts back the leading space that the header value lacks, so the entries compare equal to
    // what GetCookie and LatestCookie return. They keep the order in which the camera got the
    // logouts.
    static std::vector<std::string> LogoutCookies(const FakeCamera& camera) {
        std::vector<std::string> cookies;
        for (const auto& r : camera.RequestsTo("/logout.php"))
            cookies.push_back(" " + r.Header("Cookie"));
        return cookies;
    }
};

// Between a successful relogin and the next good tick, the session holds a valid login while
// IsConnect still says false. Unlogin must therefore go by the login it holds and not by the flag,
// or that login would stay open on the camera.
TEST_F(ReloginCloseTest, UnloginLogsOutTheReloginsLoginBeforeAnyTickSawIt) {
    common::test_hook::mutable_timings().keepalive_period_ms = 600000;  // no tick
    struct Case {
        bool cloud;
        bool accepted;  // the relogin's login
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    const char* addresses[] = {"127.0.0.240", "127.0.0.241", "127.0.0.242", "127.0.0.243"};
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.cloud ? "cloud" : "local") +
                     (c.accepted ? ", accepted" : ", refused"));
        Scene scene;
        ASSERT_NO_FATAL_FAILURE(Open(c.cloud, addresses[i], "127.0.0.244", scene));
        FakeCamera& camera = *scene.camera;
        auto s = scene.session;
        // Kept now, because the relogin replaces the stored cookie.
        const std::string first = s->GetCookie();
        // The tick that found the session lost, then its relogin.
        s->SetConnectFlag(false);
        camera.ForgetSessions();
        if (!c.accepted)
            camera.SetLoginAnswer(200, "ERR");
        EXPECT_EQ(s->Relogin(), c.accepted ? 0 : -1);
        EXPECT_FALSE(s->IsConnect());
        // The camera counts attempts, so a refused login is included.
        EXPECT_EQ(camera.LoginCount(), 2);
        EXPECT_EQ(s->Unlogin(), 0);
        // The first login is logged out by the relogin; the relogin's own, when
        // it was made, by Unlogin. A refused login is not logged out.
        std::vector<std::string> expected = {first};
        if (c.accepted)
            expected.push_back(camera.LatestCookie());
        EXPECT_EQ(LogoutCookies(camera), expected);
        EXPECT_EQ(s->Unlogin(), 0);
        // The second Unlogin had nothing left to log out: the count stays at 2 for an accepted
        // relogin and 1 for a refused one.
        EXPECT_EQ(camera.LogoutCount(), static_cast<int>(expected.size()));
    }
}

// Unlogin is called while the relogin's login is with the camera and its outcome unknown. It has
// to wait for that answer, since only then is there a cookie with which the new login can be
// ended.
TEST_F(ReloginCloseTest, UnloginWaitsForTheHeldLoginOfARelogin) {
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "cloud" : "local");
        Scene scene;
        ASSERT_NO_FATAL_FAILURE(
            Open(cloud, cloud ? "127.0.0.245" : "127.0.0.246", "127.0.0.247", scene));
        FakeCamera& camera = *scene.camera;
        auto s = scene.session;
        // The camera forgets the session; the relogin's login is taken, not answered.
        camera.SetLoginsHeld(true);
        camera.ForgetSessions();
        ASSERT_TRUE(camera.http().WaitHeld(1, 5000));
        // A login counts once the camera has taken it, even while its answer is held.
        ASSERT_EQ(camera.LoginCount(), 2);
        camera.CallWhileLoginsHeld(milliseconds(300), [&] { EXPECT_EQ(s->Unlogin(), 0); });
        // Both logins are logged out by the time Unlogin has returned, the relogin's last.
        EXPECT_EQ(camera.LogoutCount(), 2);
        const auto cookies = LogoutCookies(camera);
        ASSERT_EQ(cookies.size(), 2u);
        EXPECT_EQ(cookies[1], camera.LatestCookie());
        // Nothing logs in again afterwards.
        ASSERT_TRUE(DrainWorker(kReloginWorker));
        EXPECT_EQ(camera.LoginCount(), 2);
    }
}

// The relogin first logs the old session out and then logs in. If Unlogin starts between those
// steps, the relogin has to give up before it sends the login; otherwise it would open a session
// that nobody is left to close.
TEST_F(ReloginCloseTest, AReloginWhoseLogoutEndsAfterUnloginBeganSendsNoLogin) {
    common::test_hook::mutable_timings().keepalive_period_ms = 600000;  // no tick
    // The held logout must outlast the steps below.
    common::test_hook::mutable_timings().http_timeout_ms = 5000;
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "cloud" : "local");
        Scene scene;
        ASSERT_NO_FATAL_FAILURE(
            Open(cloud, cloud ? "127.0.0.233" : "127.0.0.234", "127.0.0.235", scene));
        FakeCamera& camera = *scene.camera;
        auto s = scene.session;
        // The relogin of a lost session is inside its logout of the old login.
        s->SetConnectFlag(false);
        camera.ForgetSessions();
        camera.SetLogoutsHeld(true);
        // Relogin blocks in the held logout, so it needs its own thread. It returns -1 because it
        // stopped before logging in.
        kxtest::BoundedThread relogin([&] { EXPECT_EQ(s->Relogin(), -1); });
        ASSERT_TRUE(camera.http().WaitHeld(1, 5000));
        // Unlogin begins, then the camera answers that logout.
        kxtest::FaultPointGate begun("lpr_device.unlogin_begun");
        kxtest::BoundedThread unlogin([&] { EXPECT_EQ(s->Unlogin(), 0); });
        ASSERT_TRUE(begun.WaitArrived(1, milliseconds(5000)));
        camera.SetLogoutsHeld(false);
        // The relogin finishes while Unlogin is still stopped at the gate, so its decision can
        // rest only on the fact that Unlogin has begun.
        relogin.Join();
        begun.Open();
        unlogin.Join();
        // The old login was logged out by the relogin; no new one was made, so
        // Unlogin had none to log out.
        EXPECT_EQ(camera.LoginCount(), 1);
        EXPECT_EQ(camera.LogoutCount(), 1);
        EXPECT_FALSE(s->IsConnect());
    }
}

}  // namespace
