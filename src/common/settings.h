// The library's settings: compiled in from the build, no file, no environment
// variable. Values here are secrets or device-facing constants and are never logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace common {

struct Settings {
    std::string credential_seed;  // 6 bytes, must equal the cameras' seed
    std::string sql_user;         // camera SQL service account
    std::string sql_password;
    std::string talk_token;          // talk "userinfo" token
    std::string cloud_app_id;        // empty: cloud calls that need it fail
    std::string cloud_region_email;  // empty: region listing fails
    std::string ca_bundle;           // empty: the system CA bundle
};

// The one accessor.
const Settings& settings();

// Timings of the library's mechanisms, in milliseconds. The defaults are the
// production values; only tests change them, through the hook below.
struct Timings {
    std::atomic<int64_t> heartbeat_period_ms{15000};       // channel heartbeat tick
    std::atomic<int64_t> connect_wait_ms{5000};            // TCP connect outcome wait
    std::atomic<int64_t> request_second_ms{1000};          // one "second" of a request time-out
    std::atomic<int64_t> keepalive_period_ms{15000};       // LPR session keep-alive timer
    std::atomic<int64_t> dispatcher_idle_wait_ms{10000};   // idle worker wait
    std::atomic<int64_t> dispatcher_stop_wait_ms{30000};   // Stop's bound on busy workers
    std::atomic<int64_t> dispatch_delay_second_ms{1000};   // one "second" of a run item delay
    std::atomic<int64_t> thread_start_wait_ms{2000};       // BasicThread::Start report wait
    std::atomic<int64_t> http_timeout_ms{6000};            // HTTP request time-out
    std::atomic<int64_t> near_disconnect_ms{2000};         // "second disconnect soon after" window
    std::atomic<int64_t> reconnect_delay_second_ms{1000};  // one "second" of reconnect back-off
};

const Timings& timings();

// Test hook: not exported from the shared library; only tests link it.
namespace test_hook {
Timings& mutable_timings();
void reset_timings();
}  // namespace test_hook

}  // namespace common
