/*
 * Checks the blocking HTTP client against a loopback fake device: what goes out on the wire, what
 * is kept of the reply, and which calls fail before anything is sent. A typical test registers a
 * reply, makes the call, then compares the client's status, body, head or cookie with the request
 * the device recorded. Two tests call the client's receive callbacks directly, without a
 * connection. The HTTPS tests add a test CA and a name override, so that a made-up host name
 * reaches the fake. Timings and overrides are process-wide settings, which the clean-up resets.
 */
#include "http/kx_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "support/fake_http_device.h"
#include "support/test_pki.h"
#include "support/wait_until.h"

namespace {

using kxsdk::http::KxHttp;
using kxtest::FakeHttpDevice;
using kxtest::HttpReply;

const char* const kDeviceIp = "127.0.0.51";

HttpReply Reply(int status, const std::string& body, kxtest::HttpHeaders headers = {}) {
    HttpReply r;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

class KxHttpTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(device_.Start(kDeviceIp, 0)); }
    void TearDown() override {
        device_.Stop();
        common::test_hook::reset_timings();
    }
    unsigned short port() const { return device_.port(); }

    FakeHttpDevice device_;
};

TEST_F(KxHttpTest, GetSendsPathQueryAndReadsStatusAndBody) {
    device_.SetReply("/vb.htm?getnetip", Reply(200, "OK\ngetnetip=1\n"));
    KxHttp http;
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/vb.htm?getnetip"));
    EXPECT_EQ(http.GetResponseCode(), 200);
    std::string body;
    http.GetRecvBody(body);
    EXPECT_EQ(body, "OK\ngetnetip=1\n");
    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/vb.htm?getnetip");
    // The port is not the default one for HTTP, so it belongs in the Host header.
    EXPECT_EQ(requests[0].Header("Host"), std::string(kDeviceIp) + ":" + std::to_string(port()));
    EXPECT_FALSE(requests[0].Header("User-Agent").empty());
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
}

TEST_F(KxHttpTest, ErrorStatusIsACompletedTransfer) {
    KxHttp http;
    EXPECT_EQ(http.GetResponseCode(), 0);  // before any response
    // No reply was registered for this path, so the fake answers 404. Get still returns true: its
    // result tells whether the transfer completed, and the status has to be checked separately.
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/missing"));
    EXPECT_EQ(http.GetResponseCode(), 404);
}

// One object collects across requests. Code that reuses it must take the body between calls, or it
// reads "first;second" as a single reply.
TEST_F(KxHttpTest, CapturedBodyAndHeadAccumulateUntilTaken) {
    device_.SetReply("/a", Reply(200, "first;", {{"X-Tag", "a"}}));
    device_.SetReply("/b", Reply(200, "second", {{"X-Tag", "b"}}));
    KxHttp http;
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/a"));
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/b"));
    std::string body;
    http.GetRecvBody(body);
    EXPECT_EQ(body, "first;second");
    // Taking the body emptied the store, and the argument is overwritten rather than appended to,
    // so the second call leaves "".
    http.GetRecvBody(body);
    EXPECT_EQ(body, "");
    std::string head;
    http.GetRecvHead(head);
    EXPECT_NE(head.find("X-Tag: a\r\n"), std::string::npos);
    EXPECT_LT(head.find("X-Tag: a"), head.find("X-Tag: b"));
    http.GetRecvHead(head);
    EXPECT_EQ(head, "");
}

// The cookie has the form GetCookie returns, with the blank that followed the colon of Set-Cookie,
// so a captured cookie can be passed straight back.
TEST_F(KxHttpTest, GetWithCookieSendsItAsCaptured) {
    KxHttp http;
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/vb.htm?gethwinfo", " sid=1"));
    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Cookie"), "sid=1");  // the server trims the blank
}

