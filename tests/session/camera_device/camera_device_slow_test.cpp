// The reconnect back-off at its production timings.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "common/base_run_item.h"
#include "common/multi_dispatch.h"
#include "session/camera_device/camera_device.h"
#include "session/session_manager.h"
#include "support/fake_framed_device.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Queued on the same worker behind a delayed reconnect, it shows when that reconnect's due time
// has passed. It holds a reference, so the flag must outlive the queued item.
class MarkerItem : public CBaseRunItem {
  public:
    explicit MarkerItem(std::atomic<bool>& ran) : ran_(ran) {}
    void operator()() override { ran_ = true; }

  private:
    std::atomic<bool>& ran_;
};

TEST(CameraDeviceSlow, ReconnectsAtOnceThenAfterFiveSecondsAndNotAfterClose) {
    ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
    ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    {
        kxtest::FakeFramedDevice device("127.0.0.168");
        ASSERT_TRUE(device.Start());
        auto s = std::make_shared<kxsdk::session::camera_device>();
        // The channel goes to this port, where the fake listens; the 80 given to Login below is
        // not the one connected to.
        s->SetTcpPort(device.port());
        ASSERT_NE(s->Login("127.0.0.168", 80, nullptr, nullptr), 0);
        ASSERT_TRUE(device.WaitForAccepted(1, milliseconds(2000)));

        // A first loss: reconnected at once (due times have whole-second steps).
        auto at = Clock::now();
        s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
        ASSERT_TRUE(device.WaitForAccepted(2, milliseconds(3000)));
        EXPECT_LT(Clock::now() - at, milliseconds(2000));

        // A second one right after: 5 seconds of back-off.
        at = Clock::now();
        s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
        ASSERT_TRUE(device.WaitForAccepted(3, milliseconds(8000)));
        // Whole-second due times can shorten a 5-second wait to little more than 4 seconds, hence
        // 4000 ms as the lower bound.
        EXPECT_GE(Clock::now() - at, milliseconds(4000));
        EXPECT_LT(Clock::now() - at, milliseconds(7000));

        // More than 2 seconds after the previous one: at once again.
        at = Clock::now();
        s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
        ASSERT_TRUE(device.WaitForAccepted(4, milliseconds(3000)));
        EXPECT_LT(Clock::now() - at, milliseconds(2000));

        // Queued with the back-off, then closed: it never reconnects.
        s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
        EXPECT_EQ(s->Unlogin(), 0);
        std::atomic<bool> ran{false};
        // Due after 6 seconds, one later than the 5-second back-off: once it has run, the
        // reconnect has had its turn, and a count still at 4 shows that it opened nothing.
        CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkerItem>(ran), 6,
                                                   kNoticeWorker);
        ASSERT_TRUE(kxtest::WaitUntil([&] { return ran.load(); }, milliseconds(9000)));
        EXPECT_EQ(device.AcceptedCount(), 4);
        EXPECT_FALSE(s->IsConnect());
    }
    // By now the session and the fake device have left their scope. The dispatcher is stopped
    // before its instance is cleared, and the registry set up first is cleaned up last.
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    kxsdk::session::SessionManager::instance()->CleanUp();
}

}  // namespace
