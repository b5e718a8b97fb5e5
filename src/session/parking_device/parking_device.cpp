/*
 * Carries out the login and the cookie-bearing requests of one device session. A successful login
 * stores address, account and cookie under the mutex and then publishes the handle, which post and
 * get require before they send anything. Both work on copies taken under the lock, so no network
 * exchange runs while it is held. If a reply asks for a new login, the stored account is used to
 * replace the cookie and the request goes out a second time. The stream, session-number and
 * channel members of the base interface are stubs.
 */
#include "session/parking_device/parking_device.h"

#include <cstring>

#include "common/log.h"
#include "http/kx_http.h"
#include "session/handle_allocator.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_json.h"
#include "session/parking_device/parking_maintenance_module.h"

namespace kxsdk {
namespace session {

namespace {

constexpr char kLoginPath[] = "/logincheck.php";
// "重新登录" in GBK: the device's answer to a request whose session it forgot.
constexpr char kReloginText[] = "\xD6\xD8\xD0\xC2\xB5\xC7\xC2\xBC";

std::string GetLoginText(const std::string& user, const std::string& password) {
    return CJsonConvert().GetLoginText(user, password);
}

// HTTP 200 is a login, whatever else the device writes in the body, unless
// the body is a JSON reply that names another status.
bool LoginAccepted(const std::string& body) {
    Json::Value root;
    std::string status;
    if (!parking_json::ParseObject(body, root) || !parking_json::Status(root, status))
        return true;
    // A reply whose status reads "401" therefore refuses the login even though HTTP itself
    // answered 200.
    return status == "200";
}

}  // namespace

parking_device::parking_device() {
    ResetData();
}

parking_device::~parking_device() {
    // A zero handle means that there is nothing to give back. Unlogin leaves the handle in place,
    // so for a session that logged in, it returns to the allocator here.
    const int handle = handle_.load();
    if (handle != 0)
        HandleAllocator::Release(handle);
}

void parking_device::ResetData() {
    common::MutexGuard guard(mutex_);
    ip_.clear();
    cookie_.clear();
    port_ = 0;
    handle_ = 0;
    connected_ = false;
}

bool parking_device::AsksForLogin(const std::string& reply) {
    // The length is the array size less its terminating zero, 8 bytes for four two-byte
    // characters. With the terminator counted, ordinary text replies would not match. The phrase
    // may stand anywhere in the reply.
    return reply.find(kReloginText, 0, sizeof(kReloginText) - 1) != std::string::npos;
}

// ---- login -----------------------------------------------------------------

bool parking_device::LoginExchange(const std::string& ip, int port, const std::string& user,
                                   const std::string& password, std::string& cookie) {
    // The account travels in this exchange: none of it is logged.
    const std::string text = GetLoginText(user, password);
    http::KxHttp http;
    if (!http.Post(ip.c_str(), static_cast<unsigned short>(port), kLoginPath, text.c_str(),
                   static_cast<unsigned int>(text.size())))
        return false;
    // Post reports only that the exchange took place, so the HTTP status is judged separately, and
    // before the body.
    if (http.GetResponseCode() != 200)
        return false;
    std::string reply;
    http.GetRecvBody(reply);
    if (!LoginAccepted(reply))
        return false;
    // The cookie is written only after every test has passed, so a failed exchange leaves the
    // caller's string as it was.
    cookie = http.GetCookie();
    return true;
}

int parking_device::HttpLogin(const char* ip, int port, const char* user, const char* password) {
    std::string cookie;
    if (!LoginExchange(ip, port, user, password, cookie))
        return 0;
    // The handle is taken after the device has accepted the account, so a refused login uses none
    // up. If no handle is to be had, nothing is stored and the session stays logged out.
    const int handle = HandleAllocator::Acquire();
    if (handle == 0)
        return 0;
    {
        common::MutexGuard guard(mutex_);
        ip_ = ip;
        port_ = port;
        cookie_ = cookie;
        // The account is kept because ReLogin has to repeat the exchange later without the caller.
        user_name_ = user;
        password_ = password;
    }
    connected_ = true;
    // The handle is set last. post and get test it first, so a thread that sees it non-zero also
    // finds the address and cookie already stored.
    handle_ = handle;
    KXLOG(std::string(ip)) << "login succeeded, handle:" << handle;
    return handle;
}

int parking_device::Login(const char* ip, int port, const char* user, const char* password) {
    // A session that already holds a handle refuses another login with 0; it does not return the
    // existing handle.
    if (ip == nullptr || user == nullptr || password == nullptr || handle_.load() != 0)
        return 0;
    return HttpLogin(ip, port, user, password);
}

bool parking_device::ReLogin() {
    std::string ip, user, password;
    int port = 0;
    {
        // Address and account are copied so that the lock is free during the exchange. Holding it
        // would make GetBasicInfo and GetDeviceIp in other threads wait for the network.
        common::MutexGuard guard(mutex_);
        ip = ip_;
        port = port_;
        user = user_name_;
        password = password_;
    }
    std::string cookie;
    if (!LoginExchange(ip, port, user, password, cookie)) {
        KXLOG(ip) << "relogin failed";
        return false;
    }
    // Only the cookie changes; the handle stays valid for its holders. If two threads log in again
    // at once, the later cookie is the one kept.
    common::MutexGuard guard(mutex_);
    cookie_ = cookie;
    return true;
}

void parking_device::HttpUnlogin() {
    // Only the flag drops: no request goes to the device, and the handle, cookie and account are
    // kept.
    connected_ = false;
}

int parking_device::Unlogin() {
    HttpUnlogin();
    return 0;
}

void parking_device::GetBasicInfo(std::string& ip, int& port, std::string& cookie) {
    // One lock covers all three copies, so a request does not mix the address of one login with
    // the cookie of another.
    common::MutexGuard guard(mutex_);
    ip = ip_;
    port = port_;
    cookie = cookie_;
}

// ---- requests ----------------------------------------------------------------

bool parking_device::InnerPost(http::KxHttp& http, const std::string& ip, int port,
                               const std::string& path, const std::string& cookie,
                               const std::string& text, std::string& reply, int& status,
                               bool sensitive) {
    if (sensitive)
        KXLOG(ip) << "post url:" << path << ",ip:" << ip << ",port" << port;
    else
        KXLOG(ip) << "post url:" << path << ",ip:" << ip << ",port" << port << ",postdata" << text;
    if (!http.Post(ip.c_str(), static_cast<unsigned short>(port), path.c_str(), text.c_str(),
                   cookie.c_str(), static_cast<unsigned int>(text.size()))) {
        KXLOG(ip) << "post url:" << path << ",fail";
        // Returning here leaves reply and status as the caller passed them in.
        return false;
    }
    http.GetRecvBody(reply);
    status = static_cast<int>(http.GetResponseCode());
    if (sensitive)
        KXLOG(ip) << "post url:" << path << ", status:" << status;
    else
        KXLOG(ip) << "post url:" << path << ", status:" << status << ", respond : " << reply;
    return true;
}

bool parking_device::InnerGet(http::KxHttp& http, const std::string& ip, int port,
                              const std::string& path, const std::string& cookie,
                              std::string& reply, int& status) {
    KXLOG(ip) << "get url:" << path;
    const bool done =
        http.Get(ip.c_str(), static_cast<unsigned short>(port), path.c_str(), cookie.c_str());
    http.GetRecvBody(reply);
    status = static_cast<int>(http.GetResponseCode());
    KXLOG(ip) << "get url:" << path << ",status" << status << ",respond:" << reply;
    return done;
}

bool parking_device::post(const std::string& path, const std::string& text, std::string& reply,
                          int& status, bool sensitive) {
    if (handle_.load() == 0)
        return false;
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    http::KxHttp http;
    bool done = InnerPost(http, ip, port, path, cookie, text, reply, status, sensitive);
    // A failed transport is not retried; only a completed exchange that asks for a login is. If
    // ReLogin fails, the result stays true and reply still holds the device's request for a login,
    // so callers have to judge the content.
    if (done && AsksForLogin(reply) && ReLogin()) {
        // The local cookie is the one the device just rejected. Without this second read the
        // repeat would send it again.
        GetBasicInfo(ip, port, cookie);
        done = InnerPost(http, ip, port, path, cookie, text, reply, status, sensitive);
    }
    return done;
}

bool parking_device::get(const std::string& path, std::string& reply, int& status) {
    if (handle_.load() == 0)
        return false;
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    http::KxHttp http;
    bool done = InnerGet(http, ip, port, path, cookie, reply, status);
    if (AsksForLogin(reply) && ReLogin()) {
        GetBasicInfo(ip, port, cookie);
        // The repeat happens once and its reply is not examined, so a device that keeps asking for
        // a login cannot cause a loop.
        done = InnerGet(http, ip, port, path, cookie, reply, status);
    }
    return done;
}

bool parking_device::RootPost(const std::string& ip, int port, const std::string& path,
                              const std::string& text, std::string& reply, int& status) {
    http::KxHttp http;
    // The final false means that both text and reply are written to the log in full.
    return InnerPost(http, ip, port, path, std::string(), text, reply, status, false);
}

// ---- BaseDevice --------------------------------------------------------------

bool parking_device::IsConnect() {
    return connected_.load();
}

bool parking_device::IsIp(const char* ip) {
    if (ip == nullptr)
        return false;
    common::MutexGuard guard(mutex_);
    // Compares the text exactly, with no normalising, so the caller must spell the address as it
    // was given to Login.
    return ip_ == ip;
}

std::string parking_device::GetDeviceIp() {
    common::MutexGuard guard(mutex_);
    return ip_;
}

int parking_device::GetHandle() {
    return handle_.load();
}

void parking_device::GeneratorModule(int /*kind*/) {
    // Works only once a shared_ptr owns the device, so it cannot be called from the constructor. A
    // further call replaces both modules with new ones.
    std::shared_ptr<parking_device> self = shared_from_this();
    maintenance_module_ = std::make_shared<ParkingMaintenanceModule>(self);
    parking_business_module_ = std::make_shared<ParkingBusinessModule>(self);
}

int parking_device::GetSesID(char* /*buffer*/, int /*size*/) {
    return -1;
}

void parking_device::SetIsLoginAuth(bool /*auth*/) {}

int parking_device::GetUrl(std::string& /*url*/) {
    return -1;
}

int parking_device::GetDeviceRtspPort(int& /*port*/) {
    return -1;
}

int parking_device::GetSubStreamUrl(std::string& /*url*/) {
    return -1;
}

void parking_device::on_data(const char* /*data*/, uint32_t /*length*/, void* /*context*/) {}

void parking_device::on_event(rpc::RpcEvent /*event*/) {}

void parking_device::SetConnectFlag(bool connected) {
    // Changes what IsConnect reports and nothing else; post and get go by the handle.
    connected_ = connected;
}

void parking_device::HeartCallback(void* /*session*/) {}

}  // namespace session
}  // namespace kxsdk
