// The camera finder: listens for the cameras' 124-byte announcements on
// 228.5.6.2:22100 and hands each well-formed one to its callbacks.
#pragma once

#include "KxLPRSDK.h"
#include "core/multi_recv.h"

namespace kxsdk {
namespace core {

class LprDeviceFinder {
  public:
    static constexpr int kAnnouncementLength = 124;

    LprDeviceFinder() = default;
    LprDeviceFinder(const LprDeviceFinder&) = delete;
    LprDeviceFinder& operator=(const LprDeviceFinder&) = delete;

    bool StartFindDevice(FindDeviceCallBack callback, void* user);
    bool StartFindDevice(FindDeviceCallBackEx callback, void* user);
    // Joins the receive thread, then clears both callbacks.
    void StopFindDevice();

    // The datagram handler; finder is the LprDeviceFinder.
    static void OnMultiRecvCallback(const char* sender, const char* data, int length, void* finder);

    MultiRecv& receiver() { return recv_; }

  private:
    bool StartReceiving();

    MultiRecv recv_;
    FindDeviceCallBack callback_ = nullptr;
    void* user_ = nullptr;
    FindDeviceCallBackEx callback_ex_ = nullptr;
    void* user_ex_ = nullptr;
};

}  // namespace core
}  // namespace kxsdk
