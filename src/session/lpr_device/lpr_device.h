// The session of one LPR camera. One class, its parts in files of their own:
//   lpr_device.cpp            login and logout, the session data
//   lpr_device_http.cpp       the HTTP side: login request, get and post, redaction
//   lpr_device_link.cpp       the channel: calls, connect events, reconnect
//                             policy, relogin and cloud relogin
//   lpr_device_keepalive.cpp  the keep-alive timer and the connected flag
//   lpr_device_modules.cpp    the module factory and the renewal order
//   lpr_device_stream.cpp     the stream addresses
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/backlog.h"
#include "common/base_run_item.h"
#include "common/cond.h"
#include "common/mutex.h"
#include "rpc/channel.h"
#include "rpc/observer.h"
#include "rpc/service.h"
#include "session/base_device.h"

namespace kxsdk {
namespace http {
class KxHttp;
}
namespace session {

// Made and held by a shared reference (the keep-alive, run items and modules
// refer back to it through it). Its rpc::Observer part ("unkown", from
// BaseDevice) receives the connect events of its own channel, never pushes.
class lpr_device : public BaseDevice, public std::enable_shared_from_this<lpr_device> {
  public:
    lpr_device();
    ~lpr_device() override;
    lpr_device(const lpr_device&) = delete;
    lpr_device& operator=(const lpr_device&) = delete;

    // BaseDevice
    // The whole login: HTTP login, TCP channel, keep-alive. The handle, or 0.
    int Login(const char* ip, int port, const char* user, const char* password) override;
    // Waits for a relogin whose login is out, then logs out the login the session
    // holds, connected or not. No relogin starts and no notice is queued after.
    // A second call, at once or later, returns once the first has logged out.
    int Unlogin() override;
    bool IsConnect() override;
    bool IsIp(const char* ip) override;
    std::string GetDeviceIp() override;
    int GetHandle() override;
    void GeneratorModule(int kind) override;
    int GetSesID(char* buffer, int size) override;
    void SetIsLoginAuth(bool auth) override;
    int GetUrl(std::string& url) override;
    int GetDeviceRtspPort(int& port) override;
    int GetSubStreamUrl(std::string& url) override;

    // rpc::Observer: the channel's connect events (event-loop thread).
    void on_event(rpc::RpcEvent event) override;

    // Login data. GetPort is the HTTP port the session logs in to (the mapped
    // one in cloud mode).
    int GetPort();
    std::string GetUserName();
    std::string GetUserPassword();
    std::string GetCookie();
    void SetCookie(const std::string& cookie);
    void GetBasicInfo(std::string& ip, int& port, std::string& cookie);
    bool GetIsLoginAuth();
    void SetLevel2Encrypt(int level);
    int GetLevel2Encrypt();

    // HTTP services for the modules. A sensitive request (its path, body or
    // reply carries a password, a key or an authentication value) is logged by
    // its path name only.
    bool get(const std::string& path, std::string& body, int& status, bool sensitive = false);
    bool post(const std::string& path, const std::string& body, std::string& reply, int& status,
              bool sensitive = false);
    bool post(const std::string& path, int port, const std::string& body, std::string& reply,
              int& status, bool sensitive = false);

    // Channel services for the modules. Call gives an empty reference when the
    // session is not logged in. A sensitive request is logged by its name only;
    // the commands that carry secrets are known and always treated so.
    // Every push or fetched record handed to a callback goes here: the item is
    // queued on worker with no delay and counted in the session's one backlog
    // until it is gone (run, or, for a result, dropped at close). bytes: what it copies (its
    // record, texts and images). The channel looks at the backlog before each
    // frame: at its bound it stops reading the camera (its socket holds the
    // rest) unless a call waits for a reply not yet read, at twice the bound for
    // everyone, until the backlog has halved; no producer waits here.
    void QueueResult(int worker, std::unique_ptr<CBaseRunItem> item, size_t bytes);
    // For the library's own fetch thread, before it queues a missed record: at
    // the backlog's bound, waits until it has halved. Records a caller asked
    // for never wait (the caller may hold a lock their callbacks take; the page
    // and the reply's limit bound them), nor may a dispatcher worker (what it
    // would wait for may be queued behind itself).
    void WaitForResultRoom();
    // Names this session's queued results (to drop them at close).
    const common::Backlog* result_backlog() const { return backlog_.get(); }
    std::shared_ptr<rpc::Request::Reply> Call(std::shared_ptr<rpc::Request> request, int seconds,
                                              bool sensitive = false);
    bool RegsiterObserver(std::shared_ptr<rpc::Observer> observer);
    void UnregsiterObserver(std::shared_ptr<rpc::Observer> observer);

    // Record id of a plate result, handed on to the white-list module.
    void RecvPlateId(int id);

