// The cloud account calls against a loopback HTTPS fake that a test CA signed.
// Signatures are recomputed here with libcrypto directly.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "core/cloud_sign.h"
#include "common/file_sink.h"
#include "session/session_manager.h"
#include "support/fake_cloud.h"
#include "support/fake_http_device.h"
#include "support/stub_device.h"
#include "support/stub_hardware_param_module.h"
#include "support/test_pki.h"

namespace {

using kxtest::FakeHttpDevice;
using kxtest::HttpReply;
using kxtest::HttpRequestRecord;

// The test certificate is made for this name, and the resolve override leads the name to kTlsIp.
// That lets the certificate check run without a real DNS entry.
constexpr const char* kHost = "cloud.kxtest";
constexpr const char* kTlsIp = "127.0.0.81";
constexpr const char* kAppId = "7Q2M9XK4B8WN3RJ6T5ZH1LP0DFGVYCSE";
constexpr const char* kRegionEmail = "regions@cloud.kxtest";

// ---- independent references ------------------------------------------------

std::string Base64(const unsigned char* data, size_t length) {
    // EVP_EncodeBlock() writes a terminator after the text, hence the extra byte. A 16-byte digest
    // gives 24 characters and needs room for 25; the returned count leaves the terminator out, and
    // resize() drops it.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(length));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Base64(const std::string& s) {
    return Base64(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

std::string Unbase64(const std::string& s) {
    std::string out(s.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    if (n < 0)
        return std::string();
    // EVP_DecodeBlock() counts padding as decoded zero bytes. "QQ==" reports 3 bytes, and taking
    // off the two '=' leaves the single real one.
    size_t pad = 0;
    while (pad < s.size() && s[s.size() - 1 - pad] == '=')
        ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string Md5Base64(const std::string& s) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), digest, &n, EVP_md5(), nullptr);
    return Base64(digest, n);
}

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 would otherwise be negative and give a bad index
    // into hex. A space would become %20 here but '+' in UrlEncode(); Base64 text has no spaces,
    // so the two agree on signatures.
    for (unsigned char c : s) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Base64 of the HMAC-SHA1, escaped the way it stands in the query. The 20-byte result gives 28
// characters ending in '=', so a signature ends in "%3D".
std::string Signature(const std::string& key, const std::string& text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &n);
    return PercentEncode(Base64(mac, n));
}

// The members of a query, in order, each split at its first '='.
std::vector<std::pair<std::string, std::string>> Query(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // The <= lets an empty query give one member with an empty name, and a trailing '&' an empty
    // last one. Stray separators therefore show up in the comparison of names.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string member = query.substr(start, end - start);
        // Only the first '=' splits, because a Base64 body may end in '=' characters that belong
        // to the value.
        const size_t eq = member.find('=');
        out.emplace_back(member.substr(0, eq),
                         eq == std::string::npos ? "" : member.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

// Keeps the order, so comparing the names also catches extra, missing or moved members.
std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& q) {
    std::vector<std::string> names;
    for (const auto& m : q)
        names.push_back(m.first);
    return names;
}

// ---- fixture ---------------------------------------------------------------

class CloudCallsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order matters: the server needs the certificate files, and the resolve entry needs
        // the port the server was given when it started.
        ASSERT_TRUE(kxtest::MakeTestPki(kHost, &pki_));
        ASSERT_TRUE(cloud_.StartTls(kTlsIp, 0, pki_.cert_file, pki_.key_file));
        common::HttpTestOverrides o;
        o.ca_bundle = pki_.ca_file;
        o.resolve = {std::string(kHost) + ":" + std::to_string(cloud_.port()) + ":" + kTlsIp};
        common::test_hook::set_http_test_overrides(o);
        common::test_hook::set_cloud_test_overrides({kAppId, kRegionEmail});
    }
    void TearDown() override {
        // The server stops before its certificate and key files are removed.
        cloud_.Stop();
        common::test_hook::reset_timings();
        kxtest::RemoveTestPki(pki_);
    }
    int port() const { return cloud_.port(); }
    // Also checks that nothing was sent twice. With no request at all it returns an empty record,
    // so the caller's comparisons fail instead of reading past the end. Tests that make several
    // calls have to clear the log in between.
    HttpRequestRecord OnlyRequest() {
        std::vector<HttpRequestRecord> requests = cloud_.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? HttpRequestRecord() : requests[0];
    }
    static void ExpectExpiry(const std::string& text) {
        const long long expires = std::atoll(text.c_str());
        const long long now = static_cast<long long>(std::time(nullptr));
        // The round trip through a number rejects leading zeros, signs and trailing text.
        EXPECT_EQ(std::to_string(expires), text);
        // A signature is valid for 7200 seconds. The 60 seconds either way allow for the time
        // between building the request and this check.
        EXPECT_GE(expires, now + 7200 - 60);
        EXPECT_LE(expires, now + 7200 + 60);
    }