TEST_F(KxHttpTest, PostIsHttp10WithExactBodyBytes) {
    device_.SetReply("/login.php", Reply(200, "OK"));
    // The explicit length of 7 keeps the NUL inside the body. If Post measured the text with
    // strlen, only the 3 bytes "a=1" would arrive.
    const std::string body("a=1\0b&c", 7);
    KxHttp http;
    ASSERT_TRUE(http.Post(kDeviceIp, port(), "/login.php", body.data(),
                          static_cast<unsigned>(body.size())));
    EXPECT_EQ(http.GetResponseCode(), 200);
    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    // libcurl can announce a POST body with "Expect: 100-continue" and then wait for the peer's
    // go-ahead before sending it.
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
}

// All three posts use the same object, because the cookie engine's memory belongs to it. The
// overloads differ in argument order: a string after the body is the cookie and the length comes
// last, whereas the plain form has the length right after the body.
TEST_F(KxHttpTest, PostWithCookieOrWithTheCookieEngine) {
    device_.SetReply("/login.php", Reply(200, "OK", {{"Set-Cookie", "sid=7; path=/"}}));
    KxHttp http;
    ASSERT_TRUE(http.Post(kDeviceIp, port(), "/login.php", "x", "", 1));
    // The captured cookie ends before the first ';', so the path attribute is dropped.
    EXPECT_EQ(http.GetCookie(), " sid=7");
    // An empty cookie leaves it to the engine, which returns what the device set.
    ASSERT_TRUE(http.Post(kDeviceIp, port(), "/ivsctrl.php", "y", "", 1));
    // An explicit cookie goes out too (libcurl adds it beside the engine's).
    ASSERT_TRUE(http.Post(kDeviceIp, port(), "/ivsctrl.php", "z", " sid=9", 1));
    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_EQ(requests[1].Header("Cookie"), "sid=7");
    // A substring check, since the header carries the engine's cookie as well.
    EXPECT_NE(requests[2].Header("Cookie").find(" sid=9"), std::string::npos);
    EXPECT_EQ(requests[2].version, "HTTP/1.0");
}

TEST_F(KxHttpTest, LastSetCookieOfTheResponseWins) {
    // Both cookies come in a single response; the second capture replaces the first instead of
    // joining it.
    device_.SetReply(
        "/login.php",
        Reply(200, "OK", {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2; HttpOnly"}}));
    device_.SetReply("/other", Reply(200, "OK"));
    KxHttp http;
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/login.php"));
    EXPECT_EQ(http.GetCookie(), " b=2");
    ASSERT_TRUE(http.Get(kDeviceIp, port(), "/other"));
    EXPECT_EQ(http.GetCookie(), " b=2");  // a response without Set-Cookie keeps it
}

// Feeds header lines to the callback one at a time, as libcurl does. The cookie is the text
// between "Set-Cookie:" and the first ';' or the line end, with nothing trimmed in front:
// "Set-Cookie: sid=1; path=/" gives " sid=1", but "Set-Cookie:sid=1;x" gives "sid=1".
TEST(KxHttpHeaderSink, CookieCapture) {
    struct Case {
        std::vector<std::string> lines;
        std::string cookie;
    };
    const Case cases[] = {
        {{"Set-Cookie: sid=1; path=/\r\n"}, " sid=1"},
        {{"Set-Cookie: sid=1\r\n"}, " sid=1"},
        {{"Set-Cookie: sid=1\n"}, " sid=1"},  // a bare LF loses no byte of the cookie
        {{"Set-Cookie:sid=1;x\r\n"}, "sid=1"},
        {{"Content-Type: text/plain\r\n"}, ""},
        {{"set-cookie: sid=1\r\n"}, ""},  // the match is case-sensitive
        {{"Set-Cookie: a=1\r\n", "X: y\r\n", "Set-Cookie: b=2; p\r\n"}, " b=2"},
    };
    for (const auto& c : cases) {
        KxHttp http;
        std::string all;
        for (const std::string& line : c.lines) {
            std::string copy = line;
            // The callback must return the full byte count; libcurl takes a different number as an
            // error and aborts the transfer. The copy is there because the callback wants a
            // writable buffer.
            EXPECT_EQ(kxsdk::http::writeHeader(&copy[0], 1, copy.size(), &http), copy.size());
            all += line;
        }
        SCOPED_TRACE(all);
        EXPECT_EQ(http.GetCookie(), c.cookie);
        std::string head;
        http.GetRecvHead(head);
        // The head keeps the lines unchanged, including those that set no cookie.
        EXPECT_EQ(head, all);
    }
}

// The count is size times items, 2 * 3 and 3 * 2, so both calls report 6 bytes as consumed
// although there is no object to store them.
TEST(KxHttpSinks, NullObjectStillCountsTheBytes) {
    char data[] = "abcdef";
    EXPECT_EQ(kxsdk::http::writeBody(data, 2, 3, nullptr), 6u);
    EXPECT_EQ(kxsdk::http::writeHeader(data, 3, 2, nullptr), 6u);
}

TEST_F(KxHttpTest, TimeOutFailsWithoutStatus) {
    common::test_hook::mutable_timings().http_timeout_ms = 200;
    HttpReply held = Reply(200, "late");
    held.hold = true;
    // Registered without a query but requested with one: the fake finds this reply by the path
    // alone.
    device_.SetReply("/vb.htm", held);
    KxHttp http;
    // A time-out not in force would leave the call waiting for the held answer.
    bool got = true;
    // If 5 s pass, the last function releases the held answer, so a broken time-out shows up as a
    // failure and not as a test that hangs. got starts as true, so the check below needs Get to
    // have returned false.
    ASSERT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000),
        [&] { got = http.Get(kDeviceIp, port(), "/vb.htm?getnetip"); },
        [&] { device_.ReleaseHeld(); }))
        << "no time-out: the call waited for the held answer";
    EXPECT_FALSE(got);
    EXPECT_EQ(http.GetResponseCode(), 0);
    // With no status to look at, the error text is what tells a caller why the transfer failed.
    EXPECT_FALSE(http.GetErrorText().empty());
    device_.ReleaseHeld();
}

