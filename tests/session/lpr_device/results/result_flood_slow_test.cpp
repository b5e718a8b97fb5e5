// A camera floods results faster than the caller's callback takes them: the
// session's backlog stays bounded (the camera's socket holds the rest) and
// every result is delivered, in order. Real timing: the callback takes 5 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "session/lpr_device/results_fixture.h"
#include "support/process_memory.h"

namespace {

using std::chrono::milliseconds;

constexpr int kResults = 8000;
constexpr size_t kImageBytes = size_t{250} * 1000;
constexpr long kMaxGrowthKb = 256L * 1024;

struct SlowPlates {
    std::atomic<int> count{0};
    std::atomic<bool> in_order{true};

    static int Callback(long /*handle*/, void* user, const ZR_PlateResult* plate,
                        unsigned int /*count*/, KX_LPRC_RESULT_TYPE /*type*/,
                        const KX_LPRC_IMAGE_INFO* full, const KX_LPRC_IMAGE_INFO* /*clip*/) {
        auto* self = static_cast<SlowPlates*>(user);
        std::this_thread::sleep_for(milliseconds(5));  // the caller's slow work
        const int n = ++self->count;
        if (plate->uId != n || full == nullptr || full->uPitch != kImageBytes)
            self->in_order = false;
        return 0;
    }
};

class ResultFloodTest : public kxtest::ResultsFixture {};

TEST_F(ResultFloodTest, BacklogStaysBoundedAndEveryResultArrives) {
    StartCamera("127.0.0.27");
    ASSERT_FALSE(HasFatalFailure());
    SlowPlates plates;
    plate_->SetPlateInfoCallBack(&SlowPlates::Callback, &plates, 1);
    const std::string image(kImageBytes, 'i');
    const long before_kb = kxtest::StatusKb("VmRSS");
    ASSERT_GT(before_kb, 0);

    std::thread pusher([&] {
        for (int id = 1; id <= kResults; ++id) {
            kxtest::PlateJson p;
            p.id = id;
            p.full_size = static_cast<long long>(kImageBytes);
            if (!results_->PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p), image)))
                break;
        }
    });
    // The callbacks alone take 40 s.
    const bool all =
        kxtest::WaitUntil([&] { return plates.count.load() == kResults; }, milliseconds(60000));
    if (!all)
        camera_->framed().CloseConnections();  // a blocked push gives up
    pusher.join();
    EXPECT_TRUE(all) << plates.count.load() << " of " << kResults;
    EXPECT_TRUE(plates.in_order.load());
    const long growth_kb = kxtest::StatusKb("VmHWM") - before_kb;
    RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
    EXPECT_LT(growth_kb, kMaxGrowthKb);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
}

}  // namespace