    kxtest::TestPki pki_;
    FakeHttpDevice cloud_;
};

HttpReply Json200(const std::string& body) {
    HttpReply r;
    r.status = 200;
    r.body = body;
    return r;
}

HttpReply Status(int status) {
    HttpReply r;
    r.status = status;
    return r;
}

// ---- helpers -----------------------------------------------------------------

TEST(CloudSign, UrlEncodeKeepsUnreservedAndEscapesTheRest) {
    // A space turns into '+', so a real plus has to become %2B. The \x01 row shows that the
    // leading zero is kept, and \xff that bytes above 127 are not treated as negative.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b+c/d~", "a+b%2Bc%2Fd~"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"=&?#%", "%3D%26%3F%23%25"},
        {"\x01\xff", "%01%FF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(CloudSign, HexDigits) {
    const char digits[] = "0123456789ABCDEF";
    for (unsigned char v = 0; v < 16; ++v)
        EXPECT_EQ(ToHex(v), static_cast<unsigned char>(digits[v]));
    // The letters do not stop at F: 'Z' and 'z' both give 35. Other characters give 0, which the
    // result alone cannot tell from the digit '0'.
    struct Case {
        unsigned char digit, value;
    } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'Z', 35},
                 {'a', 10}, {'z', 35}, {'-', 0},  {' ', 0},  {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FromHex(c.digit), c.value) << c.digit;
}

TEST(CloudSign, DigestAndSignatureVectors) {
    // The fixed texts here and in the signature check guard against an error shared by the library
    // and the reference functions above. The other two lines compare against those functions.
    EXPECT_EQ(b64_md5(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(b64_md5("secret"), Md5Base64("secret"));
    EXPECT_EQ(get_signature("key", "The quick brown fox jumps over the lazy dog"),
              "3nybhbi3iqa8ino29wqQcBydtNk%3D");
    EXPECT_EQ(get_signature("k", "POST\nabc\n"), Signature("k", "POST\nabc\n"));
}

// ---- login -------------------------------------------------------------------

TEST_F(CloudCallsTest, LoginSendsTheSignedRequestAndCutsTheReplyToTheBuffers) {
    const std::string app_key(32, 'K');
    cloud_.SetReply("/v1/login", Json200("{\"appid\":\"APP-42\",\"appkey\":\"" + app_key + "\"}"));
    char id[64];
    // Eight bytes for a key of 32 characters: the reply is cut to seven and a terminator, and the
    // call still succeeds.
    char key[8];
    ASSERT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), "user@cloud.kxtest", "pass word", id,
                                             sizeof id, key, sizeof key),
              0);
    EXPECT_STREQ(id, "APP-42");
    EXPECT_STREQ(key, "KKKKKKK");

    const HttpRequestRecord r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/login");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    // The digest has two uses: it is sent in place of the password and it is the key of the
    // signature.
    const std::string digest = Md5Base64("pass word");
    EXPECT_EQ(r.body, "{\"email\":\"user@cloud.kxtest\",\"password\":\"" + digest + "\"}\n");
    EXPECT_EQ(r.body.find("pass word"), std::string::npos) << "only the digest travels";

    const auto q = Query(r.query);
    ASSERT_EQ(Names(q), (std::vector<std::string>{"appid", "expires", "signature"}));
    EXPECT_EQ(q[0].second, kAppId);
    ExpectExpiry(q[1].second);
    // The signed text has one line each for the method, the body digest, the content type, the
    // expiry and the path. The digest covers the body as sent, with its final newline; the
    // application id is not part of the text.
    const std::string text =
        "POST\n" + Md5Base64(r.body) + "\napplication/json\n" + q[1].second + "\n/v1/login";
    EXPECT_EQ(q[2].second, Signature(digest, text));
}

