// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "common/base_run_item.h"
#include "common/multi_dispatch.h"
#include "rpc/request.h"
#include "session/base_encrypt_module.h"
#include "session/base_gpio_module.h"
#include "session/base_maintenance_module.h"
#include "session/base_plate_module.h"
#include "session/base_voice_moudle.h"
#include "session/base_white_list_moudle.h"
#include "session/camera_device/camera_device.h"
#include "session/camera_device/tov_camera_param_module.h"
#include "session/handle_allocator.h"
#include "session/camera_device/camera_fixture.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::camera_device;
using kxsdk::session::HandleAllocator;
using kxtest::Answer;
using kxtest::WaitUntil;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const char kAddress[] = "127.0.0.164";

// Binds the shared fixture to this file's loopback address, so the fake device listens where the
// tests log in.
class CameraDeviceTest : public kxtest::CameraFixture {
  protected:
    CameraDeviceTest() : CameraFixture(kAddress) {}
};

// Sets its flag when the worker runs it: queued behind a delayed item, it tells
// that the earlier one has had its turn.
class MarkerItem : public CBaseRunItem {
  public:
    explicit MarkerItem(std::atomic<bool>& ran) : ran_(ran) {}
    void operator()() override { ran_ = true; }

  private:
    std::atomic<bool>& ran_;
};

TEST_F(CameraDeviceTest, LoginOpensTheChannelWithoutReadingCredentials) {
    auto s = NewSession();
    EXPECT_EQ(s->GetHandle(), 0);
    // NewSession has already set the fake's port with SetTcpPort. The 8080 here differs from it on
    // purpose: the login succeeds although nothing in the test listens on 8080, and GetBasicInfo
    // still reports it.
    const int handle = s->Login(kAddress, 8080, nullptr, nullptr);
    ASSERT_NE(handle, 0);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_TRUE(HandleAllocator::IsHeld(handle));
    EXPECT_TRUE(s->IsConnect());
    EXPECT_EQ(s->GetDeviceIp(), kAddress);
    EXPECT_TRUE(s->IsIp(kAddress));
    EXPECT_FALSE(s->IsIp("127.0.0.16"));
    EXPECT_FALSE(s->IsIp(nullptr));
    // The text starts as "x" so that the empty result below proves it was overwritten and not just
    // left alone.
    std::string ip, text = "x";
    int port = 0;
    s->GetBasicInfo(ip, port, text);
    EXPECT_EQ(ip, kAddress);
    EXPECT_EQ(port, 8080);  // recorded, never connected to
    EXPECT_EQ(text, "");
    ASSERT_TRUE(device_->WaitForAccepted(1, milliseconds(2000)));
    // The channel carries no login of any kind: only heartbeats so far.
    ASSERT_TRUE(device_->WaitForFrames("heartbeat", 1, milliseconds(2000)));
    for (const auto& f : device_->Frames())
        EXPECT_EQ(f.cmd, "heartbeat") << f.body;
    // Logged in already: a second login finds the channel up and gives 0.
    EXPECT_EQ(s->Login(kAddress, 80, "a", "b"), 0);

    // Closing ends the connection but not the identity: the handle and the address stay readable
    // until the session object itself goes.
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_FALSE(s->IsConnect());
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_EQ(s->GetDeviceIp(), kAddress);
    EXPECT_TRUE(device_->WaitForOpenCount(0, milliseconds(2000)));
}

// A refused connection must leave no trace of the attempt: Login gives 0, no handle is taken and
// the address stays empty.
TEST_F(CameraDeviceTest, NoChannelNoSession) {
    device_->SetRefusing(true);
    auto s = NewSession();
    EXPECT_EQ(s->Login(kAddress, 80, "admin", "123456"), 0);
    EXPECT_EQ(s->GetHandle(), 0);
    EXPECT_FALSE(s->IsConnect());
    EXPECT_EQ(s->GetDeviceIp(), "");
    // Never logged in: nothing is sent, modules fail.
    auto request = std::make_shared<kxsdk::rpc::Request>("get_rtsp_prm", "{}");
    EXPECT_FALSE(s->Call(request, 1));
    // Modules can be generated without a login. The voice module therefore exists here, and its
    // in-range call fails with -1 because the session has no channel to send it on.
    s->GeneratorModule(0);
    EXPECT_EQ(s->GetBaseVoiceMoudle()->SetVoiceConfig(1, 1, 1), -1);
    std::string url = "kept";
    EXPECT_EQ(s->GetUrl(url), -1);
    EXPECT_EQ(url, "kept");
}

