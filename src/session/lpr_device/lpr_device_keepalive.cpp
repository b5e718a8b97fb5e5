#include <memory>

#include "common/log.h"
#include "core/play_manage.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "session/base_maintenance_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/session_run_item.h"
#include "session/lpr_device/secret_text.h"

namespace kxsdk {
namespace session {

namespace {

const char kKeepAlivePath[] = "/vb.htm?getnetip";

}  // namespace

void lpr_device::StartKeepAlive() {
    std::weak_ptr<lpr_device> weak = weak_from_this();
    heart_timer_id_ = CMultiDispatch::GetInstance()->BindTimerItem(
        static_cast<unsigned int>(common::timings().keepalive_period_ms.load()),
        [weak] { HeartCallback(weak); });
}

void lpr_device::StopKeepAlive() {
    // Once unbound, the timer thread never calls into the session again.
    if (heart_timer_id_ != 0 && heart_timer_id_ != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(heart_timer_id_);
    heart_timer_id_ = 0;
}

void lpr_device::HeartCallback(const std::weak_ptr<lpr_device>& session) {
    std::shared_ptr<lpr_device> self = session.lock();
    if (!self)
        return;
    std::string body;
    int status = 0;
    const bool done = self->get(kKeepAlivePath, body, status);
    if (common::CgiAccepted(done, status, body)) {
        self->SetConnectFlag(true);
        return;
    }
    if (done || self->IsByCloud()) {
        // Marked disconnected first, so the relogin never finds the session still
        // connected by this tick.
        self->SetConnectFlag(false);
        if (!self->relogin_pending_.exchange(true))
            CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<ReloginNotifyRunItem>(self),
                                                       0, kReloginWorker);
        return;
    }
    self->SetConnectFlag(false);
}

void lpr_device::SetConnectFlag(bool connected) {
    bool changed = false;
    {
        common::MutexGuard guard(mutex_);
        if (connected_ != connected) {
            connected_ = connected;
            changed = true;
        }
    }
    if (!changed) {
        auto maintenance = GetMaintenanceModule();
        if (maintenance && tick_count_ < 2)
            maintenance->UpdateCheckLine();
        tick_count_++;
        return;
    }
    const std::string ip = GetDeviceIp();
    KX_LPRC_COMMON_NOTIFY code;
    if (connected) {
        KXLOG(ip) << "设备连接";
        std::string url;
        GetUrl(url);
        if (level2_encrypt_ == 1 || IsByCloud()) {
            KXLOG(ip) << "重新设置rtsp url: " << MaskRtsp(url);
            core::CPlayManage::GetInstance()->SetNewUrl(GetHandle(), url);
        }
        code = KX_LPRC_NOTIFY_CONNECTED;
    } else {
        KXLOG(ip) << "设备断开";
        code = KX_LPRC_NOTIFY_DISCONNECTED;
    }
    ISessionNotify* sink = get_isn();
    if (sink != nullptr && sink->func != nullptr)
        CMultiDispatch::GetInstance()->BindRunItem(
            std::make_unique<CommonNotifyRunItem>(GetHandle(), sink->func, code, sink->user), 0,
            kNoticeWorker);
}

}  // namespace session
}  // namespace kxsdk