TEST_F(CloudCallsTest, LoginFailures) {
    // The "x" in both buffers must survive a failed login.
    char id[64] = "x";
    char key[64] = "x";
    const char* email = "user@cloud.kxtest";
    struct Case {
        const char* name;
        HttpReply reply;
    } replies[] = {
        {"status 500", Status(500)},
        {"status 404", Status(404)},
        {"not json", Json200("<html>")},
    };
    for (const Case& c : replies) {
        SCOPED_TRACE(c.name);
        cloud_.SetReply("/v1/login", c.reply);
        EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, "p", id, sizeof id, key,
                                                 sizeof key),
                  -1);
        EXPECT_STREQ(id, "x");
        EXPECT_STREQ(key, "x");
    }
    // A reply without the members gives empty texts.
    cloud_.SetReply("/v1/login", Json200("{}"));
    EXPECT_EQ(
        KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, "p", id, sizeof id, key, sizeof key),
        0);
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(key, "");

    // The logins above did reach the server, so the log is emptied before the zero count at the
    // end can mean anything.
    cloud_.ClearRequests();
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(nullptr, port(), email, "p", id, 64, key, 64), -1);
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), nullptr, "p", id, 64, key, 64), -1);
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, nullptr, id, 64, key, 64), -1);
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, "p", nullptr, 64, key, 64), -1);
    // An empty or negative buffer size is refused for the id and the key alike, since not even a
    // terminator would fit.
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, "p", id, 0, key, 64), -1);
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), email, "p", id, 64, key, -1), -1);
    // The list calls place the e-mail in the query unescaped, where "a&b@x" would start a new
    // member. Login refuses the same characters, as well as blanks and an empty address.
    for (const char* bad :
         {"a&b@x", "a#b@x", "a?b@x", "a%b@x", "a/b@x", "a\\b@x", "a b@x", "a\tb@x", "a\nb@x", ""}) {
        EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), bad, "p", id, 64, key, 64), -1)
            << bad;
    }
    EXPECT_EQ(cloud_.RequestCount(), 0u) << "refused before anything is sent";
}

TEST_F(CloudCallsTest, LoginNeedsTheApplicationIdSetting) {
    common::test_hook::set_cloud_test_overrides({});  // the build's empty setting
    char id[64];
    char key[64];
    // A good reply is ready, so the failure can only come from the missing setting.
    cloud_.SetReply("/v1/login", Json200("{\"appid\":\"A\",\"appkey\":\"K\"}"));
    EXPECT_EQ(
        KxLPRClient_YELTGetAppKeyAndID(kHost, port(), "u@x", "p", id, sizeof id, key, sizeof key),
        -1);
    EXPECT_EQ(cloud_.RequestCount(), 0u);
}

TEST_F(CloudCallsTest, LoginVerifiesTheServiceCertificate) {
    common::HttpTestOverrides o;  // the system bundle does not know the test CA
    // The name still leads to the fake server; only the trusted certificate is missing. The
    // connection therefore fails on the certificate and not on the address.
    o.resolve = {std::string(kHost) + ":" + std::to_string(port()) + ":" + kTlsIp};
    common::test_hook::set_http_test_overrides(o);
    cloud_.SetReply("/v1/login", Json200("{\"appid\":\"A\",\"appkey\":\"K\"}"));
    char id[64];
    char key[64];
    EXPECT_EQ(
        KxLPRClient_YELTGetAppKeyAndID(kHost, port(), "u@x", "p", id, sizeof id, key, sizeof key),
        -1);
    // The handshake fails before any HTTP is sent, so neither the digest nor the signature leaves
    // the client.
    EXPECT_EQ(cloud_.RequestCount(), 0u);
}

// ---- bind --------------------------------------------------------------------

TEST_F(CloudCallsTest, BindSignsWithTheApplicationKey) {
    // The answer is not JSON, and the call succeeds all the same: a bind is judged by its status.
    cloud_.SetReply("/v1/device/bind", Json200("ignored"));
    ASSERT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP-42", "app key", "1a2b-3c4d"),
              0);
    const HttpRequestRecord r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/device/bind");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, "{\"email\":\"user@x\",\"sn\":\"1a2b-3c4d\"}\n");
    const auto q = Query(r.query);
    ASSERT_EQ(Names(q), (std::vector<std::string>{"appid", "expires", "signature"}));
    EXPECT_EQ(q[0].second, "APP-42");
    ExpectExpiry(q[1].second);
    // The application key signs as given, blank included, whereas login signs with the digest of
    // the password.
    EXPECT_EQ(q[2].second,
              Signature("app key", "POST\n" + Md5Base64(r.body) + "\napplication/json\n" +
                                       q[1].second + "\n/v1/device/bind"));

    cloud_.SetReply("/v1/device/bind", Status(403));
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP-42", "k", "sn"), -1);
    cloud_.ClearRequests();
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP-42", "k", nullptr), -1);
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP-42", nullptr, "sn"), -1);
    // An id with '&' would add a member to the query, so it is refused just like such an e-mail.
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP&x=1", "k", "sn"), -1);
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x#", "APP", "k", "sn"), -1);
    EXPECT_EQ(cloud_.RequestCount(), 0u);
}

