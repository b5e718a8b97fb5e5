// A logged-in LPR session whose fake camera answers the IO, serial and push
// channel commands, with a way to know that every push sent so far has been
// handled and its callback run.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "session/base_gpio_module.h"
#include "session/lpr_device/results_fixture.h"
#include "support/fake_camera_io.h"

namespace kxtest {

class IoFixture : public ResultsFixture {
  protected:
    void StartIoCamera(const char* address) {
        StartCamera(address);
        if (::testing::Test::HasFatalFailure())
            return;
        // A 4-second request waits 1 s: long enough that a loaded machine does
        // not answer one request into the next one's wait.
        common::test_hook::mutable_timings().request_second_ms = 250;
        InstallCommands(camera_->framed(), IoCommandTable());
    }

    // Pushes an input change that the marker callback counts, and waits for
    // it: pushes before it have been parsed and their worker-0 items have run.
    // Takes over the input-change callback.
    void Settle() {
        auto gpio = session_->GetBaseGpioModule();
        ASSERT_NE(gpio, nullptr);
        gpio->SetGPIORecvCallBack(&IoFixture::Marker, &markers_);
        const int before = MarkerCount();
        ASSERT_TRUE(camera_->framed().PushFrame(GpioTriggerPush(kMarkerInput, kMarkerInput)));
        ASSERT_TRUE(WaitUntil([&] { return MarkerCount() > before; }));
        DrainWorker(0);
    }

  private:
    static constexpr int kMarkerInput = 99;
    struct Markers {
        std::mutex mutex;
        int count = 0;
    };
    // Only the marker's own change counts: an earlier push that reaches this
    // callback says nothing of the marker behind it.
    static void Marker(long, int gpio, int value, void* user) {
        if (gpio != kMarkerInput || value != kMarkerInput)
            return;
        auto* m = static_cast<Markers*>(user);
        std::lock_guard<std::mutex> g(m->mutex);
        ++m->count;
    }
    int MarkerCount() {
        std::lock_guard<std::mutex> g(markers_.mutex);
        return markers_.count;
    }
    Markers markers_;
};

}  // namespace kxtest
