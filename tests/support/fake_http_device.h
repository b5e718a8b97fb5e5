// A device's HTTP side, in-process on loopback: evhttp on a thread of its own,
// replies scripted by path and query, and a log of every request received.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 200;
    HttpHeaders headers;  // sent in this order; a name may repeat (Set-Cookie)
    std::string body;
    int delay_ms = 0;                   // answer after this long
    bool hold = false;                  // answer only on ReleaseHeld()
    bool close_without_answer = false;  // drop the connection instead (after any delay)
    std::string raw;  // non-empty: these bytes as the whole answer, as they are, then close
};

// One part of a multipart/form-data body.
struct HttpPart {
    HttpHeaders headers;
    std::string name;
    std::string filename;
    std::string content_type;
    std::string data;
};

struct HttpRequestRecord {
    std::string method;   // "GET", "POST", ...
    std::string target;   // raw request target, as on the request line
    std::string path;     // target before '?'
    std::string query;    // target after '?'
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    HttpHeaders headers;  // in arrival order
    std::string body;
    std::vector<HttpPart> parts;               // filled for multipart/form-data bodies
    std::chrono::steady_clock::time_point at;  // when it arrived

    bool HasHeader(const std::string& name) const;
    // The first value of a header (name case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
};

class FakeHttpDevice {
  public:
    using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

    FakeHttpDevice();
    ~FakeHttpDevice();
    FakeHttpDevice(const FakeHttpDevice&) = delete;
    FakeHttpDevice& operator=(const FakeHttpDevice&) = delete;

    // Binds address:port (a 127.0.0.N address; port 0 picks a free one, see port())
    // and serves on its own thread.
    bool Start(const std::string& address, uint16_t port = 0);
    // The same over TLS, with a PEM certificate (chain) file and key file.
    bool StartTls(const std::string& address, uint16_t port, const std::string& cert_file,
                  const std::string& key_file);
    // Drops held and delayed requests, closes every connection, joins the thread.
    void Stop();

    const std::string& address() const;
    uint16_t port() const;

    // A target "path?query" matches exactly that request target; a target without
    // '?' matches the path with any query. Exact matches win; else the default reply.
    void SetReply(const std::string& target, const HttpReply& reply);
    void SetHandler(const std::string& target, Handler handler);
    void SetDefaultReply(const HttpReply& reply);  // initially 404 with an empty body
    // Answers every request that no target names (in place of the default reply).
    void SetFallbackHandler(Handler handler);
    void ClearScripts();

    size_t HeldCount() const;
    bool WaitHeld(size_t count, int timeout_ms) const;
    void ReleaseHeld();  // answers every held request with its scripted reply

    std::vector<HttpRequestRecord> Requests() const;
    size_t RequestCount() const;
    bool WaitForRequests(size_t count, int timeout_ms) const;
    void ClearRequests();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Splits a multipart/form-data body; false when the boundary is not found.
bool ParseMultipart(const std::string& content_type, const std::string& body,
                    std::vector<HttpPart>* parts);

}  // namespace kxtest
