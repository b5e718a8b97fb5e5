/*
 * Holds the process-wide settings, timings, test switches and overrides, each in a function-local
 * static that is built on first use. Timings and switches are atomics and are read without a lock.
 * The override structs contain strings, so one mutex covers them and readers receive copies. The
 * test_hook setters write the same objects that the public accessors read, so a change takes
 * effect at the next read.
 */
#include "common/settings.h"

#include "settings_values.h"

#include <mutex>

namespace common {

const Settings& settings() {
    // The values are matched to the members of Settings by position. All are strings, so an order
    // that differs from the struct would still compile.
    static const Settings s{KX_SETTING_CREDENTIAL_SEED, KX_SETTING_SQL_USER,
                            KX_SETTING_SQL_PASSWORD,    KX_SETTING_TALK_TOKEN,
                            KX_SETTING_CLOUD_APP_ID,    KX_SETTING_CLOUD_REGION_EMAIL,
                            KX_SETTING_CA_BUNDLE};
    return s;
}

namespace {
Timings& timings_instance() {
    static Timings t;
    return t;
}

TestSwitches& switches_instance() {
    static TestSwitches s;
    return s;
}

// Guards both override structs. It is not recursive, so a function holding it must not call
// another that takes it.
std::mutex& overrides_mutex() {
    static std::mutex m;
    return m;
}

HttpTestOverrides& overrides_instance() {
    static HttpTestOverrides o;
    return o;
}

CloudTestOverrides& cloud_overrides_instance() {
    static CloudTestOverrides o;
    return o;
}
}  // namespace

const Timings& timings() {
    return timings_instance();
}

const TestSwitches& test_switches() {
    return switches_instance();
}

HttpTestOverrides http_test_overrides() {
    std::lock_guard<std::mutex> g(overrides_mutex());
    // The returned copy is complete before the guard releases the mutex, so the caller never sees
    // a half-replaced struct.
    return overrides_instance();
}

std::string cloud_app_id() {
    std::lock_guard<std::mutex> g(overrides_mutex());
    // A reference into the shared struct, valid only under the lock; the returned string is built
    // before the lock is released.
    const std::string& o = cloud_overrides_instance().app_id;
    return o.empty() ? settings().cloud_app_id : o;
}

std::string cloud_region_email() {
    std::lock_guard<std::mutex> g(overrides_mutex());
    const std::string& o = cloud_overrides_instance().region_email;
    return o.empty() ? settings().cloud_region_email : o;
}

namespace {
std::atomic<FaultHook> g_fault_hook{nullptr};
}  // namespace

void FaultPoint(const char* point) {
    // The pointer is loaded once and called through the local, so a hook cleared in between cannot
    // turn the call into one through null. The acquire pairs with the release in set_fault_hook.
    if (FaultHook hook = g_fault_hook.load(std::memory_order_acquire))
        hook(point);
}

namespace test_hook {
void set_fault_hook(FaultHook hook) {
    g_fault_hook.store(hook, std::memory_order_release);
}
Timings& mutable_timings() {
    return timings_instance();
}
TestSwitches& mutable_switches() {
    return switches_instance();
}
void set_http_test_overrides(const HttpTestOverrides& overrides) {
    std::lock_guard<std::mutex> g(overrides_mutex());
    overrides_instance() = overrides;
}
void set_cloud_test_overrides(const CloudTestOverrides& overrides) {
    std::lock_guard<std::mutex> g(overrides_mutex());
    cloud_overrides_instance() = overrides;
}
void reset_timings() {
    Timings& t = timings_instance();
    // A fresh object carries the defaults from the member initialisers, so the numbers stand in
    // one place. Atomics cannot be copied as a whole struct, hence the store per field; a field
    // added to Timings needs its own line here. A thread reading meanwhile can see a mix of old
    // and restored values.
    const Timings defaults;
    t.heartbeat_period_ms = defaults.heartbeat_period_ms.load();
    t.connect_wait_ms = defaults.connect_wait_ms.load();
    t.request_second_ms = defaults.request_second_ms.load();
    t.keepalive_period_ms = defaults.keepalive_period_ms.load();
    t.dispatcher_idle_wait_ms = defaults.dispatcher_idle_wait_ms.load();
    t.dispatcher_stop_wait_ms = defaults.dispatcher_stop_wait_ms.load();
    t.dispatch_delay_second_ms = defaults.dispatch_delay_second_ms.load();
    t.thread_start_wait_ms = defaults.thread_start_wait_ms.load();
    t.http_timeout_ms = defaults.http_timeout_ms.load();
    t.near_disconnect_ms = defaults.near_disconnect_ms.load();
    t.reconnect_delay_second_ms = defaults.reconnect_delay_second_ms.load();
    t.upload_timeout_ms = defaults.upload_timeout_ms.load();
    t.search_select_wait_ms = defaults.search_select_wait_ms.load();
    t.search_rejoin_ms = defaults.search_rejoin_ms.load();
    t.search_retry_backoff_ms = defaults.search_retry_backoff_ms.load();
    t.lost_fetch_period_ms = defaults.lost_fetch_period_ms.load();
    t.sql_poll_ms = defaults.sql_poll_ms.load();
    switches_instance().multicast_loop = false;
    switches_instance().sql_wlist_port = 0;
    switches_instance().sql_record_port = 0;
    // Each of these setters takes the overrides mutex itself, so it must not be held here.
    set_http_test_overrides(HttpTestOverrides{});
    set_cloud_test_overrides(CloudTestOverrides{});
    set_fault_hook(nullptr);
}
}  // namespace test_hook

}  // namespace common
