/*
 * Proves knowledge of keys and passwords to the camera and keeps the state this needs. ReadMethods
 * and RequestSignture fetch a signature, Proof hashes a secret with the current one, and
 * KeyCommand sends the result and stores the signature that comes back. So a signature must have
 * been fetched before the first proof, and the newest one must be used for the next. StartLogin
 * followed by LoginAuth logs in; LoginAuth remembers the accepted password, and ReloginAuth
 * repeats both steps with it.
 */
#include "session/lpr_device/results/encrypt_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "crypto/aes.h"
#include "crypto/help_methos.h"
#include "protocol/commond_analysis.h"
#include "protocol/encrypt_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
constexpr int kDecryptedBytes = 128;

// Keys, proofs and passwords travel in these commands: they are never logged.
std::shared_ptr<rpc::Request::Reply> Ask(const std::shared_ptr<lpr_device>& session,
                                         const char* name, const std::string& text) {
    auto request = std::make_shared<rpc::Request>(name, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds, true);
    // No reply object and a reply object without an answer both become null, so callers have one
    // case to test.
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

void Wipe(std::string& secret) {
    // clear() alone only resets the length and leaves the characters in the buffer, so they are
    // overwritten first.
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

LprEncryptModule::~LprEncryptModule() {
    Wipe(login_password_);
}

void LprEncryptModule::SetSignature(std::string signature) {
    common::MutexGuard guard(mutex_);
    signature_ = std::move(signature);
}

std::string LprEncryptModule::GetSignature() {
    common::MutexGuard guard(mutex_);
    return signature_;
}

std::string LprEncryptModule::Proof(const char* secret) {
    std::string proof;
    // GetSignature locks mutex_ itself, so Proof is called with the lock free. The secret must be
    // non-null; the public methods check that beforehand.
    proto::HelpMethos::HmacSha1ToBase64(std::string(secret), GetSignature(), proof);
    return proof;
}

int LprEncryptModule::ReadMethods(const char* name, const std::string& text,
                                  KX_LPRC_ACTIVE_ENCRYPT* ems) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto reply = Ask(session, name, text);
    if (!reply)
        return -1;
    int active = 0;
    std::string signature;
    if (!CommondAnalysis::PraseEmsRespond(reply->text, ems, &active, signature))
        return -1;
    // The reply was parsed into locals, so a failure leaves the members alone, and both are
    // replaced under one lock: active_id_ and signature_ come from the same reply.
    common::MutexGuard guard(mutex_);
    active_id_ = active;
    signature_ = signature;
    return 0;
}

int LprEncryptModule::RequestSignture() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || !session->IsConnect())
        return -1;
    auto reply = Ask(session, "get_ems", CommondAnalysis::GetEmsRequst());
    if (!reply)
        return -1;
    // The parser needs a struct to fill, but only the signature is wanted here. The scratch struct
    // and the active id are dropped, and active_id_ keeps its value.
    KX_LPRC_ACTIVE_ENCRYPT scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    int active = 0;
    std::string signature;
    if (!CommondAnalysis::PraseEmsRespond(reply->text, &scratch, &active, signature))
        return -1;
    SetSignature(signature);
    return 0;
}

int LprEncryptModule::GetEMS(KX_LPRC_ACTIVE_ENCRYPT* ems) {
    if (ems == nullptr)
        return -1;
    return ReadMethods("get_ems", CommondAnalysis::GetEmsRequst(), ems);
}

int LprEncryptModule::StartLogin(KX_LPRC_ACTIVE_ENCRYPT* ems) {
    if (ems == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    if (ReadMethods("start_login", CommondAnalysis::GetCommonRequst("start_login", 12345), ems) !=
        0)
        return -1;
    // Reached only once the camera's answer has been parsed, so a failed start leaves the
    // session's encryption level as it was.
    session->SetLevel2Encrypt(1);
    return 0;
}

int LprEncryptModule::KeyCommand(const char* name, const std::string& text) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto reply = Ask(session, name, text);
    if (!reply)
        return -1;
    std::string signature;
    if (!CommondAnalysis::PraseCommomSignRespond(reply->text, name, signature))
        return -1;
    // The proof just sent was made with the old signature. Unless the new one is stored here, the
    // next Proof would hash a signature the camera has already replaced.
    SetSignature(signature);
    return 0;
}

