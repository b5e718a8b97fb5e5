// Worker 0: a connect event of a video camera's channel.
#pragma once

#include <memory>

#include "common/base_run_item.h"
#include "rpc/observer.h"

namespace kxsdk {
namespace session {

class camera_device;

// Holds the session weakly and locks it for the length of one run, so a closed
// session is not kept alive by its own pending reconnects.
class CameraConnectNotifyRunItem : public CBaseRunItem {
  public:
    CameraConnectNotifyRunItem(std::weak_ptr<camera_device> session, rpc::RpcEvent event)
        : session_(std::move(session)), event_(event) {}
    void operator()() override;

  private:
    std::weak_ptr<camera_device> session_;
    rpc::RpcEvent event_;
};

}  // namespace session
}  // namespace kxsdk
