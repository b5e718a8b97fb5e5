// Run item of the vehicle enter/leave push.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"

namespace kxsdk {
namespace session {

// Worker 0: callback(handle, state, plate text, user).
class PlateEnterLeaveRunitem : public CBaseRunItem {
  public:
    PlateEnterLeaveRunitem(PlateEnterLeaveCallBack callback, int handle, int state,
                           std::string plate, void* user)
        : callback_(callback),
          handle_(handle),
          state_(state),
          plate_(std::move(plate)),
          user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), state_, plate_.c_str(), user_);
    }

  private:
    PlateEnterLeaveCallBack callback_;
    int handle_;
    int state_;
    std::string plate_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
