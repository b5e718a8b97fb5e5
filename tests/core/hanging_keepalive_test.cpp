// Cameras whose keep-alive answer never comes must not hold up the others:
// opening and closing a healthy camera meanwhile takes well under a second.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "KxLPRSDK.h"
#include "support/export_fixture.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

class HangingKeepAliveTest : public kxtest::ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        // A hanging keep-alive lasts the whole request time-out.
        common::test_hook::mutable_timings().http_timeout_ms = 4000;
    }
    void TearDown() override {
        for (auto& c : hanging_)
            c->SetSilent(false);
        for (long h : handles_)
            KxLPRClient_Close(h);
        ExportTest::TearDown();
    }
    std::vector<std::unique_ptr<kxtest::FakeCamera>> hanging_;
    std::vector<long> handles_;
};

TEST_F(HangingKeepAliveTest, HealthyCameraOpensAndClosesWithinASecond) {
    for (const char* address : {"127.0.0.28", "127.0.0.29", "127.0.0.30", "127.0.0.47"}) {
        auto camera = Camera(address);
        ASSERT_TRUE(camera);
        const long handle = Open(*camera);
        ASSERT_NE(handle, 0);
        handles_.push_back(handle);
        camera->SetSilent(true);
        hanging_.push_back(std::move(camera));
    }
    // Keep-alive requests are hanging now.
    ASSERT_TRUE(kxtest::WaitUntil([&] {
        size_t held = 0;
        for (auto& c : hanging_)
            held += c->http().HeldCount();
        return held >= 1;
    }));

    auto healthy = Camera("127.0.0.48");
    ASSERT_TRUE(healthy);
    const auto start = Clock::now();
    const long handle = Open(*healthy);
    const auto opened = Clock::now();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    const auto closed = Clock::now();
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    EXPECT_LT(duration_cast<milliseconds>(opened - start).count(), 1000);
    EXPECT_LT(duration_cast<milliseconds>(closed - opened).count(), 1000);
}

}  // namespace
