// The library's settings: compiled in from the build, no file, no environment
// variable. Values here are secrets or device-facing constants and are never logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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
    std::atomic<int64_t> upload_timeout_ms{180000};        // file upload transfer time-out
    std::atomic<int64_t> near_disconnect_ms{2000};         // "second disconnect soon after" window
    std::atomic<int64_t> reconnect_delay_second_ms{1000};  // one "second" of reconnect back-off
    std::atomic<int64_t> search_select_wait_ms{4000};      // device search receive wait
    std::atomic<int64_t> search_rejoin_ms{8000};           // device search group re-join period
    std::atomic<int64_t> search_retry_backoff_ms{1000};    // device search socket retry back-off
    std::atomic<int64_t> lost_fetch_period_ms{30000};      // white-list missed-record fetch timer
    std::atomic<int64_t> sql_poll_ms{1000};  // one of the four SQL-service reply polls
};

const Timings& timings();

// Switches and overrides that only tests set; in production they stay off/empty.
struct TestSwitches {
    std::atomic<bool> multicast_loop{false};  // hear our own multicast on this machine
    // The ports a session's SQL services are reached on while it holds their
    // defaults (white list 5566, records 5567); 0: the defaults.
    std::atomic<int> sql_wlist_port{0};
    std::atomic<int> sql_record_port{0};
};
const TestSwitches& test_switches();

// HTTPS in tests: a CA bundle that replaces the setting, and "host:port:address"
// entries that HTTP clients resolve without DNS.
struct HttpTestOverrides {
    std::string ca_bundle;
    std::vector<std::string> resolve;
};
HttpTestOverrides http_test_overrides();  // a copy

// The cloud application id and region-listing e-mail in effect: a non-empty test
// override, else the setting.
struct CloudTestOverrides {
    std::string app_id;
    std::string region_email;
};
std::string cloud_app_id();
std::string cloud_region_email();

// Named points inside library operations where a test makes a fault happen (it
// throws from its hook) or holds a thread until it has set up an order. Costs one
// atomic load; no hook is set in production.
using FaultHook = void (*)(const char* point);
void FaultPoint(const char* point);

// Test hook: not exported from the shared library; only tests link it.
namespace test_hook {
Timings& mutable_timings();
TestSwitches& mutable_switches();
void set_http_test_overrides(const HttpTestOverrides& overrides);
void set_cloud_test_overrides(const CloudTestOverrides& overrides);
void set_fault_hook(FaultHook hook);
// Restores the production timings and clears the switches, overrides and fault hook.
void reset_timings();
}  // namespace test_hook

}  // namespace common
