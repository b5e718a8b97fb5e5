// A configuration test through the exported interface: one fake camera opened
// with KxLPRClient_OpenEx2, its reply table cleared of what the open asked, and
// helpers to script and read the table.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/export_fixture.h"
#include "support/fake_camera_table.h"

namespace kxtest {

class ConfigExportTest : public ExportTest {
  protected:
    explicit ConfigExportTest(const FastTimings& timings = FastTimings()) : ExportTest(timings) {}
    // Opens a camera on address (127.0.0.N); keeps_white_list gives device kind 1.
    void OpenCamera(const std::string& address, bool keeps_white_list = false) {
        camera_ = Camera(address, 13, keeps_white_list);
        ASSERT_NE(camera_, nullptr);
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
        // The open returns once the kernel has taken the channel's connect; the
        // fake takes it a little later, and pushes need it.
        ASSERT_TRUE(camera_->framed().WaitForAccepted(1, std::chrono::milliseconds(5000)));
        table().ClearLog();
    }
    void TearDown() override {
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        handle_ = 0;
        camera_.reset();
        ExportTest::TearDown();
    }

    FakeCameraTable& table() { return camera_->table(); }
    // The web targets the table received since the last call, and clears them.
    std::vector<std::string> Sent() {
        std::vector<std::string> targets = table().Targets();
        table().ClearLog();
        return targets;
    }
    // One CGI setting answered "OK" (or the given body).
    void Accept(const std::string& target, const std::string& body = "OK\n") {
        table().SetCgi(target, 200, body);
    }

    std::unique_ptr<FakeCamera> camera_;
    long handle_ = 0;
};

}  // namespace kxtest
