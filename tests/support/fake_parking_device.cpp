/*
 * Answers a parking device's HTTP requests from state that tests can script. Start registers the
 * fixed replies and the handlers on http_. From then on a request to the login path goes to Login,
 * which issues session ids, and a request to a listed command path goes to Command, which checks
 * the session and picks the reply. The setters and both handlers share the fields under mutex_, so
 * a test can change answers while the server runs. The requests themselves are recorded by http_,
 * and the lookup methods filter them from there.
 */
#include "support/fake_parking_device.h"

#include <utility>

#include "common/json_util.h"

namespace kxtest {

const char kParkingReloginText[] = "\xD6\xD8\xD0\xC2\xB5\xC7\xC2\xBC";

namespace {

// Paths that need a logged-in session.
const char* const kSessionPaths[] = {
    "/avs_request_message.php",   "/sys_request_message.php",   "/bus_request_message.php",
    "/bus_broadcast_message.php", "/sys_broadcast_message.php", "/get_plate_result_poll.php",
    "/reboot_device.php",         "/http_request_message.php",  "/tcp_request_message.php",
};
// Paths that any client may post to.
const char* const kRootPaths[] = {
    "/bus_request_message_root.php",
    "/http__root.php",
    // The frame status a device is told without a session.
    "/external_control_message.php",
};
// Typeless requests are named by their path.
bool Typeless(const std::string& path) {
    // The path stands in for the type in Command, so replies_ and ask_login_ are keyed by path for
    // these two.
    return path == "/get_plate_result_poll.php" || path == "/reboot_device.php";
}

HttpReply Body(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// Only the JSON says 302; Command sends this with HTTP status 200. The text is pasted in as raw
// bytes, without a JSON writer that might escape or reject them.
std::string ReloginBody() {
    return std::string("{\"status\":302,\"error_msg\":\"") + kParkingReloginText + "\"}";
}

}  // namespace

// The shift also moves corner 3 down: with shift 2, corners 1 and 2 lie at x 12 and corner 3 at y
// 132.
Json::Value ParkingFrameJson(const std::string& name, int enable, int shift) {
    Json::Value at(Json::objectValue);
    at["pointx1"] = 10 + shift;
    at["pointy1"] = 20;
    at["pointx2"] = 10 + shift;
    at["pointy2"] = 120;
    at["pointx3"] = 200;
    at["pointy3"] = 130 + shift;
    at["pointx4"] = 200;
    at["pointy4"] = 30;
    Json::Value frame(Json::objectValue);
    frame["parkingframename"] = name;
    frame["parkingframeenable"] = enable;
    frame["parkingframeposition"] = at;
    return frame;
}

FakeParkingDevice::FakeParkingDevice(const FakeParkingOptions& options)
    : options_(options), frames_(Json::arrayValue) {
    for (int i = 0; i < 3; ++i)
        frames_.append(ParkingFrameJson("P" + std::to_string(i + 1), 1, i));
}

// http_ is declared before mutex_ and the tables, so it would be destroyed after them. Stopping it
// here ends the serving while the fields its handlers use still exist.
FakeParkingDevice::~FakeParkingDevice() {
    Stop();
}

bool FakeParkingDevice::Start() {
    // A negative type means the probe gets a 404; 0 is a type like the others. The type closes the
    // reply as eight hex digits, so 31 is sent as 0000001f.
    if (options_.board_type < 0) {
        http_.SetReply("/vb.htm?gethwinfo", Body(404, ""));
    } else {
        char value[160];
        snprintf(value, sizeof(value),
                 "OK\ngethwinfo=00:11:22:33:44:55^1a2b3c4d-5e6f7081^03^.^01.02.03.04.05.06.07^08."
                 "09.0a.00^%08x\n",
                 static_cast<unsigned>(options_.board_type));
        http_.SetReply("/vb.htm?gethwinfo", Body(200, value));
    }
    // Handlers go in before http_.Start, so the first request already finds them. They capture
    // this, so the object must outlive the serving.
    http_.SetHandler("/logincheck.php", [this](const HttpRequestRecord& r) { return Login(r); });
    for (const char* path : kSessionPaths)
        http_.SetHandler(path, [this](const HttpRequestRecord& r) { return Command(r); });
    for (const char* path : kRootPaths)
        http_.SetHandler(path, [this](const HttpRequestRecord& r) { return Command(r); });
    http_.SetReply("/upload", Body(200, "All update success"));
    return http_.Start(options_.address, options_.port);
}

void FakeParkingDevice::Stop() {
    http_.Stop();
}

int FakeParkingDevice::LoginCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return logins_;
}

// ForgetSessions leaves latest_session_ alone, so after it this returns a cookie that the device
// no longer accepts. Empty until a login has been given a session.
std::string FakeParkingDevice::LatestCookie() const {
    std::lock_guard<std::mutex> g(mutex_);
    return latest_session_.empty() ? std::string() : " PHPSESSID=" + latest_session_;
}

void FakeParkingDevice::SetLoginAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> g(mutex_);
    login_override_ = true;
    login_answer_ = Body(status, body);
}

void FakeParkingDevice::ClearLoginAnswer() {
    std::lock_guard<std::mutex> g(mutex_);
    login_override_ = false;
}

// next_session_ is not reset, so an old id does not become valid again: when s1 is forgotten, the
// next session is s2.
void FakeParkingDevice::ForgetSessions() {
    std::lock_guard<std::mutex> g(mutex_);
    sessions_.clear();
}

void FakeParkingDevice::SetReply(const std::string& type, const HttpReply& reply) {
    std::lock_guard<std::mutex> g(mutex_);
    replies_[type] = reply;
}

