// Parking-guidance plate results: polled by the caller, with their images.
#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::ParkingBusinessModule;

namespace {

// Two entries fetch plate results, one with a struct that the caller supplies and one through a
// callback, each passing its timeout on to the parking-business module that the handle leads to.
constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;

}  // namespace

int KxPGS_Sdk_GetPlateResult(long handle, KX_PARKING_INFO* info, unsigned int timeout_ms) try {
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        return business.GetPlateResult(info, timeout_ms);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SearchPlateResult(long handle, ParkingResultCallBack callback,
                                unsigned int timeout_ms, void* user) try {
    // handle is used twice: WithModule finds the module by it, and SearchPlateResult takes it as
    // an argument of its own.
    return WithModule(handle, kBusiness, [&](ParkingBusinessModule& business) {
        return business.SearchPlateResult(handle, callback, timeout_ms, user);
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}