TEST_F(KxHttpTest, SetOverTimeClampsZeroToTheMinimum) {
    // Unclamped, 0 would mean no time-out at all and this would never return.
    HttpReply held = Reply(200, "late");
    held.hold = true;
    device_.SetReply("/slow", held);
    KxHttp http;
    // The clamped value has to end the call within the 5 s allowed below.
    http.SetOverTime(0);
    bool got = true;
    ASSERT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { got = http.Get(kDeviceIp, port(), "/slow"); },
        [&] { device_.ReleaseHeld(); }))
        << "no time-out: the call waited for the held answer";
    EXPECT_FALSE(got);
    device_.ReleaseHeld();
    // Above the maximum: still a working time-out, long enough for a prompt reply.
    KxHttp other;
    // The fake's prompt 404 counts as success here, because the transfer completed.
    other.SetOverTime(60000);
    EXPECT_TRUE(other.Get(kDeviceIp, port(), "/missing"));
}

// The peer accepts the request and closes without sending a byte. That is a failed transfer with
// status 0, unlike an error status, for which Get returns true.
TEST_F(KxHttpTest, ClosedWithoutAnswerFails) {
    HttpReply drop;
    drop.close_without_answer = true;
    device_.SetReply("/drop", drop);
    KxHttp http;
    EXPECT_FALSE(http.Get(kDeviceIp, port(), "/drop"));
    EXPECT_EQ(http.GetResponseCode(), 0);
}

TEST_F(KxHttpTest, DelayedAnswerWithinTheTimeOut) {
    HttpReply late = Reply(200, "OK");
    // The 50 ms delay lies well within the time-out, which this test leaves at its default.
    late.delay_ms = 50;
    device_.SetReply("/late", late);
    KxHttp http;
    EXPECT_TRUE(http.Get(kDeviceIp, port(), "/late"));
    EXPECT_EQ(http.GetResponseCode(), 200);
}

