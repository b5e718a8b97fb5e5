// Replies that never end: the client stops at its reply limit, and the whole
// request's time-out holds however the peer trickles.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "http/curl_common.h"
#include "http/kx_http.h"
#include "support/hostile_http_server.h"

namespace {

using kxsdk::http::KxHttp;
using kxtest::HostileHttpServer;
using kxtest::HostileReply;

const char* const kPeerIp = "127.0.0.24";

struct HostileCase {
    const char* name;
    HostileReply mode;
    int timeout_ms;      // the request's time-out, through the test hook
    int max_elapsed_ms;  // the request must have ended by then
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Far less than any of these peers would send within the time-out, far more
// than the reply limit plus what the socket buffers hold.
constexpr uint64_t kMaxTaken = 64ull * 1024 * 1024;

class HostileReplyTest : public ::testing::TestWithParam<HostileCase> {
  protected:
    void TearDown() override { common::test_hook::reset_timings(); }
};

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

TEST_P(HostileReplyTest, GetFailsBoundedAndInTime) {
    const HostileCase& c = GetParam();
    common::test_hook::mutable_timings().http_timeout_ms = c.timeout_ms;
    HostileHttpServer peer(c.mode);
    ASSERT_TRUE(peer.Start(kPeerIp));

    const auto start = std::chrono::steady_clock::now();
    KxHttp http;
    EXPECT_FALSE(http.Get(kPeerIp, peer.port(), "/vb.htm?getnetip"));
    EXPECT_LT(MsSince(start), c.max_elapsed_ms);
    std::string body;
    http.GetRecvBody(body);
    EXPECT_LE(body.size(), kxsdk::http::kMaxReplyBody);
    std::string head;
    http.GetRecvHead(head);
    EXPECT_LE(head.size(), kxsdk::http::kMaxReplyHead);
    EXPECT_TRUE(peer.WaitAllClosed(2000));
    EXPECT_LT(peer.BytesSent(), kMaxTaken);
}

TEST_P(HostileReplyTest, ProbeFailsBoundedAndInTime) {
    const HostileCase& c = GetParam();
    common::test_hook::mutable_timings().http_timeout_ms = c.timeout_ms;
    HostileHttpServer peer(c.mode);
    ASSERT_TRUE(peer.Start(kPeerIp));

    int state = 0, value = 0;
    char mac[18] = {0}, serial[18] = {0};
    _KX_FS_INFO_EX info{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KxLPRClient_GetHwInfoEx(kPeerIp, peer.port(), &state, mac, serial, &value, &info),
              -1);
    EXPECT_LT(MsSince(start), c.max_elapsed_ms);
    EXPECT_TRUE(peer.WaitAllClosed(2000));
    EXPECT_LT(peer.BytesSent(), kMaxTaken);
}

// The flooding peers must be cut off long before a generous time-out; the
// trickling one by its short time-out.
INSTANTIATE_TEST_SUITE_P(
    Peers, HostileReplyTest,
    ::testing::Values(HostileCase{"EndlessBody", HostileReply::kEndlessBody, 20000, 5000},
                      HostileCase{"HugeBody", HostileReply::kHugeBody, 20000, 5000},
                      HostileCase{"EndlessHeader", HostileReply::kEndlessHeader, 20000, 5000},
                      HostileCase{"Trickle", HostileReply::kTrickle, 300, 1300}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(KxHttpReplyLimit, BodySinkRefusesPastTheLimit) {
    KxHttp http;
    std::string chunk(size_t{1024} * 1024, 'a');
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(kxsdk::http::writeBody(&chunk[0], 1, chunk.size(), &http), chunk.size());
    char one = 'b';
    EXPECT_EQ(kxsdk::http::writeBody(&one, 1, 1, &http), 0u);
    std::string body;
    http.GetRecvBody(body);
    EXPECT_EQ(body.size(), kxsdk::http::kMaxReplyBody);
    // Taking the body makes room again.
    EXPECT_EQ(kxsdk::http::writeBody(&one, 1, 1, &http), 1u);
}

}  // namespace
