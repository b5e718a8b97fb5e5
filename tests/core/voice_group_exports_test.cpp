// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "crypto/help_methos.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/fake_camera_io.h"
#include "support/fake_camera_results.h"
#include "support/wait_until.h"

namespace {

using kxtest::BodiesOf;
using kxtest::ExportTest;
using kxtest::FakeCamera;
using kxtest::FakeCameraResults;
using kxtest::WaitUntil;

// The second address lets the talk test run two cameras side by side.
constexpr char kAddress[] = "127.0.0.67";
constexpr char kSecondAddress[] = "127.0.0.68";
// A non-zero handle that belongs to no session, so the calls get as far as the lookup and fail
// there.
constexpr long kNoSession = 0x1234567;

// Opens one fake camera that answers the voice, group and encryption commands. results_ holds the
// camera's encryption state, which tests can change and read back while they call the exports on
// handle_. Session() gives access to the object behind a handle for what the exports do not show.
class VoiceGroupExportsTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        // Nothing below would work on a failed base set-up, and handle_ stays 0, so TearDown
        // closes nothing.
        if (HasFatalFailure())
            return;
        // Requests wait 1 s: a loaded machine's late answer stays within its own request.
        common::test_hook::mutable_timings().request_second_ms = 250;
        // With request_second_ms at 250, the 1 s wait is four request seconds of 250 ms. The
        // timing is set before the session exists.
        camera_ = Camera(kAddress);
        ASSERT_TRUE(camera_);
        // The answers are installed before Open, so the session finds them from its first command
        // on.
        kxtest::InstallCommands(camera_->framed(), kxtest::VoiceGroupCommandTable());
        results_.reset(new FakeCameraResults(camera_->framed()));
        FakeCameraResults::EncryptState state;
        // The texts that EncryptionCallsReachTheEncryptionModule relies on: the current key, the
        // prime key that allows a reset, and the login password.
        state.key = "oldkey";
        state.prime_key = "prime-key-0001";
        state.login_password = "second-login";
        results_->SetEncryptState(state);
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
    }
    void TearDown() override {
        // 0 means that the open never succeeded or that the test has already closed the session
        // and cleared the handle.
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        // results_ was built on the camera's framed side, so it is released before the camera.
        results_.reset();
        camera_.reset();
        ExportTest::TearDown();
    }
    // Null when the handle is unknown or its session is not an lpr_device. The returned pointer
    // keeps the session alive while it is held.
    std::shared_ptr<kxsdk::session::lpr_device> Session(long handle) {
        return std::dynamic_pointer_cast<kxsdk::session::lpr_device>(
            kxsdk::session::SessionManager::instance()->get_session(handle));
    }

    std::unique_ptr<FakeCamera> camera_;
    std::unique_ptr<FakeCameraResults> results_;
    long handle_ = 0;
};

