// The parking-guidance session against the fake parking device: login, cookie,
// the re-login and its single repeat, the session-less post, and what reaches
// the log.
// kx-test: one-at-a-time
#include "session/parking_device/parking_device.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/settings.h"
#include "common/file_sink.h"
#include "session/handle_allocator.h"
#include "support/fake_parking_device.h"

namespace {

using kxsdk::session::parking_device;
using kxtest::FakeParkingDevice;
using kxtest::FakeParkingOptions;
using kxtest::HttpReply;
using kxtest::kParkingReloginText;

constexpr char kAddress[] = "127.0.0.200";
// Indented JSON with a closing newline, sent unchanged and compared byte for byte with what the
// device received. Its type, avs_parking_trigger, is also the key under which the tests script the
// device's answers to this request.
constexpr char kTrigger[] = "{\n   \"type\" : \"avs_parking_trigger\"\n}\n";

// Gives each test a started device with no history. Sessions are made by the tests themselves,
// because several of them check the state before or during the login.
class ParkingDeviceTest : public ::testing::Test {
  protected:
    // The shorter timeout is set before a session exists, so a request that gets no answer cannot
    // hold the test up for long. No port is chosen here, which is why the tests ask
    // device_->port() for it.
    void SetUp() override {
        common::test_hook::mutable_timings().http_timeout_ms = 1500;
        FakeParkingOptions o;
        o.address = kAddress;
        device_ = std::make_unique<FakeParkingDevice>(o);
        ASSERT_TRUE(device_->Start());
    }
    // The timings are global to the process, so without the reset the 1500 ms would carry over
    // into whichever test runs next.
    void TearDown() override {
        device_.reset();
        common::test_hook::reset_timings();
    }
    // Returns null when the login is refused, so callers assert the result before using it. The
    // login request is dropped from the device's record, and request counts then start at zero.
    // LoginCount is not cleared with it: after this helper it still includes the login made here.
    std::shared_ptr<parking_device> LoggedIn() {
        auto s = std::make_shared<parking_device>();
        if (s->Login(kAddress, device_->port(), "admin", "123456") == 0)
            return nullptr;
        device_->http().ClearRequests();
        return s;
    }
    // Folds the two results of post into one number: the HTTP status when an answer came, -1 when
    // post returned false. The odd starting values -7 and "unset" make a post that succeeds
    // without filling its outputs show up in the caller's comparison.
    int Post(parking_device& s, std::string& reply,
             const std::string& path = "/avs_request_message.php") {
        int status = -7;
        reply = "unset";
        return s.post(path, kTrigger, reply, status) ? status : -1;
    }

    // Some tests put a second device here. The assignment destroys the old one before Start is
    // called on the new one, so the two do not compete for the same address.
    std::unique_ptr<FakeParkingDevice> device_;
};

TEST_F(ParkingDeviceTest, LoginPostsTheAccountAndKeepsTheCookie) {
    auto s = std::make_shared<parking_device>();
    EXPECT_EQ(s->GetHandle(), 0);
    EXPECT_FALSE(s->IsConnect());
    const int handle = s->Login(kAddress, device_->port(), "admin", "123456");
    ASSERT_NE(handle, 0);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_TRUE(s->IsConnect());
    EXPECT_EQ(s->GetDeviceIp(), kAddress);
    EXPECT_TRUE(kxsdk::session::HandleAllocator::IsHeld(handle));

    const auto logins = device_->RequestsTo("/logincheck.php");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].method, "POST");
    EXPECT_FALSE(logins[0].HasHeader("Cookie"));
    // The comparison is on the exact text, so key order (password before user), the three-space
    // indent and the final newline all matter.
    EXPECT_EQ(logins[0].body, "{\n   \"password\" : \"123456\",\n   \"user\" : \"admin\"\n}\n");

    std::string reply;
    EXPECT_EQ(Post(*s, reply), 200);
    const auto posts = device_->RequestsTo("/avs_request_message.php");
    ASSERT_EQ(posts.size(), 1u);
    // LatestCookie gives the cookie with a leading space while Header returns the value without
    // it, hence the space added in front.
    EXPECT_EQ(" " + posts[0].Header("Cookie"), device_->LatestCookie());
    EXPECT_EQ(posts[0].body, kTrigger);

    // A second login on the same session sends nothing.
    EXPECT_EQ(s->Login(kAddress, device_->port(), "admin", "123456"), 0);
    EXPECT_EQ(device_->LoginCount(), 1);
    EXPECT_EQ(s->GetHandle(), handle);
}

