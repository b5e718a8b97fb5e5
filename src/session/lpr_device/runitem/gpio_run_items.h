// Run items of the GPIO module's pushes: input changes, alarms and IO results.
// All run on worker 0.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "session/lpr_device/runitem/record_bytes.h"

namespace kxsdk {
namespace session {

// callback(handle, input number, value, user).
class GpioRunItem : public CBaseRunItem {
  public:
    GpioRunItem(GPIORecvCallBack callback, int handle, int gpio, int value, void* user)
        : callback_(callback), handle_(handle), gpio_(gpio), value_(value), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), gpio_, value_, user_);
    }

  private:
    GPIORecvCallBack callback_;
    int handle_;
    int gpio_;
    int value_;
    void* user_;
};

// callback(handle, type, content, user).
class AlarmPushRunItem : public CBaseRunItem {
  public:
    AlarmPushRunItem(AlarmPushCallBack callback, int handle, int type, std::string content,
                     void* user)
        : callback_(callback),
          handle_(handle),
          type_(type),
          content_(std::move(content)),
          user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), type_, content_.c_str(), user_);
    }

  private:
    AlarmPushCallBack callback_;
    int handle_;
    int type_;
    std::string content_;
    void* user_;
};

// callback(handle, the item's copy of a KX_IO_RESULT, user).
class IoCtrlResultRunItem : public CBaseRunItem {
  public:
    IoCtrlResultRunItem(IoCtrlRecvCallBack callback, int handle, const std::string& record,
                        void* user)
        : callback_(callback), handle_(handle), record_(record), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), static_cast<KX_IO_RESULT*>(record_.data()),
                      user_);
    }

  private:
    IoCtrlRecvCallBack callback_;
    int handle_;
    RecordBytes record_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
