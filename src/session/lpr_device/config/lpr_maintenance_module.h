// The LPR camera's maintenance module: clock, versions and hardware identity,
// network, reboot and defaults, the log, firmware upload, white-list match
// options, centre-server settings and the offline check.
#pragma once

#include <jsoncpp/json/json.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "http/kx_update_http.h"
#include "session/base_maintenance_module.h"

namespace kxsdk {
namespace session {

class lpr_device;

class LprMaintenanceModule : public BaseMaintenanceModule {
  public:
    explicit LprMaintenanceModule(std::shared_ptr<lpr_device> session);
    // The upload object aborts a running upload and joins its thread.
    ~LprMaintenanceModule() override = default;

    int GetTime(KX_DATE_TIME_INFO* time) override;
    int SetTime(const KX_DATE_TIME_INFO* time) override;
    int GetRemoteSoftWareVersion(int* part1, int* part2, int* part3, int* part4) override;
    int GetHwInfo(int* state, char* mac, char* serial, int* value, _KX_FS_INFO_EX* info) override;
    int GetHwBoardVersion(int* version, int64_t* extra_size) override;
    int GetSystemVersion(char* buffer, unsigned int size) override;
    int GetHwBoardType(int* type) override;
    int GetSerialNumber(KX_DEV_SERIAL_NUM* serial) override;
    int Reboot() override;
    int GetNetConfig(KX_LPRC_NETCFG* config) override;
    int SetNetConfig(KX_LPRC_NETCFG* config) override;
    int RestoreConfig(int mode) override;
    int SetUserDefaultCfg() override;
    int Update(char* path) override;
    int GetUpdateState() override;
    int StopUpdate() override;
    int GetUpdateProgress() override;
    int GetLog(int type, char* buffer, unsigned int* size) override;
    int SetWLCheckMethod(int method) override;
    int GetWLCheckMethod(int* method) override;
    int SetWLFuzzy(int type, int length, bool ignore_cc) override;
    int GetWLFuzzy(int* type, int* length, bool* ignore_cc) override;
    int SetOfflineCheck() override;
    int CancelOfflineCheck() override;
    void UpdateCheckLine() override;
    int SetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) override;
    int GetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) override;
    int SetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) override;
    int GetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) override;
    int SetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) override;
    int GetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) override;
    int SetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) override;
    int GetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) override;
    int SetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) override;
    int GetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) override;
    int SetCenterServerHostBak(char* hosts) override;
    int GetCenterServerHostBak(char* hosts) override;

    // The longest backup-host list a read hands back, without its NUL.
    static constexpr size_t kMaxHostList = 255;

  private:
    // A composite centre-server setting: the device text, base64-encoded into path.
    int SetComposite(const char* name, const std::string& text);
    // The decoded device text of a composite read.
    bool GetComposite(lpr_device& session, const char* name, std::string& text);
    int SetWordSetting(const char* name, uint8_t flag, const char* text, size_t size);
    int GetWordSetting(const char* name, uint8_t* flag, char* text, size_t size);
    bool SendOfflineCancel(lpr_device& session);

    std::weak_ptr<lpr_device> device_;
    KxUpdateHttp updater_;
    common::Mutex offline_mutex_;
    std::atomic<bool> offline_armed_{false};
    // Bumped by every cancel: a re-arm under way when a cancel lands does not arm.
    std::atomic<uint64_t> offline_generation_{0};
};

}  // namespace session
}  // namespace kxsdk