// Runs each row twice, once as a first login and once as the re-login of an existing session, so
// that both keep to the same rule for accepting an answer.
TEST_F(ParkingDeviceTest, LoginAndReloginTakeHttp200UnlessTheBodyNamesAnotherStatus) {
    struct Case {
        int status;
        const char* body;
        bool ok;
    };
    // HTTP 200 is required first: 302 with a body that says 200 still fails. After that the body
    // can only veto. An empty text, HTML or a JSON array names no status and passes, while an
    // object with "status" or "state" must give 200, as number or as text. An empty or nested
    // "status" counts as another status and fails.
    const Case cases[] = {
        {200, "", true},
        {200, "<html>welcome</html>", true},
        {200, R"({"result":"ok"})", true},
        {200, R"([500])", true},
        {200, R"({"status":200})", true},
        {200, R"({"state":"200"})", true},
        {200, R"({"status":"200","state":401})", true},  // "status" is the one read
        {200, R"({"status":500})", false},
        {200, R"({"state":401})", false},
        {200, R"({"status":401,"error_msg":"wrong password"})", false},
        {200, R"({"status":""})", false},
        {200, R"({"status":{"code":200}})", false},
        {302, R"({"status":200})", false},
        {401, R"({"status":200})", false},
        {500, "", false},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.status) + " " + c.body;
        device_->SetLoginAnswer(c.status, c.body);
        // A new session for each row, since one that is already logged in would refuse a second
        // Login and return 0 whatever the device answers.
        auto s = std::make_shared<parking_device>();
        const int handle = s->Login(kAddress, device_->port(), "admin", "123456");
        EXPECT_EQ(handle != 0, c.ok) << name;
        EXPECT_EQ(s->IsConnect(), c.ok) << name;
        EXPECT_EQ(s->GetDeviceIp(), c.ok ? kAddress : "") << name;

        // The same answer to the re-login of a session the device forgot.
        device_->ClearLoginAnswer();
        // The order of these steps matters. The scripted answer has to be cleared first or this
        // login could be refused too; then the device forgets the session, and only then is the
        // answer scripted again, so that it meets the re-login alone.
        auto again = LoggedIn();
        ASSERT_TRUE(again) << name;
        device_->ForgetSessions();
        device_->SetLoginAnswer(c.status, c.body);
        // LoginCount keeps growing over the rows, so the re-login is measured as a difference.
        const int logins = device_->LoginCount();
        std::string reply;
        // The status is 200 for refused rows as well, because the device asks for a login inside
        // an ordinary HTTP 200 answer. Whether the re-login worked shows in the number of sends
        // and in the reply text.
        EXPECT_EQ(Post(*again, reply), 200) << name;
        EXPECT_EQ(device_->LoginCount() - logins, 1) << name;
        // Accepted: the request is repeated with the new cookie and answered.
        EXPECT_EQ(device_->RequestsTo("/avs_request_message.php").size(), c.ok ? 2u : 1u) << name;
        EXPECT_EQ(parking_device::AsksForLogin(reply), !c.ok) << name;
    }
    device_->ClearLoginAnswer();
    auto s = std::make_shared<parking_device>();
    // With no scripted answer left the fake device judges the account itself and turns the wrong
    // password down.
    EXPECT_EQ(s->Login(kAddress, device_->port(), "admin", "wrong"), 0);
}

// The request count stays at zero over the null arguments, which shows that they are rejected
// before anything goes out and not by the device.
TEST_F(ParkingDeviceTest, NullTextsAndNoDeviceSendNothing) {
    auto s = std::make_shared<parking_device>();
    EXPECT_EQ(s->Login(nullptr, device_->port(), "admin", "123456"), 0);
    EXPECT_EQ(s->Login(kAddress, device_->port(), nullptr, "123456"), 0);
    EXPECT_EQ(s->Login(kAddress, device_->port(), "admin", nullptr), 0);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
    // Before a login neither post nor get sends.
    std::string reply = "keep";
    // The values "keep" and 9 are markers: a call that returns false must leave both outputs as
    // the caller set them.
    int status = 9;
    EXPECT_FALSE(s->post("/avs_request_message.php", kTrigger, reply, status));
    EXPECT_FALSE(s->get("/html/img/a.jpg", reply, status));
    EXPECT_EQ(reply, "keep");
    EXPECT_EQ(status, 9);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
    // This address and port are not those of the fixture's device, so the login fails at the
    // connection and returns 0 like a refused one.
    EXPECT_EQ(s->Login("127.0.0.201", 1, "admin", "123456"), 0);
}