TEST_F(CameraDeviceTest, HandlesComeFromTheSharedAllocatorAndGoBackWithTheSession) {
    auto a = NewSession();
    auto b = NewSession();
    const int ha = a->Login(kAddress, 80, "", "");
    const int hb = b->Login(kAddress, 80, "", "");
    ASSERT_NE(ha, 0);
    ASSERT_NE(hb, 0);
    EXPECT_NE(ha, hb);
    // Only the connection of the first session is closed; its handle stays taken, which is why the
    // next login gets the same number back.
    a->Unlogin();
    // Logging in again keeps the handle.
    EXPECT_EQ(a->Login(kAddress, 80, "", ""), ha);
    a->Unlogin();
    // The fixture's list holds a reference to both sessions, so resetting the local pointer alone
    // would free nothing. After the list is cleared, a and b are the test's last owners, and each
    // handle can be watched going back on its own.
    sessions_.clear();
    a.reset();
    // A timer tick may hold the session for the length of one call.
    EXPECT_TRUE(WaitUntil([&] { return !HandleAllocator::IsHeld(ha); }));
    // Returning one session's handle must not release that of another session that is still alive.
    EXPECT_TRUE(HandleAllocator::IsHeld(hb));
    b.reset();
    EXPECT_TRUE(WaitUntil([&] { return !HandleAllocator::IsHeld(hb); }));
}

TEST_F(CameraDeviceTest, UnsupportedQueriesLeaveTheirArgumentsAlone) {
    auto s = Opened();
    ASSERT_TRUE(s);
    char buffer[8];
    // A known fill makes a stray write visible: the call has to fail and leave all 8 bytes as they
    // were.
    memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(s->GetSesID(buffer, sizeof(buffer)), -1);
    for (char c : buffer)
        EXPECT_EQ(c, 'z');
    int port = 1234;
    EXPECT_EQ(s->GetDeviceRtspPort(port), -1);
    EXPECT_EQ(port, 1234);
    EXPECT_EQ(s->ReLogin(), 0);
}

TEST_F(CameraDeviceTest, OnlyTheVideoCameraModulesExist) {
    auto s = Opened();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->GetTovCameraParamModule());
    EXPECT_TRUE(s->GetBaseVoiceMoudle());
    EXPECT_TRUE(s->GetHardwareParamModule());
    // The getters from here on return null for this kind of session, so callers have to test the
    // pointer before they use a module.
    EXPECT_FALSE(s->GetMaintenanceModule());
    EXPECT_FALSE(s->GetBasePlateModule());
    EXPECT_FALSE(s->GetBaseWhiteListMoudle());
    EXPECT_FALSE(s->GetBaseGpioModule());
    EXPECT_FALSE(s->GetBaseEncryptModule());
    EXPECT_FALSE(s->GetBaseImageModule());
    EXPECT_FALSE(s->GetBaseStoreModule());
    EXPECT_FALSE(s->GetBaseGroupNetModule());
    EXPECT_FALSE(s->GetBaseTtransmissionModule());
    EXPECT_FALSE(s->GetLprFaceModule());
    EXPECT_FALSE(s->GetParkingBusinessModule());

    // Modules refer back weakly: a module kept after its session is gone fails.
    auto search = s->GetTovCameraParamModule();
    auto voice = s->GetBaseVoiceMoudle();
    sessions_.clear();
    // The weak pointer is taken while s still owns the session, then s is dropped. The modules
    // held in search and voice must not keep the session alive, or this would never expire.
    std::weak_ptr<camera_device> gone = s;
    s.reset();
    ASSERT_TRUE(WaitUntil([&] { return gone.expired(); }));
    KX_TOV_RECORD_VIDEO_INFO info;
    memset(&info, 0, sizeof(info));
    // The arguments are plausible and the result record is present, so the failure comes from the
    // session that is gone and not from a missing pointer.
    EXPECT_EQ(search->GetRecordVideo(0, "a", "b", 1, &info), -1);
    EXPECT_FALSE(search->Parse("x", 1));
    EXPECT_EQ(voice->PlayVoice("hi", 0, 0, 0), -1);
}

