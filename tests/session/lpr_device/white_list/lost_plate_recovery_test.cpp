// The missed-record scheduling of a white-list module, on its own: where a
// fetch run lets go of what it held.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/multi_dispatch.h"
#include "session/lpr_device/white_list/lost_plate_recovery.h"
#include "session/lpr_device/lpr_device.h"
#include "support/fast_timings.h"

namespace {

using kxsdk::session::LostPlateRecovery;
using kxsdk::session::lpr_device;

// The threads the run, the session's end and the module's end happened on.
// Shared with what the library runs, which may outlive a case that failed.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool released = false;
    std::thread::id run;
    std::thread::id session_end;
    std::thread::id module_end;
    bool session_gone = false;
    bool module_gone = false;

    template <class Pred>
    bool Wait(Pred pred) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), pred);
    }
    void Set(std::thread::id& at, bool& flag) {
        std::lock_guard<std::mutex> lock(mutex);
        at = std::this_thread::get_id();
        flag = true;
        changed.notify_all();
    }
    // Lets the held run go on.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// The run is held until the case lets it go, 10 s at most.
struct Module {
    Module(std::weak_ptr<lpr_device> session, const std::shared_ptr<Seen>& seen)
        : recovery(
              std::move(session), [] { return true; },
              [seen] {
                  std::unique_lock<std::mutex> lock(seen->mutex);
                  seen->run = std::this_thread::get_id();
                  seen->running = true;
                  seen->changed.notify_all();
                  seen->changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return seen->released; });
              },
              [] {}) {}
    LostPlateRecovery recovery;
};

class LostPlateRecoveryTest : public kxtest::FastTimingsTest {
  protected:
    void SetUp() override {
        FastTimingsTest::SetUp();
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    }
    void TearDown() override {
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        FastTimingsTest::TearDown();
    }
};

// A session closed and a module dropped while a fetch runs end with the run;
// on the fetch thread itself nobody would wait for that end (the library's
// clean-up included), so they end on a dispatcher worker.
TEST_F(LostPlateRecoveryTest, ARunHoldingTheLastReferencesLetsThemGoOnAWorker) {
    auto seen = std::make_shared<Seen>();
    // Let go on every way out of the case.
    struct ReleaseAtExit {
        Seen& seen;
        ~ReleaseAtExit() { seen.Release(); }
    } release_at_exit{*seen};
    std::shared_ptr<lpr_device> session(new lpr_device, [seen](lpr_device* s) {
        delete s;
        seen->Set(seen->session_end, seen->session_gone);
    });
    std::shared_ptr<Module> module(new Module(session, seen), [seen](Module* m) {
        delete m;
        seen->Set(seen->module_end, seen->module_gone);
    });
    module->recovery.RequestReload(module);
    ASSERT_TRUE(seen->Wait([&] { return seen->running; }));
    session.reset();
    module.reset();
    seen->Release();
    ASSERT_TRUE(seen->Wait([&] { return seen->session_gone && seen->module_gone; }));
    EXPECT_NE(seen->session_end, seen->run);
    EXPECT_NE(seen->module_end, seen->run);
    EXPECT_NE(seen->session_end, std::this_thread::get_id());
    EXPECT_NE(seen->module_end, std::this_thread::get_id());
}

}  // namespace
