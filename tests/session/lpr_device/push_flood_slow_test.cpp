// A camera pushes large serial data, face snapshots and area counts faster than
// the caller's callback takes them: the session's backlog keeps the process's
// growth bounded (the camera's socket holds the rest) and every push is
// delivered, in order. Real timing: the callback takes 100 ms. The same holds
// for plate results behind a callback that does not return while a thread
// calls the camera again and again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/push_families.h"
#include "support/bounded_thread.h"
#include "support/callback_gate.h"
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
    // The callbacks alone take 40 s.
    const bool all =
        kxtest::WaitUntil([&] { return count.load() == kPushes; }, milliseconds(60000));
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

// Each call lets the session read on to its reply, past the bound; from the
// ceiling (128 MiB of results here) no call is sent, and a call sent before
// reads on no further than the limit (144 MiB): the process grows by little
// more than that, though the calls go on for as long as the callback is stuck.
class CallsBehindAStuckPlateCallbackTest : public kxtest::IoFixture {
  protected:
    // The plate callback: the warm-up result (id 0) passes, the rest wait for
    // the gate.
    static int OnPlate(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                       KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                       const KX_LPRC_IMAGE_INFO* clip) {
        auto* self = static_cast<CallsBehindAStuckPlateCallbackTest*>(user);
        if (plate->uId == 0) {
            self->warmed_ = true;
            return 0;
        }
        return kxtest::GatedPlateCallback(handle, &self->gate_, plate, count, type, full, clip);
    }
    void TearDown() override {
        gate_.Open();
        stop_ = true;
        if (caller_)
            caller_->Join();
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
        IoFixture::TearDown();
    }

    kxtest::CallbackGate gate_;
    std::atomic<bool> warmed_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> pushed_all_{false};
    std::atomic<int> failed_{0};  // calls of the caller thread that failed
    std::unique_ptr<kxtest::BoundedThread> caller_;
    std::thread pusher_;
};

TEST_F(CallsBehindAStuckPlateCallbackTest, GrowthStopsByTheLimitThenEveryResultInOrder) {
    constexpr int kResults = 1500;
    constexpr size_t kImage = size_t{1024} * 1024;
    constexpr size_t kCeilingBytes = 2 * common::Backlog::kMaxBytes;
    constexpr size_t kLimitBytes = common::Backlog::kLimitBytes;
    constexpr long kMaxPlateGrowthKb = 256L * 1024;
    StartIoCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    plate_->SetPlateInfoCallBack(&OnPlate, this, 1);
    const std::string image(kImage, 'f');
    // The threads below may outlive the case's body: what they use is theirs.
    const auto body = [image](int id) {
        kxtest::PlateJson p;
        p.id = id;
        p.full_size = static_cast<long long>(kImage);
        return kxtest::PlateResultBody(kxtest::PlateResultJson(p), image);
    };
    // The baseline after one result has gone all the way.
    ASSERT_TRUE(results_->PushPlate(body(0)));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return warmed_.load(); }));
    const long before_kb = kxtest::StatusKb("VmRSS");
    ASSERT_GT(before_kb, 0);
    kxtest::ResetPeakResident();

    common::test_hook::mutable_timings().request_second_ms = 100;  // a call waits 400 ms
    // Each call waits 400 ms at most: the thread ends soon after it is told to.
    caller_ = std::make_unique<kxtest::BoundedThread>([this] {
        while (!stop_.load()) {
            int value = 0;
            if (KxLPRClient_GetGPIOValue(handle_, 1, &value) != 0)
                ++failed_;
        }
    });
    pusher_ = std::thread([this, body] {
        for (int id = 1; id <= kResults; ++id) {
            if (!results_->PushPlate(body(id)))
                return;
        }
        pushed_all_ = true;
    });
    const auto queued_bytes = [&] { return session_->result_backlog()->Bytes(); };
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return queued_bytes() >= kCeilingBytes; }, milliseconds(10000)))
        << queued_bytes() << " bytes queued";
    // Still there three failed calls later (held back at the ceiling): without
    // a ceiling every result would have been read by now.
    const int failed_before = failed_.load();
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return pushed_all_.load() || failed_.load() >= failed_before + 3; },
                          milliseconds(10000)));
    EXPECT_LT(queued_bytes(), kLimitBytes + kImage);
    EXPECT_FALSE(pushed_all_.load());

    gate_.Open();
    const bool all =
        kxtest::WaitUntil([&] { return gate_.Count() == size_t{kResults}; }, milliseconds(30000));
    EXPECT_TRUE(all) << gate_.Count() << " of " << kResults;
    if (all) {
        EXPECT_TRUE(kxtest::WaitUntil([&] { return pushed_all_.load(); }));
    }
    stop_ = true;
    caller_->Join();
    if (!pushed_all_.load())
        camera_->framed().CloseConnections();  // a blocked push gives up
    pusher_.join();
    const std::vector<int> seen = gate_.Seen();
    ASSERT_EQ(seen.size(), size_t{kResults});
    for (int i = 0; i < kResults; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
    const long growth_kb = kxtest::StatusKb("VmHWM") - before_kb;
    RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
    EXPECT_LT(growth_kb, kMaxPlateGrowthKb);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
}

}  // namespace