// One device answer with the result and text expected from each of the two address getters. A
// failed lookup must leave the caller's string alone, which shows as "kept".
struct StreamCase {
    const char* name;
    const char* answer;  // nullptr: no answer
    int main_result;
    const char* main_url;
    int sub_result;
    const char* sub_url;
};

TEST_F(CameraDeviceTest, StreamAddressesComeFromTheFirstMatchingEntry) {
    // In the first case id 1 gives the sub stream U1, and of the two entries with id 0 the earlier
    // one wins, so the main stream is U0 and not U0b. The lookup goes by id, not by position in
    // the list.
    const StreamCase cases[] = {
        {"sub first, second main ignored",
         R"({"type":"get_rtsp_prm","body":{"rtsp_stream":[{"id":1,"url":"U1"},)"
         R"({"id":0,"url":"U0"},{"id":0,"url":"U0b"}]}})",
         0, "U0", 0, "U1"},
        {"text id is no stream",
         R"({"type":"get_rtsp_prm","body":{"rtsp_stream":[{"id":"0","url":"X"}]}})", -1, "kept", -1,
         "kept"},
        {"wrong-shaped entries skipped",
         R"({"type":"get_rtsp_prm","body":{"rtsp_stream":[5,{"id":0,"url":7},{"id":0},)"
         R"({"id":0,"url":"U"}]}})",
         0, "U", -1, "kept"},
        {"comments allowed",
         "/* c */ "
         "{\"type\":\"get_rtsp_prm\",\"body\":{\"rtsp_stream\":[{\"id\":1,\"url\":\"S\"}]}}",
         -1, "kept", 0, "S"},
        {"streams as an object",
         R"({"type":"get_rtsp_prm","body":{"rtsp_stream":{"id":0,"url":"U"}}})", -1, "kept", -1,
         "kept"},
        {"no body", R"({"type":"get_rtsp_prm","rtsp_stream":[{"id":0,"url":"U"}]})", -1, "kept", -1,
         "kept"},
        {"body an array", R"({"type":"get_rtsp_prm","body":[{"id":0,"url":"U"}]})", -1, "kept", -1,
         "kept"},
        {"root an array", R"([{"body":1}])", -1, "kept", -1, "kept"},
        {"root a number", "17", -1, "kept", -1, "kept"},
        {"not JSON", "{\"type\":\"get_rtsp_prm\",\"body\":", -1, "kept", -1, "kept"},
        {"no answer", nullptr, -1, "kept", -1, "kept"},
    };
    auto s = Opened();
    ASSERT_TRUE(s);
    for (const auto& c : cases) {
        // The answer is replaced before both calls, so each case is judged on its own reply. The
        // strings are also set up anew, or an address from an earlier case could pass for a result
        // of this one.
        device_->SetAnswer("get_rtsp_prm", c.answer ? Answer::Reply(c.answer) : Answer::NoReply());
        std::string main = "kept", sub = "kept";
        EXPECT_EQ(s->GetUrl(main), c.main_result) << c.name;
        EXPECT_EQ(main, c.main_url) << c.name;
        EXPECT_EQ(s->GetSubStreamUrl(sub), c.sub_result) << c.name;
        EXPECT_EQ(sub, c.sub_url) << c.name;
    }
    // Both ask with the same exact text. The last requests were never answered:
    // the device may still be reading them when the calls give up.
    const size_t asks = 2 * (sizeof(cases) / sizeof(cases[0]));
    // Each of the 11 cases asks twice, once for each stream, so 22 requests are due. Reading the
    // frames before the last has arrived would make the count below too low.
    EXPECT_TRUE(device_->WaitForFrames("get_rtsp_prm", asks, milliseconds(5000)));
    size_t asked = 0;
    for (const auto& f : device_->Frames()) {
        if (f.cmd != "get_rtsp_prm")
            continue;
        ++asked;
        EXPECT_EQ(
            f.body,
            R"({"type":"get_rtsp_prm","id":0,"module":"AVS_REQUEST_MESSAGE","block_flag":1})");
    }
    EXPECT_EQ(asked, asks);
}

