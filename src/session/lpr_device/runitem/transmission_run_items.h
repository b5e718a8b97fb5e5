// Run items of the transmission module: the push channel and the serial
// pass-through. Both run on worker 0 and pass the data with its exact length,
// embedded zero bytes included.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"

namespace kxsdk {
namespace session {

// callback(handle, data, length as int, user).
class TcpServerRunItem : public CBaseRunItem {
  public:
    TcpServerRunItem(TcpServerRecvCallBack callback, int handle, std::string data, void* user)
        : callback_(callback), handle_(handle), data_(std::move(data)), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), data_.data(), static_cast<int>(data_.size()),
                      user_);
    }

  private:
    TcpServerRecvCallBack callback_;
    int handle_;
    std::string data_;
    void* user_;
};

// callback(serial-channel handle, data, length as unsigned, user).
class TtransmissionRunItem : public CBaseRunItem {
  public:
    TtransmissionRunItem(SerialRecvCallBack callback, int serial_handle, std::string data,
                         void* user)
        : callback_(callback), serial_handle_(serial_handle), data_(std::move(data)), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(serial_handle_, data_.data(), static_cast<unsigned int>(data_.size()), user_);
    }

  private:
    SerialRecvCallBack callback_;
    int serial_handle_;
    std::string data_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