// Both sessions must be alive together for the comparison to mean something, as a handle that was
// given back may be issued again. The inner block then destroys them, and the number saved in
// first is looked up afterwards.
TEST_F(ParkingDeviceTest, HandlesAreUniqueAndGivenBack) {
    int first = 0;
    {
        auto a = LoggedIn();
        auto b = LoggedIn();
        ASSERT_TRUE(a && b);
        first = a->GetHandle();
        EXPECT_NE(a->GetHandle(), b->GetHandle());
    }
    EXPECT_FALSE(kxsdk::session::HandleAllocator::IsHeld(first));
}

// The bool from post tells whether an answer arrived, not whether it was a good one, so 404 and
// 500 are successes here with their status and body passed on. Three requests for three codes also
// show that an error status causes no repeat and no new login.
TEST_F(ParkingDeviceTest, AnyStatusIsHandedBackWithItsBody) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    for (int code : {404, 500, 200}) {
        HttpReply r;
        r.status = code;
        r.body = "body " + std::to_string(code);
        device_->SetReply("avs_parking_trigger", r);
        std::string reply;
        EXPECT_EQ(Post(*s, reply), code);
        EXPECT_EQ(reply, r.body);
    }
    EXPECT_EQ(device_->http().RequestCount(), 3u);
}

TEST_F(ParkingDeviceTest, ReloginTextLogsInAgainAndRepeatsOnce) {
    // A row expects either no re-login and one send, or one re-login and two sends. With asks
    // above zero the device produces the asking answers itself and first_reply is not used.
    struct Case {
        const char* name;
        std::string first_reply;  // scripted answer of the first request
        int asks;                 // how many answers in a row ask for a login
        int logins;
        int sends;
        bool repeated_reply_asks;
    };
    const std::string text = kParkingReloginText;
    // The text is recognised at the start of a reply and in the middle of one. In "asked twice"
    // the first answer asks, one login follows, the repeat is asked again, and the session stops
    // there: 1 login, 2 sends, and the caller receives the second asking reply. Without that limit
    // a device that keeps asking would cause an endless loop.
    const Case cases[] = {
        {"no text", R"({"status":200})", 0, 0, 1, false},
        {"text first", text + "{}", 0, 1, 2, false},
        {"text inside", "{\"status\":302,\"error_msg\":\"" + text + "\"}", 0, 1, 2, false},
        {"asked twice", "", 2, 1, 2, true},
    };
    for (const auto& c : cases) {
        FakeParkingOptions o;
        o.address = kAddress;
        // A new device per row starts the cookies, login count and scripted answers afresh.
        device_ = std::make_unique<FakeParkingDevice>(o);
        ASSERT_TRUE(device_->Start());
        auto s = LoggedIn();
        ASSERT_TRUE(s) << c.name;
        const int logins_before = device_->LoginCount();
        // Saved before the post, because the re-login replaces what LatestCookie returns.
        const std::string old_cookie = device_->LatestCookie();
        if (c.asks > 0) {
            device_->SetReply("avs_parking_trigger", R"({"status":200})");
            device_->AskForLoginNext("avs_parking_trigger", c.asks);
        } else if (c.logins > 0) {
            // The first answer asks, the repeat gets the real one.
            auto n = std::make_shared<int>(0);
            // The handler keeps its own copy of the text. The counter sits behind a shared pointer
            // because a lambda that is not mutable cannot change a value it captured by copy.
            const std::string first = c.first_reply;
            device_->http().SetHandler("/avs_request_message.php",
                                       [n, first](const kxtest::HttpRequestRecord&) {
                                           HttpReply r;
                                           r.body = (*n)++ == 0 ? first : R"({"status":200})";
                                           return r;
                                       });
        } else {
            device_->SetReply("avs_parking_trigger", c.first_reply);
        }
        std::string reply;
        EXPECT_EQ(Post(*s, reply), 200) << c.name;
        EXPECT_EQ(device_->LoginCount() - logins_before, c.logins) << c.name;
        const auto sent = device_->RequestsTo("/avs_request_message.php");
        ASSERT_EQ(static_cast<int>(sent.size()), c.sends) << c.name;
        if (c.sends == 2) {
            // The repeat must differ from the first send in its cookie and in nothing else:
            // resending the old cookie would only be asked to log in again, and a changed body
            // would be another request.
            EXPECT_EQ(" " + sent[0].Header("Cookie"), old_cookie) << c.name;
            EXPECT_EQ(" " + sent[1].Header("Cookie"), device_->LatestCookie()) << c.name;
            EXPECT_NE(old_cookie, device_->LatestCookie()) << c.name;
            EXPECT_EQ(sent[1].body, sent[0].body) << c.name;
        }
        EXPECT_EQ(parking_device::AsksForLogin(reply), c.repeated_reply_asks) << c.name;
    }
}

