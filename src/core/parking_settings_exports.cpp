// Parking-guidance serial ports and general settings: clock, name, network,
// account and reset. Thin entries over the parking-business module (the clock
// read over the maintenance module).
#include <cstring>
#include <string>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/base_maintenance_module.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseMaintenanceModule;
using kxsdk::session::ParkingBusinessModule;

namespace {

// Exported calls that turn a session handle into a call on one of its modules. Where a call needs
// no steps around it, Forward gets the handle, the module getter, the method and its arguments;
// where something must be checked or converted, WithModule runs a lambda on the module instead. An
// exception thrown in a body ends in that function's catch-all, which returns what Escaped gives
// for -1. No state is kept here between calls.
constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;
constexpr auto kMaintenance = &BaseDevice::GetMaintenanceModule;

// Copies text with its terminator when it fits; otherwise the buffer stays.
void CopyWhenItFits(const std::string& text, char* buffer, unsigned int size) {
    // The strict comparison leaves room for the terminator: with size 8, a text of 7 characters is
    // copied as 8 bytes and one of 8 is not copied. A size of 0 never passes, so even an empty
    // text needs one byte.
    if (text.size() < size)
        memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

// ---- serial ports ------------------------------------------------------------------

int KxPGS_Sdk_SetSerialParam(long handle, const KX_SERIAL_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSerialPortParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSerialParam(long handle, KX_SERIAL_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSerialPortParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SendSerialData(long handle, const char* data, int length) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SendSerialData, data,
                   static_cast<unsigned int>(length));
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetSerialExtCfg(long handle, const KX_SERIAL_EXT_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSerialExtParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSerialExtCfg(long handle, KX_SERIAL_EXT_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSerialExtParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetSerialProtocolCfg(long handle, const KX_SERIAL_PROTOCOL_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSerialProtocolCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSerialProtocolCfg(long handle, KX_SERIAL_PROTOCOL_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSerialProtocolCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// halt reaches the module as the int given; it is not reduced to 0 or 1 here.
int KxPGS_Sdk_SetHaltOrginSerialOutput(long handle, int halt) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetHaltOrginSerialOutput, halt);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// ---- clock, name, network, account, reset ------------------------------------------------

int KxPGS_Sdk_SetDeviceTime(long handle, const KX_DEVICE_TIME* time) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetDeviceTime, time);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetDeviceTime(long handle, KX_DEVICE_TIME* time) try {
    // Tested before the lookup, because the lambda writes through time without looking at it
    // again.
    if (time == nullptr)
        return -1;
    return WithModule(handle, kMaintenance, [&](BaseMaintenanceModule& maintenance) {
        KX_DATE_TIME_INFO clock;
        // Zeroed first, so that a field which GetTime leaves unwritten reaches the caller as 0 and
        // not as leftover stack content.
        memset(&clock, 0, sizeof(clock));
        const int result = maintenance.GetTime(&clock);
        // The module fills its own clock type, so the fields are carried over one by one. This
        // happens whatever result holds: the caller's struct is overwritten even when the read
        // fails, and only the return value tells whether the time counts.
        time->d_year = clock.year;
        time->d_mon = clock.month;
        time->d_day = clock.day;
        time->d_hour = clock.hour;
        time->d_min = clock.minute;
        time->d_sec = clock.second;
        return result;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetDeviceName(int handle, const char* name, unsigned int length) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetDeviceName, name, length);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetDeviceName(long handle, char* buffer, unsigned int size) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetDeviceName, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetDeviceNetCfg(long handle, const KX_PARKING_DEVICE_NET_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetDeviceNetCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetDeviceNetCfg(long handle, KX_PARKING_DEVICE_NET_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetDeviceNetCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetUserNamePassword(long handle, const char* user, const char* password,
                                  const char* new_user, const char* new_pass) try {
    // One null among the four is enough for -1, before the handle is looked up. Empty strings pass
    // this test and go on to the module.
    if (user == nullptr || password == nullptr || new_user == nullptr || new_pass == nullptr)
        return -1;
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        return business.SetUserNamePassword(user, password, new_user, new_pass);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetUserNamePassword(long handle, char* user, unsigned int user_size, char* password,
                                  unsigned int password_size) try {
    // Only the pointers are tested here. The sizes are left to CopyWhenItFits, which also copes
    // with 0.
    if (user == nullptr || password == nullptr)
        return -1;
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        // The module fills local strings first, so a failed read leaves both of the caller's
        // buffers as they were.
        std::string u, p;
        if (business.GetUserNamePassword(u, p) != 0)
            return -1;
        // Each text is measured against its own size, so one buffer can be filled while the other
        // keeps its old content. A user name of 5 characters needs a user_size of at least 6.
        CopyWhenItFits(u, user, user_size);
        CopyWhenItFits(p, password, password_size);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_ResetCfg(long handle, int level) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::ResetCfg, level);
} catch (...) {
    return common::Escaped(__func__, -1);
}
