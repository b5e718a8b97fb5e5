// The maintenance interface of a parking-guidance device: it reads the device
// clock and uploads firmware; every other operation is not supported (-1,
// nothing sent, no argument touched).
#pragma once

#include <memory>

#include "http/kx_update_http.h"
#include "session/base_maintenance_module.h"

namespace kxsdk {
namespace session {

class parking_device;

class ParkingMaintenanceModule : public BaseMaintenanceModule {
  public:
    explicit ParkingMaintenanceModule(const std::shared_ptr<parking_device>& device);
    // Stops a running upload and joins its thread (the uploader's own destructor).
    ~ParkingMaintenanceModule() override;

    int GetTime(KX_DATE_TIME_INFO* time) override;
    int SetTime(const KX_DATE_TIME_INFO* time) override;
    int GetRemoteSoftWareVersion(int* a, int* b, int* c, int* d) override;
    int GetHwInfo(int* state, char* mac, char* serial, int* value, _KX_FS_INFO_EX* info) override;
    int GetHwBoardVersion(int* version, int64_t* serial) override;
    int GetSystemVersion(char* buffer, unsigned int size) override;
    int GetHwBoardType(int* type) override;
    int GetSerialNumber(KX_DEV_SERIAL_NUM* serial) override;
    int Reboot() override;
    int GetNetConfig(KX_LPRC_NETCFG* config) override;
    int SetNetConfig(KX_LPRC_NETCFG* config) override;
    int RestoreConfig(int mode) override;
    int SetUserDefaultCfg() override;
    // Starts the upload of the file to the device's port 80: 0 once started, -1
    // also while an upload of this module still runs.
    int Update(char* path) override;
    int GetUpdateState() override;
    int StopUpdate() override;
    int GetUpdateProgress() override;
    int GetLog(int type, char* buffer, unsigned int* size) override;
    int SetWLCheckMethod(int method) override;
    int GetWLCheckMethod(int* method) override;
    int SetWLFuzzy(int a, int b, bool c) override;
    int GetWLFuzzy(int* a, int* b, bool* c) override;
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
    int SetCenterServerHostBak(char* host) override;
    int GetCenterServerHostBak(char* host) override;

  private:
    std::weak_ptr<parking_device> device_;
    KxUpdateHttp uploader_;
};

}  // namespace session
}  // namespace kxsdk
