// Run item of one white-list vehicle: callback(vehicle kind, vehicle, no
// customer, user). No producer queues it yet.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "session/lpr_device/runitem/record_bytes.h"

namespace kxsdk {
namespace session {

class WhiteListRunItem : public CBaseRunItem {
  public:
    WhiteListRunItem(WhiteListQueryCallBack callback, const std::string& vehicle, void* user)
        : callback_(callback), vehicle_(vehicle), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(KXLPRC_WLIST_CB_TYPE_VEHICLE,
                      static_cast<const KX_LPR_WLIST_VEHICLE*>(vehicle_.data()), nullptr, user_);
    }

  private:
    WhiteListQueryCallBack callback_;
    RecordBytes vehicle_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
