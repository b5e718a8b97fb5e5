// Time, versions, device information, network, update and centre-server settings.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include <cstdint>
#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

// BaseDevice hands this interface out through GetMaintenanceModule as a shared_ptr, which is null
// while the device kind has set no module. Values leave through pointer parameters, which keeps
// the int return separate from the data.
class BaseMaintenanceModule {
  public:
    BaseMaintenanceModule() = default;
    // Virtual so that deleting an implementation through a base pointer runs its own destructor.
    virtual ~BaseMaintenanceModule() = default;
    BaseMaintenanceModule(const BaseMaintenanceModule&) = delete;
    BaseMaintenanceModule& operator=(const BaseMaintenanceModule&) = delete;

    virtual int GetTime(KX_DATE_TIME_INFO* time) = 0;
    virtual int SetTime(const KX_DATE_TIME_INFO* time) = 0;
    virtual int GetRemoteSoftWareVersion(int* a, int* b, int* c, int* d) = 0;
    // Neither text pointer comes with a size, so both buffers must be large enough before the
    // call.
    virtual int GetHwInfo(int* state, char* mac, char* serial, int* value,
                          _KX_FS_INFO_EX* info) = 0;
    // The serial is a 64-bit integer here, but text in GetHwInfo and a struct in GetSerialNumber,
    // so the three outputs are not interchangeable.
    virtual int GetHwBoardVersion(int* version, int64_t* serial) = 0;
    virtual int GetSystemVersion(char* buffer, unsigned int size) = 0;
    virtual int GetHwBoardType(int* type) = 0;
    virtual int GetSerialNumber(KX_DEV_SERIAL_NUM* serial) = 0;
    virtual int Reboot() = 0;
    virtual int GetNetConfig(KX_LPRC_NETCFG* config) = 0;
    virtual int SetNetConfig(KX_LPRC_NETCFG* config) = 0;
    virtual int RestoreConfig(int mode) = 0;
    virtual int SetUserDefaultCfg() = 0;
    // The path is a non-const pointer, so a string literal or c_str() result needs a writable copy
    // first.
    virtual int Update(char* path) = 0;
    virtual int GetUpdateState() = 0;
    virtual int StopUpdate() = 0;
    virtual int GetUpdateProgress() = 0;
    // Unlike GetSystemVersion, which takes the size by value, this can report a length through the
    // pointer.
    virtual int GetLog(int type, char* buffer, unsigned int* size) = 0;
    virtual int SetWLCheckMethod(int method) = 0;
    virtual int GetWLCheckMethod(int* method) = 0;
    virtual int SetWLFuzzy(int a, int b, bool c) = 0;
    virtual int GetWLFuzzy(int* a, int* b, bool* c) = 0;
    virtual int SetOfflineCheck() = 0;
    virtual int CancelOfflineCheck() = 0;
    // Returns void, unlike the other operations here, so a caller gets no result to test.
    virtual void UpdateCheckLine() = 0;
    virtual int SetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) = 0;
    virtual int GetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) = 0;
    virtual int SetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) = 0;
    virtual int GetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) = 0;
    virtual int SetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) = 0;
    virtual int GetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) = 0;
    virtual int SetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) = 0;
    virtual int GetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) = 0;
    virtual int SetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) = 0;
    virtual int GetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) = 0;
    virtual int SetCenterServerHostBak(char* host) = 0;
    virtual int GetCenterServerHostBak(char* host) = 0;
};

}  // namespace session
}  // namespace kxsdk
