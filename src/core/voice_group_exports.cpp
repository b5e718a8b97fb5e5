// Voice, device groups and result encryption of a camera, and the
// session-less decryption of an encrypted text. Thin entries over the voice,
// group and encryption modules; no key, password or proof is logged here.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "crypto/aes.h"
#include "session/base_encrypt_module.h"
#include "session/base_group_net_module.h"
#include "session/base_voice_moudle.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseEncryptModule;
using kxsdk::session::BaseGroupNetModule;
using kxsdk::session::BaseVoiceMoudle;

namespace {

// Pointers to the device's module getters. Each entry below names a getter and a module method,
// and the shared helpers in core/forward.h join them to the handle. Choosing the wrong constant
// for a method does not compile, because the method belongs to another module class.
constexpr auto kVoice = &BaseDevice::GetBaseVoiceMoudle;
constexpr auto kGroup = &BaseDevice::GetBaseGroupNetModule;
constexpr auto kEncrypt = &BaseDevice::GetBaseEncryptModule;
// DecAesString's result buffer.
constexpr int kDecryptedBytes = 128;

}  // namespace

// The function-level try covers the whole body, so a C++ exception does not cross the exported
// interface. By the time the handler runs the body's locals are destroyed, which is why it uses
// nothing but the function name and the fallback value. The other entries follow the same pattern.
int KxLPRClient_PlayVoice(long handle, const char* text, int interval, int volume, int male) try {
    return Forward(handle, kVoice, &BaseVoiceMoudle::PlayVoice, text, interval, volume, male);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetVoiceConfig(long handle, int interval, int volume, int male) try {
    return Forward(handle, kVoice, &BaseVoiceMoudle::SetVoiceConfig, interval, volume, male);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The settings come back through the three pointers and the return value stays separate, so a
// caller should look at the result before reading them.
int KxLPRClient_GetVoiceConfig(long handle, int* interval, int* volume, int* male) try {
    return Forward(handle, kVoice, &BaseVoiceMoudle::GetVoiceConfig, interval, volume, male);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetRequestTalkCallBack(long handle, RequestTalkCallBack callback, void* user) try {
    return Forward(handle, kVoice, &BaseVoiceMoudle::SetRequestTalkCallBack, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetPlateGroupInfoCallBack(long handle, PlateGroupInfoCallBack callback,
                                          void* user) try {
    // A lambda is used instead of Forward because the 0 returned to the caller is supplied here,
    // not taken from the setter. Capturing by reference is sound as the lambda's result is needed
    // before this function can return.
    return WithModule(handle, kGroup, [&](BaseGroupNetModule& group) {
        group.SetPlateGroupInfoCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetOkxid(long handle, KX_OKXID_RESULT* result) try {
    return Forward(handle, kGroup, &BaseGroupNetModule::GetOkxid, result);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_EnableDevicegroup(long handle, KX_OKXID_INFO* info) try {
    return Forward(handle, kGroup, &BaseGroupNetModule::EnableDevicegroup, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetDGResultEnable(long handle, bool enable) try {
    return Forward(handle, kGroup, &BaseGroupNetModule::SetDGResultEnable, enable);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LoadGroupFullImageById(long handle, int id, const char* sn, void* buffer,
                                       int* size) try {
    // The public buffer is untyped, and C++ has no implicit conversion from void* to char*, hence
    // the cast. The clip image entry below takes the same arguments, so swapping the two method
    // pointers would still compile.
    return Forward(handle, kGroup, &BaseGroupNetModule::LoadGroupFullImageById, id, sn,
                   static_cast<char*>(buffer), size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LoadGroupClipImageById(long handle, int id, const char* sn, void* buffer,
                                       int* size) try {
    return Forward(handle, kGroup, &BaseGroupNetModule::LoadGroupClipImageById, id, sn,
                   static_cast<char*>(buffer), size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetEMS(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems) try {
    return Forward(handle, kEncrypt, &BaseEncryptModule::GetEMS, ems);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetEncrypt(long handle, const void* key, unsigned int method) try {
    return Forward(handle, kEncrypt, &BaseEncryptModule::SetEncrypt, key, method);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_ChangeEncryptKey(long handle, const void* old_key, const void* new_key) try {
    return WithModule(handle, kEncrypt, [&](BaseEncryptModule& encrypt) {
        // A fresh signature first, so the old key is proven against the
        // camera's current one.
        KX_LPRC_ACTIVE_ENCRYPT scratch;
        // The scratch structure only receives the output of GetEMS and is dropped when the lambda
        // ends; the call is made for its effect on the module, not for the data. It goes through
        // the exported function, so the handle is looked up a second time.
        std::memset(&scratch, 0, sizeof(scratch));
        KxLPRClient_GetEMS(handle, &scratch);
        return encrypt.ChangeEncryptKey(old_key, new_key);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Takes the prime key where ChangeEncryptKey takes the old one, and makes no GetEMS call
// beforehand.
int KxLPRClient_ResetEncryptKey(long handle, const void* prime_key, const void* new_key) try {
    return Forward(handle, kEncrypt, &BaseEncryptModule::ResetEncryptKey, prime_key, new_key);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetEncryptKey(long handle, const void* prime_key, const void* out) try {
    return Forward(handle, kEncrypt, &BaseEncryptModule::GetEncryptKey, prime_key, out);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_StartLogin(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems) try {
    return Forward(handle, kEncrypt, &BaseEncryptModule::StartLogin, ems);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LoginAuth(long handle, const char* password) try {
    // Written out instead of using Forward because both the device and its module are needed: the
    // module checks the password, the device keeps the outcome. The shared pointers keep both
    // alive until the function returns, even if another thread closes the handle.
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindConnected(handle);
    if (!device)
        return -1;
    const std::shared_ptr<BaseEncryptModule> encrypt = device->GetBaseEncryptModule();
    if (!encrypt)
        return -1;
    const int result = encrypt->LoginAuth(password);
    // Set on failure as well as on success, so a wrong password after a good login clears the flag
    // again.
    device->SetIsLoginAuth(result == 0);
    return result;
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                              int out_size) try {
    // A negative size must be stopped here: converted to size_t for the copy, -1 would become the
    // largest possible value.
    if (key == nullptr || out == nullptr || out_size < 0)
        return -1;
    // The work is done by DecAesString, which decrypts AES-128 in ECB mode, block by block.
    // Missing or empty data is not an error there: it yields a zeroed buffer, and this function
    // then returns 0.
    char* plain = DecAesString(data, length, key);
    if (plain == nullptr)
        return -1;
    // The bound is the smaller of the two buffers. With out_size 64, 64 bytes are copied; with
    // 200, only 128 are, and the last 72 bytes of the caller's buffer keep their old content.
    std::memcpy(out, plain, static_cast<size_t>(std::min(out_size, kDecryptedBytes)));
    // The buffer comes from calloc, so it must be released with free, not delete.
    std::free(plain);
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}