// ---- lists -------------------------------------------------------------------

std::string DeviceResults(int n) {
    std::string body = "{\"results\":[";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            body += ",";
        body += "{\"device_addr\":\"10.0." + std::to_string(i / 256) + "." +
                std::to_string(i % 256) + "\",\"device_name\":\"" +
                Base64("cam " + std::to_string(i)) + "\",\"sn\":\"SN" + std::to_string(i) +
                "\",\"state\":" + std::to_string(i % 2) + "}";
    }
    return body + "]}";
}

// Checks the signed list request and returns its decoded body.
std::string CheckListRequest(const HttpRequestRecord& r, const std::string& path,
                             const std::string& app_id, const std::string& app_key,
                             const std::string& email) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, path);
    const auto q = Query(r.query);
    EXPECT_EQ(Names(q),
              (std::vector<std::string>{"appid", "expires", "signature", "body", "email"}));
    // The indexes below need five members. ASSERT cannot be used in a function that returns a
    // value, so the check above only records the failure and this line leaves.
    if (q.size() != 5)
        return std::string();
    EXPECT_EQ(q[0].second, app_id);
    EXPECT_EQ(q[4].second, email);
    // Only the signature is escaped; the signed resource holds body and e-mail.
    const std::string resource = path + "?body=" + q[3].second + "&email=" + email;
    // The two empty lines stand where a POST has its body digest and content type.
    EXPECT_EQ(q[2].second, Signature(app_key, "GET\n\n\n" + q[1].second + "\n" + resource));
    // Decoded, so that the callers can compare the filter as readable JSON.
    return Unbase64(q[3].second);
}

TEST_F(CloudCallsTest, DeviceListOfTheAccountAndOfOneCamera) {
    cloud_.SetReply("/v1/drupo/user/device", Json200(DeviceResults(2)));
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    // A null serial number asks for the whole account, which gives an empty "where"; the call
    // further down adds a condition for one serial.
    ASSERT_EQ(
        KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP-42", "key", nullptr, list.get()),
        0);
    EXPECT_EQ(list->nCount, 2);
    EXPECT_STREQ(list->devices[1].szDeviceAddr, "10.0.0.1");
    EXPECT_STREQ(list->devices[1].szDeviceName, "cam 1");
    EXPECT_STREQ(list->devices[1].szSerialNum, "SN1");
    EXPECT_EQ(list->devices[1].nState, 1);
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/device", "APP-42", "key", "user@x"),
              "{\"limit\":128,\"position\":0,\"where\":[]}\n");

    // OnlyRequest() expects a single request, so the first one has to go.
    cloud_.ClearRequests();
    ASSERT_EQ(
        KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP-42", "key", "SN7", list.get()), 0);
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/device", "APP-42", "key", "user@x"),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"sn\",\"oper\":\"eq\","
              "\"value\":\"SN7\"}]}\n");
}

