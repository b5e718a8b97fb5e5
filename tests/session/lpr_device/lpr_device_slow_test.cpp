// The keep-alive at its production period.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"

namespace {

// This runs without the shortened timings of the other tests, so the real period elapses. The wait
// of 20 seconds leaves room above the expected fifteen.
TEST(LprDeviceSlow, KeepAliveAsksEveryFifteenSeconds) {
    ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
    ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    {
        kxtest::FakeCameraOptions options;
        options.address = "127.0.0.60";
        options.tcp_port = 0;
        kxtest::FakeCamera camera(options);
        ASSERT_TRUE(camera.Start());
        auto s = std::make_shared<kxsdk::session::lpr_device>();
        s->SetTcpPort(camera.tcp_port());
        // Taken before Login, so the measured span includes the login itself and can only be
        // longer than the period.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(s->Login(camera.address().c_str(), camera.http_port(), "admin", "123456"), 0);
        ASSERT_TRUE(camera.WaitForRequestsTo("/vb.htm?getnetip", 1, 20000));
        const auto first = std::chrono::steady_clock::now() - start;
        // One second of slack below the nominal period.
        EXPECT_GE(first, std::chrono::milliseconds(14000));
        EXPECT_TRUE(s->IsConnect());
        // Closed while the dispatcher still runs; the scope then drops session and camera before
        // the shutdown below.
        s->Unlogin();
    }
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    kxsdk::session::SessionManager::instance()->CleanUp();
}

}  // namespace