    // Steps of the login, the keep-alive and the relogin; public for their run
    // items and timer.
    int TcpConnect(const std::string& ip, int port);
    int TcpDisconnect();
    void NotifyConnectEvent(rpc::RpcEvent event);
    // One keep-alive tick; the timer holds the session weakly. It only starts the
    // request: the answer is decided on the HTTP runner's thread.
    static void HeartCallback(const std::weak_ptr<lpr_device>& session);
    // Records the HTTP state and reports a change on worker 0. finished (may be
    // empty) runs once all is done: for a camera that came back, after the
    // answer to its stream address, which is asked without blocking first.
    void SetConnectFlag(bool connected, std::function<void()> finished = nullptr);
    int Relogin();
    int YeltRelogin();
    void ResetData();
    // Clears the relogin-pending mark; called when the relogin item goes away.
    void ReloginDone() { relogin_pending_.store(false); }

  protected:
    int HttpLogin(const std::string& ip, int port, const std::string& user,
                  const std::string& password, std::string& cookie);
    int InnerLogin(const std::string& ip, int port, const std::string& user,
                   const std::string& password, std::string& cookie);
    int HttpUnlogin(const std::string& ip, int port, const std::string& cookie);
    int InnerUnlogin(const std::string& ip, int port, const std::string& cookie);
    int InnerRelogin(const std::string& ip, int port, const std::string& user,
                     const std::string& password, std::string& cookie);
    bool InnerGet(http::KxHttp& http, const std::string& ip, int port, const std::string& path,
                  const std::string& cookie, std::string& body, int& status, bool sensitive);
    bool InnerPost(http::KxHttp& http, const std::string& ip, int port, const std::string& path,
                   const std::string& cookie, const std::string& body, std::string& reply,
                   int& status, bool sensitive);

  private:
    // Open while a relogin's logout and login are out; Unlogin waits until it has
    // ended, so the login a relogin makes is either held by the session (and
    // logged out by Unlogin) or never made. Not opened once Unlogin has begun.
    class ReloginScope;
    // Stores a relogin's login as the one the session holds.
    void HoldLogin(const std::string& ip, int port, const std::string& cookie);
    bool Closing();
    // Address, port and cookie of a logged-in session's requests; false before login.
    bool Target(std::string& ip, int& port, std::string& cookie);
    // A GET like get() made on the process HTTP runner: then runs there with its
    // outcome (at once, not done, when there is no login or the runner refuses).
    using GetThen = std::function<void(bool done, int status, const std::string& body)>;
    void GetLater(const std::string& path, bool sensitive, GetThen then);
    void KeepAliveAnswer(bool done, int status, const std::string& body);
    void NotifyCommon(KX_LPRC_COMMON_NOTIFY code);
    // A post to port, or to the session's own port when port is null.
    bool PostTo(const std::string& path, const int* port, const std::string& body,
                std::string& reply, int& status, bool sensitive);
    // What the modules do again each time the channel is connected, in order.
    void RenewModules();
    void StartKeepAlive();
    void StopKeepAlive();
    // Where the camera tells a stream's address, and the path of the built one.
    struct Stream {
        const char* query;
        const char* path;
    };
    int StreamUrl(const Stream& stream, std::string& url);
    std::string StreamUrlFrom(const Stream& stream, bool done, int status, const std::string& body);
    // The main-stream address without blocking; then runs with it on the runner.
    void MainStreamUrlLater(std::function<void(const std::string& url)> then);
    std::string LogName();

    std::atomic<int> tick_count_{0};
    common::Mutex mutex_;
    std::string ip_;
    std::string cookie_;
    std::string user_name_;
    std::string password_;
    // The session's HTTP port (the mapped one in cloud mode);
    // BaseDevice::GetDeviceHttpPort is the camera's own port that the cloud maps.
    int http_port_ = 0;
    std::atomic<uint32_t> handle_{0};
    std::atomic<int> level2_encrypt_{0};
    std::atomic<bool> is_login_auth_{false};
    std::shared_ptr<rpc::Service> service_;  // outlives the channel made on it
    std::shared_ptr<rpc::Channel> channel_;
    std::shared_ptr<common::Backlog> backlog_;
    bool connected_ = false;
    // A login the session made and has not logged out: cookie_ names it. Unlogin
    // logs it out, connected or not.
    bool live_login_ = false;
    bool closing_ = false;        // Unlogin has begun
    bool relogin_busy_ = false;   // a ReloginScope is open
    common::Cond relogin_ended_;  // with mutex_
    // Held for the whole of Unlogin: one logout at a time.
    common::Mutex unlogin_mutex_;
    // Bound by Login, unbound by Unlogin (one at a time) or the destructor.
    int heart_timer_id_ = 0;
    // Monotonic milliseconds of the last channel disconnect; -1 for none.
    int64_t last_disconnect_ms_ = -1;
    std::atomic<bool> relogin_pending_{false};
    std::atomic<bool> keepalive_busy_{false};  // a keep-alive request is out
};

// The plate module's record-id callback: hands the id to the session's
// white-list module (session is the lpr_device*).
void OnRecvPlateId(int id, void* session);

}  // namespace session
}  // namespace kxsdk
