// The exported maintenance and storage functions: thin forwards to the session's
// maintenance and store modules. The firmware-update functions and the reboot
// also work on a session whose link is down.
#include <cstring>
#include <memory>

#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/base_maintenance_module.h"
#include "session/base_store_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseMaintenanceModule;
using kxsdk::session::BaseStoreModule;

namespace {

constexpr auto kMaintenance = &BaseDevice::GetMaintenanceModule;
constexpr auto kStore = &BaseDevice::GetBaseStoreModule;

// The registered session's maintenance module, connected or not; -1 without one.
template <typename Fn>
int WithMaintenanceAnyLink(long handle, Fn&& fn) {
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindSession(handle);
    if (!device)
        return -1;
    const std::shared_ptr<BaseMaintenanceModule> module = device->GetMaintenanceModule();
    if (!module)
        return -1;
    return fn(*module);
}

const char kOemModel[] = "KXS-OEM3870PD";

}  // namespace

int KxLPRClient_GetDateTime(long handle, KX_DATE_TIME_INFO* time) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetTime, time);
}

int KxLPRClient_SetDateTime(long handle, KX_DATE_TIME_INFO* time) {
    return WithModule(handle, kMaintenance,
                      [&](BaseMaintenanceModule& m) { return m.SetTime(time); });
}

int KxLPRClient_GetRemoteSoftWareVersion(long handle, int* part1, int* part2, int* part3,
                                         int* part4) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetRemoteSoftWareVersion, part1,
                   part2, part3, part4);
}

int KxLPRClient_GetHwInfo(long handle, int* state, char* mac, char* serial, int* value,
                          _KX_FS_INFO_EX* info) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetHwInfo, state, mac, serial,
                   value, info);
}

int KxLPRClient_GetOEMInfo(long handle, char* identity, int identity_size, char* model,
                           int model_size) {
    if (identity == nullptr || identity_size < 8 || model == nullptr || model_size < 32)
        return -1;
    return WithModule(handle, kMaintenance, [&](BaseMaintenanceModule& m) {
        int state = 0;
        int value = 0;
        char mac[32] = {0};
        char serial[32] = {0};
        _KX_FS_INFO_EX info;
        memset(&info, 0, sizeof(info));
        const int result = m.GetHwInfo(&state, mac, serial, &value, &info);
        if (result != 0)
            return result;
        memcpy(identity, info.first_group, sizeof(info.first_group));
        if (info.first_group[0] == 0x06 && info.first_group[1] == 0x00 &&
            info.first_group[2] == 0x0B)
            memcpy(model, kOemModel, sizeof(kOemModel));
        return 0;
    });
}

int KxLPRClient_GetHwBoardVersion(long handle, int* version, long long* extra_size) {
    return WithModule(handle, kMaintenance, [&](BaseMaintenanceModule& m) {
        if (extra_size == nullptr)
            return m.GetHwBoardVersion(version, nullptr);
        int64_t size = *extra_size;
        const int result = m.GetHwBoardVersion(version, &size);
        *extra_size = size;
        return result;
    });
}

int KxLPRClient_GetSystemVersion(long handle, char* buffer, unsigned int size) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetSystemVersion, buffer, size);
}

int KxLPRClient_GetHwBoardType(long handle, int* type) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetHwBoardType, type);
}

int KxLPRClient_GetSerialNumber(long handle, KX_DEV_SERIAL_NUM* serial) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetSerialNumber, serial);
}

int KxLPRClient_RebootDVR(long handle) {
    return WithMaintenanceAnyLink(handle, [](BaseMaintenanceModule& m) { return m.Reboot(); });
}

int KxLPRClient_GetNetConfig(long handle, KX_LPRC_NETCFG* config) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetNetConfig, config);
}

int KxLPRClient_SetNetConfig(long handle, KX_LPRC_NETCFG* config) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetNetConfig, config);
}

int KxLPRClient_RestoreConfig(long handle) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::RestoreConfig, 0);
}

int KxLPRClient_RestoreConfigPartly(long handle) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::RestoreConfig, 1);
}

int KxLPRClient_SetUserDefaultCfg(long handle) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetUserDefaultCfg);
}

