/*
 * Runs the life of one plain camera session over a single rpc channel: open, keep watched, reopen
 * after a loss, close. Login opens the channel, takes a handle and starts a timer; after that Call
 * carries requests and the stream address methods parse its answers. A disconnect travels from
 * on_event through a queued run item to NotifyConnectEvent, which reopens the channel on a worker.
 * The connected flag is refreshed by the timer, not by events. closed_ and reconnect_mutex_ keep a
 * reconnect from outliving Unlogin, and a shared_ptr must own the session before Login.
 */
#include "session/camera_device/camera_device.h"

#include "common/cond.h"
#include "common/json_util.h"
#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "rpc/tcp_heartbeat.h"
#include "rpc/tcp_serialize.h"
#include "session/camera_device/camera_connect_run_item.h"
#include "session/camera_device/camera_hardware_param_module.h"
#include "session/camera_device/camera_voice_moudle.h"
#include "session/camera_device/tov_camera_param_module.h"
#include "session/handle_allocator.h"
#include "session/session_manager.h"

namespace kxsdk {
namespace session {

namespace {

const char kRtspRequest[] =
    "{\"type\":\"get_rtsp_prm\",\"id\":0,\"module\":\"AVS_REQUEST_MESSAGE\",\"block_flag\":1}";
const int kRequestSeconds = 4;
const int kBackOffSeconds = 5;
const int kMainStream = 0;
const int kSubStream = 1;

// The request text for the log: the value of a "userinfo" member (the talk
// token) is left out.
std::string LoggedText(const std::string& json) {
    static const char kName[] = "\"userinfo\"";
    std::string text = json;
    size_t at = text.find(kName);
    while (at != std::string::npos) {
        // sizeof counts the closing NUL, hence the minus one. In {"userinfo":"ab"} the name is at
        // 1, p starts at 11 on the colon and moves to the quote at 12; end stops at 15, and
        // erasing 2 characters from 13 leaves {"userinfo":""}.
        size_t p = at + sizeof(kName) - 1;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' ||
                                   text[p] == '\r' || text[p] == ':'))
            ++p;
        if (p < text.size() && text[p] == '"') {
            size_t end = p + 1;
            // A backslash skips the character after it too, so an escaped quote does not end the
            // value early.
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            if (end > text.size())
                end = text.size();
            text.erase(p + 1, end - p - 1);
        }
        at = text.find(kName, p);
    }
    return text;
}

}  // namespace

camera_device::camera_device() : BaseDevice() {
    auto heartbeat = std::make_shared<TcpHeartbeat>();
    auto serialize = std::make_shared<TcpSerialize>();
    service_ = SessionManager::instance()->get_rpc_service();
    channel_ = std::make_shared<rpc::Channel>(service_.get(), serialize);
    // A raw observer serves until Login: no shared_ptr owns the object yet, so weak_from_this()
    // would be empty here.
    channel_->enable_observer(this);
    channel_->set_heartbeat(heartbeat);
    ResetData();
}

