#include <memory>

#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "session/base_maintenance_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/session_run_item.h"
#include "session/lpr_device/secret_text.h"
#include "session/stream_url_sink.h"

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
    // One keep-alive at a time per session, as when the request ran on the
    // timer thread: a tick that comes while the last one is out is skipped.
    if (self->keepalive_busy_.exchange(true))
        return;
    // Only starts the request: a camera that does not answer must hold up
    // neither the timer thread nor any other session's keep-alive. The answer
    // holds the session until it is decided.
    self->GetLater(kKeepAlivePath, false, [self](bool done, int status, const std::string& body) {
        self->KeepAliveAnswer(done, status, body);
    });
}

void lpr_device::KeepAliveAnswer(bool done, int status, const std::string& body) {
    std::shared_ptr<lpr_device> self = shared_from_this();
    auto finished = [self] { self->keepalive_busy_.store(false); };
    if (common::CgiAccepted(done, status, body)) {
        SetConnectFlag(true, finished);
        return;
    }
    if (done || IsByCloud()) {
        // Marked disconnected first, so the relogin never finds the session still
        // connected by this tick.
        SetConnectFlag(false, finished);
        if (!relogin_pending_.exchange(true))
            CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<ReloginNotifyRunItem>(self),
                                                       0, kReloginWorker);
        return;
    }
    SetConnectFlag(false, finished);
}

void lpr_device::NotifyCommon(KX_LPRC_COMMON_NOTIFY code) {
    ISessionNotify* sink = get_isn();
    if (sink == nullptr || sink->func == nullptr)
        return;
    // Queued under the lock: once Unlogin has begun, a keep-alive answer that
    // was still out queues nothing for a caller who has closed the session.
    common::MutexGuard guard(mutex_);
    if (closing_)
        return;
    CMultiDispatch::GetInstance()->BindRunItem(
        std::make_unique<CommonNotifyRunItem>(GetHandle(), sink->func, code, sink->user), 0,
        kNoticeWorker);
}

void lpr_device::SetConnectFlag(bool connected, std::function<void()> finished) {
    bool changed = false;
    {
        common::MutexGuard guard(mutex_);
        if (connected_ != connected) {
            connected_ = connected;
            changed = true;
        }
    }
    if (!changed) {
        // The re-arm may wait for the camera: on the relogin's worker, which
        // re-arms it itself after a relogin.
        if (GetMaintenanceModule() && tick_count_ < 2)
            CMultiDispatch::GetInstance()->BindRunItem(
                std::make_unique<OfflineCheckRunItem>(weak_from_this()), 0, kReloginWorker);
        tick_count_++;
        if (finished)
            finished();
        return;
    }
    const std::string ip = GetDeviceIp();
    if (connected) {
        KXLOG(ip) << "设备连接";
        std::shared_ptr<lpr_device> self = shared_from_this();
        MainStreamUrlLater([self, ip, finished](const std::string& url) {
            if (self->level2_encrypt_ == 1 || self->IsByCloud()) {
                KXLOG(ip) << "重新设置rtsp url: " << MaskRtsp(url);
                HandStreamUrl(self->GetHandle(), url);
            }
            self->NotifyCommon(KX_LPRC_NOTIFY_CONNECTED);
            if (finished)
                finished();
        });
        return;
    }
    KXLOG(ip) << "设备断开";
    NotifyCommon(KX_LPRC_NOTIFY_DISCONNECTED);
    if (finished)
        finished();
}

}  // namespace session
}  // namespace kxsdk
