/*
 * Runs the session's command channel and renews its login. Channel events come in through
 * on_event, are queued to the notice worker, and end in NotifyConnectEvent, which renews the
 * modules or rebuilds the channel. Relogin logs out with the old cookie, logs in again and stores
 * the result with HoldLogin; for a cloud session YeltRelogin first looks up the mapped address and
 * ports. Both do the login inside a ReloginScope, which shares mutex_, closing_ and relogin_busy_
 * with the closing side, so that a close can wait for a login under way and no new one starts
 * after it.
 */
#include <memory>

#include "common/cond.h"
#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "protocol/command_names.h"
#include "session/base_maintenance_module.h"
#include "session/lpr_device/commond_fun.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/session_run_item.h"
#include "session/lpr_device/secret_text.h"

namespace kxsdk {
namespace session {

namespace {

const int kDefaultRtspPort = 8557;

}  // namespace

// ---- channel and connect events ------------------------------------------------

int lpr_device::TcpConnect(const std::string& ip, int port) {
    // A channel that is already up counts as a failure, not as success, so a caller has to
    // disconnect before connecting elsewhere.
    if (channel_->IsConnect()) {
        KXLOG(ip) << "channel_->IsConnect.";
        return -1;
    }
    if (channel_->Construction(ip.c_str(), static_cast<uint16_t>(port)))
        return 0;
    KXLOG(ip) << "channel_->Construction failed.";
    return -1;
}

int lpr_device::TcpDisconnect() {
    if (!channel_->IsConnect())
        return -1;
    channel_->Disconstruction();
    return 0;
}

std::shared_ptr<rpc::Request::Reply> lpr_device::Call(std::shared_ptr<rpc::Request> request,
                                                      int seconds, bool sensitive) {
    // The caller gets an empty pointer here, and can also get a reply whose has_reply is false
    // when the camera stayed silent, so it has to test both before reading the text.
    if (handle_ == 0 || !request)
        return std::shared_ptr<rpc::Request::Reply>();
    common::FaultPoint("lpr_device.call");
    const std::string name = request->get_serial_num();
    // Either the caller's flag or the command's name is enough to keep request and reply text out
    // of the log.
    const bool secret = sensitive || protocol::IsSensitiveCommand(name);
    const std::string log_name = LogName();
    if (secret)
        KXLOG(log_name) << "call requst:" << name;
    else
        KXLOG(log_name) << "call requst:" << name << ",data:" << request->get_json();
    std::shared_ptr<rpc::Request::Reply> reply = channel_->Call(request, seconds);
    if (reply && reply->has_reply) {
        if (secret)
            KXLOG(log_name) << "call requst:" << name;
        else
            KXLOG(log_name) << "call requst:" << name << ",respond:" << reply->text;
    } else {
        KXLOG(log_name) << "call requst:" << name << ",未收到反馈";
    }
    return reply;
}

bool lpr_device::RegsiterObserver(std::shared_ptr<rpc::Observer> observer) {
    if (!channel_)
        return false;
    return channel_->RegsiterObserver(observer);
}

void lpr_device::UnregsiterObserver(std::shared_ptr<rpc::Observer> observer) {
    if (channel_)
        channel_->UnregsiterObserver(observer);
}

void lpr_device::on_event(rpc::RpcEvent event) {
    // weak_from_this gives an empty pointer if the session is already being destroyed, where
    // shared_from_this would throw. The queued item then holds the session until it has run.
    std::shared_ptr<lpr_device> self = weak_from_this().lock();
    if (!self)
        return;
    int delay = 0;
    if (event == rpc::RPC_DISCONNECTED) {
        const int64_t now = common::MonotonicMs();
        // A negative last_disconnect_ms_ means no disconnect has been seen yet. The gap is
        // measured from the previous disconnect, not the first: with a limit of 10000, drops at
        // 50000, 53000 and 70000 get delays of 0, 5 and 0. The delay slows the rebuild when the
        // channel keeps dropping.
        const bool near = last_disconnect_ms_ >= 0 &&
                          now - last_disconnect_ms_ < common::timings().near_disconnect_ms.load();
        last_disconnect_ms_ = now;
        if (near)
            delay = 5;
    }
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<ConnectNotifyRunItem>(self, event),
                                               delay, kNoticeWorker);
}

void lpr_device::NotifyConnectEvent(rpc::RpcEvent event) {
    if (event == rpc::RPC_CONNECTED) {
        RenewModules();
    } else if (event == rpc::RPC_DISCONNECTED) {
        // Address and port are read when the item runs, not when the event was queued, so a
        // relogin that changed them in between is taken into account.
        const std::string ip = GetDeviceIp();
        if (channel_ && !ip.empty())
            channel_->ReConstruct(ip.c_str(), static_cast<uint16_t>(GetTcpPort()));
    }
}

// ---- relogin and cloud relogin -------------------------------------------------

class lpr_device::ReloginScope {
  public:
    // Checking closing_ and setting relogin_busy_ under one lock leaves no gap: either the close
    // sees the relogin and can wait for it, or the relogin sees the close and must stop. The
    // caller has to test open() before going on.
    explicit ReloginScope(lpr_device& session) : session_(session) {
        common::MutexGuard guard(session_.mutex_);
        open_ = !session_.closing_;
        if (open_)
            session_.relogin_busy_ = true;
    }
    ~ReloginScope() {
        // A refused scope never set the flag, so it must not clear one that another relogin may
        // have set.
        if (!open_)
            return;
        common::MutexGuard guard(session_.mutex_);
        session_.relogin_busy_ = false;
        session_.relogin_ended_.Broadcast();
    }
    ReloginScope(const ReloginScope&) = delete;
    ReloginScope& operator=(const ReloginScope&) = delete;
    bool open() const { return open_; }

