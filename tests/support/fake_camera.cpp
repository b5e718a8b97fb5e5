/*
 * Plays the camera for a test: handlers registered on the web server answer the library's requests
 * from scripted state, while a framed listener serves the TCP channel. A login decrypts the
 * credential and issues a session id, which the keep-alive looks up and the logout removes. Tests
 * change the script from their own threads while handlers run, so the sessions, counters and
 * scripted answers are guarded by mutex_, and the hold flags are atomics. A held reply is built in
 * full first and only marked, so its effects on counts and sessions show before the answer goes
 * out.
 */
#include "support/fake_camera.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "support/camera_credential.h"

namespace kxtest {

namespace {

HttpReply Reply(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

}  // namespace

FakeCamera::FakeCamera(const FakeCameraOptions& options)
    : options_(options), framed_(options.address, options.tcp_port), table_(http_, framed_) {
    http_.SetHandler("/login.php", [this](const HttpRequestRecord& r) { return Login(r); });
    http_.SetHandler("/logout.php", [this](const HttpRequestRecord& r) { return Logout(r); });
    http_.SetHandler("/vb.htm?getnetip", [this](const HttpRequestRecord& r) { return NetIp(r); });
    // This handler and the next read only options that no setter changes, so they take no lock.
    // The stream and port values below can change during a test and are read under mutex_; Value
    // and Maybe do not lock it themselves.
    http_.SetHandler("/vb.htm?gethwinfo", [this](const HttpRequestRecord& r) {
        return Maybe(r, Reply(200, HwInfoBody()));
    });
    http_.SetHandler("/vb.htm?getboardversioninfo", [this](const HttpRequestRecord& r) {
        return Maybe(r, Value("getboardversioninfo", std::to_string(options_.board_version)));
    });
    http_.SetHandler("/vb.htm?paratest=streamuri.0", [this](const HttpRequestRecord& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Maybe(r, Value("streamuri.0", stream_main_));
    });
    http_.SetHandler("/vb.htm?paratest=substreamuri.0", [this](const HttpRequestRecord& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Maybe(r, Value("substreamuri.0", stream_sub_));
    });
    http_.SetHandler("/vb.htm?paratest=rtspport", [this](const HttpRequestRecord& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Maybe(r, Value("rtspport", rtsp_port_));
    });
}

FakeCamera::~FakeCamera() {
    // The handlers use mutex_ and the session fields, which are declared after http_ and so
    // destroyed before it. The servers must stop while those members still exist.
    Stop();
}

bool FakeCamera::Start() {
    return http_.Start(options_.address, options_.http_port) && framed_.Start();
}

void FakeCamera::Stop() {
    silent_ = false;
    http_.Stop();
    framed_.Stop();
    // Taken only after the main servers have stopped: their handlers lock mutex_ too, and a stop
    // waiting for such a handler would deadlock if the lock were already held.
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& server : fixed_http_)
        server.second->Stop();
}

FakeHttpDevice* FakeCamera::FixedPortHttp(uint16_t port) {
    std::lock_guard<std::mutex> g(mutex_);
    // Indexing inserts an empty entry for a new port. A failed start erases it again, so Stop
    // never meets a null server and a later call can retry the port. The reference is dead after
    // the erase.
    auto& server = fixed_http_[port];
    if (!server) {
        std::unique_ptr<FakeHttpDevice> started(new FakeHttpDevice());
        if (!started->Start(options_.address, port)) {
            fixed_http_.erase(port);
            return nullptr;
        }
        server = std::move(started);
    }
    return server.get();
}

// Values are answered as the camera does: "OK" and one name=value line.
HttpReply FakeCamera::Value(const std::string& name, const std::string& value) {
    if (value.empty())
        return Reply(404, "");
    return Reply(200, "OK\n" + name + "=" + value + "\n");
}

HttpReply FakeCamera::Maybe(const HttpRequestRecord&, HttpReply reply) {
    // The flag is read when the request is handled; a camera that falls silent later does not
    // change a reply already built.
    reply.hold = silent_;
    return reply;
}

std::string FakeCamera::SessionOf(const HttpRequestRecord& request) {
    const std::string cookie = request.Header("Cookie");
    const size_t at = cookie.find("sessionID=");
    if (at == std::string::npos)
        return std::string();
    std::string id = cookie.substr(at + 10);
    return id.substr(0, id.find(';'));
}

HttpReply FakeCamera::Login(const HttpRequestRecord& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    logins_++;
    std::string text;
    const bool decrypted = DecryptCredentialBody(request.body, text);
    // A body that fails to decrypt is recorded as an empty text, so the list keeps one entry per
    // counted login.
    decrypted_.push_back(decrypted ? text : std::string());
    HttpReply reply;
    if (login_override_) {
        reply = login_answer_;
    } else if (!decrypted || text != options_.user + ":" + options_.password) {
        reply = Reply(200, "ERR");
    } else {
        reply = Reply(200, "OK");
    }
    // A scripted answer with status 200 gets a session whatever its body says; a scripted answer
    // with another status gets none. Unscripted, only "OK" does, so a wrong password leaves no
    // session behind.
    if (reply.status == 200 && (reply.body.compare(0, 2, "OK") == 0 || login_override_)) {
        const std::string id =
            "s" + std::to_string(next_session_++) + cookie_insert_ + "x" + options_.address;
        sessions_.insert(id);
        latest_session_ = id;
        reply.headers.push_back({"Set-Cookie", "sessionID=" + id + "; path=/"});
        if (!cookie_insert_.empty()) {
            // The raw text repeats the status, cookie and body with its own Content-Length, so the
            // body must be final by this point.
            reply.raw = "HTTP/1.0 " + std::to_string(reply.status) +
                        " OK\r\nSet-Cookie: sessionID=" + id +
                        "; path=/\r\nContent-Length: " + std::to_string(reply.body.size()) +
                        "\r\n\r\n" + reply.body;
        }
    }
    reply.hold = silent_ || logins_held_;
    return reply;
}

void FakeCamera::SetLoginsHeld(bool held) {
    // The flag changes before the release, so a login arriving in between is not marked held after
    // the release has passed. A silent camera keeps its requests held until SetSilent(false).
    logins_held_ = held;
    if (!held && !silent_)
        http_.ReleaseHeld();
}

void FakeCamera::CallWhileLoginsHeld(std::chrono::milliseconds deadline,
                                     const std::function<void()>& call) {
    SetLoginsHeld(true);
    std::mutex done_mutex;
    std::condition_variable done_changed;
    bool done = false;
    // The helper thread lifts the hold, because call may itself be blocked on a held login.
    // Checking done as the wait's predicate means that a call finishing before the wait begins is
    // still noticed.
    std::thread lift([&] {
        std::unique_lock<std::mutex> lock(done_mutex);
        done_changed.wait_for(lock, deadline, [&] { return done; });
        lock.unlock();
        SetLoginsHeld(false);
    });
    call();
    {
        std::lock_guard<std::mutex> lock(done_mutex);
        done = true;
    }
    done_changed.notify_all();
    // The thread refers to the locals above by reference, so it must end before they go out of
    // scope. After the join the hold is lifted.
    lift.join();
}

HttpReply FakeCamera::Logout(const HttpRequestRecord& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    logouts_++;
    // The session ends before the answer is sent: even while the logout is held, a keep-alive with
    // that cookie gets 401 unless its answer is scripted. An unknown cookie erases nothing and is
    // still answered "OK".
    sessions_.erase(SessionOf(request));
    HttpReply reply = Reply(200, "OK");
    reply.hold = silent_ || logouts_held_;
    return reply;
}

void FakeCamera::SetLogoutsHeld(bool held) {
    logouts_held_ = held;
    if (!held && !silent_)
        http_.ReleaseHeld();
}

HttpReply FakeCamera::NetIp(const HttpRequestRecord& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    HttpReply reply;
    if (netip_override_)
        reply = netip_answer_;
    else if (sessions_.count(SessionOf(request)) != 0)
        reply = Reply(200, "OK\ngetnetip=" + options_.address + "\n");
    else
        reply = Reply(401, "Unauthorized");
    reply.hold = silent_;
    return reply;
}

std::string FakeCamera::HwInfoBody() const {
    char value[160];
    // Both options are written in hex: board type 13 ends the line as "0000000d", and the group
    // before it ends in "01" with a white list, "00" without.
    snprintf(value, sizeof(value),
             "00:1a:2b:3c:4d:5e^12ab-34cd^01^.^01.02.03.04.05.06.07\t\t ^01.00.00.%02x^%08x",
             options_.keeps_white_list ? 1 : 0, static_cast<unsigned>(options_.board_type));
    return std::string("OK\ngethwinfo=") + value + "\n";
}

int FakeCamera::LoginCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_;
}

