// The two request shapes of the parking-business module's operations.
#pragma once

#include <string>

#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

template <class Parse>
int ParkingBusinessModule::Get(const char* path, const std::string& text, Parse parse) {
    auto device = device_.lock();
    if (!device)
        return -1;
    std::string reply, error;
    if (!PostFor(*device, path, text, reply))
        return -1;
    return parse(reply, error) ? 0 : -1;
}

}  // namespace session
}  // namespace kxsdk
