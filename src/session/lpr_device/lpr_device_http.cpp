/*
 * Logs in to and out of the camera over HTTP and carries the modules' requests. HttpLogin hands
 * back a cookie that the caller must store; get, post and GetLater pick up the stored address,
 * port and cookie through Target, and refuse when the session has no handle. The blocking calls
 * end in InnerGet or InnerPost, which do the transfer and the logging, while GetLater passes the
 * request to HttpRunner and delivers the answer to a callback. A true return means the transfer
 * was done; the caller still has to judge the HTTP status and the body.
 */
#include <stdlib.h>
#include <string.h>

#include <cstdio>

#include "common/log.h"
#include "crypto/credential.h"
#include "http/http_runner.h"
#include "http/kx_http.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/secret_text.h"

namespace kxsdk {
namespace session {

// The HTTP side of the session: the login request, get and post for the
// modules. A sensitive request is logged by its path name only.

int lpr_device::HttpLogin(const std::string& ip, int port, const std::string& user,
                          const std::string& password, std::string& cookie) {
    KXLOG(ip) << "HttpLogin start";
    // These limits keep the joined text whole: 32 characters, a colon, 32 more and the terminating
    // NUL make 66 bytes at most, well inside the 200-byte buffer, so snprintf cannot cut a
    // password short.
    if (user.empty() || user.size() > 32 || password.empty() || password.size() > 32)
        return -1;
    char joined[200];
    memset(joined, 0, sizeof(joined));
    snprintf(joined, sizeof(joined), "%s:%s", user.c_str(), password.c_str());
    KXLOG(ip) << "AesCtr_encrypt start";
    char* credential = kx_encrypt::AesCtr_encrypt(joined, 128);
    // The plain credentials are erased before the result is checked, so the failure return leaves
    // no copy in this buffer. A plain memset on a buffer that is not read again could be dropped
    // by the optimizer.
    explicit_bzero(joined, sizeof(joined));
    KXLOG(ip) << "AesCtr_encrypt end";
    if (credential == nullptr) {
        KXLOG(ip) << "加密用户名和密码出错";
        return -1;
    }
    std::string body(credential);
    // The encrypted text is a C string that this function must free. The std::string built from it
    // has the same length, so its size covers every character to erase.
    explicit_bzero(credential, body.size());
    free(credential);

    http::KxHttp http;
    std::string reply;
    int status = 0;
    const bool done = InnerPost(http, ip, port, "/login.php", "", body, reply, status, true);
    // Wiped ahead of the check below so that both the failed and the successful request pass
    // through it.
    Wipe(body);
    if (!done)
        return -1;
    KXLOG(ip) << "status:" << status << ",respond" << reply;
    // Both conditions must hold: a 200 answer with any body other than exactly "OK" is a refused
    // login.
    if (status != 200 || reply != "OK")
        return -1;
    std::string fresh = http.GetCookie();
    // Every later request carries the cookie in a header line: one that holds a
    // line break (or a NUL) could never be sent, not even to log out.
    if (fresh.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        KXLOG(ip) << "cookie unusable";
        return -1;
    }
    // Written only once the login is accepted, so on every -1 return the caller's string still
    // holds what it held before, such as the old cookie during a relogin.
    cookie = fresh;
    return 0;
}

int lpr_device::HttpUnlogin(const std::string& ip, int port, const std::string& cookie) {
    KXLOG(ip) << "./logout.php";
    http::KxHttp http;
    std::string body;
    int status = 0;
    // The outcome is deliberately not looked at: the caller gets 0 even if the camera did not
    // answer, and can go on to log in again or close.
    InnerGet(http, ip, port, "/logout.php", cookie, body, status, false);
    return 0;
}

bool lpr_device::InnerGet(http::KxHttp& http, const std::string& ip, int port,
                          const std::string& path, const std::string& cookie, std::string& body,
                          int& status, bool sensitive) {
    const std::string shown = sensitive ? PathName(path) : path;
    KXLOG(ip) << "get url:" << shown;
    const bool done =
        http.Get(ip.c_str(), static_cast<unsigned short>(port), path.c_str(), cookie.c_str());
    // Body and status are read even when the transfer failed, so a caller must test the returned
    // flag before relying on either. InnerPost differs: on failure it leaves both outputs
    // untouched.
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
    std::string ip, cookie;
    int port = 0;
    if (!Target(ip, port, cookie))
        return false;
    // The client lives for this one request, so modules calling from several threads do not share
    // one.
    http::KxHttp http;
    return InnerGet(http, ip, port, path, cookie, body, status, sensitive);
}

bool lpr_device::post(const std::string& path, const std::string& body, std::string& reply,
                      int& status, bool sensitive) {
    return PostTo(path, nullptr, body, reply, status, sensitive);
}

bool lpr_device::post(const std::string& path, int port, const std::string& body,
                      std::string& reply, int& status, bool sensitive) {
    return PostTo(path, &port, body, reply, status, sensitive);
}

bool lpr_device::PostTo(const std::string& path, const int* port, const std::string& body,
                        std::string& reply, int& status, bool sensitive) {
    std::string ip, cookie;
    int own_port = 0;
    if (!Target(ip, own_port, cookie))
        return false;
    http::KxHttp http;
    // A null port means the session's own HTTP port; the post overload that takes a port passes
    // its address to reach another service on the same camera with the same cookie.
    return InnerPost(http, ip, port != nullptr ? *port : own_port, path, cookie, body, reply,
                     status, sensitive);
}

bool lpr_device::Target(std::string& ip, int& port, std::string& cookie) {
    // Without a handle the outputs stay untouched and no request may be sent.
    if (handle_ == 0)
        return false;
    GetBasicInfo(ip, port, cookie);
    return true;
}

void lpr_device::GetLater(const std::string& path, bool sensitive, GetThen then) {
    std::string ip, cookie;
    int port = 0;
    if (!Target(ip, port, cookie)) {
        // The callback runs here, on the caller's thread and before GetLater returns, so a caller
        // must not hold a lock that the callback needs.
        then(false, 0, std::string());
        return;
    }
    const std::string shown = sensitive ? PathName(path) : path;
    KXLOG(ip) << "get url:" << shown;
    // Everything is captured by value because the answer can arrive after this function has
    // returned. The session itself is not captured; a callback that needs it must hold its own
    // reference, as HeartCallback's does.
    auto answered = [ip, shown, sensitive, then](http::KxHttp& http, bool done) {
        std::string body;
        http.GetRecvBody(body);
        const int status = static_cast<int>(http.GetResponseCode());
        if (sensitive)
            KXLOG(ip) << "get url:" << shown << ",status" << status;
        else
            KXLOG(ip) << "get url:" << shown << ",status" << status << ",respond:" << body;
        then(done, status, body);
    };
    // A request that the runner does not take still has to be answered. Otherwise HeartCallback's
    // keepalive_busy_ would stay set and later ticks would all be skipped.
    if (!http::HttpRunner::Instance().Get(ip, static_cast<unsigned short>(port), path, cookie,
                                          answered))
        then(false, 0, std::string());
}

}  // namespace session
}  // namespace kxsdk
