// No C++ exception leaves an exported function or unwinds a library thread: a
// fault planted inside a module operation or a run item costs that one call or
// item, and the process and the other sessions carry on.
// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "support/export_fixture.h"
#include "support/fake_camera_results.h"
#include "support/pool_check.h"
#include "support/wait_until.h"

namespace {

using kxtest::FakeCamera;
using kxtest::FakeCameraResults;

constexpr std::chrono::milliseconds kWait(5000);

// The first three kinds derive from std::exception and the int does not, so a handler that names
// only std::exception would let the last one through.
enum class Fault { kBadAlloc, kJson, kSystemError, kNotAStdException };

// The hook throws once, at the armed point, of the armed kind.
std::atomic<const char*> g_armed_point{nullptr};
// Read only by the thread that has just taken the armed point; Arm writes it first.
std::atomic<Fault> g_fault{Fault::kBadAlloc};

// Runs at each fault point the library reports. Names are compared as text, so the two pointers
// may differ. If two threads reach the armed point together, both can pass the strcmp, but only
// one swaps the pointer to null and throws; the other returns as if nothing were armed.
void Plant(const char* point) {
    const char* armed = g_armed_point.load();
    if (armed == nullptr || std::strcmp(armed, point) != 0 ||
        !g_armed_point.compare_exchange_strong(armed, nullptr))
        return;
    switch (g_fault.load()) {
        case Fault::kBadAlloc:
            throw std::bad_alloc();
        case Fault::kJson:
            throw Json::LogicError("planted");
        case Fault::kSystemError:
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        case Fault::kNotAStdException:
            throw 42;
    }
}

void Arm(const char* point, Fault fault) {
    // The kind is stored before the point. In the other order a library thread could see the new
    // point and throw the kind left from the round before.
    g_fault = fault;
    g_armed_point = point;
}

// Atomic because the callbacks count while the test thread polls. throw_next is shared by both
// sessions, so whichever callback runs next takes it.
struct Plates {
    std::atomic<int> a{0};
    std::atomic<int> b{0};
    std::atomic<bool> throw_next{false};
};
Plates g_plates;

int CountPlate(long handle, void* user, const ZR_PlateResult*, unsigned int, KX_LPRC_RESULT_TYPE,
               const KX_LPRC_IMAGE_INFO*, const KX_LPRC_IMAGE_INFO*) {
    // A C++ caller's callback may throw too; it costs that one result.
    if (g_plates.throw_next.exchange(false))
        throw std::runtime_error("caller's callback");
    // The user pointer is the counter itself, not the Plates object; that is how one callback
    // serves both sessions.
    ++*static_cast<std::atomic<int>*>(user);
    (void)handle;
    return 0;
}

class ExceptionContainment : public kxtest::ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked again here.
        ASSERT_FALSE(HasFatalFailure());
        // A test that failed before reaching its point would leave it armed for the next one.
        g_armed_point = nullptr;
        g_plates.a = 0;
        g_plates.b = 0;
        g_plates.throw_next = false;
        common::test_hook::set_fault_hook(&Plant);
        camera_a_ = Camera("127.0.0.10");
        camera_b_ = Camera("127.0.0.11");
        ASSERT_TRUE(camera_a_ && camera_b_);
        results_a_ = std::make_unique<FakeCameraResults>(camera_a_->framed());
        results_b_ = std::make_unique<FakeCameraResults>(camera_b_->framed());
        a_ = Open(*camera_a_);
        b_ = Open(*camera_b_);
        ASSERT_NE(a_, 0);
        ASSERT_NE(b_, 0);
    }
    void TearDown() override {
        // The hook goes first, so a fault still armed cannot fire inside the closes below.
        // TearDown also runs after a SetUp that stopped halfway, hence the checks for 0.
        common::test_hook::set_fault_hook(nullptr);
        if (a_ != 0)
            KxLPRClient_Close(a_);
        if (b_ != 0)
            KxLPRClient_Close(b_);
        ExportTest::TearDown();
    }

    // Members are destroyed in reverse order, so the results objects go before the cameras whose
    // framed() they were built on.
    std::unique_ptr<FakeCamera> camera_a_, camera_b_;
    std::unique_ptr<FakeCameraResults> results_a_, results_b_;
    long a_ = 0;
    long b_ = 0;
};

