// Run items of the LPR camera session: the connected/disconnected notice to the
// caller, the channel's connect events, the relogin and the offline-check re-arm.
#pragma once

#include <memory>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "rpc/observer.h"

namespace kxsdk {
namespace session {

class lpr_device;

using CommonNotifyFunction = void (*)(long handle, KX_LPRC_COMMON_NOTIFY code, void* user);

// Worker 0: the caller's common-notify callback.
class CommonNotifyRunItem : public CBaseRunItem {
  public:
    CommonNotifyRunItem(int handle, CommonNotifyFunction function, KX_LPRC_COMMON_NOTIFY code,
                        void* user)
        : handle_(handle), function_(function), code_(code), user_(user) {}
    void operator()() override;

  private:
    int handle_;
    CommonNotifyFunction function_;
    KX_LPRC_COMMON_NOTIFY code_;
    void* user_;
};

// Worker 0: a connect event of the session's channel. The items hold the session
// weakly and lock it for the length of one run: a closed session is not kept alive
// by its own reconnect attempts, which would otherwise queue one another forever.
class ConnectNotifyRunItem : public CBaseRunItem {
  public:
    ConnectNotifyRunItem(std::weak_ptr<lpr_device> session, rpc::RpcEvent event)
        : session_(std::move(session)), event_(event) {}
    void operator()() override;

  private:
    std::weak_ptr<lpr_device> session_;
    int event_;
};

// Worker 1: the relogin after the keep-alive found the HTTP session lost. At most
// one per session is pending; the mark is cleared when the item goes, run or not.
class ReloginNotifyRunItem : public CBaseRunItem {
  public:
    explicit ReloginNotifyRunItem(std::weak_ptr<lpr_device> session)
        : session_(std::move(session)) {}
    ~ReloginNotifyRunItem() override;
    void operator()() override;

  private:
    std::weak_ptr<lpr_device> session_;
};

// Worker 1: re-arms the camera's offline check for the keep-alive, whose answer
// arrives on the thread that carries every session's keep-alive and must not
// wait for one camera.
class OfflineCheckRunItem : public CBaseRunItem {
  public:
    explicit OfflineCheckRunItem(std::weak_ptr<lpr_device> session)
        : session_(std::move(session)) {}
    void operator()() override;

  private:
    std::weak_ptr<lpr_device> session_;
};

}  // namespace session
}  // namespace kxsdk