camera_device::~camera_device() {
    // The timer thread must never call into a destroyed session.
    if (timer_id_ != 0 && timer_id_ != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(timer_id_);
    timer_id_ = 0;
    if (channel_) {
        channel_->disable_observer();
        // Members are destroyed in reverse order of declaration, so closed_ and the two later
        // mutexes would go before channel_. Dropping the channel here means they still exist while
        // it is released.
        channel_.reset();
    }
    const int handle = handle_.load();
    if (handle != 0)
        HandleAllocator::Release(handle);
}

void camera_device::ResetData() {
    common::MutexGuard guard(mutex_);
    ip_.clear();
    port_ = 0;
    handle_ = 0;
    connected_ = false;
    timer_id_ = 0;
}

// ---- login and logout ----------------------------------------------------

int camera_device::Login(const char* ip, int port, const char* /*user*/, const char* /*password*/) {
    const std::string address = ip ? ip : "";
    KXLOG(address) << "sess->Login start";
    // Connect events reach the session through a weak reference from now on, so
    // an event racing with the session's end is dropped.
    std::weak_ptr<camera_device> weak = weak_from_this();
    if (!weak.expired())
        channel_->enable_observer(std::weak_ptr<rpc::Observer>(weak.lock()));
    KXLOG(address) << "TcpConnect start";
    const int tcp = TcpConnect(ip, GetTcpPort());
    KXLOG(address) << "TcpConnect end";
    if (tcp != 0)
        return 0;
    // A session logged in again keeps its handle.
    int handle = handle_.load();
    if (handle == 0)
        handle = HandleAllocator::Acquire();
    // Without a handle the login counts as failed. The channel is closed again because TcpConnect
    // refuses one that is still connected, and a later Login would then return 0.
    if (handle == 0) {
        TcpDisconnect();
        return 0;
    }
    {
        common::MutexGuard guard(mutex_);
        ip_ = address;
        port_ = port;
        handle_ = handle;
        connected_ = true;
    }
    // Cleared after success, so a failed Login following an Unlogin leaves reconnects switched
    // off.
    closed_ = false;
    KXLOG(address) << "登录成功";
    // The timer holds a weak reference; a shared one would keep the session alive for as long as
    // the timer is bound, and the destructor that unbinds it would not run.
    std::weak_ptr<camera_device> self = weak_from_this();
    timer_id_ = CMultiDispatch::GetInstance()->BindTimerItem(
        static_cast<unsigned int>(common::timings().keepalive_period_ms.load()),
        [self] { HeartCallback(self); });
    return handle;
}

int camera_device::Unlogin() {
    // First, so that no reconnect starts from now on; one under way is waited for.
    closed_ = true;
    {
        common::MutexGuard guard(reconnect_mutex_);
        TcpDisconnect();
    }
    if (timer_id_ != 0 && timer_id_ != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(timer_id_);
    KXLOG(GetDeviceIp()) << "注销成功";
    common::MutexGuard guard(mutex_);
    connected_ = false;
    return 0;
}

// ---- accessors -----------------------------------------------------------

bool camera_device::IsConnect() {
    // The cached flag, not the channel's own state: after a loss it can still read true until the
    // next HeartCallback.
    return connected_.load();
}

bool camera_device::IsIp(const char* ip) {
    if (ip == nullptr)
        return false;
    common::MutexGuard guard(mutex_);
    return ip_ == ip;
}

std::string camera_device::GetDeviceIp() {
    common::MutexGuard guard(mutex_);
    return ip_;
}

int camera_device::GetHandle() {
    return handle_.load();
}

void camera_device::GetBasicInfo(std::string& ip, int& port, std::string& text) {
    common::MutexGuard guard(mutex_);
    ip = ip_;
    port = port_;
    text.clear();
}

int camera_device::GetSesID(char* /*buffer*/, int /*size*/) {
    return -1;
}

void camera_device::SetIsLoginAuth(bool /*auth*/) {}

int camera_device::GetDeviceRtspPort(int& /*port*/) {
    return -1;
}

void camera_device::SetConnectFlag(bool connected) {
    connected_ = connected;
}

// ---- channel -------------------------------------------------------------

int camera_device::TcpConnect(const char* ip, int port) {
    const std::string address = ip ? ip : "";
    // A Login without a preceding Unlogin ends here on a connected channel and returns 0, leaving
    // the running session and its timer as they are.
    if (channel_->IsConnect()) {
        KXLOG(address) << "channel_->IsConnect.";
        return -1;
    }
    if (channel_->Construction(ip, static_cast<uint16_t>(port)))
        return 0;
    KXLOG(address) << "channel_->Construction failed.";
    return -1;
}

int camera_device::TcpDisconnect() {
    if (!channel_->IsConnect())
        return -1;
    channel_->Disconstruction();
    return 0;
}

std::shared_ptr<rpc::Request::Reply> camera_device::Call(std::shared_ptr<rpc::Request> request,
                                                         int seconds) {
    // Before the first login the handle is 0 and nothing is sent. Unlogin keeps the handle, so
    // this test does not tell a closed session from an open one.
    if (handle_ == 0 || !request)
        return std::shared_ptr<rpc::Request::Reply>();
    const std::string name = request->get_serial_num();
    const std::string log_name = GetDeviceIp();
    KXLOG(log_name) << "call requst:" << name << ",data:" << LoggedText(request->get_json());
    std::shared_ptr<rpc::Request::Reply> reply = channel_->Call(request, seconds);
    if (reply && reply->has_reply)
        KXLOG(log_name) << "call requst:" << name << ",respond:" << reply->text;
    else
        KXLOG(log_name) << "call requst:" << name << ",未收到反馈";
    return reply;
}

bool camera_device::RegsiterObserver(std::shared_ptr<rpc::Observer> observer) {
    if (!channel_)
        return false;
    return channel_->RegsiterObserver(observer);
}

void camera_device::UnregsiterObserver(std::shared_ptr<rpc::Observer> observer) {
    if (channel_)
        channel_->UnregsiterObserver(observer);
}

// ---- keep-alive and reconnect ----------------------------------------------

void camera_device::HeartCallback(const std::weak_ptr<camera_device>& session) {
    if (std::shared_ptr<camera_device> self = session.lock())
        self->SetConnectFlag(self->channel_->IsConnect());
}

void camera_device::on_event(rpc::RpcEvent event) {
    std::shared_ptr<camera_device> self = weak_from_this().lock();
    // self keeps the session alive through this call. With no shared owner, or after Unlogin, the
    // event is dropped.
    if (!self || closed_)
        return;
    int delay = 0;
    if (event == rpc::RPC_DISCONNECTED) {
        common::MutexGuard guard(event_mutex_);
        // For instance, with near_disconnect_ms at 10000, a first loss at 50000 queues at once
        // because last_disconnect_ms_ is -1; a loss at 53000 is 3000 later and waits 5 seconds;
        // one at 70000 is 17000 later and queues at once.
        const int64_t now = common::MonotonicMs();
        // A loss soon after the previous one waits: a camera that stays away is
        // tried about every 5 seconds rather than in a tight loop.
        if (last_disconnect_ms_ >= 0 &&
            now - last_disconnect_ms_ < common::timings().near_disconnect_ms.load())
            delay = kBackOffSeconds;
        last_disconnect_ms_ = now;
    }
    // Events of other kinds are queued too and discarded in NotifyConnectEvent. Queuing keeps the
    // reconnect off the calling thread, which may be the event loop.
    CMultiDispatch::GetInstance()->BindRunItem(
        std::make_unique<CameraConnectNotifyRunItem>(self, event), delay, kNoticeWorker);
}

void camera_device::NotifyConnectEvent(rpc::RpcEvent event) {
    if (event != rpc::RPC_DISCONNECTED)
        return;
    const std::string ip = GetDeviceIp();
    if (!channel_ || ip.empty())
        return;
    common::MutexGuard guard(reconnect_mutex_);
    // closed_ is tested again under the lock because Unlogin may have run while the item was
    // waiting.
    if (!closed_)
        channel_->ReConstruct(ip.c_str(), static_cast<uint16_t>(GetTcpPort()));
}

void CameraConnectNotifyRunItem::operator()() {
    if (std::shared_ptr<camera_device> session = session_.lock())
        session->NotifyConnectEvent(event_);
}

// ---- modules and stream addresses -------------------------------------------

void camera_device::GeneratorModule(int /*kind*/) {
    // shared_from_this() throws std::bad_weak_ptr unless a shared_ptr already owns the session, so
    // this cannot be called from the constructor. Calling it again replaces the modules.
    tov_camera_param_module_ = std::make_shared<TovCameraParamModule>(shared_from_this());
    voice_moudle_ = std::make_shared<CameraVoiceMoudle>(shared_from_this());
    hardware_param_module_ = std::make_shared<CameraHardwareParamModule>(shared_from_this());
}

int camera_device::StreamUrl(int stream_id, std::string& url) {
    auto request = std::make_shared<rpc::Request>("get_rtsp_prm", kRtspRequest);
    std::shared_ptr<rpc::Request::Reply> reply = Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return ParseStreamUrl(reply->text, stream_id, url);
}

int camera_device::ParseStreamUrl(const std::string& reply, int stream_id, std::string& url) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return -1;
    const Json::Value* body = common::JsonGetObject(root, "body");
    const Json::Value* streams = body ? common::JsonGetArray(*body, "rtsp_stream") : nullptr;
    if (streams == nullptr)
        return -1;
    for (const Json::Value& entry : *streams) {
        int id = 0;
        std::string address;
        // For stream_id 1 and the entries {id 0, url "a"}, {id 1}, {id 1, url "b"}, the second has
        // no url and is passed over, and the third sets url to "b".
        if (common::JsonGetInt(entry, "id", id) && id == stream_id &&
            common::JsonGetString(entry, "url", address)) {
            url = address;
            return 0;
        }
    }
    return -1;
}

int camera_device::GetUrl(std::string& url) {
    // Nothing is cached: each call sends a new request and waits for its answer.
    return StreamUrl(kMainStream, url);
}

int camera_device::GetSubStreamUrl(std::string& url) {
    return StreamUrl(kSubStream, url);
}

}  // namespace session
}  // namespace kxsdk