TEST_F(CloudCallsTest, DeviceListKeepsAtMost128Entries) {
    cloud_.SetReply("/v1/drupo/user/device", Json200(DeviceResults(200)));
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    ASSERT_EQ(KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP", "key", "", list.get()), 0);
    // The request asks for 128 at most, but this server sends 200. The copy must stop by itself
    // after index 127, or it would write past the list.
    EXPECT_EQ(list->nCount, 128);
    EXPECT_STREQ(list->devices[127].szSerialNum, "SN127");
    EXPECT_STREQ(list->devices[127].szDeviceAddr, "10.0.0.127");
}

TEST_F(CloudCallsTest, DeviceListFailures) {
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    struct Case {
        const char* name;
        HttpReply reply;
    } cases[] = {{"not json", Json200("<html>")}, {"status 500", Status(500)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud_.SetReply("/v1/drupo/user/device", c.reply);
        // A count left from an earlier call must not survive a failure, or the caller would read
        // old entries as new ones.
        list->nCount = 5;
        EXPECT_EQ(
            KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP", "key", nullptr, list.get()),
            -1);
        EXPECT_EQ(list->nCount, 0);
    }
    // JSON without results: 0, nothing filled.
    cloud_.SetReply("/v1/drupo/user/device", Json200("{\"total\":3}"));
    // Marks an entry to show that only the count is reset; the old entry itself stays.
    list->devices[0].szSerialNum[0] = 'Q';
    list->devices[0].szSerialNum[1] = '\0';
    EXPECT_EQ(KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP", "key", nullptr, list.get()),
              0);
    EXPECT_EQ(list->nCount, 0);
    EXPECT_STREQ(list->devices[0].szSerialNum, "Q");

    // From here on the arguments are refused, including the negative group, and nothing may reach
    // the server.
    cloud_.ClearRequests();
    EXPECT_EQ(KxLPRClient_YELTGetDevice(kHost, port(), nullptr, "APP", "key", nullptr, list.get()),
              -1);
    EXPECT_EQ(KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP", "key", nullptr, nullptr),
              -1);
    EXPECT_EQ(
        KxLPRClient_YELTGetDevice(nullptr, port(), "user@x", "APP", "key", nullptr, list.get()),
        -1);
    EXPECT_EQ(
        KxLPRClient_YELTGetDevice(kHost, port(), "a&email=b", "APP", "key", nullptr, list.get()),
        -1);
    EXPECT_EQ(
        KxLPRClient_YELTGetDeviceByGroupID(kHost, port(), "user@x", "APP", "key", -1, list.get()),
        -1);
    EXPECT_EQ(cloud_.RequestCount(), 0u);
}

TEST_F(CloudCallsTest, DeviceListOfAGroup) {
    cloud_.SetReply("/v1/drupo/user/device", Json200(DeviceResults(1)));
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    // Group 0 is a real group: it is sent as the number 0 and not taken for a missing filter. Only
    // the -1 tried above is refused.
    ASSERT_EQ(
        KxLPRClient_YELTGetDeviceByGroupID(kHost, port(), "user@x", "APP", "key", 0, list.get()),
        0);
    EXPECT_EQ(list->nCount, 1);
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/device", "APP", "key", "user@x"),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"group_id\",\"oper\":\"eq\","
              "\"value\":0}]}\n");
}

TEST_F(CloudCallsTest, DeviceListOfARegionUsesTheRegionAccount) {
    cloud_.SetReply("/v1/drupo/user/device", Json200(DeviceResults(1)));
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    const char region_gb2312[] = "\xb1\xb1\xbe\xa9";  // the capital, GB2312
    // The same two characters take four bytes in GB2312 and six in UTF-8. The filter carries the
    // Base64 of the UTF-8 form.
    const std::string region_utf8 = "\xe5\x8c\x97\xe4\xba\xac";
    ASSERT_EQ(
        KxLPRClient_YELTGetRegionDevice(kHost, port(), "APP", "key", region_gb2312, list.get()), 0);
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/device", "APP", "key", kRegionEmail),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"addr_more_info\",\"oper\":"
              "\"regex\",\"value\":\"" +
                  Base64(region_utf8) + "\"}]}\n");

    // Text that is not GB2312 gives no condition.
    cloud_.ClearRequests();
    // The call still succeeds, but it asks for the region account's devices without a filter. A
    // null region, tried next, is refused instead.
    ASSERT_EQ(KxLPRClient_YELTGetRegionDevice(kHost, port(), "APP", "key", "\xff\xff", list.get()),
              0);
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/device", "APP", "key", kRegionEmail),
              "{\"limit\":128,\"position\":0,\"where\":[]}\n");

    cloud_.ClearRequests();
    EXPECT_EQ(KxLPRClient_YELTGetRegionDevice(kHost, port(), "APP", "key", nullptr, list.get()),
              -1);
    common::test_hook::set_cloud_test_overrides({kAppId, ""});  // no region account
    // The region text is valid here, so the refusal comes from the empty account setting.
    EXPECT_EQ(
        KxLPRClient_YELTGetRegionDevice(kHost, port(), "APP", "key", region_gb2312, list.get()),
        -1);
    EXPECT_EQ(cloud_.RequestCount(), 0u);
}

