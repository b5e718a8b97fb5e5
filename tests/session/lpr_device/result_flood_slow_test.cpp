// A camera floods results faster than the caller's callback takes them: the
// session's backlog stays bounded (the camera's socket holds the rest) and
// every result is delivered, in order. Real timing: the callback takes 5 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "session/lpr_device/results_fixture.h"

namespace {

using std::chrono::milliseconds;

constexpr int kResults = 8000;
constexpr size_t kImageBytes = size_t{250} * 1000;
constexpr long kMaxGrowthKb = 256L * 1024;

// A /proc/self/status value in kB ("VmRSS", "VmHWM").
long StatusKb(const char* name) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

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
    const long before_kb = StatusKb("VmRSS");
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
    const bool all =
        kxtest::WaitUntil([&] { return plates.count.load() == kResults; }, milliseconds(180000));
    if (!all)
        camera_->framed().CloseConnections();  // a blocked push gives up
    pusher.join();
    EXPECT_TRUE(all) << plates.count.load() << " of " << kResults;
    EXPECT_TRUE(plates.in_order.load());
    const long growth_kb = StatusKb("VmHWM") - before_kb;
    RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
    EXPECT_LT(growth_kb, kMaxGrowthKb);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
}

}  // namespace
