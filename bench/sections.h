// The benchmark sections. Each adds its rows (figure, baseline, ratio) to the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"

namespace kxtest {
class FakeCamera;
}
namespace kxsdk {
namespace session {
class lpr_device;
}
}  // namespace kxsdk

namespace kxbench {

struct Options {
    double seconds = 2.0;  // length of each timed phase
    std::vector<int> scale_sizes{64, 256, 1024};
    double idle_seconds = 15.0;  // one heartbeat and keep-alive period at production timings
};

// The raw reader's latency at 100 results/s (delivery section), the reference
// for the scale section's latency; NaN until measured.
Percentiles ScaleLatencyBaseline();
void SetScaleLatencyBaseline(const Percentiles& p);

// The library's process-wide parts (registry, dispatcher), up for one section.
class LibraryScope {
  public:
    LibraryScope();
    ~LibraryScope();
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// The fake camera on 127.0.0.<host> with a free HTTP and channel port.
std::unique_ptr<kxtest::FakeCamera> StartCamera(int host);
// A logged-in session on the camera, or null.
std::shared_ptr<kxsdk::session::lpr_device> LoginTo(kxtest::FakeCamera& camera);

void RunRoundTrip(const Options& options, Table& table);
void RunDelivery(const Options& options, Table& table);
void RunScale(const Options& options, Table& table);
// The fake-camera child of the scale section (kx_bench --fake-cameras N --shm-fd FD).
int RunFakeCameras(int count, int shm_fd);

}  // namespace kxbench