TEST_F(CloudCallsTest, GroupList) {
    cloud_.SetReply("/v1/drupo/user/group",
                    Json200("{\"results\":[{\"group_id\":7,\"parent_id\":1,\"name\":\"" +
                            Base64("west gate") + "\"}]}"));
    auto list = std::make_unique<KX_LPRC_YELT_GROUP_LIST>();
    ASSERT_EQ(KxLPRClient_YELTGetGroup(kHost, port(), "user@x", "APP", "key", list.get()), 0);
    // Must stop the test on failure, because the checks below read the first group.
    ASSERT_EQ(list->nCount, 1);
    EXPECT_EQ(list->groups[0].nGroupId, 7);
    EXPECT_EQ(list->groups[0].nParentId, 1);
    EXPECT_STREQ(list->groups[0].szName, "west gate");
    EXPECT_EQ(CheckListRequest(OnlyRequest(), "/v1/drupo/user/group", "APP", "key", "user@x"),
              "{\"limit\":128,\"position\":0,\"where\":[]}\n");

    cloud_.SetReply("/v1/drupo/user/group", Json200("nope"));
    // As with devices, an unreadable answer sets the count back to 0.
    list->nCount = 3;
    EXPECT_EQ(KxLPRClient_YELTGetGroup(kHost, port(), "user@x", "APP", "key", list.get()), -1);
    EXPECT_EQ(list->nCount, 0);
    EXPECT_EQ(KxLPRClient_YELTGetGroup(kHost, port(), "user@x", "APP", "key", nullptr), -1);
}

TEST_F(CloudCallsTest, NoKeySignatureOrBodyReachesTheLog) {
    // mkdtemp() replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/kx_cloud_log.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The slash is needed because file names are appended directly, here and in the loop below.
    const std::string folder = std::string(tmpl) + "/";
    FileSinkManage::GetInstance()->SetFilePath(folder);
    FileSinkManage::GetInstance()->SetOutputFlag(true);

    // Login succeeds while bind and list fail, so the log is searched after both outcomes.
    cloud_.SetReply("/v1/login", Json200("{\"appid\":\"APP-42\",\"appkey\":\"SECRETKEY\"}"));
    cloud_.SetReply("/v1/device/bind", Status(500));
    cloud_.SetReply("/v1/drupo/user/device", Status(500));
    char id[64];
    char key[64];
    EXPECT_EQ(KxLPRClient_YELTGetAppKeyAndID(kHost, port(), "user@x", "hunter2", id, sizeof id, key,
                                             sizeof key),
              0);
    EXPECT_EQ(KxLPRClient_YELTBindDevice(kHost, port(), "user@x", "APP-42", "SECRETKEY", "SN1"),
              -1);
    auto list = std::make_unique<KX_LPRC_YELT_DEVICE_LIST>();
    EXPECT_EQ(KxLPRClient_YELTGetDevice(kHost, port(), "user@x", "APP-42", "SECRETKEY", "SN1",
                                        list.get()),
              -1);
    // Logging ends before the files are read and deleted. The log manager is shared by the
    // process, so its path is set back for the tests that follow.
    FileSinkManage::GetInstance()->SetOutputFlag(false);
    FileSinkManage::GetInstance()->DestoryAllSink();
    FileSinkManage::GetInstance()->SetFilePath("./");

    std::string logged;
    if (DIR* dir = opendir(tmpl)) {
        while (dirent* e = readdir(dir)) {
            // Skips "." and "..". The files are deleted as they are read, because rmdir() removes
            // only an empty folder.
            if (e->d_name[0] == '.')
                continue;
            const std::string path = folder + e->d_name;
            std::ifstream in(path, std::ios::binary);
            logged.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            unlink(path.c_str());
        }
        closedir(dir);
    }
    rmdir(tmpl);
    // Without this check an empty log would pass the search below.
    EXPECT_NE(logged.find("status 500"), std::string::npos) << "the failures are logged";
    // Base64 turns three bytes into four characters, so the first eight depend only on the first
    // six bytes of the list body. Later characters and the padding would differ in the real,
    // longer body and never match.
    std::vector<std::string> secrets = {"hunter2",   Md5Base64("hunter2"),
                                        "SECRETKEY", "signature",
                                        "\"sn\"",    Base64("{\"limit\"").substr(0, 8)};
    // Adds the signatures and bodies that were really sent, since their values change with the
    // expiry time.
    for (const HttpRequestRecord& r : cloud_.Requests()) {
        for (const auto& m : Query(r.query)) {
            if (m.first == "signature" || m.first == "body")
                secrets.push_back(m.second);
        }
    }
    for (const std::string& secret : secrets)
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in:\n" << logged;
}

