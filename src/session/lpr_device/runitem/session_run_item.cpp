#include "session/lpr_device/runitem/session_run_item.h"

#include "session/base_maintenance_module.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

void CommonNotifyRunItem::operator()() {
    if (function_ != nullptr)
        function_(static_cast<long>(handle_), code_, user_);
}

void ConnectNotifyRunItem::operator()() {
    if (std::shared_ptr<lpr_device> session = session_.lock())
        session->NotifyConnectEvent(static_cast<rpc::RpcEvent>(event_));
}

ReloginNotifyRunItem::~ReloginNotifyRunItem() {
    if (std::shared_ptr<lpr_device> session = session_.lock())
        session->ReloginDone();
}

void ReloginNotifyRunItem::operator()() {
    if (std::shared_ptr<lpr_device> session = session_.lock())
        session->Relogin();
}

void OfflineCheckRunItem::operator()() {
    if (std::shared_ptr<lpr_device> session = session_.lock()) {
        if (auto maintenance = session->GetMaintenanceModule())
            maintenance->UpdateCheckLine();
    }
}

}  // namespace session
}  // namespace kxsdk