int LprEncryptModule::SetEncrypt(const void* key, unsigned int method) {
    // The expiry test saves computing a proof for a dead session; KeyCommand still locks the
    // session itself, since it can end in between. The key is read as zero-terminated text.
    if (key == nullptr || session_.expired())
        return -1;
    const char* text = static_cast<const char*>(key);
    return KeyCommand("enable_encrypt", CommondAnalysis::SetEncryptRequst(Proof(text), method));
}

int LprEncryptModule::ChangeEncryptKey(const void* old_key, const void* new_key) {
    if (old_key == nullptr || new_key == nullptr || session_.expired())
        return -1;
    const char* old_text = static_cast<const char*>(old_key);
    const char* new_text = static_cast<const char*>(new_key);
    // The new key travels encrypted under the old one, beside the proof made from the old one. The
    // length passed is that of the new key, the text being encrypted.
    std::string sealed =
        proto::HelpMethos::ToAes128ECBBase64String(new_text, old_text, std::strlen(new_text));
    return KeyCommand("change_encrypt_key",
                      CommondAnalysis::changeEncryptKeyRequst(Proof(old_text), sealed));
}

int LprEncryptModule::ResetEncryptKey(const void* prime_key, const void* new_key) {
    if (prime_key == nullptr || new_key == nullptr || session_.expired())
        return -1;
    const char* prime = static_cast<const char*>(prime_key);
    const char* new_text = static_cast<const char*>(new_key);
    // Same scheme as ChangeEncryptKey, with the prime key in the place of the old key.
    std::string sealed =
        proto::HelpMethos::ToAes128ECBBase64String(new_text, prime, std::strlen(new_text));
    return KeyCommand("reset_encrypt_key",
                      CommondAnalysis::ResetEncryptKeyRequst(Proof(prime), sealed));
}

int LprEncryptModule::GetEncryptKey(const void* prime_key, const void* out) {
    if (prime_key == nullptr || out == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto reply = Ask(session, "get_encrypt_key",
                     CommondAnalysis::GetEncryptKeyRequst(static_cast<const char*>(prime_key)));
    if (!reply)
        return -1;
    // No signature is taken from this reply, so signature_ stays valid for the next proof as it
    // is.
    return CommondAnalysis::PraseEncryptKeyRepond(reply->text, out) ? 0 : -1;
}

int LprEncryptModule::AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                                    int out_size) {
    if (data == nullptr || key == nullptr || out == nullptr)
        return -1;
    char* plain = DecAesString(data, length, key);
    if (plain == nullptr)
        return -1;
    // Copies the smaller of the two sizes: out_size 64 copies 64 bytes and 200 copies 128. With
    // out_size 0 or less nothing is copied and the call still answers 0.
    if (out_size > 0)
        std::memcpy(out, plain, static_cast<size_t>(std::min(out_size, kDecryptedBytes)));
    std::free(plain);
    return 0;
}

int LprEncryptModule::LoginAuth(const char* password) {
    if (password == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    int active = 0;
    {
        // The id is copied in a block of its own so that the lock is free again before Proof takes
        // it and before the request waits.
        common::MutexGuard guard(mutex_);
        active = active_id_;
    }
    auto reply = Ask(session, "login_authentication",
                     CommondAnalysis::LoginAuthRequest(Proof(password), active));
    if (!reply || !CommondAnalysis::PraseCommomRespond(reply->text, "login_authentication"))
        return -1;
    common::MutexGuard guard(mutex_);
    // The password is kept only after the camera accepted it, and the old one is overwritten
    // before its buffer is reused.
    Wipe(login_password_);
    login_password_ = password;
    return 0;
}

int LprEncryptModule::ReloginAuth() {
    std::string password;
    {
        common::MutexGuard guard(mutex_);
        // Works on a copy because LoginAuth wipes login_password_ before it assigns its argument:
        // handing it the member's own text would store an empty password.
        password = login_password_;
    }
    // No login has succeeded on this object, so there is nothing to repeat, which counts as
    // success.
    if (password.empty())
        return 0;
    KX_LPRC_ACTIVE_ENCRYPT scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    // Must come before LoginAuth: it refreshes the signature and active id from which the login
    // proof is built.
    int result = StartLogin(&scratch);
    // With an active_id other than 2 no password is sent and the result of StartLogin stands.
    if (result == 0 && scratch.active_id == 2)
        result = LoginAuth(password.c_str());
    Wipe(password);
    return result;
}

}  // namespace session
}  // namespace kxsdk