int KxLPRClient_GetLog(long handle, int type, char* buffer, unsigned int* size) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetLog, type, buffer, size);
}

int KxLPRClient_Update(long handle, char* file) {
    return WithMaintenanceAnyLink(handle, [&](BaseMaintenanceModule& m) { return m.Update(file); });
}

int KxLPRClient_GetUpdateState(long handle) {
    return WithMaintenanceAnyLink(handle,
                                  [](BaseMaintenanceModule& m) { return m.GetUpdateState(); });
}

int KxLPRClient_StopUpdate(long handle) {
    return WithMaintenanceAnyLink(handle, [](BaseMaintenanceModule& m) { return m.StopUpdate(); });
}

int KxLPRClient_GetUpdateProgress(long handle) {
    return WithMaintenanceAnyLink(handle,
                                  [](BaseMaintenanceModule& m) { return m.GetUpdateProgress(); });
}

int KxLPRClient_SetWLCheckMethod(long handle, int method) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetWLCheckMethod, method);
}

int KxLPRClient_GetWLCheckMethod(long handle, int* method) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetWLCheckMethod, method);
}

int KxLPRClient_SetWLFuzzy(long handle, int type, int length, bool ignore_cc) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetWLFuzzy, type, length,
                   ignore_cc);
}

int KxLPRClient_GetWLFuzzy(long handle, int* type, int* length, bool* ignore_cc) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetWLFuzzy, type, length,
                   ignore_cc);
}

int KxLPRClient_SetOfflineCheck(long handle) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetOfflineCheck);
}

int KxLPRClient_CancelOfflineCheck(long handle) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::CancelOfflineCheck);
}

int KxLPRClient_SetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerNet, param);
}

int KxLPRClient_GetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerNet, param);
}

int KxLPRClient_SetCenterServerDeviceReg(long handle, KX_LPRC_CENTER_SERVER_DEVICE_REG* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerDeviceReg, param);
}

int KxLPRClient_GetCenterServerDeviceReg(long handle, KX_LPRC_CENTER_SERVER_DEVICE_REG* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerDeviceReg, param);
}

int KxLPRClient_SetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerPlate, param);
}

int KxLPRClient_GetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerPlate, param);
}

int KxLPRClient_SetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerGionin, param);
}

int KxLPRClient_GetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerGionin, param);
}

int KxLPRClient_SetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerSerial, param);
}

int KxLPRClient_GetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerSerial, param);
}

int KxLPRClient_SetCenterServerHostBak(long handle, char* hosts) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerHostBak, hosts);
}

int KxLPRClient_GetCenterServerHostBak(long handle, char* hosts) {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerHostBak, hosts);
}

int KxLPRClient_GetStorageDeviceInfo(long handle, KX_STORAGE_DEVICES_INFO* info) {
    return Forward(handle, kStore, &BaseStoreModule::GetStorageDeviceInfo, info);
}

int KxLPRClient_SDFormat(long handle) {
    return WithModule(handle, kStore, [](BaseStoreModule& m) {
        KX_STORAGE_DEVICES_INFO info;
        memset(&info, 0, sizeof(info));
        const int result = m.GetStorageDeviceInfo(&info);
        if (result != 0)
            return result;
        return m.StorageDeviceFormat(info.dev[0].name);
    });
}

int KxLPRClient_GetUserDefinedConfig(long handle, char* buffer, int size) {
    return Forward(handle, kStore, &BaseStoreModule::GetUserDefinedConfig, buffer, size);
}

int KxLPRClient_SetUserDefinedConfig(long handle, char* text) {
    return Forward(handle, kStore, &BaseStoreModule::SetUserDefinedConfig, text);
}

int KxLPRClient_WriteUserData(long handle, const unsigned char* data, unsigned int length) {
    return WithModule(handle, kStore, [&](BaseStoreModule& m) {
        return m.WriteUserData(reinterpret_cast<const char*>(data), length);
    });
}

int KxLPRClient_ReadUserData(long handle, unsigned char* buffer, unsigned int size) {
    return WithModule(handle, kStore, [&](BaseStoreModule& m) {
        return m.ReadUserData(reinterpret_cast<char*>(buffer), size);
    });
}
