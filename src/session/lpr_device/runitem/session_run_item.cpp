#include "session/lpr_device/runitem/session_run_item.h"

#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

void CommonNotifyRunItem::operator()() {
    if (function_ != nullptr)
        function_(static_cast<long>(handle_), code_, user_);
}

void ConnectNotifyRunItem::operator()() {
    if (session_)
        session_->NotifyConnectEvent(static_cast<rpc::RpcEvent>(event_));
}

ReloginNotifyRunItem::~ReloginNotifyRunItem() {
    if (session_)
        session_->ReloginDone();
}

void ReloginNotifyRunItem::operator()() {
    if (session_)
        session_->Relogin();
}

}  // namespace session
}  // namespace kxsdk
