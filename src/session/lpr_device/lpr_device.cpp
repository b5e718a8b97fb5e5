#include "session/lpr_device/lpr_device.h"

#include <string.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "crypto/credential.h"
#include "http/kx_http.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "session/base_encrypt_module.h"
#include "session/base_gpio_module.h"
#include "session/base_group_net_module.h"
#include "session/base_maintenance_module.h"
#include "session/base_plate_module.h"
#include "session/base_white_list_moudle.h"
#include "session/handle_allocator.h"
#include "session/lpr_device/commond_fun.h"
#include "session/lpr_device/encrypt_module.h"
#include "session/lpr_device/image_module.h"
#include "session/lpr_device/lpr_maintenance_module.h"
#include "session/lpr_device/lpr_store_module.h"
#include "session/lpr_device/plate_module.h"
#include "session/lpr_device/road_site_module.h"
#include "session/lpr_device/runitem/session_run_item.h"
#include "session/session_manager.h"

namespace kxsdk {
namespace session {

namespace {

const char kKeepAlivePath[] = "/vb.htm?getnetip";
const int kDefaultRtspPort = 8557;

// Commands whose texts carry a password, a key or an authentication value.
bool IsSensitiveCommand(const std::string& name) {
    static const std::set<std::string> names = {
        "para_export",       "para_import",     "get_ems",
        "start_login",       "enable_encrypt",  "change_encrypt_key",
        "reset_encrypt_key", "get_encrypt_key", "login_authentication"};
    return names.count(name) != 0;
}

// Overwrites a secret before its storage is released or reused.
void Wipe(std::string& secret) {
    if (!secret.empty())
        explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

// The part of a path that may be logged when the request is sensitive: query
// values may carry credentials.
std::string PathName(const std::string& path) {
    return path.substr(0, path.find('='));
}

int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "rtsp://user:password@..." with the password replaced, for the log.
std::string MaskRtsp(const std::string& url) {
    std::string user, password;
    CommondFun::ParseUrl(url, user, password);
    if (password.empty())
        return url;
    std::string masked = url;
    const size_t at = masked.find(user + ":" + password + "@");
    if (at != std::string::npos)
        masked.replace(at + user.size() + 1, password.size(), "***");
    return masked;
}

bool CgiOneValue(bool done, int status, const std::string& body, std::string& value) {
    return common::CgiAccepted(done, status, body) && common::CgiOneValue(body, value);
}

}  // namespace

lpr_device::lpr_device() : BaseDevice() {
    auto heartbeat = std::make_shared<TcpHeartbeat>();
    auto serialize = std::make_shared<TcpSerialize>();
    service_ = SessionManager::instance()->get_rpc_service();
    channel_ = std::make_shared<rpc::Channel>(service_.get(), serialize);
    channel_->enable_observer(this);
    channel_->set_heartbeat(heartbeat);
    level2_encrypt_ = 0;
    tick_count_ = 0;
    ResetData();
}

lpr_device::~lpr_device() {
    // The timer thread must never call into a destroyed session.
    if (heart_timer_id_ != 0 && heart_timer_id_ != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(heart_timer_id_);
    heart_timer_id_ = 0;
    delete heart_arg_;
    heart_arg_ = nullptr;
    if (channel_) {
        channel_->disable_observer();
        channel_.reset();
    }
    const uint32_t handle = handle_;
    if (handle != 0)
        HandleAllocator::Release(static_cast<int>(handle));
    Wipe(password_);
}

std::string lpr_device::LogName() {
    common::MutexGuard guard(mutex_);
    return ip_;
}

void lpr_device::ResetData() {
    common::MutexGuard guard(mutex_);
    is_login_auth_ = false;
    last_disconnect_ms_ = -1;
    connected_ = false;
    heart_timer_id_ = 0;
    ip_.clear();
    cookie_.clear();
    http_port_ = 0;
    handle_ = 0;
    user_name_.clear();
    Wipe(password_);
}

// ---- login and logout ----------------------------------------------------

int lpr_device::HttpLogin(const std::string& ip, int port, const std::string& user,
                          const std::string& password, std::string& cookie) {
    KXLOG(ip) << "HttpLogin start";
    if (user.empty() || user.size() > 32 || password.empty() || password.size() > 32)
        return -1;
    char joined[200];
    memset(joined, 0, sizeof(joined));
    snprintf(joined, sizeof(joined), "%s:%s", user.c_str(), password.c_str());
    KXLOG(ip) << "AesCtr_encrypt start";
    char* credential = kx_encrypt::AesCtr_encrypt(joined, 128);
    explicit_bzero(joined, sizeof(joined));
    KXLOG(ip) << "AesCtr_encrypt end";
    if (credential == nullptr) {
        KXLOG(ip) << "加密用户名和密码出错";
        return -1;
    }
    std::string body(credential);
    explicit_bzero(credential, body.size());
    free(credential);

    http::KxHttp http;
    std::string reply;
    int status = 0;
    const bool done = InnerPost(http, ip, port, "/login.php", "", body, reply, status, true);
    Wipe(body);
    if (!done)
        return -1;
    KXLOG(ip) << "status:" << status << ",respond" << reply;
    if (status != 200 || reply != "OK")
        return -1;
    cookie = http.GetCookie();
    return 0;
}

int lpr_device::InnerLogin(const std::string& ip, int port, const std::string& user,
                           const std::string& password, std::string& cookie) {
    if (handle_ != 0) {
        KXLOG(ip) << "设备已经打开,无法再次打开";
        return -1;
    }
    KXLOG(ip) << "HttpLogin start";
    std::string fresh;
    const int login = HttpLogin(ip, port, user, password, fresh);
    KXLOG(ip) << "HttpLogin end";
    if (login != 0) {
        KXLOG(ip) << "http登录失败";
        return -1;
    }
    KXLOG(ip) << "TcpConnect start";
    const int tcp = TcpConnect(ip, GetTcpPort());
    KXLOG(ip) << "TcpConnect end";
    if (tcp != 0) {
        KXLOG(ip) << "tcp连接失败";
        HttpUnlogin(ip, port, fresh);
        return -1;
    }
    cookie = fresh;
    return 0;
}

int lpr_device::Login(const char* ip, int port, const char* user, const char* password) {
    const std::string address = ip ? ip : "";
    KXLOG(address) << "sess->Login start";
    if (ip == nullptr || user == nullptr || password == nullptr)
        return 0;
    // Connect events reach the session through a weak reference from now on, so
    // an event racing with the session's end is dropped.
    std::weak_ptr<lpr_device> weak = weak_from_this();
    if (!weak.expired())
        channel_->enable_observer(std::weak_ptr<rpc::Observer>(weak.lock()));
    std::string cookie;
    if (InnerLogin(address, port, user, password, cookie) != 0)
        return 0;
    const int handle = HandleAllocator::Acquire();
    if (handle == 0) {
        TcpDisconnect();
        HttpUnlogin(address, port, cookie);
        return 0;
    }
    {
        common::MutexGuard guard(mutex_);
        ip_ = address;
        http_port_ = port;
        cookie_ = cookie;
        user_name_ = user;
        Wipe(password_);
        password_ = password;
        handle_ = static_cast<uint32_t>(handle);
        connected_ = true;
    }
    KXLOG(address) << "登录成功";
    heart_arg_ = new std::weak_ptr<lpr_device>(weak_from_this());
    heart_timer_id_ = CMultiDispatch::GetInstance()->BindTimerItem(
        static_cast<unsigned int>(common::timings().keepalive_period_ms.load()),
        &lpr_device::HeartCallback, heart_arg_);
    return handle;
}

int lpr_device::HttpUnlogin(const std::string& ip, int port, const std::string& cookie) {
    KXLOG(ip) << "./logout.php";
    http::KxHttp http;
    std::string body;
    int status = 0;
    InnerGet(http, ip, port, "/logout.php", cookie, body, status, false);
    return 0;
}

int lpr_device::InnerUnlogin(const std::string& ip, int port, const std::string& cookie) {
    if (handle_ == 0)
        return -1;
    if (IsConnect())
        HttpUnlogin(ip, port, cookie);
    TcpDisconnect();
    return 0;
}

int lpr_device::Unlogin() {
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    InnerUnlogin(ip, port, cookie);
    if (heart_timer_id_ != 0 && heart_timer_id_ != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(heart_timer_id_);
    heart_timer_id_ = 0;
    KXLOG(ip) << "注销成功";
    common::MutexGuard guard(mutex_);
    connected_ = false;
    return 0;
}

// ---- accessors -----------------------------------------------------------

bool lpr_device::IsConnect() {
    common::MutexGuard guard(mutex_);
    return connected_;
}

bool lpr_device::IsIp(const char* ip) {
    if (ip == nullptr)
        return false;
    common::MutexGuard guard(mutex_);
    return ip_ == ip;
}

std::string lpr_device::GetDeviceIp() {
    common::MutexGuard guard(mutex_);
    return ip_;
}

int lpr_device::GetHandle() {
    return static_cast<int>(handle_.load());
}

int lpr_device::GetPort() {
    common::MutexGuard guard(mutex_);
    return http_port_;
}

std::string lpr_device::GetUserName() {
    common::MutexGuard guard(mutex_);
    return user_name_;
}

std::string lpr_device::GetUserPassword() {
    common::MutexGuard guard(mutex_);
    return password_;
}

std::string lpr_device::GetCookie() {
    common::MutexGuard guard(mutex_);
    return cookie_;
}

void lpr_device::SetCookie(const std::string& cookie) {
    common::MutexGuard guard(mutex_);
    cookie_ = cookie;
}

void lpr_device::GetBasicInfo(std::string& ip, int& port, std::string& cookie) {
    common::MutexGuard guard(mutex_);
    ip = ip_;
    port = http_port_;
    cookie = cookie_;
}

int lpr_device::GetSesID(char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return -1;
    common::MutexGuard guard(mutex_);
    static const char kName[] = "sessionID";
    const size_t at = cookie_.find(kName);
    if (cookie_.empty() || at == std::string::npos)
        return -1;
    const size_t start = at + sizeof(kName) - 1;
    if (start >= cookie_.size())
        return -1;
    const std::string id = cookie_.substr(start + 1);  // skips the '='
    if (id.size() >= static_cast<size_t>(size))
        return -1;
    memcpy(buffer, id.c_str(), id.size() + 1);
    return 0;
}

void lpr_device::SetIsLoginAuth(bool auth) {
    is_login_auth_ = auth;
}
bool lpr_device::GetIsLoginAuth() {
    return is_login_auth_;
}
void lpr_device::SetLevel2Encrypt(int level) {
    level2_encrypt_ = level;
}
int lpr_device::GetLevel2Encrypt() {
    return level2_encrypt_;
}

// ---- HTTP services -------------------------------------------------------

bool lpr_device::InnerGet(http::KxHttp& http, const std::string& ip, int port,
                          const std::string& path, const std::string& cookie, std::string& body,
                          int& status, bool sensitive) {
    const std::string shown = sensitive ? PathName(path) : path;
    KXLOG(ip) << "get url:" << shown;
    const bool done =
        http.Get(ip.c_str(), static_cast<unsigned short>(port), path.c_str(), cookie.c_str());
    http.GetRecvBody(body);
    status = static_cast<int>(http.GetResponseCode());
    if (sensitive)
        KXLOG(ip) << "get url:" << shown << ",status" << status;
    else
        KXLOG(ip) << "get url:" << shown << ",status" << status << ",respond:" << body;
    return done;
}

bool lpr_device::InnerPost(http::KxHttp& http, const std::string& ip, int port,
                           const std::string& path, const std::string& cookie,
                           const std::string& body, std::string& reply, int& status,
                           bool sensitive) {
    const std::string shown = sensitive ? PathName(path) : path;
    if (sensitive)
        KXLOG(ip) << "post url:" << shown << ",ip:" << ip << ",port" << port;
    else
        KXLOG(ip) << "post url:" << shown << ",ip:" << ip << ",port" << port << ",postdata" << body;
    const bool done =
        http.Post(ip.c_str(), static_cast<unsigned short>(port), path.c_str(), body.c_str(),
                  cookie.c_str(), static_cast<unsigned int>(body.size()));
    if (!done) {
        KXLOG(ip) << "post url:" << shown << ",fail";
        return false;
    }
    http.GetRecvBody(reply);
    status = static_cast<int>(http.GetResponseCode());
    if (sensitive)
        KXLOG(ip) << "post url:" << shown << ", status:" << status;
    else
        KXLOG(ip) << "post url:" << shown << ", status:" << status << ", respond : " << reply;
    return true;
}

bool lpr_device::get(const std::string& path, std::string& body, int& status, bool sensitive) {
    if (handle_ == 0)
        return false;
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    http::KxHttp http;
    return InnerGet(http, ip, port, path, cookie, body, status, sensitive);
}

bool lpr_device::post(const std::string& path, const std::string& body, std::string& reply,
                      int& status, bool sensitive) {
    if (handle_ == 0)
        return false;
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    http::KxHttp http;
    return InnerPost(http, ip, port, path, cookie, body, reply, status, sensitive);
}

bool lpr_device::post(const std::string& path, int port, const std::string& body,
                      std::string& reply, int& status, bool sensitive) {
    if (handle_ == 0)
        return false;
    std::string ip, cookie;
    int own_port = 0;
    GetBasicInfo(ip, own_port, cookie);
    http::KxHttp http;
    return InnerPost(http, ip, port, path, cookie, body, reply, status, sensitive);
}

// ---- channel -------------------------------------------------------------

int lpr_device::TcpConnect(const std::string& ip, int port) {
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
    if (handle_ == 0 || !request)
        return std::shared_ptr<rpc::Request::Reply>();
    const std::string name = request->get_serial_num();
    const bool secret = sensitive || IsSensitiveCommand(name);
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
    std::shared_ptr<lpr_device> self = weak_from_this().lock();
    if (!self)
        return;
    int delay = 0;
    if (event == rpc::RPC_DISCONNECTED) {
        const int64_t now = MonotonicMs();
        const bool near = last_disconnect_ms_ >= 0 &&
                          now - last_disconnect_ms_ < common::timings().near_disconnect_ms.load();
        last_disconnect_ms_ = now;
        if (near)
            delay = 5;
    }
    CMultiDispatch::GetInstance()->BindRunItem(new ConnectNotifyRunItem(self, event), delay, 0);
}

void lpr_device::NotifyConnectEvent(rpc::RpcEvent event) {
    if (event == rpc::RPC_CONNECTED) {
        if (auto encrypt = GetBaseEncryptModule())
            encrypt->ReloginAuth();
        if (auto plate = GetBasePlateModule())
            plate->RequestRecvPlate();
        if (auto group = GetBaseGroupNetModule())
            group->RequstRecvGroupNet();
        if (auto wlist = GetBaseWhiteListMoudle())
            wlist->LoadLostPlate();
        if (auto maintenance = GetMaintenanceModule())
            maintenance->UpdateCheckLine();
        if (auto gpio = GetBaseGpioModule()) {
            if (gpio->GetIsEnableCtrlResult())
                gpio->EnableIoCtrlResult(1);
        }
    } else if (event == rpc::RPC_DISCONNECTED) {
        const std::string ip = GetDeviceIp();
        if (channel_ && !ip.empty())
            channel_->ReConstruct(ip.c_str(), static_cast<uint16_t>(GetTcpPort()));
    }
}

// ---- keep-alive and relogin -----------------------------------------------

void lpr_device::HeartCallback(void* session) {
    if (session == nullptr)
        return;
    std::shared_ptr<lpr_device> self = static_cast<std::weak_ptr<lpr_device>*>(session)->lock();
    if (!self)
        return;
    std::string body;
    int status = 0;
    const bool done = self->get(kKeepAlivePath, body, status);
    if (common::CgiAccepted(done, status, body)) {
        self->SetConnectFlag(true);
        return;
    }
    if (done || self->by_cloud_) {
        // Marked disconnected first, so the relogin never finds the session still
        // connected by this tick.
        self->SetConnectFlag(false);
        if (!self->relogin_pending_.exchange(true))
            CMultiDispatch::GetInstance()->BindRunItem(new ReloginNotifyRunItem(self), 0, 1);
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
        if (level2_encrypt_ == 1 || by_cloud_) {
            KXLOG(ip) << "重新设置rtsp url: " << MaskRtsp(url);
            // The play registry takes the new address here once it exists.
        }
        code = KX_LPRC_NOTIFY_CONNECTED;
    } else {
        KXLOG(ip) << "设备断开";
        code = KX_LPRC_NOTIFY_DISCONNECTED;
    }
    ISessionNotify* sink = get_isn();
    if (sink != nullptr && sink->func != nullptr)
        CMultiDispatch::GetInstance()->BindRunItem(
            new CommonNotifyRunItem(GetHandle(), sink->func, code, sink->user), 0, 0);
}

int lpr_device::Relogin() {
    if (IsConnect())
        return 0;
    if (by_cloud_)
        return YeltRelogin();
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    std::string user = GetUserName();
    std::string password = GetUserPassword();
    const int result = InnerRelogin(ip, port, user, password, cookie);
    Wipe(password);
    if (result != 0)
        return -1;
    SetCookie(cookie);
    return 0;
}

int lpr_device::InnerRelogin(const std::string& ip, int port, const std::string& user,
                             const std::string& password, std::string& cookie) {
    HttpUnlogin(ip, port, cookie);
    if (HttpLogin(ip, port, user, password, cookie) != 0) {
        KXLOG(ip) << "重登陆:登录失败";
        return -1;
    }
    KXLOG(ip) << "重登陆成功";
    tick_count_ = 0;
    if (auto maintenance = GetMaintenanceModule())
        maintenance->UpdateCheckLine();
    return 0;
}

int lpr_device::YeltRelogin() {
    std::string user = GetUserName();
    std::string password = GetUserPassword();
    const std::string log_name = LogName();
    KXLOG(log_name) << "YeltRelogin";
    const std::string host = cloud_host_;
    const unsigned short service_port = static_cast<unsigned short>(cloud_port_);
    const std::string sn = serial_number_;
    struct Lookup {
        int device_port;
        const char* failure;
        char address[32];
        unsigned short port;
    } lookups[] = {
        {BaseDevice::http_port_, "GetNetworkByYELT http port failed.\n", {0}, 0},
        {8557, "GetNetworkByYELT rtsp port failed.\n", {0}, 0},
        {8131, "GetNetworkByYELT tcp port failed.\n", {0}, 0},
        {5566, "GetNetworkByYELT wlist port failed.\n", {0}, 0},
        {5567, "GetNetworkByYELT record port failed.\n", {0}, 0},
    };
    for (auto& l : lookups) {
        if (CommondFun::GetNetworkByYELT(host.c_str(), service_port, sn.c_str(),
                                         static_cast<unsigned short>(l.device_port), l.address,
                                         &l.port) != 0) {
            KXLOG(log_name) << l.failure;
            Wipe(password);
            return -1;
        }
    }
    std::string ip, cookie;
    int old_port = 0;
    GetBasicInfo(ip, old_port, cookie);
    KXLOG(log_name) << "YeltRelogin InnerRelogin.\n";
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
    {
        common::MutexGuard guard(mutex_);
        ip_ = address;
        http_port_ = http_port;
        cookie_ = cookie;
    }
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

// ---- modules and stream addresses -------------------------------------------

void lpr_device::GeneratorModule(int /*kind*/) {
    // The modules in their fixed order: encryption, GPIO, device group,
    // transparent transmission, maintenance, hardware parameters, storage, voice,
    // image, white list (by kind), face, road site, plate. Those not listed
    // below come with their own features.
    std::shared_ptr<lpr_device> self = shared_from_this();
    encrypt_module_ = std::make_shared<LprEncryptModule>(self);
    maintenance_module_ = std::make_shared<LprMaintenanceModule>(self);
    store_module_ = std::make_shared<LprStoreModule>(self);
    image_module_ = std::make_shared<LprImageModule>(self);
    road_site_module_ = std::make_shared<LprRoadSiteModule>(self);
    auto plate = std::make_shared<LprPlateModule>(self);
    // Every plate result's record id goes on to the white-list module.
    plate->SetRecvPlateIdCallback(OnRecvPlateId, this);
    plate_module_ = plate;
}

void OnRecvPlateId(int id, void* session) {
    if (session != nullptr)
        static_cast<lpr_device*>(session)->RecvPlateId(id);
}

void lpr_device::RecvPlateId(int id) {
    if (auto wlist = GetBaseWhiteListMoudle())
        wlist->AddRecvPlateId(id);
}

int lpr_device::StreamUrl(const char* query, const char* path, std::string& url) {
    std::string body, value, user, password;
    int status = 0;
    const bool done = get(query, body, status, true);
    const std::string ip = GetDeviceIp();
    if (CgiOneValue(done, status, body, value)) {
        url = value;
        if (!by_cloud_ && CommondFun::RtspHost(value) == ip)
            return 0;
        CommondFun::ParseUrl(value, user, password);
    }
    const int rtsp_port = GetRtspPort();
    if (!user.empty() && !password.empty())
        url = "rtsp://" + user + ":" + password + "@" + ip + ":" + std::to_string(rtsp_port) + path;
    else
        url = "rtsp://" + ip + ":" + std::to_string(rtsp_port) + path;
    Wipe(password);
    return 0;
}

int lpr_device::GetUrl(std::string& url) {
    return StreamUrl("/vb.htm?paratest=streamuri.0", "/h264", url);
}

int lpr_device::GetSubStreamUrl(std::string& url) {
    return StreamUrl("/vb.htm?paratest=substreamuri.0", "/sub_stream_1", url);
}

int lpr_device::GetDeviceRtspPort(int& port) {
    std::string body, value;
    int status = 0;
    const bool done = get("/vb.htm?paratest=rtspport", body, status);
    if (!CgiOneValue(done, status, body, value))
        return -1;
    char* end = nullptr;
    const long number = strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || number <= 0 || number > 65535)
        return -1;
    port = static_cast<int>(number);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
