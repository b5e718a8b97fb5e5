// The real HTTP time-out: a silent device is given up after 6 seconds.
#include <gtest/gtest.h>

#include <chrono>

#include "http/kx_http.h"
#include "support/fake_http_device.h"
#include "support/wait_until.h"

TEST(KxHttpRealTiming, SilentDeviceIsGivenUpAfterTheTimeOut) {
    kxtest::FakeHttpDevice device;
    ASSERT_TRUE(device.Start("127.0.0.71", 0));
    kxtest::HttpReply held;
    held.hold = true;
    device.SetReply("/vb.htm", held);
    kxsdk::http::KxHttp http;
    const auto start = std::chrono::steady_clock::now();
    // A call that is not given up is let go at 12 s (its answer released).
    bool got = true;
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::seconds(12),
        [&] { got = http.Get("127.0.0.71", device.port(), "/vb.htm?getnetip"); },
        [&] { device.ReleaseHeld(); }))
        << "the call waited for the held answer";
    EXPECT_FALSE(got);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::seconds(5));
    EXPECT_LT(elapsed, std::chrono::seconds(30));
    EXPECT_EQ(http.GetResponseCode(), 0);
    device.ReleaseHeld();
}
