// The exported maintenance and storage functions: thin forwards to the session's
// maintenance and store modules. The firmware-update functions and the reboot
// also work on a session whose link is down.
#include <cstring>
#include <memory>

#include "common/exception_guard.h"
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

// These member pointers tell Forward and WithModule which module of the session to fetch. A
// function that needs the other module changes only this argument.
constexpr auto kMaintenance = &BaseDevice::GetMaintenanceModule;
constexpr auto kStore = &BaseDevice::GetBaseStoreModule;

// The registered session's maintenance module, connected or not; -1 without one.
template <typename Fn>
int WithMaintenanceAnyLink(long handle, Fn&& fn) {
    // The shared pointers to the session and its module are held until fn returns, so neither
    // object can be destroyed in the middle of the call, even if the session is closed on another
    // thread.
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindSession(handle);
    if (!device)
        return -1;
    const std::shared_ptr<BaseMaintenanceModule> module = device->GetMaintenanceModule();
    if (!module)
        return -1;
    // The module's result goes back unchanged. A -1 from here can therefore mean an unknown
    // handle, a missing module or the module's own answer.
    return fn(*module);
}

// Kept as an array, not a pointer, so that sizeof counts the text with its terminating zero: 13
// characters and 14 bytes.
const char kOemModel[] = "KXS-OEM3870PD";

}  // namespace