// Takes no lock itself, because the overload it calls does and std::mutex can't be locked twice by
// one thread.
void FakeParkingDevice::SetReply(const std::string& type, const std::string& body) {
    SetReply(type, Body(200, body));
}

// Replaces the count and doesn't add to it: 2 followed by 1 leaves 1, and 0 cancels what is left.
void FakeParkingDevice::AskForLoginNext(const std::string& type, int count) {
    std::lock_guard<std::mutex> g(mutex_);
    ask_login_[type] = count;
}

// Goes straight to http_ and not through Command, so no session cookie is checked for an image.
void FakeParkingDevice::SetImage(const std::string& target, const std::string& bytes) {
    http_.SetReply(target, Body(200, bytes));
}

void FakeParkingDevice::SetFrames(const Json::Value& frames) {
    std::lock_guard<std::mutex> g(mutex_);
    frames_ = frames;
}

std::vector<HttpRequestRecord> FakeParkingDevice::RequestsTo(const std::string& path) const {
    std::vector<HttpRequestRecord> out;
    for (auto& r : http_.Requests()) {
        if (r.path == path)
            out.push_back(r);
    }
    return out;
}

// Logins are left out even when their body names a matching type.
std::vector<HttpRequestRecord> FakeParkingDevice::Commands(const std::string& type) const {
    std::vector<HttpRequestRecord> out;
    for (auto& r : http_.Requests()) {
        if (r.path == "/logincheck.php")
            continue;
        if (TypeOf(r) == type || r.path == type)
            out.push_back(r);
    }
    return out;
}

std::string FakeParkingDevice::TypeOf(const HttpRequestRecord& request) {
    Json::Value root;
    if (!common::JsonParse(request.body, root))
        return std::string();
    return common::JsonStringOr(root, "type", "");
}

// The caller must hold mutex_, since this reads sessions_. The id runs from after the key to the
// next ";" or the end: in " PHPSESSID=s1" the key is at 1 and the end is 13, so substr(11, 2)
// gives "s1".
bool FakeParkingDevice::LiveCookie(const HttpRequestRecord& request) const {
    const std::string cookie = request.Header("Cookie");
    const std::string key = "PHPSESSID=";
    const size_t at = cookie.find(key);
    if (at == std::string::npos)
        return false;
    size_t end = cookie.find(';', at);
    if (end == std::string::npos)
        end = cookie.size();
    return sessions_.count(cookie.substr(at + key.size(), end - at - key.size())) != 0;
}

HttpReply FakeParkingDevice::Login(const HttpRequestRecord& request) {
    Json::Value root;
    const bool parsed = common::JsonParse(request.body, root);
    std::lock_guard<std::mutex> g(mutex_);
    // Counts each attempt, also one with an unreadable body or a wrong account.
    ++logins_;
    HttpReply reply;
    const bool account = parsed && common::JsonStringOr(root, "user", "") == options_.user &&
                         common::JsonStringOr(root, "password", "") == options_.password;
    if (login_override_)
        reply = login_answer_;
    else if (account)
        reply = Body(200, "{\"status\":200}");
    else
        reply = Body(200, "{\"status\":401,\"error_msg\":\"bad account\"}");
    // The refusal above has HTTP status 200 as well, so the status alone can't decide. A scripted
    // answer with status 200 opens a session whatever account was sent.
    if (reply.status == 200 && (account || login_override_)) {
        latest_session_ = "s" + std::to_string(next_session_++);
        sessions_.insert(latest_session_);
        reply.headers.emplace_back("Set-Cookie", "PHPSESSID=" + latest_session_ + "; path=/");
    }
    return reply;
}

// Picks the first that applies: forced re-login, missing session, scripted reply, default frames,
// plain success. A scripted reply for "get_parking_area_cfg" therefore hides the frames given to
// SetFrames.
HttpReply FakeParkingDevice::Command(const HttpRequestRecord& request) {
    const std::string type = Typeless(request.path) ? request.path : TypeOf(request);
    std::lock_guard<std::mutex> g(mutex_);
    bool root = false;
    for (const char* path : kRootPaths)
        root = root || request.path == path;
    // Stands before the session check, so the root paths can be told to log in too. A used-up
    // entry stays in the map at 0 and no longer matches.
    auto ask = ask_login_.find(type);
    if (ask != ask_login_.end() && ask->second > 0) {
        --ask->second;
        return Body(200, ReloginBody());
    }
    if (!root && !LiveCookie(request))
        return Body(200, ReloginBody());
    auto it = replies_.find(type);
    if (it != replies_.end())
        return it->second;
    if (type == "get_parking_area_cfg")
        return Body(200, DefaultFrames());
    Json::Value answer(Json::objectValue);
    answer["state"] = 200;
    answer["status"] = 200;
    answer["type"] = type;
    return Body(200, common::JsonWriteCompact(answer));
}

// Built anew for each request, with the count taken from frames_, so the two agree after
// SetFrames. The caller must hold mutex_.
std::string FakeParkingDevice::DefaultFrames() const {
    Json::Value cfg(Json::objectValue);
    cfg["parkingframe"] = frames_;
    cfg["parkingframenum"] = static_cast<int>(frames_.size());
    Json::Value body(Json::objectValue);
    body["parkingareacfg"] = cfg;
    Json::Value answer(Json::objectValue);
    answer["type"] = "get_parking_area_cfg";
    answer["state"] = 200;
    answer["body"] = body;
    return common::JsonWriteCompact(answer);
}

}  // namespace kxtest