  private:
    lpr_device& session_;
    bool open_ = false;
};

void lpr_device::HoldLogin(const std::string& ip, int port, const std::string& cookie) {
    // One lock for the whole login, so a thread that reads under mutex_ never sees the new address
    // with the old cookie.
    common::MutexGuard guard(mutex_);
    ip_ = ip;
    http_port_ = port;
    cookie_ = cookie;
    live_login_ = true;
}

int lpr_device::Relogin() {
    if (IsConnect())
        return 0;
    if (Closing())
        return -1;
    if (IsByCloud())
        return YeltRelogin();
    {
        ReloginScope scope(*this);
        if (!scope.open())
            return -1;
        std::string ip, cookie;
        int port = 0;
        GetBasicInfo(ip, port, cookie);
        std::string user = GetUserName();
        std::string password = GetUserPassword();
        // The cookie goes both ways: the old one is used to log out, and on success the new one
        // comes back in it.
        const int result = InnerRelogin(ip, port, user, password, cookie);
        Wipe(password);
        if (result != 0)
            return -1;
        HoldLogin(ip, port, cookie);
    }
    // Outside the scope: a close does not wait for the camera's command.
    if (auto maintenance = GetMaintenanceModule(); maintenance && !Closing())
        maintenance->UpdateCheckLine();
    return 0;
}

// Run inside a ReloginScope; the caller stores the new login.
int lpr_device::InnerRelogin(const std::string& ip, int port, const std::string& user,
                             const std::string& password, std::string& cookie) {
    // The logout result is ignored; a camera that cannot be reached shows up in the login below.
    HttpUnlogin(ip, port, cookie);
    {
        common::MutexGuard guard(mutex_);
        // From here until HoldLogin there is no login to end, and a failed login leaves it that
        // way.
        live_login_ = false;
        // Unlogin has begun and waits for this relogin: no new login.
        if (closing_)
            return -1;
    }
    if (HttpLogin(ip, port, user, password, cookie) != 0) {
        KXLOG(ip) << "重登陆:登录失败";
        return -1;
    }
    KXLOG(ip) << "重登陆成功";
    // SetConnectFlag queues its offline check only while this is below 2, so the first two
    // unchanged ticks after a relogin can queue it again.
    tick_count_ = 0;
    return 0;
}

int lpr_device::YeltRelogin() {
    std::string user = GetUserName();
    std::string password = GetUserPassword();
    const std::string log_name = LogName();
    KXLOG(log_name) << "YeltRelogin";
    const std::string host = GetCloudHost();
    const unsigned short service_port = static_cast<unsigned short>(GetCloudPort());
    const std::string sn = GetSerialNumber();
    // One row per camera port. The rows are read by index further down: 0 HTTP, 1 RTSP, 2 TCP, 3
    // white list, 4 record, so a new row belongs at the end.
    struct Lookup {
        int device_port;
        const char* failure;
        char address[32];
        unsigned short port;
    } lookups[] = {
        {GetDeviceHttpPort(), "GetNetworkByYELT http port failed.\n", {0}, 0},
        {8557, "GetNetworkByYELT rtsp port failed.\n", {0}, 0},
        {8131, "GetNetworkByYELT tcp port failed.\n", {0}, 0},
        {5566, "GetNetworkByYELT wlist port failed.\n", {0}, 0},
        {5567, "GetNetworkByYELT record port failed.\n", {0}, 0},
    };
    // Looked up before the scope opens, so a close does not wait for the cloud service. One failed
    // lookup ends the attempt with the old login and ports untouched.
    for (auto& l : lookups) {
        if (CommondFun::GetNetworkByYELT(host.c_str(), service_port, sn.c_str(),
                                         static_cast<unsigned short>(l.device_port), l.address,
                                         &l.port) != 0) {
            KXLOG(log_name) << l.failure;
            Wipe(password);
            return -1;
        }
    }
    {
        ReloginScope scope(*this);
        if (!scope.open()) {
            Wipe(password);
            return -1;
        }
        std::string ip, cookie;
        int old_port = 0;
        GetBasicInfo(ip, old_port, cookie);
        KXLOG(log_name) << "YeltRelogin InnerRelogin.\n";
        // Only the HTTP row's address is kept as the session's address. InnerRelogin sends the
        // logout there too, since the old address may no longer lead to the camera.
        const std::string address = lookups[0].address;
        const int http_port = lookups[0].port;
        const int result = InnerRelogin(address, http_port, user, password, cookie);
        Wipe(password);
        if (result != 0)
            return -1;
        // Committed together, only after the login at the new address succeeded.
        SetRtspPort(lookups[1].port);
        SetTcpPort(lookups[2].port);
        SetWlistPort(lookups[3].port);
        SetRecordPort(lookups[4].port);
        HoldLogin(address, http_port, cookie);
    }
    // The new login is already stored, so this is still a success; only the follow-up requests are
    // left out.
    if (Closing())
        return 0;
    if (auto maintenance = GetMaintenanceModule())
        maintenance->UpdateCheckLine();
    // The table mapped port 8557. If the camera reports another RTSP port, say 8600, that one
    // needs its own mapping. When the question fails, own_rtsp stays 8557 and the first mapping is
    // kept, as it is when the second lookup fails.
    int own_rtsp = kDefaultRtspPort;
    GetDeviceRtspPort(own_rtsp);
    if (own_rtsp != kDefaultRtspPort) {
        char mapped_address[32] = {0};
        unsigned short mapped = 0;
        if (CommondFun::GetNetworkByYELT(host.c_str(), service_port, sn.c_str(),
                                         static_cast<unsigned short>(own_rtsp), mapped_address,
                                         &mapped) == 0)
            SetRtspPort(mapped);
    }
    KXLOG(log_name) << "YeltRelogin SetCookie.\n";
    return 0;
}

}  // namespace session
}  // namespace kxsdk