// The usual shape of the entries below: Forward gets the handle, the module getter, the module
// method and then that method's arguments in its own order. An exception ends in common::Escaped
// instead of leaving the exported function directly.
int KxLPRClient_GetDateTime(long handle, KX_DATE_TIME_INFO* time) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetTime, time);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetDateTime(long handle, KX_DATE_TIME_INFO* time) try {
    return WithModule(handle, kMaintenance,
                      [&](BaseMaintenanceModule& m) { return m.SetTime(time); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetRemoteSoftWareVersion(long handle, int* part1, int* part2, int* part3,
                                         int* part4) try {
    // The four pointers are matched by position only, and all have the same type, so the compiler
    // would not notice two of them swapped.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetRemoteSoftWareVersion, part1,
                   part2, part3, part4);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetHwInfo(long handle, int* state, char* mac, char* serial, int* value,
                          _KX_FS_INFO_EX* info) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetHwInfo, state, mac, serial,
                   value, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetOEMInfo(long handle, char* identity, int identity_size, char* model,
                           int model_size) try {
    // Checked before the device is asked, so a buffer that is too small costs no exchange. The 32
    // bytes for model leave room for the 14 bytes of kOemModel; a longer name must still fit this
    // minimum.
    if (identity == nullptr || identity_size < 8 || model == nullptr || model_size < 32)
        return -1;
    return WithModule(handle, kMaintenance, [&](BaseMaintenanceModule& m) {
        // GetHwInfo fills all of these in one call, but only info is used afterwards. The others
        // are there to receive values that are then dropped.
        int state = 0;
        int value = 0;
        char mac[32] = {0};
        char serial[32] = {0};
        _KX_FS_INFO_EX info;
        // Cleared first, so that a field the module does not fill reads as zero and not as
        // leftover stack bytes.
        memset(&info, 0, sizeof(info));
        const int result = m.GetHwInfo(&state, mac, serial, &value, &info);
        // On failure neither output buffer has been touched.
        if (result != 0)
            return result;
        // Raw bytes, not text: no terminator is added. The minimum of 8 tested above has to cover
        // sizeof(info.oemInfo), so the two must change together.
        memcpy(identity, info.oemInfo, sizeof(info.oemInfo));
        // Only an identity that starts with the bytes 06 00 0B gets a model name. With another
        // start, model keeps what the caller had in it and the call still returns 0, so the caller
        // should clear the buffer beforehand.
        if (info.oemInfo[0] == 0x06 && info.oemInfo[1] == 0x00 && info.oemInfo[2] == 0x0B)
            memcpy(model, kOemModel, sizeof(kOemModel));
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetHwBoardVersion(long handle, int* version, long long* extra_size) try {
    return WithModule(handle, kMaintenance, [&](BaseMaintenanceModule& m) {
        // Null means the caller does not want the extra size, and the module is told so with a
        // null of its own.
        if (extra_size == nullptr)
            return m.GetHwBoardVersion(version, nullptr);
        // The value goes in as well as out. The local copy is needed because int64_t may be long,
        // and a pointer to it is then a different type from long long*, even at the same width.
        int64_t size = *extra_size;
        const int result = m.GetHwBoardVersion(version, &size);
        *extra_size = size;
        // The size has been copied back by now whatever the result is, so after a failure the
        // caller sees what the module left in the local.
        return result;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSystemVersion(long handle, char* buffer, unsigned int size) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetSystemVersion, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetHwBoardType(long handle, int* type) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetHwBoardType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSerialNumber(long handle, KX_DEV_SERIAL_NUM* serial) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetSerialNumber, serial);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_RebootDVR(long handle) try {
    // Does not use WithModule, which the other non-update maintenance calls with a lambda go
    // through; switching to it would lose the reboot for a session that is not connected.
    return WithMaintenanceAnyLink(handle, [](BaseMaintenanceModule& m) { return m.Reboot(); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetNetConfig(long handle, KX_LPRC_NETCFG* config) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetNetConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetNetConfig(long handle, KX_LPRC_NETCFG* config) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetNetConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_RestoreConfig(long handle) try {
    // Shares one module method with KxLPRClient_RestoreConfigPartly. The last argument alone
    // separates them: 0 here, 1 there.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::RestoreConfig, 0);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_RestoreConfigPartly(long handle) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::RestoreConfig, 1);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetUserDefaultCfg(long handle) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetUserDefaultCfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetLog(long handle, int type, char* buffer, unsigned int* size) try {
    // Here size is a pointer, unlike the plain number in KxLPRClient_GetSystemVersion, so the
    // module can also report a length through it.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetLog, type, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_Update(long handle, char* file) try {
    // Capturing file by reference is fine because the helper runs the lambda before it returns.
    // The lambda itself must not be stored for later.
    return WithMaintenanceAnyLink(handle, [&](BaseMaintenanceModule& m) { return m.Update(file); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetUpdateState(long handle) try {
    // Someone polling this should bear in mind that -1 also comes back when the handle is no
    // longer registered, not just from the module.
    return WithMaintenanceAnyLink(handle,
                                  [](BaseMaintenanceModule& m) { return m.GetUpdateState(); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_StopUpdate(long handle) try {
    return WithMaintenanceAnyLink(handle, [](BaseMaintenanceModule& m) { return m.StopUpdate(); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetUpdateProgress(long handle) try {
    // As with the state, -1 may come from the lookup, so it should not be read as an amount of
    // progress.
    return WithMaintenanceAnyLink(handle,
                                  [](BaseMaintenanceModule& m) { return m.GetUpdateProgress(); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetWLCheckMethod(long handle, int method) try {
    // The number is passed on as it is; no range is tested at this level.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetWLCheckMethod, method);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetWLCheckMethod(long handle, int* method) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetWLCheckMethod, method);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetWLFuzzy(long handle, int type, int length, bool ignore_cc) try {
    // The order type, length, ignore_cc is the same in the getter below, where each becomes a
    // pointer. A change to one signature belongs in both.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetWLFuzzy, type, length,
                   ignore_cc);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetWLFuzzy(long handle, int* type, int* length, bool* ignore_cc) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetWLFuzzy, type, length,
                   ignore_cc);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetOfflineCheck(long handle) try {
    // Takes no flag: switching the check off is a separate module method, reached through
    // KxLPRClient_CancelOfflineCheck.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetOfflineCheck);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_CancelOfflineCheck(long handle) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::CancelOfflineCheck);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param) try {
    // First of five set and get pairs, ending with the serial settings. Both halves of a pair take
    // the same structure type, so a caller can read a block, change some fields and pass the same
    // structure back.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerNet, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerNet, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerDeviceReg(long handle, KX_LPRC_CENTER_SERVER_DEVICE_REG* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerDeviceReg, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerDeviceReg(long handle, KX_LPRC_CENTER_SERVER_DEVICE_REG* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerDeviceReg, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerPlate, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerPlate, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerGionin, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerGionin, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerSerial, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param) try {
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerSerial, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetCenterServerHostBak(long handle, char* hosts) try {
    // Passed as a bare char pointer with no length, unlike the structures above.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::SetCenterServerHostBak, hosts);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetCenterServerHostBak(long handle, char* hosts) try {
    // No buffer size travels with the pointer, so nothing at this level can limit how much is
    // written. The caller has to supply enough room for the whole list.
    return Forward(handle, kMaintenance, &BaseMaintenanceModule::GetCenterServerHostBak, hosts);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetStorageDeviceInfo(long handle, KX_STORAGE_DEVICES_INFO* info) try {
    // From here on the calls go to the store module, which a session hands out separately from the
    // maintenance module.
    return Forward(handle, kStore, &BaseStoreModule::GetStorageDeviceInfo, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SDFormat(long handle) try {
    return WithModule(handle, kStore, [](BaseStoreModule& m) {
        KX_STORAGE_DEVICES_INFO info;
        // Cleared so that the name used below is empty, not random bytes, if the module reports
        // success without filling an entry.
        memset(&info, 0, sizeof(info));
        const int result = m.GetStorageDeviceInfo(&info);
        // If the query fails, its code is returned and no format is requested.
        if (result != 0)
            return result;
        // Only the first listed device is formatted; further entries in dev are ignored. The name
        // points into the local structure, which lasts until this call has returned.
        return m.StorageDeviceFormat(info.dev[0].name);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetUserDefinedConfig(long handle, char* buffer, int size) try {
    return Forward(handle, kStore, &BaseStoreModule::GetUserDefinedConfig, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetUserDefinedConfig(long handle, char* text) try {
    // There is no length argument, so the end of the text must be marked within the text itself.
    return Forward(handle, kStore, &BaseStoreModule::SetUserDefinedConfig, text);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WriteUserData(long handle, const unsigned char* data, unsigned int length) try {
    return WithModule(handle, kStore, [&](BaseStoreModule& m) {
        // The public type is unsigned char and the module's is char. The cast changes only the
        // pointer type, not the bytes, and the length is passed along separately.
        return m.WriteUserData(reinterpret_cast<const char*>(data), length);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_ReadUserData(long handle, unsigned char* buffer, unsigned int size) try {
    return WithModule(handle, kStore, [&](BaseStoreModule& m) {
        // The module writes straight into the caller's buffer through the cast pointer, without a
        // copy in between, so the buffer must really hold size bytes.
        return m.ReadUserData(reinterpret_cast<char*>(buffer), size);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}