// ---- port conversion and HTTP information -----------------------------------

TEST(CloudPortConversion, AsksTheLocatingService) {
    kxtest::FakeCloud cloud("127.0.0.82");
    ASSERT_TRUE(cloud.Start());
    // The public address holds both host and port; the call has to split it at the colon into its
    // two results.
    cloud.Map("SN5", 8131, "203.0.113.9:18131");
    char address[32] = {};
    unsigned short public_port = 0;
    EXPECT_EQ(KxLPRClient_ConvertYELTNetworkParam("127.0.0.82", cloud.port(), "SN5", 8131, address,
                                                  &public_port),
              0);
    EXPECT_STREQ(address, "203.0.113.9");
    EXPECT_EQ(public_port, 18131);
    // The serial is known but this port is not mapped, so the lookup must match both.
    EXPECT_EQ(KxLPRClient_ConvertYELTNetworkParam("127.0.0.82", cloud.port(), "SN5", 8557, address,
                                                  &public_port),
              -1);
    cloud.Stop();
}

// A session whose address a test changes.
class InfoDevice : public kxtest::StubDevice {
  public:
    explicit InfoDevice(int handle) : StubDevice(handle, std::string(), true) {}
    // Reads the member at each call, so a test can change the address while the session is
    // registered.
    std::string GetDeviceIp() override { return address; }
    std::string address = "203.0.113.9";
};

TEST(CloudHttpInfo, CopiesOnlyWhatFitsTheBuffer) {
    constexpr int kHandle = 7101;
    auto device = std::make_shared<InfoDevice>(kHandle);
    auto hardware = std::make_shared<kxtest::StubHardwareParamModule>();
    hardware->http_address = device->address;
    hardware->http_port = 18080;
    auto* registry = kxsdk::session::SessionManager::instance();
    ASSERT_TRUE(registry->put_session(kHandle, device));

    char buffer[64];
    int http_port = 0;
    // The session exists and is connected, but it has no hardware module yet. That is attached
    // only after this check.
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, sizeof buffer, &http_port), -1)
        << "no module";
    device->SetHardware(hardware);

    struct Case {
        int size;
        int expected;
    } cases[] = {{32, 0}, {12, 0}, {11, -1}, {1, -1}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The marks tell a refusal that wrote nothing from one that left part of an address or the
        // port.
        std::memset(buffer, 'z', sizeof buffer);
        http_port = 1;
        EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, c.size, &http_port), c.expected);
        if (c.expected == 0) {
            EXPECT_STREQ(buffer, "203.0.113.9");
            EXPECT_EQ(http_port, 18080);
        } else {
            EXPECT_EQ(buffer[0], 'z') << "untouched";
            EXPECT_EQ(http_port, 1);
        }
    }

    // A size of 0 or less means 32 bytes.
    device->address = hardware->http_address = std::string(32, '1');
    // 32 characters need 33 bytes, one too many for the default; the 31 tried next just fit. Both
    // addresses change together, so the session and its module agree.
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, 0, &http_port), -1);
    device->address = hardware->http_address = std::string(31, '1');
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, 0, &http_port), 0);
    // An address longer than any buffer is refused before the module copies it.
    device->address = std::string(300, '1');
    // The module still holds the 31-character address, which would fit. The unchanged call count
    // shows that the session's own address was measured first.
    const int calls = hardware->http_info_calls;
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, sizeof buffer, &http_port), -1);
    EXPECT_EQ(hardware->http_info_calls, calls);

    device->address = hardware->http_address = "10.1.1.1";
    // Each remaining failure is tried by itself: the module's result is set back to 0 before the
    // link is cut, and the last call uses a handle that was never registered.
    hardware->http_info_result = -1;
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, sizeof buffer, &http_port), -1);
    hardware->http_info_result = 0;
    device->connected = false;
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle, buffer, sizeof buffer, &http_port), -1);
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(kHandle + 1, buffer, sizeof buffer, &http_port), -1);
    // The registry is a single shared object, so the session would otherwise stay registered for
    // later tests.
    registry->Close(kHandle);
}

}  // namespace
