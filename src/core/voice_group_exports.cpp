// Voice, device groups and result encryption of a camera, and the
// session-less decryption of an encrypted text. Thin entries over the voice,
// group and encryption modules; no key, password or proof is logged here.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KxLPRSDK.h"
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

constexpr auto kVoice = &BaseDevice::GetBaseVoiceMoudle;
constexpr auto kGroup = &BaseDevice::GetBaseGroupNetModule;
constexpr auto kEncrypt = &BaseDevice::GetBaseEncryptModule;
// DecAesString's result buffer.
constexpr int kDecryptedBytes = 128;

}  // namespace

int KxLPRClient_PlayVoice(long handle, const char* text, int interval, int volume, int male) {
    return Forward(handle, kVoice, &BaseVoiceMoudle::PlayVoice, text, interval, volume, male);
}

int KxLPRClient_SetVoiceConfig(long handle, int interval, int volume, int male) {
    return Forward(handle, kVoice, &BaseVoiceMoudle::SetVoiceConfig, interval, volume, male);
}

int KxLPRClient_GetVoiceConfig(long handle, int* interval, int* volume, int* male) {
    return Forward(handle, kVoice, &BaseVoiceMoudle::GetVoiceConfig, interval, volume, male);
}

int KxLPRClient_SetRequestTalkCallBack(long handle, RequestTalkCallBack callback, void* user) {
    return Forward(handle, kVoice, &BaseVoiceMoudle::SetRequestTalkCallBack, callback, user);
}

int KxLPRClient_SetPlateGroupInfoCallBack(long handle, PlateGroupInfoCallBack callback,
                                          void* user) {
    return WithModule(handle, kGroup, [&](BaseGroupNetModule& group) {
        group.SetPlateGroupInfoCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_GetOkxid(long handle, KX_OKXID_RESULT* result) {
    return Forward(handle, kGroup, &BaseGroupNetModule::GetOkxid, result);
}

int KxLPRClient_EnableDevicegroup(long handle, KX_OKXID_INFO* info) {
    return Forward(handle, kGroup, &BaseGroupNetModule::EnableDevicegroup, info);
}

int KxLPRClient_SetDGResultEnable(long handle, bool enable) {
    return Forward(handle, kGroup, &BaseGroupNetModule::SetDGResultEnable, enable);
}

int KxLPRClient_LoadGroupFullImageById(long handle, int id, const char* sn, void* buffer,
                                       int* size) {
    return Forward(handle, kGroup, &BaseGroupNetModule::LoadGroupFullImageById, id, sn,
                   static_cast<char*>(buffer), size);
}

int KxLPRClient_LoadGroupClipImageById(long handle, int id, const char* sn, void* buffer,
                                       int* size) {
    return Forward(handle, kGroup, &BaseGroupNetModule::LoadGroupClipImageById, id, sn,
                   static_cast<char*>(buffer), size);
}

int KxLPRClient_GetEMS(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems) {
    return Forward(handle, kEncrypt, &BaseEncryptModule::GetEMS, ems);
}

int KxLPRClient_SetEncrypt(long handle, const void* key, unsigned int method) {
    return Forward(handle, kEncrypt, &BaseEncryptModule::SetEncrypt, key, method);
}

int KxLPRClient_ChangeEncryptKey(long handle, const void* old_key, const void* new_key) {
    return WithModule(handle, kEncrypt, [&](BaseEncryptModule& encrypt) {
        // A fresh signature first, so the old key is proven against the
        // camera's current one.
        KX_LPRC_ACTIVE_ENCRYPT scratch;
        std::memset(&scratch, 0, sizeof(scratch));
        KxLPRClient_GetEMS(handle, &scratch);
        return encrypt.ChangeEncryptKey(old_key, new_key);
    });
}

int KxLPRClient_ResetEncryptKey(long handle, const void* prime_key, const void* new_key) {
    return Forward(handle, kEncrypt, &BaseEncryptModule::ResetEncryptKey, prime_key, new_key);
}

int KxLPRClient_GetEncryptKey(long handle, const void* prime_key, const void* out) {
    return Forward(handle, kEncrypt, &BaseEncryptModule::GetEncryptKey, prime_key, out);
}

int KxLPRClient_StartLogin(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems) {
    return Forward(handle, kEncrypt, &BaseEncryptModule::StartLogin, ems);
}

int KxLPRClient_LoginAuth(long handle, const char* password) {
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindConnected(handle);
    if (!device)
        return -1;
    const std::shared_ptr<BaseEncryptModule> encrypt = device->GetBaseEncryptModule();
    if (!encrypt)
        return -1;
    const int result = encrypt->LoginAuth(password);
    device->SetIsLoginAuth(result == 0);
    return result;
}

int KxLPRClient_AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                              int out_size) {
    if (key == nullptr || out == nullptr || out_size < 0)
        return -1;
    char* plain = DecAesString(data, length, key);
    if (plain == nullptr)
        return -1;
    std::memcpy(out, plain, static_cast<size_t>(std::min(out_size, kDecryptedBytes)));
    std::free(plain);
    return 0;
}