TEST(KxHttpNoDevice, RefusedConnectionFails) {
    unsigned short closed_port;
    {
        // Leaving this block destroys the fake, so the port it was given is closed by the time Get
        // connects.
        FakeHttpDevice gone;
        ASSERT_TRUE(gone.Start(kDeviceIp, 0));
        closed_port = gone.port();
    }
    KxHttp http;
    EXPECT_FALSE(http.Get(kDeviceIp, closed_port, "/"));
    EXPECT_EQ(http.GetResponseCode(), 0);
    EXPECT_FALSE(http.GetErrorText().empty());
}

// The limit applies to the whole URL, not to the path. With a five-digit port the prefix is 7 + 10
// + 1 + 5 = 23 characters, so the path is a slash and 2023 letters, 2024 in all, and the URL comes
// to 2047. One more letter makes 2048.
TEST_F(KxHttpTest, UrlOf2047CharactersIsSentAnd2048IsNot) {
    const std::string prefix = "http://" + std::string(kDeviceIp) + ":" + std::to_string(port());
    const std::string fits = "/" + std::string(2047 - prefix.size() - 1, 'a');
    const std::string too_long = fits + "a";
    KxHttp http;
    EXPECT_FALSE(http.Get(kDeviceIp, port(), too_long.c_str()));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), too_long.c_str(), "x", 1));
    // Checked before the fitting request, so that neither refused call can hide behind it.
    EXPECT_EQ(device_.RequestCount(), 0u);
    EXPECT_TRUE(http.Get(kDeviceIp, port(), fits.c_str()));
    ASSERT_EQ(device_.RequestCount(), 1u);
    EXPECT_EQ(device_.Requests()[0].target, fits);
}

TEST_F(KxHttpTest, RefusedArgumentsSendNothing) {
    struct Case {
        const char* host;
        const char* path;
    };
    // In a host, '/', ':' or '@' would move the borders between the URL's parts, for example by
    // turning the start of the text into a user name. A path must start with '/' and hold no
    // blank, control character, backslash or DEL; a line break in it could start a header line of
    // its own.
    const Case bad[] = {
        {nullptr, "/"},
        {kDeviceIp, nullptr},
        {"", "/"},
        {"127.0.0.51/x", "/"},
        {"127.0.0.51:80", "/"},
        {"a b", "/"},
        {"user@127.0.0.51", "/"},
        {kDeviceIp, "vb.htm"},
        {kDeviceIp, ""},
        {kDeviceIp, "/a b"},
        {kDeviceIp, "/a\tb"},
        {kDeviceIp, "/a\\b"},
        {kDeviceIp, "/a\r\nX: y"},
        {kDeviceIp, "/a\x7f"},
    };
    // Each pair goes through all the Get, GetSSL and Post forms, since the argument checks must
    // hold for every way in.
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.host ? c.host : "(null)") + " " + (c.path ? c.path : "(null)"));
        KxHttp http;
        EXPECT_FALSE(http.Get(c.host, port(), c.path));
        EXPECT_FALSE(http.Get(c.host, port(), c.path, " sid=1"));
        EXPECT_FALSE(http.GetSSL(c.host, port(), c.path));
        EXPECT_FALSE(http.Post(c.host, port(), c.path, "x", 1));
        EXPECT_FALSE(http.Post(c.host, port(), c.path, "x", "", 1));
        EXPECT_FALSE(http.Post(c.host, port(), c.path, "x", 1, "Content-Type:application/json"));
    }
    KxHttp http;
    // A null body is refused even with length 0. A null cookie is refused too, although an empty
    // one is valid and leaves cookies to the engine.
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", nullptr, 0));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", nullptr, "", 0));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", "x", nullptr, 1));
    EXPECT_FALSE(http.Get(kDeviceIp, port(), "/", nullptr));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", "x", 1, nullptr));
    // A line break in a cookie or header line would add header lines of its own.
    EXPECT_FALSE(http.Get(kDeviceIp, port(), "/", " sid=1\r\nX-Injected: 1"));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", "x", " sid=1\nX: 1", 1));
    EXPECT_FALSE(http.Post(kDeviceIp, port(), "/", "x", 1, "A: b\r\nX: 1"));
    // One count covers all the calls above, the loop's included: none of them reached the device.
    EXPECT_EQ(device_.RequestCount(), 0u);
}

