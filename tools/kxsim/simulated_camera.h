// The simulated LPR camera: the test kit's fake camera (web login, keep-alive,
// probe, framed channel with heartbeats, result subscription) plus triggers
// that push plate results with drawn pictures to every subscribed connection.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "plate_picture.h"
#include "sim_options.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"

namespace kxsim {

// Trigger bits the simulator writes into its results.
constexpr int kAutoTriggerBits = 1;  // the periodic results
constexpr int kSoftTriggerBits = 4;  // forced triggers (control write or TCP "trigger")

// The plate of the n-th result: GB2312 text on the wire (province, letter,
// five letters or digits), its colour index and colour text, and its look.
struct SimulatedPlate {
    std::string license_gb2312;
    int color_index = 1;
    std::string color_gb2312;
    PlateLook look;
};
SimulatedPlate PlateForSerial(int serial);

// One pushed result, as the simulator reports it.
struct PushedResult {
    int id = 0;
    std::string license_gb2312;
    std::string color_gb2312;
    int color_index = 0;
    int trigger_bits = 0;
    std::string time_text;
    size_t full_size = 0;
    size_t clip_size = 0;
    int connections = 0;  // subscribed connections it went to
};

// Text as UTF-8 for a terminal; bytes that do not convert come out as '?'.
std::string Gb2312ToUtf8(const std::string& gb);

class SimulatedCamera {
  public:
    using Listener = std::function<void(const PushedResult&)>;

    explicit SimulatedCamera(const SimOptions& options);
    ~SimulatedCamera();
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    // Called on the simulator's worker thread after each push; set before Start.
    void SetListener(Listener listener) { listener_ = std::move(listener); }

    bool Start();  // false when a port cannot be bound
    void Stop();

    // Queues one result, as a forced trigger does.
    void Trigger(int trigger_bits);
    int PushedCount() const;

    kxtest::FakeCamera& camera() { return camera_; }

  private:
    static kxtest::FakeCameraOptions CameraOptions(const SimOptions& options);
    kxtest::HttpReply ControlWrite(const kxtest::HttpRequestRecord& request);
    void Run();
    PushedResult PushOne(int trigger_bits);

    SimOptions options_;
    kxtest::FakeCamera camera_;
    kxtest::FakeCameraResults results_;
    Listener listener_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> pending_;
    bool stop_ = false;
    int next_id_;
    int pushed_ = 0;
    std::thread worker_;
};

}  // namespace kxsim