int FakeCamera::LogoutCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logouts_;
}

std::string FakeCamera::LatestCookie() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The newest id is kept through a logout and ForgetSessions, which touch only sessions_, so
    // the cookie returned here may belong to a session that is no longer live.
    return latest_session_.empty() ? std::string() : " sessionID=" + latest_session_;
}

std::vector<std::string> FakeCamera::DecryptedLogins() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decrypted_;
}

void FakeCamera::SetLoginAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    login_override_ = true;
    login_answer_ = Reply(status, body);
}

void FakeCamera::ClearLoginAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    login_override_ = false;
}

void FakeCamera::SetCookieInsert(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    cookie_insert_ = text;
}

void FakeCamera::SetAccount(const std::string& user, const std::string& password) {
    // Affects the check of later logins only; sessions already issued stay live.
    std::lock_guard<std::mutex> lock(mutex_);
    options_.user = user;
    options_.password = password;
}

void FakeCamera::ForgetSessions() {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.clear();
}

bool FakeCamera::IsLoggedIn(const HttpRequestRecord& request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.count(SessionOf(request)) != 0;
}

void FakeCamera::SetSilent(bool silent) {
    silent_ = silent;
    if (!silent)
        http_.ReleaseHeld();
}

void FakeCamera::SetNetIpAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    netip_override_ = true;
    netip_answer_ = Reply(status, body);
}

void FakeCamera::ClearNetIpAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    netip_override_ = false;
}

void FakeCamera::SetStreamUri(const std::string& main, const std::string& sub) {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_main_ = main;
    stream_sub_ = sub;
}

void FakeCamera::SetRtspPort(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    rtsp_port_ = value;
}

std::vector<HttpRequestRecord> FakeCamera::RequestsTo(const std::string& path) const {
    std::vector<HttpRequestRecord> out;
    for (const auto& r : http_.Requests())
        if (r.path == path || r.target == path)
            out.push_back(r);
    return out;
}

bool FakeCamera::WaitForRequestsTo(const std::string& path, size_t count, int timeout_ms) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Polls the request log every 5 ms. The count is checked before the clock, so a zero timeout
    // still succeeds when enough requests are already there. Requests logged before the call count
    // too.
    while (RequestsTo(path).size() < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kxtest
