// The LPR camera's storage module: storage devices and their format, the free
// user-defined text, the user data block, the system language and its file.
#pragma once

#include <memory>

#include "session/base_store_module.h"

namespace kxsdk {
namespace session {

class lpr_device;

class LprStoreModule : public BaseStoreModule {
  public:
    explicit LprStoreModule(std::shared_ptr<lpr_device> session);
    ~LprStoreModule() override = default;

    int StorageDeviceFormat(char* device) override;
    int GetStorageDeviceInfo(KX_STORAGE_DEVICES_INFO* info) override;
    int GetUserDefinedConfig(char* buffer, int size) override;
    int SetUserDefinedConfig(char* config) override;
    int WriteUserData(const char* data, unsigned int size) override;
    // The number of bytes before the first zero byte of the data read, or -1.
    int ReadUserData(char* buffer, unsigned int size) override;
    int GetSysLanguage(char* buffer) override;
    int GetLanguageContent(char* language, char* buffer, int size) override;

    // Reads the decoded storage list into info: false (info untouched) unless
    // every entry has its five fields.
    static bool ParseStorageList(const char* list, KX_STORAGE_DEVICES_INFO* info);

    // The language buffer the camera-configuration entry hands over: at most 255
    // bytes and a NUL are written.
    static constexpr size_t kMaxLanguage = 256;

  private:
    std::weak_ptr<lpr_device> device_;
};

}  // namespace session
}  // namespace kxsdk
