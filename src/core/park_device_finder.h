// The parking-guidance device finder: sends {"type":"srch_dev"} to
// 228.5.6.2:23100 and reports each "dev_bro" answer. Not started by any export.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "core/multi_recv.h"

namespace kxsdk {
namespace core {

class ParkDeviceFinder {
  public:
    ParkDeviceFinder() = default;
    ParkDeviceFinder(const ParkDeviceFinder&) = delete;
    ParkDeviceFinder& operator=(const ParkDeviceFinder&) = delete;

    bool StartFindDevice(FindDeviceCallBack callback, void* user);
    void StopFindDevice();  // keeps the callback

    static void OnMultiRecvCallback(const char* sender, const char* data, int length, void* finder);
    void praseDeviceRelateText(const std::string& text, const char* sender);

  private:
    MultiRecv recv_;
    FindDeviceCallBack callback_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace core
}  // namespace kxsdk
