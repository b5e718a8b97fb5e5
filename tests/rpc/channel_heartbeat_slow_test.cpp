// The heartbeat at its production period: a silent device is reported lost on
// the second 15-second tick.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "common/settings.h"
#include "rpc/channel.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "support/fake_framed_device.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Keeps each event with the time it was reported, so the test can measure the delay. The mutex is
// public because the test reads seen under it while events may still come in.
class Events : public kxsdk::rpc::Observer {
  public:
    Events() : Observer("connect") {}
    void on_data(const char*, uint32_t, void*) override {}
    void on_event(kxsdk::rpc::RpcEvent event) override {
        std::lock_guard<std::mutex> g(mutex);
        seen.push_back({event, Clock::now()});
    }
    std::mutex mutex;
    std::vector<std::pair<kxsdk::rpc::RpcEvent, Clock::time_point>> seen;
};

TEST(ChannelHeartbeatSlow, SilentDeviceIsReportedOnTheSecondTick) {
    // The 15-second period must be the default one here, not a shortened one set by another test.
    common::test_hook::reset_timings();
    kxsdk::rpc::Service service;
    ASSERT_TRUE(service.Run());
    kxtest::FakeFramedDevice device("127.0.0.41");
    ASSERT_TRUE(device.Start());
    device.SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    // The channel gets only a weak_ptr, so this reference keeps the observer alive, and it must
    // outlive the block below.
    auto events = std::make_shared<Events>();
    {
        // The channel holds a raw pointer to service, so the block ends its life before
        // service.Stop().
        auto channel = std::make_shared<kxsdk::rpc::Channel>(
            &service, std::make_shared<kxsdk::session::TcpSerialize>());
        channel->set_heartbeat(std::make_shared<kxsdk::session::TcpHeartbeat>());
        channel->enable_observer(std::weak_ptr<kxsdk::rpc::Observer>(events));
        // Taken before connecting, so the measured span also holds the connect time. Ticks fall
        // near 15 s and 30 s: a report on the first would fail the 29 s bound.
        const auto t0 = Clock::now();
        ASSERT_TRUE(channel->Construction(device.address().c_str(), device.port()));
        ASSERT_TRUE(kxtest::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> g(events->mutex);
                return !events->seen.empty();
            },
            45000ms));
        std::lock_guard<std::mutex> g(events->mutex);
        EXPECT_EQ(events->seen[0].first, kxsdk::rpc::RPC_DISCONNECTED);
        const auto after = events->seen[0].second - t0;
        EXPECT_GE(after, 29s);  // two 15 s ticks, not one
        EXPECT_LT(after, 45s);
        EXPECT_EQ(device.HeartbeatCount() >= 1, true);
    }
    device.Stop();
    service.Stop();
}

}  // namespace
