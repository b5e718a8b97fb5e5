// The parking-guidance interface: start-up and shut-down shared with the camera
// interface, open and close, the functions of no feature family (trigger,
// snapshot, reboot, last error, firmware upload without a session) and the
// parking frames. Every session function finds the session, requires it
// connected and calls one operation of its parking-business module.
#include <string>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "core/root_uploads.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::ParkingBusinessModule;

namespace {

// Applied by Forward and WithModule to the session of the handle; no module is kept between calls.
constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;
// Target of the upload without a session. KxPGS_Sdk_RootUpdate takes no port, so a caller cannot
// choose another one.
constexpr unsigned short kUploadPort = 80;
constexpr char kUploadPath[] = "/upload";

}  // namespace

// Start-up is shared with the camera interface: this and KxLPRClient_Setup are the same step, not
// two separate ones.
int KxPGS_Sdk_SetUp(void) try { return KxLPRClient_Setup(); } catch (...) {
    return common::Escaped(__func__, -1);
}

void KxPGS_Sdk_CleanUp(void) try { KxLPRClient_Cleanup(); } catch (...) {
    common::Escaped(__func__);
}

long KxPGS_Sdk_Open(const char* ip, int port, const char* user, const char* password) try {
    // The cast keeps the low 16 bits of port: 65616 would be used as 80. This is the open without
    // a command port, so board 21 becomes a camera session here.
    const long handle = KxLPRClient_Open(ip, static_cast<unsigned short>(port), user, password);
    if (handle == 0)
        return 0;
    // A device opened as a camera has no business module: nothing to read.
    WithModule(handle, kBusiness, [](ParkingBusinessModule& business) {
        // The result of WithModule is dropped, so the handle is returned even when this step could
        // not run.
        business.InitLoginData();
        return 0;
    });
    return handle;
} catch (...) {
    return common::Escaped(__func__, 0);
}

int KxPGS_Sdk_Close(long handle) try { return KxLPRClient_Close(handle); } catch (...) {
    return common::Escaped(__func__, -1);
}

// Returns a constant: no error state is kept, and failures are seen only in the results of the
// calls themselves.
int KxPGS_Sdk_GetLastError(void) try { return 0; } catch (...) {
    return common::Escaped(__func__, -1);
}

void KxPGS_Sdk_SetLastError(void) {}

int KxPGS_Sdk_ForceTrigger(long handle) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::ForceTrigger);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSnapImage(long handle, char* buffer, int size, unsigned int* length) try {
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        std::string name;
        // A snapshot takes two steps: ask for its path, then fetch the data under that name. The
        // path is asked for before the caller's arguments are checked, and an empty name means
        // there is nothing to fetch.
        business.GetSnapImagePath(name);
        if (name.empty() || buffer == nullptr || size <= 0 || length == nullptr)
            return -1;
        // size is known to be positive here. Without that check -1 would turn into 4294967295 and
        // the buffer limit would be lost.
        return business.GetSnapImageData(name, buffer, static_cast<unsigned int>(size), length);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_Reboot(long handle) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::RebootDevice);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootUpdate(const char* ip, const char* file) try {
    if (ip == nullptr || file == nullptr)
        return -1;
    // StartRootUpload answers true or false, turned here into the interface's 0 and -1.
    return kxsdk::core::StartRootUpload(ip, kUploadPort, kUploadPath, file) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetParkingAreaCfg(long handle, const KX_PARKING_AREA_CFG* frames,
                                unsigned short count) try {
    // frames points to an array, and count tells how many entries of it belong to the call.
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetParkingAreaCfg, frames, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetParkingAreaCfg(long handle, KX_PARKING_AREA_CFG* frames,
                                unsigned short* count) try {
    // count is a pointer here, unlike in the setter.
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingAreaCfg, frames, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetParkingNum(long handle, int* num) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingNum, num);
} catch (...) {
    return common::Escaped(__func__, -1);
}
