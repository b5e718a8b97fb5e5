#include <gtest/gtest.h>

#include <chrono>

#include "simulated_camera.h"
#include "support/wait_until.h"

namespace {

// The periodic results, on real time: one a second without any trigger.
TEST(SimulatedCameraSlow, IntervalPushesResultsWithoutTriggers) {
    kxsim::SimOptions options;
    options.address = "127.0.0.182";
    options.http_port = 0;
    options.tcp_port = 0;
    options.password = "pw";
    options.interval_seconds = 1;
    kxsim::SimulatedCamera camera(options);
    ASSERT_TRUE(camera.Start());
    EXPECT_TRUE(kxtest::WaitUntil([&] { return camera.PushedCount() >= 2; },
                                  std::chrono::milliseconds(5000)));
    camera.Stop();
}

}  // namespace
