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
    // Keep-alive with cameras that accept web requests and never answer: sessions, silent ones.
    int silent_sessions = 256;
    int silent_cameras = 26;
};

// The raw reader's latency at 100 results/s (delivery section), the reference
// for the scale section's latency; NaN until measured.
Percentiles ScaleLatencyBaseline();
void SetScaleLatencyBaseline(const Percentiles& p);

// The library started through KxLPRClient_Setup for one section, cleaned up after.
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

// A session opened as an integrator opens it (KxLPRClient_OpenEx2), and the
// library's session object behind the handle for the internal calls.
struct Opened {
    long handle = 0;
    std::shared_ptr<kxsdk::session::lpr_device> session;
    explicit operator bool() const { return handle > 0 && session != nullptr; }
};
Opened OpenCamera(const std::string& address, uint16_t http_port, uint16_t tcp_port);
// KxLPRClient_Close; the session reference is dropped.
void CloseCamera(Opened& opened);

void RunRoundTrip(const Options& options, Table& table);
void RunDelivery(const Options& options, Table& table);
void RunScale(const Options& options, Table& table);
// The fake-camera child of the scale section (kx_bench --fake-cameras N --shm-fd FD).
int RunFakeCameras(int count, int shm_fd);
// Hostile SQL-service replies, and large white-list pages.
void RunSqlReplies(const Options& options, Table& table);
void RunWhiteListPages(const Options& options, Table& table);
// The fake SQL service child of the sql reply section (kx_bench --fake-sql ADDRESS).
int RunFakeSql(const char* address);

}  // namespace kxbench
