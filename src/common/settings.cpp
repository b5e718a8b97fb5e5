#include "common/settings.h"

#include "settings_values.h"

namespace common {

const Settings& settings() {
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
}  // namespace

const Timings& timings() {
    return timings_instance();
}

namespace test_hook {
Timings& mutable_timings() {
    return timings_instance();
}
void reset_timings() {
    Timings& t = timings_instance();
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
}
}  // namespace test_hook

}  // namespace common
