// The configuration side of a fake camera: a table of scripted replies for web
// requests (GET or POST on any page the camera's built-in handlers leave alone)
// and for channel commands, with a log of every web request that reached the
// table. A request that no entry names is answered 404 with an empty body; a
// command without an entry gets no reply.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_framed_device.h"
#include "support/fake_http_device.h"

namespace kxtest {

class FakeCameraTable {
  public:
    // Installs itself as the web server's fallback.
    FakeCameraTable(FakeHttpDevice& http, FakeFramedDevice& framed);
    FakeCameraTable(const FakeCameraTable&) = delete;
    FakeCameraTable& operator=(const FakeCameraTable&) = delete;

    // ---- web side. Matching order: exact target, then a POST entry of the
    // path and the body's JSON "type", then the longest prefix.

    // An exact request target, "/vb.htm?paratest=flip.0".
    void SetCgi(const std::string& target, int status, const std::string& body);
    void SetCgi(const std::string& target, const HttpReply& reply);
    // A CGI read answered the camera's way: "OK" and one name=value line per
    // value. The names come from the target's "paratest=" items or bare names.
    void SetCgiRead(const std::string& target, const std::vector<std::string>& values);
    // Every target beginning with prefix ("/vb.htm?eventservercfg=").
    void SetCgiPrefix(const std::string& prefix, int status, const std::string& body);
    // A POST to path (any query) whose body is a JSON object with this "type".
    void SetPost(const std::string& path, const std::string& type, int status,
                 const std::string& body);
    // SetPost on "/avsjson.php" with status 200.
    void SetAvs(const std::string& type, const std::string& body);
    void ClearCgi();

    // Answer bodies: "OK\n", and "OK\n" followed by name=value lines.
    static std::string Ok();
    static std::string Values(const std::vector<std::pair<std::string, std::string>>& values);

    // Every web request that reached the table, in arrival order.
    std::vector<HttpRequestRecord> Requests() const;
    // Their request targets.
    std::vector<std::string> Targets() const;
    size_t Count() const;
    bool WaitForCount(size_t count, std::chrono::milliseconds timeout) const;
    void ClearLog();

    // ---- channel side.

    // One reply frame with this body for every frame of the command.
    void SetCommand(const std::string& cmd, const std::string& reply);
    void SetCommand(const std::string& cmd, const Answer& answer);
    // The bodies received for the command, in order.
    std::vector<std::string> CommandBodies(const std::string& cmd) const;

  private:
    HttpReply Serve(const HttpRequestRecord& request);

    FakeHttpDevice& http_;
    FakeFramedDevice& framed_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpReply> exact_;
    std::map<std::pair<std::string, std::string>, HttpReply> posts_;  // (path, type)
    std::map<std::string, HttpReply> prefixes_;
    std::vector<HttpRequestRecord> log_;
};

}  // namespace kxtest
