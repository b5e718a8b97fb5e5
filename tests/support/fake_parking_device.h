// A fake parking-guidance device on one loopback address, built on the fake HTTP
// device: the gethwinfo probe (404 by default, as such devices answer), the JSON
// login on "/logincheck.php" with a session cookie, and the JSON command paths,
// answered from a table of replies by command "type" (by path for the typeless
// ones). A request without a live session cookie is answered with the device's
// re-login text. Every request is recorded.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/fake_http_device.h"

namespace kxtest {

// "重新登录" in GBK, as the device writes it.
extern const char kParkingReloginText[];

// One frame as the device reports it: corners 1 and 2 at x 10 + shift, 3 and 4 at
// x 200; the default frames are P1, P2 and P3 with shifts 0, 1 and 2.
Json::Value ParkingFrameJson(const std::string& name, int enable, int shift);

struct FakeParkingOptions {
    std::string address = "127.0.0.200";  // 127.0.0.N only
    uint16_t port = 0;                    // 0: a free port; 80 for the session-less calls
    std::string user = "admin";
    std::string password = "123456";
    // The gethwinfo probe: 404 (the default), or a reply naming this board type.
    int board_type = -1;
};

class FakeParkingDevice {
  public:
    explicit FakeParkingDevice(const FakeParkingOptions& options = FakeParkingOptions());
    ~FakeParkingDevice();
    FakeParkingDevice(const FakeParkingDevice&) = delete;
    FakeParkingDevice& operator=(const FakeParkingDevice&) = delete;

    bool Start();
    void Stop();

    const std::string& address() const { return options_.address; }
    uint16_t port() const { return http_.port(); }
    FakeHttpDevice& http() { return http_; }

    // Login: the configured account answers 200 {"status":200} with a fresh
    // "Set-Cookie: PHPSESSID=s<n>; path=/"; another answers 200 with a status of
    // 401. SetLoginAnswer replaces the answer of every later login (a cookie is
    // still set when the status is 200).
    int LoginCount() const;
    std::string LatestCookie() const;  // as the library sends it back: " PHPSESSID=s<n>"
    void SetLoginAnswer(int status, const std::string& body);
    void ClearLoginAnswer();
    // Every issued cookie becomes unknown (the device restarted).
    void ForgetSessions();

    // Replies of the command paths. type names a command ("get_device_time") or,
    // for the typeless requests, a path ("/reboot_device.php"). A command without
    // a scripted reply answers {"state":200,"status":200,"type":<type>}.
    void SetReply(const std::string& type, const HttpReply& reply);
    void SetReply(const std::string& type, const std::string& body);  // status 200
    // The next `count` requests of the type are answered with the re-login text
    // even with a live cookie (and without forgetting it).
    void AskForLoginNext(const std::string& type, int count = 1);
    // An image under "/html/img/": target is the path as requested.
    void SetImage(const std::string& target, const std::string& bytes);

    // The frames "get_parking_area_cfg" reports (three valid ones by default).
    void SetFrames(const Json::Value& frames);

    std::vector<HttpRequestRecord> Requests() const { return http_.Requests(); }
    std::vector<HttpRequestRecord> RequestsTo(const std::string& path) const;
    // The requests that named this command "type" (or were posted to this path).
    std::vector<HttpRequestRecord> Commands(const std::string& type) const;
    // The type of a posted JSON command; empty when the body names none.
    static std::string TypeOf(const HttpRequestRecord& request);

  private:
    HttpReply Login(const HttpRequestRecord& request);
    HttpReply Command(const HttpRequestRecord& request);
    bool LiveCookie(const HttpRequestRecord& request) const;
    std::string DefaultFrames() const;

    FakeParkingOptions options_;
    FakeHttpDevice http_;

    mutable std::mutex mutex_;
    std::set<std::string> sessions_;
    std::string latest_session_;
    int next_session_ = 1;
    int logins_ = 0;
    bool login_override_ = false;
    HttpReply login_answer_;
    std::map<std::string, HttpReply> replies_;
    std::map<std::string, int> ask_login_;
    Json::Value frames_;
};

}  // namespace kxtest