TEST_F(ExceptionContainment, ModuleOperationThatThrowsFailsAloneWhateverItThrows) {
    const Fault faults[] = {Fault::kBadAlloc, Fault::kJson, Fault::kSystemError,
                            Fault::kNotAStdException};
    // Runs on over the rounds: in the third round each camera is waited on for 3 trigger frames.
    size_t triggers = 0;
    for (Fault fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        Arm("lpr_device.call", fault);
        EXPECT_EQ(KxLPRClient_ForceTriggerEx(a_), -1);
        // Null proves that the hook threw, so the -1 above came from the planted fault and not
        // from some other failure.
        EXPECT_EQ(g_armed_point.load(), nullptr) << "the planted fault was not reached";
        // The same session and the other one go on as before.
        EXPECT_EQ(KxLPRClient_ForceTriggerEx(a_), 0);
        EXPECT_EQ(KxLPRClient_ForceTriggerEx(b_), 0);
        ++triggers;
        EXPECT_TRUE(camera_a_->framed().WaitForFrames("trigger", triggers, kWait));
        EXPECT_TRUE(camera_b_->framed().WaitForFrames("trigger", triggers, kWait));
    }
    char connected = 0;
    ASSERT_EQ(KxLPRClient_IsConnected(a_, &connected), 0);
    EXPECT_EQ(connected, 1);
}

TEST_F(ExceptionContainment, RunItemThatThrowsIsDroppedAndTheWorkerGoesOn) {
    ASSERT_EQ(KxLPRClient_SetPlateInfoCallBack(a_, &CountPlate, &g_plates.a, 1), 0);
    ASSERT_EQ(KxLPRClient_SetPlateInfoCallBack(b_, &CountPlate, &g_plates.b, 1), 0);
    kxtest::PlateJson p;
    p.full_size = 4;
    const std::string body = kxtest::PlateResultBody(kxtest::PlateResultJson(p), "FULL");
    // Each case pairs a way to plant a fault with a test that it was used up. The first throws in
    // library code, the second in the callback that the library calls.
    const struct {
        const char* name;
        void (*plant)();
        bool (*reached)();
    } cases[] = {
        {"inside the run item", [] { Arm("plate_run_item", Fault::kJson); },
         [] { return g_armed_point.load() == nullptr; }},
        {"in the caller's callback", [] { g_plates.throw_next = true; },
         [] { return !g_plates.throw_next.load(); }},
    };
    int delivered_a = 0;
    int delivered_b = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        ASSERT_TRUE(results_a_->PushPlate(body));
        // Session b gets its plate only after a's fault is used up. Both fault flags are shared,
        // so an earlier push could let b's item take the throw.
        ASSERT_TRUE(kxtest::WaitUntil(c.reached));
        ASSERT_TRUE(results_b_->PushPlate(body));
        ASSERT_TRUE(kxtest::WaitUntil([&] { return g_plates.b.load() == delivered_b + 1; }));
        ++delivered_b;
        // In the second case this expects 1, the plate delivered at the end of the first; the push
        // after it brings the count to 2.
        EXPECT_EQ(g_plates.a.load(), delivered_a) << "the thrown result was delivered";
        ASSERT_TRUE(results_a_->PushPlate(body));
        ASSERT_TRUE(kxtest::WaitUntil([&] { return g_plates.a.load() == delivered_a + 1; }));
        ++delivered_a;
    }
    // The dropped items gave their image buffers back.
    EXPECT_TRUE(kxtest::WaitUntil([] { return kxtest::EveryPoolBufferIsFree(); }));
}

}  // namespace
