/*
 * Copies a fixture's waits into the process-wide settings before a test case and resets them after
 * it, so they hold from SetUp to TearDown.
 */
#include "support/fast_timings.h"

#include "common/settings.h"

namespace kxtest {

void FastTimings::Apply() const {
    auto& t = common::test_hook::mutable_timings();
    t.keepalive_period_ms = keepalive_period_ms;
    t.http_timeout_ms = http_timeout_ms;
    t.heartbeat_period_ms = heartbeat_period_ms;
    t.connect_wait_ms = connect_wait_ms;
    t.request_second_ms = request_second_ms;
    t.dispatch_delay_second_ms = dispatch_delay_second_ms;
    t.dispatcher_stop_wait_ms = dispatcher_stop_wait_ms;
    t.reconnect_delay_second_ms = reconnect_delay_second_ms;
}

// A derived fixture with its own SetUp has to call this one, or its timings are never applied.
void FastTimingsTest::SetUp() {
    timings_.Apply();
}

void FastTimingsTest::TearDown() {
    common::test_hook::reset_timings();
}

}  // namespace kxtest
