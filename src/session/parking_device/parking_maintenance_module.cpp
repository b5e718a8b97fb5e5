/*
 * Reads the device clock over the session's request path and uploads firmware through a separate
 * HTTP uploader. GetTime posts a query and copies the parsed clock to the caller; Update only
 * starts a transfer, which GetUpdateProgress then follows. The device is held weakly and locked
 * for each of the two operations that need it, while the uploader belongs to the module and lives
 * as long as it does. The remaining operations that return a value answer with one fixed code.
 */
#include "session/parking_device/parking_maintenance_module.h"

#include <string>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

namespace {

constexpr char kUploadPath[] = "/upload";
// Firmware goes to the device's web port whatever port the session uses.
constexpr unsigned short kUploadPort = 80;
// This equals the failure value of GetTime and Update, so a caller cannot tell an unsupported
// operation from a failed one by the code alone.
constexpr int kNotSupported = -1;

}  // namespace

// Keeping a weak pointer means the module does not prolong the device's life; each use has to lock
// it and handle a null result.
ParkingMaintenanceModule::ParkingMaintenanceModule(const std::shared_ptr<parking_device>& device)
    : device_(device) {}

ParkingMaintenanceModule::~ParkingMaintenanceModule() {
    // The stop happens in the destructor body, while all members still exist.
    uploader_.stop();
}

int ParkingMaintenanceModule::GetTime(KX_DATE_TIME_INFO* time) {
    auto device = device_.lock();
    if (!device || time == nullptr)
        return -1;
    // One converter both builds the query and parses its reply.
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kSysPath, convert.GetDeviceTimeText(), reply))
        return -1;
    // The reply is parsed into a zeroed local, so the caller's structure is written only after the
    // whole parse has succeeded and a failure leaves it as it was.
    KX_DEVICE_TIME clock = {};
    if (!convert.praseDeviceTimeText(reply, &clock, error))
        return -1;
    // Only these six fields are set; anything else in the caller's structure keeps its value.
    time->year = clock.d_year;
    time->month = clock.d_mon;
    time->day = clock.d_day;
    time->hour = clock.d_hour;
    time->minute = clock.d_min;
    time->second = clock.d_sec;
    return 0;
}

int ParkingMaintenanceModule::Update(char* path) {
    auto device = device_.lock();
    if (!device || path == nullptr)
        return -1;
    // The named string keeps the buffer behind host.c_str() alive throughout the call to Start.
    const std::string host = device->GetDeviceIp();
    // A result of 0 says that the upload began, not that the firmware arrived. The device lock
    // ends with this function, so the running upload does not hold the device object.
    return uploader_.Start(host.c_str(), kUploadPort, kUploadPath, nullptr, path) ? 0 : -1;
}

int ParkingMaintenanceModule::GetUpdateProgress() {
    // No device is locked here, so progress can still be read after the device object has gone.
    return uploader_.GetProgress();
}

// Does nothing, and being void it cannot report that the check is unsupported.
void ParkingMaintenanceModule::UpdateCheckLine() {}

// The parameters here and below are left unnamed because they are not used; name one again when
// giving its method a real body.
int ParkingMaintenanceModule::SetTime(const KX_DATE_TIME_INFO* /*time*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetRemoteSoftWareVersion(int* /*a*/, int* /*b*/, int* /*c*/,
                                                       int* /*d*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetHwInfo(int* /*state*/, char* /*mac*/, char* /*serial*/,
                                        int* /*value*/, _KX_FS_INFO_EX* /*info*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetHwBoardVersion(int* /*version*/, int64_t* /*serial*/) {
    return kNotSupported;
}
// The buffer is not even terminated, so a caller must not print it without checking the result.
int ParkingMaintenanceModule::GetSystemVersion(char* /*buffer*/, unsigned int /*size*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetHwBoardType(int* /*type*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetSerialNumber(KX_DEV_SERIAL_NUM* /*serial*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::Reboot() {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetNetConfig(KX_LPRC_NETCFG* /*config*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetNetConfig(KX_LPRC_NETCFG* /*config*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::RestoreConfig(int /*mode*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetUserDefaultCfg() {
    return kNotSupported;
}
// Returns -1 even during an upload started by Update; GetUpdateProgress is the call that follows
// one.
int ParkingMaintenanceModule::GetUpdateState() {
    return kNotSupported;
}
// A running upload carries on after this call; in this class only the destructor stops it.
int ParkingMaintenanceModule::StopUpdate() {
    return kNotSupported;
}
// The size is not set to 0 either, so it says nothing about the buffer after this call.
int ParkingMaintenanceModule::GetLog(int /*type*/, char* /*buffer*/, unsigned int* /*size*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetWLCheckMethod(int /*method*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetWLCheckMethod(int* /*method*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetWLFuzzy(int /*a*/, int /*b*/, bool /*c*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetWLFuzzy(int* /*a*/, int* /*b*/, bool* /*c*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetOfflineCheck() {
    return kNotSupported;
}
int ParkingMaintenanceModule::CancelOfflineCheck() {
    return kNotSupported;
}
// In each centre-server pair both directions refuse, so a structure passed to a getter comes back
// with whatever the caller had put in it.
int ParkingMaintenanceModule::SetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetCenterServerDeviceReg(
    KX_LPRC_CENTER_SERVER_DEVICE_REG* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerDeviceReg(
    KX_LPRC_CENTER_SERVER_DEVICE_REG* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* /*param*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::SetCenterServerHostBak(char* /*host*/) {
    return kNotSupported;
}
int ParkingMaintenanceModule::GetCenterServerHostBak(char* /*host*/) {
    return kNotSupported;
}

}  // namespace session
}  // namespace kxsdk
