// A logged-in LPR session with its modules against the fake camera and its
// results kit, registered like an opened session; and recorders for the
// result callbacks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/buffer_pool.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "session/lpr_device/results/encrypt_module.h"
#include "session/lpr_device/results/image_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results/plate_module.h"
#include "session/lpr_device/results/road_site_module.h"
#include "session/session_manager.h"
#include "support/callback_gate.h"
#include "support/fake_camera.h"
#include "support/fake_camera_io.h"
#include "support/fake_camera_results.h"
#include "support/fast_timings.h"
#include "support/pool_check.h"
#include "support/wait_until.h"

namespace kxtest {

using std::chrono::milliseconds;

// The thread of a dispatcher worker, found by running an item there. What it
// sets is shared with it: an item that runs after its waiter gave up touches
// nothing gone.
struct WorkerProbe {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id id;
    bool done = false;
};

class ThreadProbe : public CBaseRunItem {
  public:
    explicit ThreadProbe(std::shared_ptr<WorkerProbe> probe) : probe_(std::move(probe)) {}
    void operator()() override {
        std::lock_guard<std::mutex> g(probe_->m);
        probe_->id = std::this_thread::get_id();
        probe_->done = true;
        probe_->cv.notify_all();
    }

  private:
    std::shared_ptr<WorkerProbe> probe_;
};

// Runs an empty item on the worker and waits for it: everything queued there
// before has run (and its item is gone). Returns the worker's thread; a worker
// that does not come round in 5 s fails the case, and no thread is returned.
inline std::thread::id DrainWorker(int worker) {
    auto probe = std::make_shared<WorkerProbe>();
    CMultiDispatch::GetInstance()->BindRunItem(new ThreadProbe(probe), 0, worker);
    std::unique_lock<std::mutex> lock(probe->m);
    EXPECT_TRUE(probe->cv.wait_for(lock, std::chrono::seconds(5), [&] { return probe->done; }))
        << "dispatcher worker " << worker << " ran nothing for 5 s";
    return probe->id;
}

// One plate callback as the caller saw it.
struct PlateCall {
    long handle = 0;
    void* user = nullptr;
    ZR_PlateResult record;
    unsigned int count = 0;
    int type = -1;
    bool has_full = false;
    bool has_clip = false;
    KX_LPRC_IMAGE_INFO full;
    KX_LPRC_IMAGE_INFO clip;
    std::string full_bytes;
    std::string clip_bytes;
    std::thread::id thread;
};

// A plate callback whose user value is a CallbackGate: each record waits for
// the gate, then is recorded by its id.
inline int GatedPlateCallback(long /*handle*/, void* user, const ZR_PlateResult* plate,
                              unsigned int /*count*/, KX_LPRC_RESULT_TYPE /*type*/,
                              const KX_LPRC_IMAGE_INFO* /*full*/,
                              const KX_LPRC_IMAGE_INFO* /*clip*/) {
    static_cast<CallbackGate*>(user)->Pass(static_cast<int>(plate->uId));
    return 0;
}

struct PlateRecorder {
    std::mutex mutex;
    std::vector<PlateCall> calls;

    static int Callback(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                        KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                        const KX_LPRC_IMAGE_INFO* clip) {
        auto* self = static_cast<PlateRecorder*>(user);
        PlateCall c;
        c.handle = handle;
        c.user = user;
        std::memcpy(&c.record, plate, sizeof(c.record));
        c.count = count;
        c.type = static_cast<int>(type);
        c.has_full = full != nullptr;
        c.has_clip = clip != nullptr;
        std::memset(&c.full, 0, sizeof(c.full));
        std::memset(&c.clip, 0, sizeof(c.clip));
        if (full != nullptr) {
            c.full = *full;
            if (full->pBuffer != nullptr)
                c.full_bytes.assign(reinterpret_cast<const char*>(full->pBuffer), full->uPitch);
        }
        if (clip != nullptr) {
            c.clip = *clip;
            if (clip->pBuffer != nullptr)
                c.clip_bytes.assign(reinterpret_cast<const char*>(clip->pBuffer), clip->uPitch);
        }
        c.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(self->mutex);
        self->calls.push_back(c);
        return 0;
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return calls.size();
    }
    std::vector<PlateCall> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

// No keep-alive ticks, and room for result frames of a few megabytes.
inline kxtest::FastTimings ResultTimings() {
    kxtest::FastTimings t;
    t.keepalive_period_ms = 60000;
    t.http_timeout_ms = 2000;
    t.heartbeat_period_ms = 200;
    t.connect_wait_ms = 1000;
    return t;
}

// The timings take effect with StartCamera, so fixtures built on this one may
// set their own SetUp.
class ResultsFixture : public ::testing::Test {
  protected:
    // A test's own timings, over the fixture's, before anything starts.
    virtual void AdjustTimings(common::Timings& /*timings*/) {}
    // address: 127.0.0.N of this test's camera.
    void StartCamera(const char* address) {
        ResultTimings().Apply();
        AdjustTimings(common::test_hook::mutable_timings());
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());

        FakeCameraOptions options;
        options.address = address;
        options.tcp_port = 0;
        camera_.reset(new FakeCamera(options));
        ASSERT_TRUE(camera_->Start());
        results_.reset(new FakeCameraResults(camera_->framed()));

        session_ = std::make_shared<kxsdk::session::lpr_device>();
        session_->SetTcpPort(camera_->tcp_port());
        handle_ = session_->Login(address, camera_->http_port(), "admin", "123456");
        ASSERT_NE(handle_, 0);
        ASSERT_TRUE(camera_->framed().WaitForAccepted(1, milliseconds(3000)));
        session_->GeneratorModule(0);
        ASSERT_TRUE(kxsdk::session::SessionManager::instance()->put_session(handle_, session_));
        plate_ = std::dynamic_pointer_cast<kxsdk::session::LprPlateModule>(
            session_->GetBasePlateModule());
        ASSERT_NE(plate_, nullptr);
    }

    void TearDown() override {
        plate_.reset();
        if (session_) {
            kxsdk::session::SessionManager::instance()->Close(handle_);
            session_->Unlogin();
            session_.reset();
        }
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        results_.reset();
        camera_.reset();
        common::test_hook::reset_timings();
    }

    // True when a buffer of n bytes is free in the pool again: the pool lends
    // its largest free buffer, so a returned one comes back first.
    static bool PoolBufferIsFree(const void* expected, unsigned int n) {
        void* p = BufferMemAllocator::Instance()->GetBuf(n);
        BufferMemAllocator::Instance()->FreeBuf(p);
        return p == expected;
    }

    static bool EveryPoolBufferIsFree() { return kxtest::EveryPoolBufferIsFree(); }

    // The camera hears a heartbeat at any moment: what a call sent is found by
    // its command, never as the last frame or by counting every frame.
    std::string LastBody(const std::string& cmd) {
        const std::vector<std::string> bodies = kxtest::BodiesOf(camera_->framed(), cmd);
        return bodies.empty() ? std::string() : bodies.back();
    }
    size_t FramesBesideHeartbeats() {
        size_t n = 0;
        for (const auto& f : camera_->framed().Frames())
            n += f.cmd != "heartbeat";
        return n;
    }

    std::unique_ptr<FakeCamera> camera_;
    std::unique_ptr<FakeCameraResults> results_;
    std::shared_ptr<kxsdk::session::lpr_device> session_;
    std::shared_ptr<kxsdk::session::LprPlateModule> plate_;
    int handle_ = 0;
};

}  // namespace kxtest
