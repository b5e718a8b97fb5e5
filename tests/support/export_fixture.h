// A test of the exported interface: the library started and stopped through
// KxLPRClient_Setup/Cleanup with shortened timings, and fake cameras opened
// through the exported open call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "support/fake_camera.h"

namespace kxtest {

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& t = common::test_hook::mutable_timings();
        t.keepalive_period_ms = 60;
        t.http_timeout_ms = 1500;
        t.heartbeat_period_ms = 100;
        t.connect_wait_ms = 500;
        t.request_second_ms = 100;
        t.dispatch_delay_second_ms = 60;
        t.dispatcher_stop_wait_ms = 2000;
        ASSERT_EQ(KxLPRClient_Setup(), 0);
    }
    void TearDown() override {
        KxLPRClient_Cleanup();
        common::test_hook::reset_timings();
    }

    // A started camera on address (127.0.0.N) with a free TCP port.
    std::unique_ptr<FakeCamera> Camera(const std::string& address, int board_type = 13,
                                       bool keeps_white_list = false) {
        FakeCameraOptions o;
        o.address = address;
        o.tcp_port = 0;
        o.board_type = board_type;
        o.keeps_white_list = keeps_white_list;
        auto camera = std::make_unique<FakeCamera>(o);
        if (!camera->Start())
            return nullptr;
        return camera;
    }
    static long Open(FakeCamera& camera) {
        return KxLPRClient_OpenEx2(camera.address().c_str(), camera.http_port(), "admin", "123456",
                                   0, camera.tcp_port());
    }
};

}  // namespace kxtest
