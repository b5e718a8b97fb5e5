// The session of one plain video camera: the framed TCP channel alone (no HTTP
// login, no credential), the reconnect with its back-off, the 15-second refresh
// of the connected state, the stream addresses and the requests of its modules.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/mutex.h"
#include "rpc/channel.h"
#include "rpc/observer.h"
#include "rpc/request.h"
#include "rpc/service.h"
#include "session/base_device.h"

namespace kxsdk {
namespace session {

// Made and held by a shared reference before GeneratorModule or a connect event
// runs (both take references to it). Its rpc::Observer part ("unkown", from
// BaseDevice) receives the connect events of its own channel, never pushes.
class camera_device : public BaseDevice, public std::enable_shared_from_this<camera_device> {
  public:
    camera_device();
    ~camera_device() override;
    camera_device(const camera_device&) = delete;
    camera_device& operator=(const camera_device&) = delete;

    // BaseDevice
    // Opens the channel on the TCP port; user and password are never read. The
    // handle, or 0 when the channel could not be opened.
    int Login(const char* ip, int port, const char* user, const char* password) override;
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

    // rpc::Observer: the channel's connect events (event-loop thread, or worker 0
    // when a reconnect reports its outcome).
    void on_event(rpc::RpcEvent event) override;

    virtual void SetConnectFlag(bool connected);

    // Channel services for the modules. Call gives an empty reference when the
    // session was never logged in.
    std::shared_ptr<rpc::Request::Reply> Call(std::shared_ptr<rpc::Request> request, int seconds);
    bool RegsiterObserver(std::shared_ptr<rpc::Observer> observer);
    void UnregsiterObserver(std::shared_ptr<rpc::Observer> observer);

    // Steps of the login and the reconnect; public for their run item and timer.
    int TcpConnect(const char* ip, int port);
    int TcpDisconnect();
    void NotifyConnectEvent(rpc::RpcEvent event);
    // The 15-second refresh of the connected state (timer thread).
    static void HeartCallback(const std::weak_ptr<camera_device>& session);
    void ResetData();
    void GetBasicInfo(std::string& ip, int& port, std::string& text);
    int ReLogin() { return 0; }

    // From a "get_rtsp_prm" answer: the "url" text of the first "body"."rtsp_stream"
    // entry whose "id" is stream_id and that has one; 0, or -1 with url unchanged.
    static int ParseStreamUrl(const std::string& reply, int stream_id, std::string& url);

  private:
    int StreamUrl(int stream_id, std::string& url);

    common::Mutex mutex_;
    std::string ip_;  // under mutex_
    int port_ = 0;    // under mutex_; recorded, never connected to
    std::atomic<int> handle_{0};
    std::shared_ptr<rpc::Service> service_;  // outlives the channel made on it
    std::shared_ptr<rpc::Channel> channel_;
    std::atomic<bool> connected_{false};
    // Set by Unlogin: no reconnect starts after it.
    std::atomic<bool> closed_{false};
    // Held for one reconnect attempt; Unlogin waits for an attempt under way.
    common::Mutex reconnect_mutex_;
    int timer_id_ = 0;
    // Monotonic milliseconds of the last disconnect event; -1 for none.
    common::Mutex event_mutex_;
    int64_t last_disconnect_ms_ = -1;  // under event_mutex_
};

}  // namespace session
}  // namespace kxsdk