TEST_F(CameraDeviceTest, ALostChannelIsReconnectedAndTheFlagFollowsIt) {
    // The sink counts any notice the session passes on. Its user pointer carries the counter,
    // since a function without captures cannot reach the local variable.
    kxsdk::session::ISessionNotify sink;
    std::atomic<int> notices{0};
    sink.user = &notices;
    sink.func = [](long, KX_LPRC_COMMON_NOTIFY, void* user) {
        ++*static_cast<std::atomic<int>*>(user);
    };
    auto s = Opened();
    ASSERT_TRUE(s);
    s->set_isn(&sink);
    ASSERT_TRUE(device_->WaitForAccepted(1, milliseconds(2000)));
    // A camera that went away: refused, so the reconnect keeps failing.
    device_->SetRefusing(true);
    // The device refuses before it drops the connection. The other way round, a reconnect could
    // succeed at once and the moment with the flag off could be missed.
    device_->CloseConnections();
    EXPECT_TRUE(WaitUntil([&] { return !s->IsConnect(); }, milliseconds(3000)));
    device_->SetRefusing(false);
    // The second accepted connection is the reconnect itself. The flag is waited for separately
    // because the device can accept before the session has marked itself connected.
    EXPECT_TRUE(device_->WaitForAccepted(2, milliseconds(5000)));
    EXPECT_TRUE(WaitUntil([&] { return s->IsConnect(); }, milliseconds(3000)));
    // A video camera session sends no connection notices.
    EXPECT_EQ(notices.load(), 0);
}

TEST_F(CameraDeviceTest, ADisconnectSoonAfterAnotherWaitsTheBackOff) {
    auto s = Opened();
    ASSERT_TRUE(s);
    ASSERT_TRUE(device_->WaitForAccepted(1, milliseconds(2000)));
    // The first loss has no predecessor and is reconnected at once. It also starts the period in
    // which the next loss has to wait.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(device_->WaitForAccepted(2, milliseconds(3000)));
    // 5 dispatcher seconds of 60 ms; due times have whole-second resolution.
    const auto second = Clock::now();
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(device_->WaitForAccepted(3, milliseconds(5000)));
    // The full back-off is 5 x 60 = 300 ms. Whole-second due times can take up to one step off it,
    // so the test asks for 4 x 60 = 240 ms.
    EXPECT_GE(Clock::now() - second, milliseconds(4 * 60));
    // A connected event reconnects nothing.
    s->on_event(kxsdk::rpc::RPC_CONNECTED);
    std::atomic<bool> ran{false};
    // With no delay, the marker runs behind whatever the connected event might have queued for
    // immediate work. The count of 3 read after it is then a settled one.
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkerItem>(ran), 0, kNoticeWorker);
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_EQ(device_->AcceptedCount(), 3);
}

TEST_F(CameraDeviceTest, AClosedSessionIsNotReconnected) {
    auto s = Opened();
    ASSERT_TRUE(s);
    ASSERT_TRUE(device_->WaitForAccepted(1, milliseconds(2000)));
    // This first loss uses up the immediate reconnect, so that the next one is queued with a delay
    // and there is time to close the session in between.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    ASSERT_TRUE(device_->WaitForAccepted(2, milliseconds(3000)));
    // Queued with the back-off, then the session closes before it is due.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    EXPECT_EQ(s->Unlogin(), 0);
    std::atomic<bool> ran{false};
    // The marker is due at 6 dispatcher seconds and the reconnect at 5, so by the time it has run
    // the reconnect was already taken from the queue and found the session closed.
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkerItem>(ran), 6, kNoticeWorker);
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_EQ(device_->AcceptedCount(), 2);
    EXPECT_TRUE(device_->WaitForOpenCount(0, milliseconds(2000)));
    EXPECT_FALSE(s->IsConnect());
    // Events after the close queue nothing either.
    s->on_event(kxsdk::rpc::RPC_DISCONNECTED);
    // The flag is still set from the first marker. Without clearing it, the wait below would end
    // before the second marker had run.
    ran = false;
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<MarkerItem>(ran), 1, kNoticeWorker);
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_EQ(device_->AcceptedCount(), 2);
}

TEST_F(CameraDeviceTest, UnloginAfterTheLinkDroppedStillClears) {
    auto s = Opened();
    ASSERT_TRUE(s);
    ASSERT_TRUE(device_->WaitForAccepted(1, milliseconds(2000)));
    // Refusing keeps the reconnect from bringing the channel back, so Unlogin really meets a
    // session whose link is already down. It has to return 0 all the same.
    device_->SetRefusing(true);
    device_->CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return !s->IsConnect(); }, milliseconds(3000)));
    EXPECT_EQ(s->Unlogin(), 0);
    EXPECT_FALSE(s->IsConnect());
}

}  // namespace
