// The search front behind the exported search functions: one process-wide
// object. Each device (by its serial words) is reported once per search.
#pragma once

#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "core/lpr_device_finder.h"
#include "core/park_device_finder.h"

namespace kxsdk {
namespace core {

class DeviceFinderManage {
  public:
    static DeviceFinderManage* GetInstance();

    DeviceFinderManage() = default;
    ~DeviceFinderManage();
    DeviceFinderManage(const DeviceFinderManage&) = delete;
    DeviceFinderManage& operator=(const DeviceFinderManage&) = delete;

    // False while a search runs or when its thread does not start.
    bool StartFindDevice(FindDeviceCallBack callback, void* user);
    bool StartFindDeviceEx(FindDeviceCallBackEx callback, void* user);
    void StopFindDevice();
    // Whether key was seen in this search; a new key is recorded. Lock held.
    bool IsExist(const std::string& key);

    static void OnFindDeviceCallback(const char* text, const char* sender, unsigned short port,
                                     unsigned short second_port, unsigned int serial_high,
                                     unsigned int serial_low, void* front);
    static void OnFindDeviceCallbackEx(const char* text, const char* sender, unsigned short port,
                                       unsigned short second_port, unsigned int serial_high,
                                       unsigned int serial_low, char* first_address,
                                       char* second_address, void* front);

    LprDeviceFinder& lpr_finder() { return lpr_finder_; }

  private:
    static std::string SerialKey(unsigned int serial_high, unsigned int serial_low);

    LprDeviceFinder lpr_finder_;
    ParkDeviceFinder park_finder_;
    std::vector<std::string> seen_;
    bool started_ = false;
    FindDeviceCallBack callback_ = nullptr;
    void* user_ = nullptr;
    FindDeviceCallBackEx callback_ex_ = nullptr;
    void* user_ex_ = nullptr;
    common::Mutex mutex_;
};

}  // namespace core
}  // namespace kxsdk
