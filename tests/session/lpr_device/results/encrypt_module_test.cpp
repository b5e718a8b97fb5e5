/*
 * Drives the session's encrypt module against a fake camera whose keys, login password and
 * signature the tests set and read back. Each test starts with SetUpPeer, which connects, loads
 * the camera's state and fetches the module. GetEMS comes before SetEncrypt and StartLogin before
 * LoginAuth, since proofs depend on what the camera last told the module. Results are checked on
 * both ends: the return code here, and the request bodies, frame counts or state held by the fake
 * camera.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/json_util.h"
#include "crypto/help_methos.h"
#include "session/lpr_device/results_fixture.h"

namespace {

using kxtest::FakeCameraResults;
using kxtest::ProofOf;
using std::chrono::milliseconds;

class EncryptModuleTest : public kxtest::ResultsFixture {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // it in ASSERT_NO_FATAL_FAILURE, or they would go on with a null encrypt_.
    void SetUpPeer(const char* address) {
        ASSERT_NO_FATAL_FAILURE(StartCamera(address));
        FakeCameraResults::EncryptState state;
        state.key = "oldkey";
        state.prime_key = "prime-key-0001";
        state.login_password = "second-login";
        results_->SetEncryptState(state);
        // The session hands out a base pointer. The cast yields null if the module is of another
        // kind, which the assertion below catches.
        encrypt_ = std::dynamic_pointer_cast<kxsdk::session::LprEncryptModule>(
            session_->GetBaseEncryptModule());
        ASSERT_NE(encrypt_, nullptr);
    }
    std::shared_ptr<kxsdk::session::LprEncryptModule> encrypt_;
};

// The steps build on one another: the signature read first is used to switch encryption on, and
// the key set by each later step is the one the next step finds.
TEST_F(EncryptModuleTest, KeyOperationsFollowTheRotatingSignature) {
    ASSERT_NO_FATAL_FAILURE(SetUpPeer("127.0.0.140"));
    KX_LPRC_ACTIVE_ENCRYPT ems;
    std::memset(&ems, 0, sizeof(ems));
    ASSERT_EQ(encrypt_->GetEMS(&ems), 0);
    EXPECT_EQ(ems.active_id, 1);
    EXPECT_EQ(ems.ems_num, 2);
    EXPECT_STREQ(ems.ems[1].name, "AES-128-LOGIN");
    EXPECT_STREQ(ems.signature, "sig-1");
    EXPECT_EQ(encrypt_->GetSignature(), "sig-1");

    // A wrong key is refused and the signature stays.
    EXPECT_EQ(encrypt_->SetEncrypt("wrong", 1), -1);
    EXPECT_EQ(encrypt_->GetSignature(), "sig-1");
    EXPECT_EQ(results_->RejectedCount("enable_encrypt"), 1u);

    ASSERT_EQ(encrypt_->SetEncrypt("oldkey", 1), 0);
    EXPECT_TRUE(results_->GetEncryptState().encrypt_on);
    // Success rotates the signature. Matching the camera's current value and differing from sig-1
    // shows that the module took over the new one, without another GetEMS.
    EXPECT_EQ(encrypt_->GetSignature(), results_->Signature());
    EXPECT_NE(encrypt_->GetSignature(), "sig-1");

    // The new key travels sealed under the old one: 20 bytes -> two blocks.
    const std::string new_key(20, 'k');
    ASSERT_EQ(encrypt_->ChangeEncryptKey("oldkey", new_key.c_str()), 0);
    EXPECT_EQ(results_->GetEncryptState().key, new_key);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(LastBody("change_encrypt_key"), sent));
    // Each 16-byte block takes 24 characters of text, so two blocks make 48. Base64 over all 32
    // bytes in one run would give only 44.
    EXPECT_EQ(common::JsonStringOr(sent, "new_encrypt_key", "").size(), 48u);

    ASSERT_EQ(encrypt_->ResetEncryptKey("prime-key-0001", "fresh-key-16byte"), 0);
    EXPECT_EQ(results_->GetEncryptState().key, "fresh-key-16byte");
    ASSERT_TRUE(common::JsonParse(LastBody("reset_encrypt_key"), sent));
    // Sixteen characters fill one block exactly and no padding block is added, hence 24 and not
    // 48.
    EXPECT_EQ(common::JsonStringOr(sent, "new_encrypt_key", "").size(), 24u);
    EXPECT_EQ(encrypt_->ResetEncryptKey("not-the-prime", "x"), -1);

    char out[64];
    // The fill leaves no NUL in the buffer, so the string comparison below holds only if the call
    // writes the terminator itself.
    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(encrypt_->GetEncryptKey("prime-key-0001", out), 0);
    EXPECT_STREQ(out, "fresh-key-16byte");

    EXPECT_EQ(encrypt_->SetEncrypt(nullptr, 1), -1);
    EXPECT_EQ(encrypt_->ChangeEncryptKey("a", nullptr), -1);
}

// The limit counts the terminator: 63 characters and a NUL make 64 bytes and pass, while 64
// characters would need 65. The 80-byte buffer is larger than the limit, so the refusal cannot
// come from its real size.
TEST_F(EncryptModuleTest, ReadKeyIsBoundedTo64BytesWithItsNul) {
    ASSERT_NO_FATAL_FAILURE(SetUpPeer("127.0.0.141"));
    auto state = results_->GetEncryptState();
    char out[80];
    state.key = std::string(63, 'a');
    results_->SetEncryptState(state);
    ASSERT_EQ(encrypt_->GetEncryptKey(state.prime_key.c_str(), out), 0);
    EXPECT_EQ(std::string(out), state.key);

    state.key = std::string(64, 'b');
    results_->SetEncryptState(state);
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(encrypt_->GetEncryptKey(state.prime_key.c_str(), out), -1);
    EXPECT_EQ(out[0], 'z');  // nothing written
}

TEST_F(EncryptModuleTest, MissingSignatureGivesAProofOverTheEmptyText) {
    ASSERT_NO_FATAL_FAILURE(SetUpPeer("127.0.0.142"));
    // Must be set before GetEMS, because that reply is where the module gets its signature.
    results_->SetOmitSignature(true);
    KX_LPRC_ACTIVE_ENCRYPT ems;
    std::memset(&ems, 0, sizeof(ems));
    ASSERT_EQ(encrypt_->GetEMS(&ems), 0);
    EXPECT_EQ(encrypt_->GetSignature(), "");
    EXPECT_EQ(encrypt_->SetEncrypt("oldkey", 1), -1);  // the peer still holds sig-1
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(LastBody("enable_encrypt"), sent));
    // The request is still sent, with a proof made from the key and an empty signature. The camera
    // checks against sig-1, so the two proofs differ and the call above returns -1.
    EXPECT_EQ(common::JsonStringOr(sent, "encrypt_key", ""), ProofOf("oldkey", ""));
}

TEST_F(EncryptModuleTest, ChallengeIsAnsweredAndAnsweredAgainAfterAReconnect) {
    ASSERT_NO_FATAL_FAILURE(SetUpPeer("127.0.0.143"));
    // No kept password: a relogin sends nothing.
    EXPECT_EQ(encrypt_->ReloginAuth(), 0);
    EXPECT_EQ(camera_->framed().CountFrames("start_login"), 0u);

    KX_LPRC_ACTIVE_ENCRYPT ems;
    std::memset(&ems, 0, sizeof(ems));
    ASSERT_EQ(encrypt_->StartLogin(&ems), 0);
    // Method 2 is the one answered with a password challenge; the end of this test switches to
    // method 1 to show the other path.
    EXPECT_EQ(ems.active_id, 2);
    EXPECT_EQ(session_->GetLevel2Encrypt(), 1);
    EXPECT_EQ(encrypt_->LoginAuth("wrong"), -1);
    ASSERT_EQ(encrypt_->LoginAuth("second-login"), 0);
    // Lists the connection number of each accepted login. The wrong password left no entry, and
    // the accepted one is kept for use after a reconnect.
    EXPECT_EQ(results_->LoginConnections(), std::vector<int>({1}));

    // The camera forgets the login with the connection; the session answers
    // the fresh challenge on the new one.
    camera_->framed().CloseConnections();
    ASSERT_TRUE(camera_->framed().WaitForAccepted(2, milliseconds(8000)));
    // A second accepted connection does not yet mean a second login, which follows on its own
    // time, so it needs its own wait.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return results_->LoginConnections().size() == 2; }));
    EXPECT_EQ(results_->LoginConnections()[1], 2);

    // A camera whose login method is not the challenge gets start_login only.
    auto state = results_->GetEncryptState();
    state.login_active_id = 1;
    results_->SetEncryptState(state);
    // Earlier logins have already sent such frames, so only a change from this count would show a
    // new one.
    const size_t auths = camera_->framed().CountFrames("login_authentication");
    EXPECT_EQ(encrypt_->ReloginAuth(), 0);
    EXPECT_EQ(camera_->framed().CountFrames("login_authentication"), auths);
}

TEST_F(EncryptModuleTest, DecryptNeedsNoSessionTrafficAndCopiesAtMost128Bytes) {
    ASSERT_NO_FATAL_FAILURE(SetUpPeer("127.0.0.144"));
    // Heartbeats run on their own clock and would make a plain frame count unsteady.
    const size_t frames = FramesBesideHeartbeats();
    const std::string key = "result-key";
    // 160 bytes of cipher text from 10 blocks of a 16-character plain text.
    std::string plain;
    for (int i = 0; i < 10; ++i)
        plain += "0123456789abcdef";
    // The decrypt call reverses what this ECB helper produces, despite the Ctr in its name.
    const std::string cipher = proto::HelpMethos::ToAes128ECB(plain.data(), key.c_str(), 160);
    char out[200];
    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(encrypt_->AesCtrDecrypt(cipher.data(), 160, key.c_str(), out, 200), 0);
    // Of the 160 plain bytes, 127 are kept and index 127 takes the NUL, although the caller offers
    // 200. The untouched 'z' at index 128 marks the end of what was written.
    EXPECT_EQ(std::string(out, 127), plain.substr(0, 127));
    EXPECT_EQ(out[127], '\0');
    EXPECT_EQ(out[128], 'z');
    EXPECT_EQ(encrypt_->AesCtrDecrypt(cipher.data(), 160, nullptr, out, 200), -1);
    EXPECT_EQ(FramesBesideHeartbeats(), frames);
}

}  // namespace
