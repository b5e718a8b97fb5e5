// A fake LPR camera on one loopback address: its web server (probe, login with
// the encrypted credential, logout, keep-alive, stream-address CGI reads) and its
// framed TCP channel, with scripted faults. Built from the fake HTTP device and
// the fake framed device; later tests add pushes through framed().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/fake_camera_table.h"
#include "support/fake_framed_device.h"
#include "support/fake_http_device.h"

namespace kxtest {

struct FakeCameraOptions {
    std::string address = "127.0.0.2";  // 127.0.0.N only
    uint16_t http_port = 0;             // 0: a free port
    uint16_t tcp_port = 8131;           // 0: a free port
    std::string user = "admin";
    std::string password = "123456";
    int board_type = 13;            // reported by the gethwinfo probe
    bool keeps_white_list = false;  // probe byte 11
    int board_version = 3;          // "/vb.htm?getboardversioninfo"
};

class FakeCamera {
  public:
    explicit FakeCamera(const FakeCameraOptions& options = FakeCameraOptions());
    ~FakeCamera();
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;

    // Starts the web server and the channel listener; false when either fails.
    bool Start();
    void Stop();

    const std::string& address() const { return options_.address; }
    uint16_t http_port() const { return http_.port(); }
    uint16_t tcp_port() const { return framed_.port(); }

    // Login. "/login.php" decrypts the body with the credential seed and, when
    // it reads "user:password" of the configured account, answers "OK" with a
    // fresh "Set-Cookie: sessionID=<id>; path=/". Logins so far:
    int LoginCount() const;
    int LogoutCount() const;
    // The cookie of the newest session as the library sends it back (" sessionID=<id>").
    std::string LatestCookie() const;
    // The "user:password" texts decrypted from every login body, in order.
    std::vector<std::string> DecryptedLogins() const;
    // Replaces the login's answer (status and body) for every later login; the
    // credential is still decrypted and recorded.
    void SetLoginAnswer(int status, const std::string& body);
    void ClearLoginAnswer();
    // Text placed inside the session id of every later login's cookie (a CR
    // followed by a blank passes the web server): a cookie that cannot be sent back.
    void SetCookieInsert(const std::string& text);
    void SetAccount(const std::string& user, const std::string& password);
    // While held, logins are taken (and counted) but answered only when the hold
    // is lifted.
    void SetLoginsHeld(bool held);
    // Runs call on this thread while the logins are held, and lifts the hold once
    // call has returned, or after deadline while call still runs (a call that
    // waits for a held login). Lift it well inside the request time-out.
    void CallWhileLoginsHeld(std::chrono::milliseconds deadline, const std::function<void()>& call);
    // The same for logouts: a close held inside its logout until the hold is lifted.
    void SetLogoutsHeld(bool held);

    // Keep-alive. "/vb.htm?getnetip" answers 200 with "OK" for a live session's
    // cookie and 401 otherwise. ForgetSessions makes every issued cookie unknown.
    void ForgetSessions();
    // True when the request carries the cookie of a live session.
    bool IsLoggedIn(const HttpRequestRecord& request) const;
    // Holds every later web request unanswered until SetSilent(false) (which
    // releases them) — a camera that has gone quiet.
    void SetSilent(bool silent);
    // Overrides the keep-alive answer (status, body) whatever the cookie.
    void SetNetIpAnswer(int status, const std::string& body);
    void ClearNetIpAnswer();

    // Stream addresses: the values of "/vb.htm?paratest=streamuri.0",
    // "substreamuri.0" and "rtspport". An empty value answers 404.
    void SetStreamUri(const std::string& main, const std::string& sub);
    void SetRtspPort(const std::string& value);

    // Channel faults: refuse connects, drop connections, stop answering heartbeats.
    void SetTcpRefusing(bool refusing) { framed_.SetRefusing(refusing); }

    FakeHttpDevice& http() { return http_; }
    // A web server of the camera on a fixed port of its address (pages the
    // camera serves apart from its main one); started on first use, nullptr
    // when the port cannot be bound. Stopped with the camera.
    FakeHttpDevice* FixedPortHttp(uint16_t port);
    FakeFramedDevice& framed() { return framed_; }
    // Scripted configuration replies (CGI paths, posts, channel commands).
    FakeCameraTable& table() { return table_; }

    // Web requests received, and those of one path ("/login.php").
    std::vector<HttpRequestRecord> Requests() const { return http_.Requests(); }
    std::vector<HttpRequestRecord> RequestsTo(const std::string& path) const;
    bool WaitForRequestsTo(const std::string& path, size_t count, int timeout_ms) const;

    // The gethwinfo reply body the probe reads.
    std::string HwInfoBody() const;

  private:
    HttpReply Login(const HttpRequestRecord& request);
    HttpReply Logout(const HttpRequestRecord& request);
    HttpReply NetIp(const HttpRequestRecord& request);
    HttpReply Value(const std::string& name, const std::string& value);
    HttpReply Maybe(const HttpRequestRecord& request, HttpReply reply);
    static std::string SessionOf(const HttpRequestRecord& request);

    FakeCameraOptions options_;
    FakeHttpDevice http_;
    FakeFramedDevice framed_;
    FakeCameraTable table_;
    std::map<uint16_t, std::unique_ptr<FakeHttpDevice>> fixed_http_;

    mutable std::mutex mutex_;
    std::set<std::string> sessions_;
    std::string latest_session_;
    int next_session_ = 1;
    int logins_ = 0;
    int logouts_ = 0;
    std::vector<std::string> decrypted_;
    bool login_override_ = false;
    HttpReply login_answer_;
    std::string cookie_insert_;
    bool netip_override_ = false;
    HttpReply netip_answer_;
    std::atomic<bool> silent_{false};
    std::atomic<bool> logins_held_{false};
    std::atomic<bool> logouts_held_{false};
    std::string stream_main_;
    std::string stream_sub_;
    std::string rtsp_port_ = "8557";
};

}  // namespace kxtest
