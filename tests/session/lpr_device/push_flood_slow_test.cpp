// A camera pushes large serial data, face snapshots and area counts faster than
// the caller's callback takes them: the session's backlog keeps the process's
// growth bounded (the camera's socket holds the rest) and every push is
// delivered, in order. Real timing: the callback takes 100 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/push_families.h"
#include "support/process_memory.h"

namespace {

using kxtest::PushFamily;
using kxtest::PushFamilyNamed;
using std::chrono::milliseconds;

constexpr char kAddress[] = "127.0.0.134";
constexpr int kPushes = 400;
constexpr size_t kFiller = size_t{1000} * 1000;  // about 1 MB a push
constexpr long kMaxGrowthKb = 128L * 1024;

class PushFloodTest : public kxtest::IoFixture,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(PushFloodTest, GrowthStaysBoundedAndEveryPushArrivesInOrder) {
    const PushFamily& family = PushFamilyNamed(GetParam());
    StartIoCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    const std::string filler(kFiller, 'd');
    std::atomic<int> count{0};
    std::atomic<bool> in_order{true};
    // The caller's slow work; pushes must come in order and whole.
    kxtest::PushSink slow = [&](int n, const char* payload, size_t length) {
        std::this_thread::sleep_for(milliseconds(100));
        const int want = ++count;
        if (payload == nullptr || n != want || length != std::to_string(n).size() + 1 + kFiller)
            in_order = false;
    };
    ASSERT_TRUE(family.set(*session_, &slow));
    // The baseline after one push has gone all the way: the channel's receive
    // buffer and the pool have met a push of this size.
    ASSERT_TRUE(camera_->framed().PushFrame(family.push(kxtest::NumberedPayload(1, filler))));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return count.load() == 1; }));
    count = 0;
    const long before_kb = kxtest::StatusKb("VmRSS");
    ASSERT_GT(before_kb, 0);
    kxtest::ResetPeakResident();

    std::thread pusher([&] {
        for (int n = 1; n <= kPushes; ++n) {
            if (!camera_->framed().PushFrame(family.push(kxtest::NumberedPayload(n, filler))))
                break;
        }
    });
    const bool all =
        kxtest::WaitUntil([&] { return count.load() == kPushes; }, milliseconds(100000));
    if (!all)
        camera_->framed().CloseConnections();  // a blocked push gives up
    pusher.join();
    EXPECT_TRUE(all) << count.load() << " of " << kPushes;
    EXPECT_TRUE(in_order.load());
    const long growth_kb = kxtest::StatusKb("VmHWM") - before_kb;
    RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
    EXPECT_LT(growth_kb, kMaxGrowthKb);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PushFloodTest,
                         ::testing::Values("SerialData", "FaceSnapshot", "AreaCount"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
