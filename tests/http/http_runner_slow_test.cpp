// The real time-out of a request on the HTTP runner: a device that accepts and
// never answers is given up after 6 seconds, while another is answered at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "http/http_runner.h"
#include "support/fake_http_device.h"
#include "support/wait_until.h"

// One runner and one device serve both requests, so the second answer shows that the waiting first
// one blocks nothing. The bounds are loose around the 6 s time-out: given up no earlier than 5 s,
// and seen within 12 s.
TEST(HttpRunnerRealTiming, SilentDeviceIsGivenUpAfterTheTimeOutAloneOfItsRequests) {
    using Clock = std::chrono::steady_clock;
    kxtest::FakeHttpDevice device;
    ASSERT_TRUE(device.Start("127.0.0.19", 0));
    kxtest::HttpReply held;
    held.hold = true;
    device.SetReply("/vb.htm?getnetip", held);
    kxtest::HttpReply ok;
    ok.body = "OK\n";
    device.SetReply("/vb.htm?gethwinfo", ok);
    kxsdk::http::HttpRunner runner;
    const auto start = Clock::now();
    // Both results start at the opposite of what is expected.
    std::atomic<bool> silent_done{false}, silent_result{true}, answered{false}, answer_done{false};
    Clock::duration silent_after{}, answered_after{};
    ASSERT_TRUE(runner.Get("127.0.0.19", device.port(), "/vb.htm?getnetip", "",
                           [&](kxsdk::http::KxHttp&, bool done) {
                               // The plain duration is written before the atomic flag. The test
                               // thread reads it after seeing the flag, which orders the two
                               // without a lock.
                               silent_after = Clock::now() - start;
                               silent_result = done;
                               silent_done = true;
                           }));
    // The first request must be waiting at the device before the second is queued.
    ASSERT_TRUE(device.WaitHeld(1, 3000));
    ASSERT_TRUE(runner.Get("127.0.0.19", device.port(), "/vb.htm?gethwinfo", "",
                           [&](kxsdk::http::KxHttp&, bool done) {
                               answered_after = Clock::now() - start;
                               answered = done;
                               answer_done = true;
                           }));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return silent_done.load() && answer_done.load(); },
                                  std::chrono::seconds(12)));
    EXPECT_FALSE(silent_result.load());
    EXPECT_GE(silent_after, std::chrono::seconds(5));
    EXPECT_TRUE(answered.load());
    EXPECT_LT(answered_after, std::chrono::seconds(5));
    // The done functions hold references to locals, so the runner stops before those go away.
    runner.Stop();
    device.ReleaseHeld();
}
