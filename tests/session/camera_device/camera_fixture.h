// A video camera session against a fake framed device on one loopback address,
// with the library's registry and dispatcher running and shortened timings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "session/camera_device/camera_device.h"
#include "session/session_manager.h"
#include "support/fake_framed_device.h"
#include "support/fast_timings.h"

namespace kxtest {

class CameraFixture : public FastTimingsTest {
  protected:
    explicit CameraFixture(const char* address) : address_(address) {}

    void SetUp() override {
        FastTimingsTest::SetUp();
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        device_ = std::make_unique<FakeFramedDevice>(address_);
        ASSERT_TRUE(device_->Start());
    }
    void TearDown() override {
        sessions_.clear();
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        if (device_)
            device_->Stop();
        FastTimingsTest::TearDown();
    }

    // A session aimed at the fake's port, kept until the test ends.
    std::shared_ptr<kxsdk::session::camera_device> NewSession() {
        auto s = std::make_shared<kxsdk::session::camera_device>();
        s->SetTcpPort(device_->port());
        sessions_.push_back(s);
        return s;
    }
    // Logged in with its modules; null (and a failure) when the login fails.
    std::shared_ptr<kxsdk::session::camera_device> Opened() {
        auto s = NewSession();
        if (s->Login(address_.c_str(), 80, "admin", "123456") == 0) {
            ADD_FAILURE() << "login failed";
            return nullptr;
        }
        s->GeneratorModule(0);
        return s;
    }

    std::string address_;
    std::unique_ptr<FakeFramedDevice> device_;
    std::vector<std::shared_ptr<kxsdk::session::camera_device>> sessions_;
};

}  // namespace kxtest
