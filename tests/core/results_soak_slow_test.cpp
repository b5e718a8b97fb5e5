// Soak: one session receives plate results while another thread opens and
// closes sessions on other cameras and the result camera keeps dropping and
// restoring its link, for a bounded time. At the end every session is closed,
// every image buffer is back in its pool, every delivered result carried the
// bytes that were pushed for it, and (in the sanitizer build) nothing leaked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/buffer_pool.h"
#include "common/settings.h"
#include "session/lpr_device/results_fixture.h"  // DrainWorker
#include "support/bounded_thread.h"
#include "support/fast_timings.h"
#include "support/pool_check.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr auto kSoakTime = seconds(8);

// The images pushed with result id: distinct sizes and bytes per id.
std::string FullImage(int id) {
    return std::string(200 + id % 97, static_cast<char>('A' + id % 26));
}
std::string ClipImage(int id) {
    return std::string(20 + id % 13, static_cast<char>('a' + id % 26));
}

struct Deliveries {
    std::mutex mutex;
    std::set<int> ids;
    size_t calls = 0;
    size_t wrong = 0;  // a record or an image that does not match its push

    static int Callback(long, void* user, const ZR_PlateResult* plate, unsigned int count,
                        KX_LPRC_RESULT_TYPE, const KX_LPRC_IMAGE_INFO* full,
                        const KX_LPRC_IMAGE_INFO* clip) {
        auto* self = static_cast<Deliveries*>(user);
        bool ok = plate != nullptr && count == 1;
        const int id = ok ? plate->uId : -1;
        if (ok && full != nullptr && full->pBuffer != nullptr) {
            const std::string want = FullImage(id);
            ok = full->uPitch == want.size() &&
                 std::memcmp(full->pBuffer, want.data(), want.size()) == 0;
        }
        if (ok && clip != nullptr && clip->pBuffer != nullptr) {
            const std::string want = ClipImage(id);
            ok = clip->uPitch == want.size() &&
                 std::memcmp(clip->pBuffer, want.data(), want.size()) == 0;
        }
        std::lock_guard<std::mutex> g(self->mutex);
        ++self->calls;
        if (!ok)
            ++self->wrong;
        else if (!self->ids.insert(id).second)
            ++self->wrong;  // delivered twice
        return 0;
    }
    size_t Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

using kxtest::EveryPoolBufferIsFree;

kxtest::FakeCameraOptions At(const char* address) {
    kxtest::FakeCameraOptions o;
    o.address = address;
    o.tcp_port = 0;
    return o;
}

TEST(ResultsSoak, DeliveryWhileSessionsComeAndGoAndTheLinkDrops) {
    // The production keep-alive and stop bound: the link drops come from the camera.
    kxtest::FastTimings t;
    t.keepalive_period_ms = 15000;
    t.dispatcher_stop_wait_ms = 30000;
    t.heartbeat_period_ms = 200;
    t.connect_wait_ms = 1000;
    t.http_timeout_ms = 2000;
    t.reconnect_delay_second_ms = 50;
    t.Apply();
    ASSERT_EQ(KxLPRClient_Setup(), 0);

    kxtest::FakeCamera camera(At("127.0.0.160"));
    ASSERT_TRUE(camera.Start());
    kxtest::FakeCameraResults results(camera.framed());
    std::vector<std::unique_ptr<kxtest::FakeCamera>> others;
    for (const char* a : {"127.0.0.161", "127.0.0.162", "127.0.0.163"}) {
        others.emplace_back(new kxtest::FakeCamera(At(a)));
        ASSERT_TRUE(others.back()->Start());
    }

    const long handle = KxLPRClient_OpenEx2("127.0.0.160", camera.http_port(), "admin", "123456", 0,
                                            camera.tcp_port());
    ASSERT_NE(handle, 0);
    Deliveries deliveries;
    ASSERT_EQ(KxLPRClient_SetPlateInfoCallBack(handle, &Deliveries::Callback, &deliveries, 1), 0);

    const auto deadline = steady_clock::now() + kSoakTime;
    std::atomic<int> opened{0}, drops{0};

    // Sessions on the other cameras come and go, some with a results callback.
    // An open or a close that hangs stops the case at the join.
    kxtest::BoundedThread churn([&] {
        Deliveries ignored;
        for (size_t i = 0; steady_clock::now() < deadline; ++i) {
            kxtest::FakeCamera& c = *others[i % others.size()];
            const long h = KxLPRClient_OpenEx2(c.address().c_str(), c.http_port(), "admin",
                                               "123456", 0, c.tcp_port());
            if (h == 0)
                continue;
            ++opened;
            if (i % 2)
                KxLPRClient_SetPlateInfoCallBack(h, &Deliveries::Callback, &ignored, 1);
            KxLPRClient_Close(h);
        }
    });

    // The result camera drops its link and takes connections again.
    kxtest::BoundedThread link([&] {
        while (steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(500));  // results flow meanwhile
            const int accepted = camera.framed().AcceptedCount();
            camera.SetTcpRefusing(true);
            camera.framed().CloseConnections();
            std::this_thread::sleep_for(milliseconds(100));
            camera.SetTcpRefusing(false);
            if (camera.framed().WaitForAccepted(accepted + 1, milliseconds(5000)))
                ++drops;
        }
    });

    // Results are pushed whenever the link is up.
    int next_id = 1;
    int pushed = 0;
    while (steady_clock::now() < deadline) {
        kxtest::PlateJson p;
        p.id = next_id;
        p.license = "A12345";
        p.full_size = static_cast<long long>(FullImage(next_id).size());
        p.clip_size = static_cast<long long>(ClipImage(next_id).size());
        if (results.PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p),
                                                      FullImage(next_id), ClipImage(next_id))))
            ++pushed;
        ++next_id;
        std::this_thread::sleep_for(milliseconds(2));
    }
    // Each goes round once more at most: an open and a close, or a drop and a
    // wait of 5 s for the session to come back.
    churn.JoinBy(deadline + seconds(15));
    link.JoinBy(deadline + seconds(15));

    // The session came through it all: a result pushed now is delivered.
    ASSERT_TRUE(camera.framed().WaitForOpenCount(1, milliseconds(5000)));
    const int last = next_id;
    {
        kxtest::PlateJson p;
        p.id = last;
        p.full_size = static_cast<long long>(FullImage(last).size());
        p.clip_size = static_cast<long long>(ClipImage(last).size());
        ASSERT_TRUE(results.PushPlate(
            kxtest::PlateResultBody(kxtest::PlateResultJson(p), FullImage(last), ClipImage(last))));
        ++pushed;
    }
    EXPECT_TRUE(kxtest::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> g(deliveries.mutex);
            return deliveries.ids.count(last) == 1;
        },
        milliseconds(5000)));
    kxtest::DrainWorker(2);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    kxtest::DrainWorker(2);

    {
        std::lock_guard<std::mutex> g(deliveries.mutex);
        EXPECT_EQ(deliveries.wrong, 0u);
        EXPECT_GT(deliveries.ids.size(), 0u);
        EXPECT_LE(deliveries.ids.size(), static_cast<size_t>(pushed));
    }
    EXPECT_GT(opened.load(), 0);
    EXPECT_GT(drops.load(), 0);
    EXPECT_TRUE(EveryPoolBufferIsFree());

    KxLPRClient_Cleanup();
    common::test_hook::reset_timings();
    std::printf("soak: %d pushed, %zu delivered, %d sessions opened and closed, %d link drops\n",
                pushed, deliveries.ids.size(), opened.load(), drops.load());
}

}  // namespace
