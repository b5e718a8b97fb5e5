// Calls made from inside a callback, on one of the library's own threads, that
// would join or tear down that very thread: they return at once and change
// nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "KxLPRSDK.h"
#include "support/export_fixture.h"
#include "support/fake_camera_results.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Reentry {
    std::atomic<int> calls{0};
    std::atomic<int64_t> cleanup_ms{-1};  // how long the first call's shut-down took

    static int Callback(long /*handle*/, void* user, const ZR_PlateResult* /*plate*/,
                        unsigned int /*count*/, KX_LPRC_RESULT_TYPE /*type*/,
                        const KX_LPRC_IMAGE_INFO* /*full*/, const KX_LPRC_IMAGE_INFO* /*clip*/) {
        auto* self = static_cast<Reentry*>(user);
        if (self->calls.load() == 0) {
            const auto start = Clock::now();
            KxLPRClient_Cleanup();
            self->cleanup_ms =
                std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
        }
        ++self->calls;
        return 0;
    }
};

class CallbackReentryTest : public kxtest::ExportTest {};

TEST_F(CallbackReentryTest, CleanupInsideACallbackReturnsAtOnceAndStopsNothing) {
    auto camera = Camera("127.0.0.26");
    ASSERT_TRUE(camera);
    kxtest::FakeCameraResults results(camera->framed());
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    Reentry reentry;
    ASSERT_EQ(KxLPRClient_SetPlateInfoCallBack(handle, &Reentry::Callback, &reentry, 1), 0);

    const std::string body = kxtest::PlateResultBody(kxtest::PlateResultJson(kxtest::PlateJson()));
    ASSERT_TRUE(results.PushPlate(body));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return reentry.calls.load() == 1; }, milliseconds(5000)));
    EXPECT_LT(reentry.cleanup_ms.load(), 500);

    // Nothing was torn down: the session and its delivery still work.
    char connected = 0;
    EXPECT_EQ(KxLPRClient_IsConnected(handle, &connected), 0);
    ASSERT_TRUE(results.PushPlate(body));
    EXPECT_TRUE(kxtest::WaitUntil([&] { return reentry.calls.load() == 2; }, milliseconds(5000)));
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
}

}  // namespace
