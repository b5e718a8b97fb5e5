// The session timings of the tests: what a camera session, its channel and the
// dispatcher wait for, shortened to tens or hundreds of milliseconds through the
// settings test hook. A fixture takes the defaults or changes a member first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace kxtest {

struct FastTimings {
    int64_t keepalive_period_ms = 60;
    int64_t http_timeout_ms = 1500;
    int64_t heartbeat_period_ms = 100;
    int64_t connect_wait_ms = 500;
    int64_t request_second_ms = 100;  // a 4-second request waits 400 ms
    int64_t dispatch_delay_second_ms = 60;
    int64_t dispatcher_stop_wait_ms = 2000;
    int64_t reconnect_delay_second_ms = 1000;  // the production back-off

    // Sets them all; the production values come back with
    // common::test_hook::reset_timings().
    void Apply() const;
};

// A fixture with the timings above in force for each case.
class FastTimingsTest : public ::testing::Test {
  protected:
    explicit FastTimingsTest(const FastTimings& timings = FastTimings()) : timings_(timings) {}
    void SetUp() override;
    void TearDown() override;

  private:
    FastTimings timings_;
};

}  // namespace kxtest
