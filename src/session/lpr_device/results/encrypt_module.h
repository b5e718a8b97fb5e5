// Result encryption and the login challenge. The camera hands out a signature
// and accepts a key or password only as Base64(HMAC-SHA1(key, signature)); every
// accepted change hands out a new signature.
#pragma once

#include <memory>
#include <string>

#include "common/mutex.h"
#include "session/base_encrypt_module.h"

namespace kxsdk {
namespace session {

class lpr_device;

class LprEncryptModule : public BaseEncryptModule {
  public:
    explicit LprEncryptModule(std::shared_ptr<lpr_device> session) : session_(session) {}
    ~LprEncryptModule() override;

    int RequestSignture() override;
    // Answers the camera's challenge again after a reconnect.
    int ReloginAuth() override;
    int GetEMS(KX_LPRC_ACTIVE_ENCRYPT* ems) override;
    int SetEncrypt(const void* key, unsigned int method) override;
    int ChangeEncryptKey(const void* old_key, const void* new_key) override;
    int ResetEncryptKey(const void* prime_key, const void* new_key) override;
    // out must hold 64 bytes; a longer key gives -1 and writes nothing.
    int GetEncryptKey(const void* prime_key, const void* out) override;
    int AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                      int out_size) override;
    int StartLogin(KX_LPRC_ACTIVE_ENCRYPT* ems) override;
    int LoginAuth(const char* password) override;

    void SetSignature(std::string signature);
    std::string GetSignature();

  private:
    // Base64(HMAC-SHA1(secret, current signature)).
    std::string Proof(const char* secret);
    // Sends a key command and, when accepted, takes the reply's signature.
    int KeyCommand(const char* name, const std::string& text);
    int ReadMethods(const char* name, const std::string& text, KX_LPRC_ACTIVE_ENCRYPT* ems);

    std::weak_ptr<lpr_device> session_;
    common::Mutex mutex_;  // guards the three below; never held across a request
    int active_id_ = 0;
    std::string signature_;
    std::string login_password_;
};

}  // namespace session
}  // namespace kxsdk