// Several calls also pass null pointers; with no session behind the handle the answer is -1 either
// way.
TEST_F(VoiceGroupExportsTest, UnknownSessionsFail) {
    int a = 0, b = 0, c = 0;
    char buffer[4];
    KX_LPRC_ACTIVE_ENCRYPT ems;
    EXPECT_EQ(KxLPRClient_PlayVoice(kNoSession, "x", 1, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_SetVoiceConfig(kNoSession, 1, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_GetVoiceConfig(kNoSession, &a, &b, &c), -1);
    EXPECT_EQ(KxLPRClient_SetRequestTalkCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetPlateGroupInfoCallBack(kNoSession, nullptr, nullptr), -1);
    EXPECT_EQ(KxLPRClient_GetOkxid(kNoSession, nullptr), -1);
    EXPECT_EQ(KxLPRClient_EnableDevicegroup(kNoSession, nullptr), -1);
    EXPECT_EQ(KxLPRClient_SetDGResultEnable(kNoSession, true), -1);
    EXPECT_EQ(KxLPRClient_LoadGroupFullImageById(kNoSession, 1, "s", buffer, &a), -1);
    EXPECT_EQ(KxLPRClient_LoadGroupClipImageById(kNoSession, 1, "s", buffer, &a), -1);
    EXPECT_EQ(KxLPRClient_GetEMS(kNoSession, &ems), -1);
    EXPECT_EQ(KxLPRClient_SetEncrypt(kNoSession, "k", 1), -1);
    EXPECT_EQ(KxLPRClient_ChangeEncryptKey(kNoSession, "k", "n"), -1);
    EXPECT_EQ(KxLPRClient_ResetEncryptKey(kNoSession, "k", "n"), -1);
    EXPECT_EQ(KxLPRClient_GetEncryptKey(kNoSession, "k", buffer), -1);
    EXPECT_EQ(KxLPRClient_StartLogin(kNoSession, &ems), -1);
    EXPECT_EQ(KxLPRClient_LoginAuth(kNoSession, "p"), -1);
}

// Shows which calls succeed on an open session, and that group results can be switched on only
// after a callback has been set.
TEST_F(VoiceGroupExportsTest, VoiceAndGroupCallsReachTheCamera) {
    EXPECT_EQ(KxLPRClient_PlayVoice(handle_, "hello", 100, 50, 0), 0);
    EXPECT_EQ(KxLPRClient_SetVoiceConfig(handle_, 100, 50, 1), 0);
    // Playing a voice and setting its configuration travel under the same command name, hence two
    // frames.
    EXPECT_EQ(camera_->framed().CountFrames("playserver_json_request"), 2u);
    int a = 1, b = 2, c = 3;
    // These three fail on an open session too, so their -1 does not mean that the handle is bad.
    EXPECT_EQ(KxLPRClient_GetVoiceConfig(handle_, &a, &b, &c), -1);
    EXPECT_EQ(KxLPRClient_GetOkxid(handle_, nullptr), -1);
    EXPECT_EQ(KxLPRClient_EnableDevicegroup(handle_, nullptr), -1);

    EXPECT_EQ(KxLPRClient_SetDGResultEnable(handle_, true), -1);  // no callback yet
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // export takes.
    auto callback = [](long, void*, int, const ZR_PlateResult*, const ZR_PlateResult*,
                       const IVS_DG_DEVICE_INFO*, const IVS_DG_DEVICE_INFO*) { return 0; };
    EXPECT_EQ(KxLPRClient_SetPlateGroupInfoCallBack(handle_, callback, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetDGResultEnable(handle_, true), 0);
    char buffer[8];
    // Goes in as the room in the buffer, 8 bytes, and comes back as the length of the image, 4 for
    // "FULL".
    int size = sizeof(buffer);
    EXPECT_EQ(KxLPRClient_LoadGroupFullImageById(handle_, 3, "SN", buffer, &size), 0);
    // Built from the returned size, because image data need not end in a zero byte.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "FULL");
}

// Closes its session from within that session's own callback.
struct Closer {
    std::atomic<int> calls{0};
    // Starts at 1, so reading 0 proves that the close ran and succeeded.
    std::atomic<int> close_result{1};
    static void Callback(long handle, int, const char*, void* user) {
        auto* self = static_cast<Closer*>(user);
        // Stored before the count goes up: the test waits for the count and then reads the result.
        self->close_result = KxLPRClient_Close(handle);
        ++self->calls;
    }
};

// Stands on the second camera's session and only counts, to show that pushes still arrive there.
struct Counter {
    std::atomic<int> calls{0};
    static void Callback(long, int, const char*, void* user) {
        ++static_cast<Counter*>(user)->calls;
    }
};

// The close happens while the session is still delivering the push. It must succeed, the session
// must really go away, and the other camera's callbacks must go on.
TEST_F(VoiceGroupExportsTest, TalkCallbackMayCloseItsOwnSession) {
    auto second_camera = Camera(kSecondAddress);
    ASSERT_TRUE(second_camera);
    const long second = Open(*second_camera);
    ASSERT_NE(second, 0);
    // A push needs a connection to travel on, so both cameras must have accepted theirs first.
    ASSERT_TRUE(camera_->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    ASSERT_TRUE(second_camera->framed().WaitForAccepted(1, std::chrono::milliseconds(3000)));
    Counter counter;
    ASSERT_EQ(KxLPRClient_SetRequestTalkCallBack(second, Counter::Callback, &counter), 0);

    Closer closer;
    ASSERT_EQ(KxLPRClient_SetRequestTalkCallBack(handle_, Closer::Callback, &closer), 0);
    // Watches the session without owning it; a shared pointer held here would keep it from being
    // destroyed.
    std::weak_ptr<kxsdk::session::lpr_device> weak = Session(handle_);
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"request_talk\",\"state_code\":1}"));
    ASSERT_TRUE(WaitUntil([&] { return closer.calls.load() == 1; }));
    EXPECT_EQ(closer.close_result.load(), 0);
    char flag = 0;
    EXPECT_EQ(KxLPRClient_IsConnected(handle_, &flag), -1);
    // Waits, because the delivering thread may still hold a reference for a moment after the
    // callback has returned.
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
    // The callback has closed this handle, so TearDown must not close it again.
    handle_ = 0;

    // The network thread goes on serving the other camera.
    ASSERT_TRUE(second_camera->framed().PushFrame("{\"cmd\":\"request_talk\",\"state_code\":2}"));
    ASSERT_TRUE(WaitUntil([&] { return counter.calls.load() == 1; }));
    EXPECT_EQ(KxLPRClient_Close(second), 0);
}

// Follows one key through its life: encryption on, key changed, key reset, key read back, and
// finally the second login. Each step builds on the state the one before has left in the fake
// camera.
TEST_F(VoiceGroupExportsTest, EncryptionCallsReachTheEncryptionModule) {
    KX_LPRC_ACTIVE_ENCRYPT ems;
    std::memset(&ems, 0, sizeof(ems));
    ASSERT_EQ(KxLPRClient_GetEMS(handle_, &ems), 0);
    EXPECT_EQ(ems.ems_num, 2);
    ASSERT_EQ(KxLPRClient_SetEncrypt(handle_, "oldkey", 1), 0);
    EXPECT_TRUE(results_->GetEncryptState().encrypt_on);

    // A signature gone stale: the change asks for a fresh one first.
    results_->SetOmitSignature(true);
    // This reply carries no signature, which leaves the session without a current one. The fake
    // supplies it again before the change, so the change can succeed by asking once more.
    ASSERT_EQ(KxLPRClient_GetEMS(handle_, &ems), 0);
    results_->SetOmitSignature(false);
    ASSERT_EQ(KxLPRClient_ChangeEncryptKey(handle_, "oldkey", "newkey-123"), 0);
    EXPECT_EQ(results_->GetEncryptState().key, "newkey-123");
    std::vector<std::string> cmds;
    // Heartbeats come at times of their own and could fall between the two commands, so they are
    // left out of the order check.
    for (const auto& f : camera_->framed().Frames())
        if (f.cmd != "heartbeat")
            cmds.push_back(f.cmd);
    ASSERT_GE(cmds.size(), 2u);
    // The get_ems right before the change is the one ChangeEncryptKey sent by itself.
    EXPECT_EQ(cmds[cmds.size() - 2], "get_ems");
    EXPECT_EQ(cmds.back(), "change_encrypt_key");

    // The reset is authorised by the prime key, not by the current "newkey-123", and the read that
    // follows uses the prime key too.
    ASSERT_EQ(KxLPRClient_ResetEncryptKey(handle_, "prime-key-0001", "fresh"), 0);
    char key[64];
    ASSERT_EQ(KxLPRClient_GetEncryptKey(handle_, "prime-key-0001", key), 0);
    EXPECT_STREQ(key, "fresh");

    auto session = Session(handle_);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(KxLPRClient_StartLogin(handle_, &ems), 0);
    EXPECT_EQ(KxLPRClient_LoginAuth(handle_, "wrong"), -1);
    EXPECT_FALSE(session->GetIsLoginAuth());
    EXPECT_EQ(KxLPRClient_LoginAuth(handle_, "second-login"), 0);
    EXPECT_TRUE(session->GetIsLoginAuth());
    // A failed login also takes away an earlier success, so the flag reflects the latest attempt.
    EXPECT_EQ(KxLPRClient_LoginAuth(handle_, "wrong"), -1);
    EXPECT_FALSE(session->GetIsLoginAuth());
}

// Decryption takes no handle and works on the caller's buffers alone. The checks cover the cut at
// 128 bytes, a shorter output buffer, empty input and refused arguments.
TEST_F(VoiceGroupExportsTest, DecryptionNeedsNoSession) {
    std::string plain;
    // Ten blocks of 16 characters make 160 bytes, more than the 128 the result can hold.
    for (int i = 0; i < 10; ++i)
        plain += "0123456789abcdef";
    const std::string cipher = proto::HelpMethos::ToAes128ECB(plain.data(), "result-key", 160);
    char out[200];
    // Filled with z, so that a byte the call did not write can be told from a zero it did write.
    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 160, "result-key", out, 200), 0);
    // Of the 160 bytes, 127 come back as text and byte 127 is the terminator, even though the
    // buffer has room for 200.
    EXPECT_EQ(std::string(out, 127), plain.substr(0, 127));
    EXPECT_EQ(out[127], '\0');
    EXPECT_EQ(out[128], 'z');  // never more than the 128 result bytes

    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 160, "result-key", out, 5), 0);
    // With room for 5, exactly five characters are written and no terminator, so the caller must
    // not treat such a result as a C string.
    EXPECT_EQ(std::string(out, 5), "01234");
    EXPECT_EQ(out[5], 'z');

    // Nothing to decrypt: the zeroed result.
    std::memset(out, 'z', sizeof(out));
    // Missing input is a success: the four bytes asked for are set to zero. A length of 0 or below
    // also returns 0.
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(nullptr, 16, "k", out, 4), 0);
    EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 0, "k", out, 4), 0);
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), -3, "k", out, 4), 0);

    std::memset(out, 'z', sizeof(out));
    // A null key, a null output or a negative output size is refused, and the output buffer stays
    // as it was.
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 160, nullptr, out, 4), -1);
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 160, "k", nullptr, 4), -1);
    EXPECT_EQ(KxLPRClient_AesCtrDecrypt(cipher.data(), 160, "k", out, -1), -1);
    EXPECT_EQ(out[0], 'z');
}

}  // namespace
