// The session of one parking-guidance device: HTTP with JSON bodies only (no
// command channel, no heartbeat, no pushes). It logs in to "/logincheck.php",
// keeps the cookie the device sets, and offers post and get to its modules; both
// log in again and repeat the request once when the device asks for a new login.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "common/mutex.h"
#include "session/base_device.h"

namespace kxsdk {
namespace http {
class KxHttp;
}
namespace session {

// Made and held by a shared reference: the modules keep weak references to it.
class parking_device : public BaseDevice, public std::enable_shared_from_this<parking_device> {
  public:
    parking_device();
    ~parking_device() override;
    parking_device(const parking_device&) = delete;
    parking_device& operator=(const parking_device&) = delete;

    // BaseDevice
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

    // rpc::Observer: the device has no channel, so nothing ever arrives here.
    void on_data(const char* data, uint32_t length, void* context) override;
    void on_event(rpc::RpcEvent event) override;

    virtual void SetConnectFlag(bool connected);

    // The login exchange: the new handle, or 0.
    int HttpLogin(const char* ip, int port, const char* user, const char* password);
    // The login exchange again with the stored account; true when the device
    // accepted it (the cookie is then replaced).
    bool ReLogin();
    void HttpUnlogin();
    void GetBasicInfo(std::string& ip, int& port, std::string& cookie);

    // True when the exchange completed, whatever the HTTP status: reply and status
    // are then the device's. False before login or on a transport failure (reply
    // and status unchanged). A sensitive request (its text or reply carries an
    // account) is logged without its text and its reply.
    bool post(const std::string& path, const std::string& text, std::string& reply, int& status,
              bool sensitive = false);
    bool get(const std::string& path, std::string& reply, int& status);

    // One POST to any device address, without login, cookie or repeat.
    static bool RootPost(const std::string& ip, int port, const std::string& path,
                         const std::string& text, std::string& reply, int& status);

    void ResetData();
    // Nothing schedules it: the device needs no keep-alive.
    static void HeartCallback(void* session);

    // True when the reply holds the device's request for a new login.
    static bool AsksForLogin(const std::string& reply);

  private:
    static bool InnerPost(http::KxHttp& http, const std::string& ip, int port,
                          const std::string& path, const std::string& cookie,
                          const std::string& text, std::string& reply, int& status, bool sensitive);
    static bool InnerGet(http::KxHttp& http, const std::string& ip, int port,
                         const std::string& path, const std::string& cookie, std::string& reply,
                         int& status);
    // One unlogged login exchange: true on HTTP 200 with an accepted reply, and
    // the cookie the device set.
    static bool LoginExchange(const std::string& ip, int port, const std::string& user,
                              const std::string& password, std::string& cookie);

    common::Mutex mutex_;  // address, port, cookie and account
    std::string ip_;
    std::string cookie_;
    std::string user_name_;
    std::string password_;
    int port_ = 0;
    std::atomic<int> handle_{0};
    std::atomic<bool> connected_{false};
};

}  // namespace session
}  // namespace kxsdk
