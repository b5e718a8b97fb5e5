// A test of the parking-guidance exports: the library set up through
// KxPGS_Sdk_SetUp with short HTTP time-outs, and a fake parking device on one
// loopback address, opened through KxPGS_Sdk_Open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "support/fake_parking_device.h"

namespace kxtest {

class ParkingExportTest : public ::testing::Test {
  protected:
    // address: 127.0.0.N; port 0 picks a free one.
    ParkingExportTest(const std::string& address, uint16_t port) : address_(address), port_(port) {}

    void SetUp() override {
        auto& t = common::test_hook::mutable_timings();
        t.http_timeout_ms = 1500;
        t.dispatcher_stop_wait_ms = 2000;
        ASSERT_EQ(KxPGS_Sdk_SetUp(), 0);
        ASSERT_TRUE(StartDevice());
    }
    void TearDown() override {
        KxPGS_Sdk_CleanUp();
        device_.reset();
        common::test_hook::reset_timings();
    }
    // A fresh device (the probe answers 404, or names board_type).
    bool StartDevice(int board_type = -1) {
        FakeParkingOptions o;
        o.address = address_;
        o.port = port_;
        o.board_type = board_type;
        device_.reset();
        device_ = std::make_unique<FakeParkingDevice>(o);
        return device_->Start();
    }
    long Open() { return KxPGS_Sdk_Open(address_.c_str(), device_->port(), "admin", "123456"); }
    // Opened, with the requests of the open forgotten.
    long Opened() {
        const long handle = Open();
        device_->http().ClearRequests();
        return handle;
    }

    std::string address_;
    uint16_t port_;
    std::unique_ptr<FakeParkingDevice> device_;
};

}  // namespace kxtest
