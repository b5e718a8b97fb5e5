// Storage, user data and language of a camera.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseStoreModule {
  public:
    BaseStoreModule() = default;
    virtual ~BaseStoreModule() = default;
    BaseStoreModule(const BaseStoreModule&) = delete;
    BaseStoreModule& operator=(const BaseStoreModule&) = delete;

    virtual int StorageDeviceFormat(char* device) = 0;
    virtual int GetStorageDeviceInfo(KX_STORAGE_DEVICES_INFO* info) = 0;
    virtual int GetUserDefinedConfig(char* buffer, int size) = 0;
    virtual int SetUserDefinedConfig(char* config) = 0;
    virtual int WriteUserData(const char* data, unsigned int size) = 0;
    virtual int ReadUserData(char* buffer, unsigned int size) = 0;
    virtual int GetSysLanguage(char* buffer) = 0;
    virtual int GetLanguageContent(char* language, char* buffer, int size) = 0;
};

}  // namespace session
}  // namespace kxsdk