TEST_F(KxHttpTest, HostNameCharactersAreAccepted) {
    common::HttpTestOverrides o;
    // The entry reads "name:port:address", libcurl's resolve format. It sends the name to the fake
    // without a DNS lookup, and its port must equal the one requested.
    o.resolve = {"camera-1.kxtest:" + std::to_string(port()) + ":" + kDeviceIp};
    common::test_hook::set_http_test_overrides(o);
    device_.SetReply("/x", Reply(200, "OK"));
    KxHttp http;
    EXPECT_TRUE(http.Get("camera-1.kxtest", port(), "/x"));
    EXPECT_EQ(http.GetResponseCode(), 200);
}

TEST_F(KxHttpTest, ObjectsOnDifferentThreadsAreIndependent) {
    device_.SetReply("/n", Reply(200, "OK"));
    std::vector<std::thread> threads;
    // Elements of type int can be written by different threads at once. std::vector<bool> packs
    // its elements into shared words, so the same writes would race.
    std::vector<int> ok(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // One client per thread; only the device is shared.
            KxHttp http;
            ok[i] = http.Get(kDeviceIp, port(), "/n") && http.GetResponseCode() == 200;
        });
    for (auto& t : threads)
        t.join();
    // Read after the joins, which make the threads' writes visible here.
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// HTTPS against a loopback TLS fake whose certificate a test CA signed.
class KxHttpsTest : public ::testing::Test {
  protected:
    static constexpr const char* kHost = "camera.kxtest";
    static constexpr const char* kTlsIp = "127.0.0.52";

    // The order is fixed: the server needs the certificate files to start, and Trust needs the
    // port that starting assigns.
    void SetUp() override {
        ASSERT_TRUE(kxtest::MakeTestPki(kHost, &pki_));
        ASSERT_TRUE(device_.StartTls(kTlsIp, 0, pki_.cert_file, pki_.key_file));
        Trust(pki_.ca_file);
    }
    void TearDown() override {
        device_.Stop();
        common::test_hook::reset_timings();
        kxtest::RemoveTestPki(pki_);
        // other_ is filled by one test only, so in the rest this call gets a default TestPki.
        kxtest::RemoveTestPki(other_);
    }
    // Starts from a fresh set of overrides, so the name entry has to be given again along with the
    // CA file.
    void Trust(const std::string& ca_file) {
        common::HttpTestOverrides o;
        o.ca_bundle = ca_file;
        o.resolve = {std::string(kHost) + ":" + std::to_string(device_.port()) + ":" + kTlsIp};
        common::test_hook::set_http_test_overrides(o);
    }

    kxtest::TestPki pki_;
    kxtest::TestPki other_;
    FakeHttpDevice device_;
};

TEST_F(KxHttpsTest, GetSslVerifiesAndReads) {
    device_.SetReply("/yelt?sn=ABC&port=80", Reply(200, "{\"port\":8080}"));
    KxHttp http;
    ASSERT_TRUE(http.GetSSL(kHost, device_.port(), "/yelt?sn=ABC&port=80")) << http.GetErrorText();
    EXPECT_EQ(http.GetResponseCode(), 200);
    std::string body;
    http.GetRecvBody(body);
    EXPECT_EQ(body, "{\"port\":8080}");
    ASSERT_EQ(device_.RequestCount(), 1u);
    EXPECT_EQ(device_.Requests()[0].Header("Host"),
              std::string(kHost) + ":" + std::to_string(device_.port()));
}