// When the re-login fails, post still returns true and hands over the reply that asked for it, so
// the caller has to check with AsksForLogin to notice.
TEST_F(ParkingDeviceTest, ARefusedReloginLeavesTheFirstReply) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    device_->ForgetSessions();
    device_->SetLoginAnswer(401, "");
    std::string reply;
    EXPECT_EQ(Post(*s, reply), 200);
    EXPECT_TRUE(parking_device::AsksForLogin(reply));
    // One login from LoggedIn and one refused re-login.
    EXPECT_EQ(device_->LoginCount(), 2);
    EXPECT_EQ(device_->RequestsTo("/avs_request_message.php").size(), 1u);
    // The old cookie is kept for the next request.
    device_->ClearLoginAnswer();
    EXPECT_EQ(Post(*s, reply), 200);
    const auto sent = device_->RequestsTo("/avs_request_message.php");
    // The first post sent once. The second sent with the same old cookie, was asked to log in,
    // succeeded this time and repeated with the new cookie: 1 + 2 = 3.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].Header("Cookie"), sent[0].Header("Cookie"));
    EXPECT_NE(sent[2].Header("Cookie"), sent[0].Header("Cookie"));
}

TEST_F(ParkingDeviceTest, GetLogsInAgainAlsoForImageData) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    auto n = std::make_shared<int>(0);
    device_->http().SetHandler("/html/img/a.jpg", [n](const kxtest::HttpRequestRecord&) {
        HttpReply r;
        // The asking text follows two bytes that are not valid UTF-8, so it has to be searched for
        // in the raw bytes; a check that needed readable JSON would miss it. The second answer
        // keeps the same first bytes without the text and must come back whole.
        r.body = (*n)++ == 0 ? std::string("\xFF\xD8") + kParkingReloginText : "\xFF\xD8 jpeg";
        return r;
    });
    std::string reply;
    int status = 0;
    ASSERT_TRUE(s->get("/html/img/a.jpg", reply, status));
    EXPECT_EQ(reply, "\xFF\xD8 jpeg");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(device_->LoginCount(), 2);
    const auto gets = device_->RequestsTo("/html/img/a.jpg");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].method, "GET");
    EXPECT_EQ(" " + gets[1].Header("Cookie"), device_->LatestCookie());
}

TEST_F(ParkingDeviceTest, TransportFailureLeavesReplyAndStatus) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    // Stopping the device after the login leaves a session that still believes it is connected, so
    // the failure comes from the transport and not from the check for a login.
    device_->Stop();
    std::string reply = "keep";
    int status = 9;
    EXPECT_FALSE(s->post("/avs_request_message.php", kTrigger, reply, status));
    EXPECT_EQ(reply, "keep");
    EXPECT_EQ(status, 9);
    EXPECT_FALSE(s->get("/html/img/a.jpg", reply, status));
}

// Logging out changes only local state: the flag drops, the device hears nothing and the handle
// stays with the session object. SetConnectFlag can raise the flag again without a login.
TEST_F(ParkingDeviceTest, UnloginSendsNothingAndKeepsTheHandle) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    const int handle = s->GetHandle();
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_FALSE(s->IsConnect());
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
    s->SetConnectFlag(true);
    EXPECT_TRUE(s->IsConnect());
}

TEST_F(ParkingDeviceTest, TheAddressIsComparedAsText) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsIp(kAddress));
    // Numerically the same address, but the characters differ, so it does not match. Callers have
    // to pass the address as it was given to Login.
    EXPECT_FALSE(s->IsIp("127.000.0.200"));
    EXPECT_FALSE(s->IsIp(nullptr));
}

TEST_F(ParkingDeviceTest, ModulesAndUnsupportedOperations) {
    auto s = LoggedIn();
    ASSERT_TRUE(s);
    // The modules are generated before they are asked for. This session then has maintenance and
    // parking modules, and null for the base plate and hardware ones, so callers must test those
    // pointers.
    s->GeneratorModule(7);
    EXPECT_TRUE(s->GetMaintenanceModule());
    EXPECT_TRUE(s->GetParkingBusinessModule());
    EXPECT_FALSE(s->GetBasePlateModule());
    EXPECT_FALSE(s->GetHardwareParamModule());
    char id[8];
    std::string url;
    // A marker value: the unsupported query returns -1 and must not write to the output.
    int port = 1234;
    EXPECT_EQ(s->GetSesID(id, sizeof id), -1);
    EXPECT_EQ(s->GetUrl(url), -1);
    EXPECT_EQ(s->GetSubStreamUrl(url), -1);
    EXPECT_EQ(s->GetDeviceRtspPort(port), -1);
    EXPECT_EQ(port, 1234);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
}

