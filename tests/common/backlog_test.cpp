// The backlog's half mark: a producer waiting at the bound goes on, and the
// drained callback first runs, once exactly half the bound is left, by results
// and by bytes alike.
#include "common/backlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/bounded_thread.h"
#include "support/thread_state.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

struct HalfCase {
    const char* name;
    size_t results;  // queued, each of bytes: the bound
    size_t bytes;
    size_t to_half;  // how many must end for the backlog to be halved
};

void PrintTo(const HalfCase& c, std::ostream* os) {
    *os << c.name;
}

class BacklogHalfTest : public ::testing::TestWithParam<HalfCase> {};

TEST_P(BacklogHalfTest, AWaiterAtTheBoundGoesOnOnceExactlyHalfIsLeft) {
    const HalfCase& c = GetParam();
    std::atomic<int> drained{0};
    auto backlog = std::make_shared<common::Backlog>([&] { ++drained; });
    std::vector<common::BacklogTicket> tickets;
    for (size_t i = 0; i < c.results; ++i)
        tickets.emplace_back(backlog, c.bytes);
    ASSERT_TRUE(backlog->Full());
    std::atomic<int> tid{0};
    std::atomic<bool> went_on{false};
    // A wake-up that is lost leaves it waiting: the case stops at the join.
    kxtest::BoundedThread producer([&] {
        tid = kxtest::ThisThreadId();
        backlog->WaitForRoom();
        went_on = true;
    });
    // Asleep in the wait: a result that ends from here on is seen by it.
    const bool waiting = kxtest::WaitUntil([&] { return tid.load() != 0; }) &&
                         kxtest::WaitUntilAsleep(tid.load(), milliseconds(5000));
    if (!waiting) {
        ADD_FAILURE() << "the producer did not wait at the bound";
        tickets.clear();  // lets it go
        producer.Join();
        return;
    }
    // Ends results, newest first, until count have ended.
    size_t ended = 0;
    auto end_to = [&](size_t count) {
        for (; ended < count; ++ended)
            tickets[c.results - 1 - ended].Reset();
    };
    end_to(c.to_half - 1);
    EXPECT_EQ(drained.load(), 0);
    // One short of half: the producer still waits.
    EXPECT_FALSE(kxtest::WaitUntil([&] { return went_on.load(); }, milliseconds(100)));
    end_to(c.to_half);
    EXPECT_EQ(drained.load(), 1);
    EXPECT_EQ(backlog->Results(), c.results - c.to_half);
    EXPECT_EQ(backlog->Bytes(), (c.results - c.to_half) * c.bytes);
    const bool in_time = kxtest::WaitUntil([&] { return went_on.load(); }, milliseconds(5000));
    EXPECT_TRUE(in_time) << "the producer still waits at the half mark";
    if (!in_time)
        tickets.clear();  // lets it go, for the join
    producer.Join();
}

INSTANTIATE_TEST_SUITE_P(
    Marks, BacklogHalfTest,
    ::testing::Values(HalfCase{"Results", common::Backlog::kMaxResults, 1,
                               common::Backlog::kMaxResults / 2},
                      // 64 results of 1 MiB: the bytes bind, the count never does.
                      HalfCase{"Bytes", 64, size_t{1} << 20, 32}),
    [](const ::testing::TestParamInfo<HalfCase>& info) { return std::string(info.param.name); });

}  // namespace
