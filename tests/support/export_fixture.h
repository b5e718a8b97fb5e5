// A test of the exported interface: the library started and stopped through
// KxLPRClient_Setup/Cleanup with shortened timings, and fake cameras opened
// through the exported open call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "support/fast_timings.h"
#include "support/fake_camera.h"

namespace kxtest {

class ExportTest : public FastTimingsTest {
  protected:
    explicit ExportTest(const FastTimings& timings = FastTimings()) : FastTimingsTest(timings) {}
    void SetUp() override {
        FastTimingsTest::SetUp();
        ASSERT_EQ(KxLPRClient_Setup(), 0);
    }
    void TearDown() override {
        KxLPRClient_Cleanup();
        FastTimingsTest::TearDown();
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
