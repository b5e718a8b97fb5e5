// The parking-guidance interface: start-up and shut-down shared with the camera
// interface, open and close, the functions of no feature family (trigger,
// snapshot, reboot, last error, firmware upload without a session) and the
// parking frames. Every session function finds the session, requires it
// connected and calls one operation of its parking-business module.
#include <string>

#include "KxLPRSDK.h"
#include "core/forward.h"
#include "core/root_uploads.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::ParkingBusinessModule;

namespace {

constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;
constexpr unsigned short kUploadPort = 80;
constexpr char kUploadPath[] = "/upload";

}  // namespace

int KxPGS_Sdk_SetUp(void) {
    return KxLPRClient_Setup();
}

void KxPGS_Sdk_CleanUp(void) {
    KxLPRClient_Cleanup();
}

long KxPGS_Sdk_Open(const char* ip, int port, const char* user, const char* password) {
    const long handle = KxLPRClient_Open(ip, static_cast<unsigned short>(port), user, password);
    if (handle == 0)
        return 0;
    // A device opened as a camera has no business module: nothing to read.
    WithModule(handle, kBusiness, [](ParkingBusinessModule& business) {
        business.InitLoginData();
        return 0;
    });
    return handle;
}

int KxPGS_Sdk_Close(long handle) {
    return KxLPRClient_Close(handle);
}

int KxPGS_Sdk_GetLastError(void) {
    return 0;
}

void KxPGS_Sdk_SetLastError(void) {}

int KxPGS_Sdk_ForceTrigger(long handle) {
    return Forward(handle, kBusiness, &ParkingBusinessModule::ForceTrigger);
}

int KxPGS_Sdk_GetSnapImage(long handle, char* buffer, int size, unsigned int* length) {
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        std::string name;
        business.GetSnapImagePath(name);
        if (name.empty() || buffer == nullptr || size <= 0 || length == nullptr)
            return -1;
        return business.GetSnapImageData(name, buffer, static_cast<unsigned int>(size), length);
    });
}

int KxPGS_Sdk_Reboot(long handle) {
    return Forward(handle, kBusiness, &ParkingBusinessModule::RebootDevice);
}

int KxPGS_Sdk_RootUpdate(const char* ip, const char* file) {
    if (ip == nullptr || file == nullptr)
        return -1;
    return kxsdk::core::StartRootUpload(ip, kUploadPort, kUploadPath, file) ? 0 : -1;
}

int KxPGS_Sdk_SetParkingAreaCfg(long handle, const KX_PARKING_AREA_CFG* frames,
                                unsigned short count) {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetParkingAreaCfg, frames, count);
}

int KxPGS_Sdk_GetParkingAreaCfg(long handle, KX_PARKING_AREA_CFG* frames, unsigned short* count) {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingAreaCfg, frames, count);
}

int KxPGS_Sdk_GetParkingNum(long handle, int* num) {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingNum, num);
}