// The Post form with a header line goes over TLS: this device speaks nothing else. The given line
// decides the content type, in place of the form type that the plain Post sends.
TEST_F(KxHttpsTest, PostWithHeaderIsHttp10Json) {
    device_.SetReply("/api/login", Reply(200, "{}"));
    const std::string body = "{\"a\":1}";
    KxHttp http;
    ASSERT_TRUE(http.Post(kHost, device_.port(), "/api/login", body.c_str(),
                          static_cast<unsigned>(body.size()), "Content-Type:application/json"))
        << http.GetErrorText();
    EXPECT_EQ(http.GetResponseCode(), 200);
    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, body);
}

// The other PKI is made for the same host name, so the signing CA is the one thing that does not
// match.
TEST_F(KxHttpsTest, UntrustedCertificateFails) {
    ASSERT_TRUE(kxtest::MakeTestPki(kHost, &other_));
    Trust(other_.ca_file);  // a CA that did not sign the device's certificate
    KxHttp http;
    EXPECT_FALSE(http.GetSSL(kHost, device_.port(), "/"));
    // The handshake failed, so no request was sent to a peer that had not proved itself.
    EXPECT_EQ(device_.RequestCount(), 0u);
}

// The CA is trusted and the override leads to the right device, which leaves the name as the sole
// reason to fail. Without the name check, a certificate from a trusted CA would pass for a host it
// was not issued to.
TEST_F(KxHttpsTest, HostNameMismatchFails) {
    common::HttpTestOverrides o;
    o.ca_bundle = pki_.ca_file;
    o.resolve = {"other.kxtest:" + std::to_string(device_.port()) + ":" + kTlsIp};
    common::test_hook::set_http_test_overrides(o);
    KxHttp http;
    EXPECT_FALSE(http.GetSSL("other.kxtest", device_.port(), "/"));
    EXPECT_FALSE(http.GetSSL(kTlsIp, device_.port(), "/"));  // no IP in the certificate
    EXPECT_EQ(device_.RequestCount(), 0u);
}

TEST_F(KxHttpsTest, SystemBundleDoesNotTrustTheTestCa) {
    // ca_bundle stays at its default, so the client falls back on its usual trust store, where the
    // freshly made CA is absent.
    common::HttpTestOverrides o;
    o.resolve = {std::string(kHost) + ":" + std::to_string(device_.port()) + ":" + kTlsIp};
    common::test_hook::set_http_test_overrides(o);
    KxHttp http;
    EXPECT_FALSE(http.GetSSL(kHost, device_.port(), "/"));
}

TEST(KxHttpsDefaultPort, Port80MeansTheDefaultHttpsPort) {
    kxtest::TestPki pki;
    ASSERT_TRUE(kxtest::MakeTestPki("cloud.kxtest", &pki));
    FakeHttpDevice device;
    // Binding port 443 often needs extra rights, so a failure here skips the test. With no
    // fixture, the PKI files have to be removed by hand on this way out too.
    if (!device.StartTls("127.0.0.53", 443, pki.cert_file, pki.key_file)) {
        kxtest::RemoveTestPki(pki);
        GTEST_SKIP() << "cannot bind 127.0.0.53:443";
    }
    common::HttpTestOverrides o;
    o.ca_bundle = pki.ca_file;
    // The entry exists for port 443 alone. If the client put the given 80 into the URL, this name
    // would not resolve to the fake.
    o.resolve = {"cloud.kxtest:443:127.0.0.53"};
    common::test_hook::set_http_test_overrides(o);
    device.SetReply("/q", Reply(200, "OK"));
    KxHttp http;
    EXPECT_TRUE(http.GetSSL("cloud.kxtest", 80, "/q")) << http.GetErrorText();
    EXPECT_TRUE(http.Post("cloud.kxtest", 80, "/q", "{}", 2, "Content-Type:application/json"));
    const auto requests = device.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A client leaves the port out of Host when it is the scheme's default.
    EXPECT_EQ(requests[0].Header("Host"), "cloud.kxtest");  // no port in the URL
    device.Stop();
    common::test_hook::reset_timings();
    kxtest::RemoveTestPki(pki);
}

}  // namespace