TEST_F(ParkingDeviceTest, RootPostHasNoCookieNoLoginNoRepeat) {
    // The scripted answer asks for a login on purpose. A session's post would react with a
    // re-login and a repeat; RootPost must hand the text back after a single send.
    device_->SetReply(
        "set_x", std::string("{\"status\":302,\"error_msg\":\"") + kParkingReloginText + "\"}");
    std::string reply;
    int status = 0;
    ASSERT_TRUE(parking_device::RootPost(kAddress, device_->port(), "/http__root.php",
                                         "{\n   \"type\" : \"set_x\"\n}\n", reply, status));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(parking_device::AsksForLogin(reply));
    const auto sent = device_->RequestsTo("/http__root.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].HasHeader("Cookie"));
    EXPECT_EQ(device_->LoginCount(), 0);
}

// ---- the log -----------------------------------------------------------------------------

std::string ReadLogs(const std::string& folder) {
    std::string all;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            // Skips "." and ".." along with hidden entries. A folder that cannot be opened gives
            // an empty text, not an error.
            if (e->d_name[0] == '.')
                continue;
            // The name is appended directly, so the folder has to end with a slash.
            std::ifstream f(folder + e->d_name, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            all += ss.str();
        }
        closedir(dir);
    }
    return all;
}

TEST_F(ParkingDeviceTest, NoAccountReachesTheLog) {
    // mkdtemp replaces the X characters in place and therefore needs a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/kx_parking_log.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = std::string(tmpl) + "/";
    FileSinkManage::GetInstance()->SetFilePath(folder);
    FileSinkManage::GetInstance()->SetOutputFlag(true);

    FakeParkingOptions o;
    o.address = kAddress;
    // An unusual password, so that finding it in the log cannot be a chance match with other text.
    o.password = "old-pw-17";
    device_ = std::make_unique<FakeParkingDevice>(o);
    ASSERT_TRUE(device_->Start());
    auto s = std::make_shared<parking_device>();
    ASSERT_NE(s->Login(kAddress, device_->port(), "admin", "old-pw-17"), 0);
    device_->SetReply("get_user_pass", R"({"type":"get_user_pass","state":200,
        "body":{"user":"admin","password":"old-pw-17"}})");
    device_->AskForLoginNext("set_user_pass");  // a re-login in the middle as well
    std::string reply;
    int status = 0;
    // The last argument is true for the two requests that carry passwords, in the request or in
    // the answer, and is left out for the ordinary trigger below. The log must still show the URL
    // of such a request but not its passwords.
    EXPECT_TRUE(s->post("/sys_request_message.php",
                        R"({"type":"set_user_pass","body":{"new_pass":"new-pw-42"}})", reply,
                        status, true));
    EXPECT_TRUE(
        s->post("/sys_request_message.php", R"({"type":"get_user_pass"})", reply, status, true));
    // Shows that the password did reach the caller, so its absence from the log is not due to an
    // answer without it.
    EXPECT_NE(reply.find("old-pw-17"), std::string::npos);
    EXPECT_TRUE(s->post("/avs_request_message.php", kTrigger, reply, status));

    // The sink manager is shared by the process. Output is switched off and the sinks are
    // destroyed before the files are read, and the path is set back so that later tests do not log
    // into this folder.
    FileSinkManage::GetInstance()->SetOutputFlag(false);
    FileSinkManage::GetInstance()->DestoryAllSink();
    FileSinkManage::GetInstance()->SetFilePath("./");
    const std::string logged = ReadLogs(folder);
    // The two positive checks come first because an empty log would satisfy all the searches for
    // absent text.
    EXPECT_NE(logged.find("post url:/sys_request_message.php"), std::string::npos);
    EXPECT_NE(logged.find("avs_parking_trigger"), std::string::npos);  // ordinary texts are logged
    EXPECT_EQ(logged.find("old-pw-17"), std::string::npos);
    EXPECT_EQ(logged.find("new-pw-42"), std::string::npos);
    EXPECT_EQ(logged.find("logincheck"), std::string::npos);
}

}  // namespace
