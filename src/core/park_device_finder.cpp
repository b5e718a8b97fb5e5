/*
 * Searches for parking devices by multicast and reports the ones that answer. StartFindDevice
 * stores the callback before it starts the receiver, whose thread then passes each datagram
 * through OnMultiRecvCallback to praseDeviceRelateText. The user's callback therefore runs on that
 * receive thread, and the finder must outlive it because its own address is the receiver's user
 * value.
 */
#include "core/park_device_finder.h"

#include <cstdio>

#include "common/json_util.h"

namespace kxsdk {
namespace core {

bool ParkDeviceFinder::StartFindDevice(FindDeviceCallBack callback, void* user) {
    callback_ = callback;
    user_ = user;
    return recv_.StartFindDevice("228.5.6.2", 23100, "{\"type\":\"srch_dev\"}",
                                 &ParkDeviceFinder::OnMultiRecvCallback, this);
}

void ParkDeviceFinder::StopFindDevice() {
    recv_.StopFindDevice();
}

void ParkDeviceFinder::OnMultiRecvCallback(const char* sender, const char* data, int length,
                                           void* finder) {
    auto* self = static_cast<ParkDeviceFinder*>(finder);
    if (self == nullptr || data == nullptr || length <= 0)
        return;
    self->praseDeviceRelateText(std::string(data, static_cast<size_t>(length)), sender);
}

void ParkDeviceFinder::praseDeviceRelateText(const std::string& text, const char* sender) {
    Json::Value root;
    if (!common::JsonParse(text, root) || !root.isObject())
        return;
    std::string type;
    if (!common::JsonGetString(root, "type", type) || type != "dev_bro")
        return;
    std::string name;
    std::string sn;
    if (const Json::Value* body = common::JsonGetObject(root, "body")) {
        common::JsonGetString(*body, "name", name);
        common::JsonGetString(*body, "sn", sn);
    }
    // Starting from 0 lets a missing sn be reported as 0 and 0, while "1a-2b" gives 26 and 43.
    unsigned int high = 0;
    unsigned int low = 0;
    std::sscanf(sn.c_str(), "%x-%x", &high, &low);
    // name and sender are valid only during the call, so the receiver has to copy them.
    if (callback_ != nullptr)
        callback_(name.c_str(), sender, 80, 0, high, low, user_);
}

}  // namespace core
}  // namespace kxsdk
