/*
 * Answers a client's web requests from tables a test fills in, and passes scripted answers for
 * channel commands on to the framed device. The constructor makes Serve the web server's fallback;
 * Serve logs each request and then looks it up, most specific table first. One mutex guards the
 * tables and the log, so a test can change replies or read the log while requests come in. Channel
 * answers and received frames stay with the framed device.
 */
#include "support/fake_camera_table.h"

#include <jsoncpp/json/json.h>

#include <chrono>
#include <thread>

namespace kxtest {

namespace {

HttpReply Reply(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The "type" of a JSON object body; empty when there is none.
std::string TypeOf(const std::string& body) {
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(body, root, false) || !root.isObject())
        return std::string();
    // A missing member reads as null, which isn't a string, so the result is empty and Serve tries
    // no POST entry.
    const Json::Value& type = root["type"];
    return type.isString() ? type.asString() : std::string();
}

// The names a CGI read asks for: "paratest=NAME" items, or bare names.
std::vector<std::string> NamesOf(const std::string& target) {
    std::vector<std::string> names;
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return names;
    std::string rest = target.substr(q + 1);
    size_t start = 0;
    // The <= keeps an empty last item: "?a&" gives "a" and "", and a bare "?" gives one empty
    // name. Moving start past the end then finishes the loop.
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string item = rest.substr(start, end - start);
        const std::string tag = "paratest=";
        if (item.compare(0, tag.size(), tag) == 0)
            item = item.substr(tag.size());
        names.push_back(item);
        start = end + 1;
    }
    return names;
}

}  // namespace

FakeCameraTable::FakeCameraTable(FakeHttpDevice& http, FakeFramedDevice& framed)
    : http_(http), framed_(framed) {
    http_.SetFallbackHandler([this](const HttpRequestRecord& r) { return Serve(r); });
}

HttpReply FakeCameraTable::Serve(const HttpRequestRecord& request) {
    const std::string type = request.method == "POST" ? TypeOf(request.body) : std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the lookup, so requests answered with 404 appear in the log too.
    log_.push_back(request);
    auto exact = exact_.find(request.target);
    if (exact != exact_.end())
        return exact->second;
    if (!type.empty()) {
        auto post = posts_.find({request.path, type});
        if (post != posts_.end())
            return post->second;
    }
    const HttpReply* best = nullptr;
    size_t best_length = 0;
    for (const auto& entry : prefixes_) {
        // Two different prefixes of equal length can't both match one target, so >= has no ties to
        // settle; it lets an empty prefix act as a catch-all while best_length is still 0.
        if (request.target.compare(0, entry.first.size(), entry.first) == 0 &&
            entry.first.size() >= best_length) {
            best = &entry.second;
            best_length = entry.first.size();
        }
    }
    // best points into prefixes_, so the reply is copied out while the lock is still held.
    if (best != nullptr)
        return *best;
    return Reply(404, std::string());
}

void FakeCameraTable::SetCgi(const std::string& target, int status, const std::string& body) {
    SetCgi(target, Reply(status, body));
}

void FakeCameraTable::SetCgi(const std::string& target, const HttpReply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    exact_[target] = reply;
}

void FakeCameraTable::SetCgiRead(const std::string& target,
                                 const std::vector<std::string>& values) {
    std::vector<std::string> names = NamesOf(target);
    std::vector<std::pair<std::string, std::string>> lines;
    // Values beyond the last name are written as "value". For "/vb.htm?paratest=flip.0" with the
    // values 1 and 2, the lines after "OK" are "flip.0=1" and "value=2".
    for (size_t i = 0; i < values.size(); ++i)
        lines.push_back({i < names.size() ? names[i] : "value", values[i]});
    SetCgi(target, 200, Values(lines));
}

void FakeCameraTable::SetCgiPrefix(const std::string& prefix, int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    prefixes_[prefix] = Reply(status, body);
}

void FakeCameraTable::SetPost(const std::string& path, const std::string& type, int status,
                              const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    posts_[{path, type}] = Reply(status, body);
}

void FakeCameraTable::SetAvs(const std::string& type, const std::string& body) {
    SetPost("/avsjson.php", type, 200, body);
}

// Only the web replies go; the request log and the channel answers stay.
void FakeCameraTable::ClearCgi() {
    std::lock_guard<std::mutex> lock(mutex_);
    exact_.clear();
    posts_.clear();
    prefixes_.clear();
}

std::string FakeCameraTable::Ok() {
    return "OK\n";
}

std::string FakeCameraTable::Values(
    const std::vector<std::pair<std::string, std::string>>& values) {
    std::string body = "OK\n";
    for (const auto& v : values)
        body += v.first + "=" + v.second + "\n";
    return body;
}

std::vector<HttpRequestRecord> FakeCameraTable::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<std::string> FakeCameraTable::Targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& r : log_)
        out.push_back(r.target);
    return out;
}

size_t FakeCameraTable::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
}

// Counts all requests since the last ClearLog, not just those after the call, and polls so that
// the mutex is free for Serve between checks. The count is tested before the deadline, so one
// already reached succeeds even with a zero timeout.
bool FakeCameraTable::WaitForCount(size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Count() < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void FakeCameraTable::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

void FakeCameraTable::SetCommand(const std::string& cmd, const std::string& reply) {
    framed_.SetAnswer(cmd, Answer::Reply(reply));
}

void FakeCameraTable::SetCommand(const std::string& cmd, const Answer& answer) {
    framed_.SetAnswer(cmd, answer);
}

// Filters the framed device's own frame list, so ClearLog doesn't affect the result.
std::vector<std::string> FakeCameraTable::CommandBodies(const std::string& cmd) const {
    std::vector<std::string> out;
    for (const auto& f : framed_.Frames())
        if (f.cmd == cmd)
            out.push_back(f.body);
    return out;
}

}  // namespace kxtest
