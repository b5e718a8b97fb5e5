/*
 * Holds a camera session's login data and carries it from HTTP login through the TCP channel to
 * logout. Login performs the network steps first and stores address, cookie, password and handle
 * only when they have succeeded, undoing the earlier steps on failure. Unlogin bars new relogins,
 * waits for one in progress, then logs out and stops the keep-alive; the handle itself is given
 * back by the destructor. mutex_ guards the login data and is not held during network calls, while
 * unlogin_mutex_ covers a whole logout. Results are queued through a backlog whose level the
 * channel consults.
 */
#include "session/lpr_device/lpr_device.h"

#include <string.h>

#include <memory>

#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "session/base_white_list_moudle.h"
#include "session/handle_allocator.h"
#include "session/lpr_device/secret_text.h"
#include "session/session_manager.h"

namespace kxsdk {
namespace session {

lpr_device::lpr_device() : BaseDevice() {
    auto heartbeat = std::make_shared<TcpHeartbeat>();
    auto serialize = std::make_shared<TcpSerialize>();
    service_ = SessionManager::instance()->get_rpc_service();
    channel_ = std::make_shared<rpc::Channel>(service_.get(), serialize);
    // A raw pointer, because no shared reference to the session exists yet inside its constructor;
    // Login replaces it with a weak one.
    channel_->enable_observer(this);
    channel_->set_heartbeat(heartbeat);
    // The backlog's action and the channel's pressure check refer to each other weakly; strong
    // references both ways would form a cycle and neither object would be freed.
    std::weak_ptr<rpc::Channel> channel = channel_;
    backlog_ = std::make_shared<common::Backlog>([channel] {
        if (auto c = channel.lock())
            c->ResumeReading();
    });
    std::weak_ptr<common::Backlog> backlog = backlog_;
    channel_->set_pressure([backlog] {
        auto b = backlog.lock();
        // With the backlog gone nothing is left to limit, so the channel is told the level of a
        // drained one.
        return b ? b->Level() : common::BacklogLevel::kHalved;
    });
    level2_encrypt_ = 0;
    tick_count_ = 0;
    ResetData();
}

lpr_device::~lpr_device() {
    // The timer thread must never call into a destroyed session.
    StopKeepAlive();
    if (channel_) {
        // The observer is taken off before the reference is dropped, since the channel may live on
        // in another holder and must not report to this object.
        channel_->disable_observer();
        channel_.reset();
    }
    const uint32_t handle = handle_;
    // Zero means no login ever completed, so there is no handle to give back.
    if (handle != 0)
        HandleAllocator::Release(static_cast<int>(handle));
    Wipe(password_);
}

void lpr_device::QueueResult(int worker, std::unique_ptr<CBaseRunItem> item, size_t bytes) {
    if (!item)
        return;
    // The ticket must be attached before the item is handed over: afterwards the item belongs to
    // the dispatcher and a worker may already have run it.
    item->HoldTicket(common::BacklogTicket(backlog_, bytes));
    CMultiDispatch::GetInstance()->BindRunItem(std::move(item), 0, worker);
}

void lpr_device::WaitForResultRoom() {
    backlog_->WaitForRoom();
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
    live_login_ = false;
    heart_timer_id_ = 0;
    ip_.clear();
    cookie_.clear();
    http_port_ = 0;
    handle_ = 0;
    user_name_.clear();
    Wipe(password_);
}

// ---- login and logout ----------------------------------------------------

int lpr_device::InnerLogin(const std::string& ip, int port, const std::string& user,
                           const std::string& password, std::string& cookie) {
    // A session that has a handle is not logged in a second time; the handle stays set after
    // Unlogin, so a new login needs a new session.
    if (handle_ != 0) {
        KXLOG(ip) << "设备已经打开,无法再次打开";
        return -1;
    }
    KXLOG(ip) << "HttpLogin start";
    // The new cookie stays local until both steps succeed, so the caller's string is unchanged on
    // failure.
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
        // The HTTP login already succeeded, so it is undone here with its own cookie; otherwise
        // the camera would keep a login that no session holds.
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
    // The weak reference is expired when the object is not owned by a shared_ptr; the observer set
    // by the constructor then stays.
    if (!weak.expired())
        channel_->enable_observer(std::weak_ptr<rpc::Observer>(weak.lock()));
    std::string cookie;
    if (InnerLogin(address, port, user, password, cookie) != 0)
        return 0;
    const int handle = HandleAllocator::Acquire();
    // No handle could be had, so both the channel and the HTTP login are taken back before
    // reporting failure.
    if (handle == 0) {
        TcpDisconnect();
        HttpUnlogin(address, port, cookie);
        return 0;
    }
    {
        // Everything is stored under one lock, so GetBasicInfo cannot return the new address with
        // an old cookie or port.
        common::MutexGuard guard(mutex_);
        ip_ = address;
        http_port_ = port;
        cookie_ = cookie;
        user_name_ = user;
        // The old password is wiped first because the assignment may move to a new buffer and
        // leave the old characters in freed memory.
        Wipe(password_);
        password_ = password;
        handle_ = static_cast<uint32_t>(handle);
        connected_ = true;
        live_login_ = true;
    }
    KXLOG(address) << "登录成功";
    // A module made at an earlier open learns the camera's newest record id.
    if (auto wlist = GetBaseWhiteListMoudle())
        wlist->UpdatePlateId();
    // Started only after the handle is stored, because a keep-alive request made while handle_ is
    // 0 is answered as failed without being sent.
    StartKeepAlive();
    return handle;
}

int lpr_device::InnerUnlogin(const std::string& ip, int port, const std::string& cookie) {
    if (handle_ == 0)
        return -1;
    bool live = false;
    {
        // The mark is read and cleared in one step, so a login is sent only one logout, even if
        // this method runs again.
        common::MutexGuard guard(mutex_);
        live = live_login_;
        live_login_ = false;
    }
    // Connected or not: the keep-alive may not have seen a relogin's login yet.
    if (live)
        HttpUnlogin(ip, port, cookie);
    TcpDisconnect();
    return 0;
}

int lpr_device::Unlogin() {
    // Two Closes of one session (by handle, or beside CloseByIP): the second
    // waits here until the first has logged out, then finds nothing to send.
    common::MutexGuard one_at_a_time(unlogin_mutex_);
    {
        // Set before the wait below, so that no new relogin can begin between the end of the wait
        // and the logout.
        common::MutexGuard guard(mutex_);
        closing_ = true;
    }
    common::FaultPoint("lpr_device.unlogin_begun");
    {
        common::MutexGuard guard(mutex_);
        // The relogin's one request still out ends within its time-out.
        while (relogin_busy_)
            relogin_ended_.Wait(&mutex_);
    }
    std::string ip, cookie;
    int port = 0;
    // Read only after the wait, because a relogin that was still out may have replaced the cookie,
    // and the logout must name the newest login.
    GetBasicInfo(ip, port, cookie);
    // The result is not used: a session that never logged in gives -1 here, yet Unlogin still goes
    // on and returns 0.
    InnerUnlogin(ip, port, cookie);
    StopKeepAlive();
    KXLOG(ip) << "注销成功";
    common::MutexGuard guard(mutex_);
    connected_ = false;
    return 0;
}

bool lpr_device::Closing() {
    common::MutexGuard guard(mutex_);
    return closing_;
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
    // Compares the text as it was given to Login, so a host name and its numeric address do not
    // match.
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

// Copies what follows "sessionID=" up to the end of the cookie. For "sessionID=ab12" the name is
// found at 0, start is 9, the id begins at 10 and is "ab12", which needs a buffer of at least 5
// bytes.
int lpr_device::GetSesID(char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return -1;
    common::MutexGuard guard(mutex_);
    static const char kName[] = "sessionID";
    const size_t at = cookie_.find(kName);
    if (cookie_.empty() || at == std::string::npos)
        return -1;
    const size_t start = at + sizeof(kName) - 1;
    // A cookie that ends right after the name has no value; this check also keeps start + 1 within
    // the range substr accepts.
    if (start >= cookie_.size())
        return -1;
    const std::string id = cookie_.substr(start + 1);  // skips the '='
    // An id as long as the buffer is refused too, since the terminating zero needs a byte; nothing
    // is cut short or partly written.
    if (id.size() >= static_cast<size_t>(size))
        return -1;
    memcpy(buffer, id.c_str(), id.size() + 1);
    return 0;
}

// This flag and the encryption level below are atomics, so their accessors work without mutex_.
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

}  // namespace session
}  // namespace kxsdk
