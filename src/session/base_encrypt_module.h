// Result encryption and the login challenge of a camera.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseEncryptModule {
  public:
    BaseEncryptModule() = default;
    virtual ~BaseEncryptModule() = default;
    BaseEncryptModule(const BaseEncryptModule&) = delete;
    BaseEncryptModule& operator=(const BaseEncryptModule&) = delete;

    virtual int RequestSignture() = 0;
    virtual int ReloginAuth() = 0;
    virtual int GetEMS(KX_LPRC_ACTIVE_ENCRYPT* ems) = 0;
    virtual int SetEncrypt(const void* key, unsigned int method) = 0;
    virtual int ChangeEncryptKey(const void* old_key, const void* new_key) = 0;
    virtual int ResetEncryptKey(const void* prime_key, const void* new_key) = 0;
    virtual int GetEncryptKey(const void* prime_key, const void* out) = 0;
    virtual int AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                              int out_size) = 0;
    virtual int StartLogin(KX_LPRC_ACTIVE_ENCRYPT* ems) = 0;
    virtual int LoginAuth(const char* password) = 0;
};

}  // namespace session
}  // namespace kxsdk
