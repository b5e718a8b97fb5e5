// The library's HTTP client: one object per request (or a few in a row on one
// thread), one libcurl easy handle, blocking for at most the time-out.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace kxsdk {
namespace http {

// libcurl sinks; object is the KxHttp. Both return size * count.
size_t writeBody(char* data, size_t size, size_t count, void* object);
size_t writeHeader(char* data, size_t size, size_t count, void* object);

class KxHttp {
  public:
    KxHttp();
    ~KxHttp();
    KxHttp(const KxHttp&) = delete;
    KxHttp& operator=(const KxHttp&) = delete;

    // True when the transfer completed, whatever the HTTP status.
    bool Get(const char* host, unsigned short port, const char* path);
    bool Get(const char* host, unsigned short port, const char* path, const char* cookie);
    bool GetSSL(const char* host, unsigned short port, const char* path);
    // HTTP/1.0 POSTs of length bytes of body.
    bool Post(const char* host, unsigned short port, const char* path, const char* body,
              unsigned int length);
    // An empty cookie sends none (the cookie engine stays on).
    bool Post(const char* host, unsigned short port, const char* path, const char* body,
              const char* cookie, unsigned int length);
    // HTTPS, with one extra request header line such as "Content-Type:application/json".
    bool Post(const char* host, unsigned short port, const char* path, const char* body,
              unsigned int length, const char* header);

    // The parts of the GET that Get(host, port, path, cookie) makes.
    struct GetRequest {
        std::string host;
        unsigned short port = 0;
        std::string path;
        std::string cookie;
    };
    // For a runner that drives many transfers on one thread: sets the handle up
    // for that GET without performing it. The handle stays this object's; null
    // when the request cannot be made. After the transfer, EndPrepared; the
    // accessors below then read its outcome.
    CURL* PrepareGet(const GetRequest& request);
    void EndPrepared();

    long GetResponseCode();
    void GetRecvBody(std::string& out);  // takes the captured body
    void GetRecvHead(std::string& out);  // takes the captured head
    std::string GetCookie();
    std::string GetErrorText();
    // Transfer time-out of the handle, clamped to 100..30000 ms.
    void SetOverTime(unsigned int ms);

  private:
    friend size_t writeBody(char*, size_t, size_t, void*);
    friend size_t writeHeader(char*, size_t, size_t, void*);

    struct Request {
        bool post = false;
        const char* body = nullptr;
        unsigned int length = 0;
        const char* cookie = nullptr;  // null or empty: no cookie header
        const char* header = nullptr;  // null: no extra header
    };
    bool Prepare(const char* scheme, const char* host, unsigned short port, bool omit_port_80,
                 const char* path, const Request& request, curl_slist** headers);
    void EndTransfer(curl_slist* headers);
    bool Perform(const char* scheme, const char* host, unsigned short port, bool omit_port_80,
                 const char* path, const Request& request);
    void OnHeaderLine(const std::string& line);

    CURL* curl_ = nullptr;
    bool operator_flag_ = false;
    std::string head_;
    std::string body_;
    std::string cookie_;
    unsigned int timeout_ms_ = 6000;
    char error_[CURL_ERROR_SIZE] = {};
    curl_slist* resolve_ = nullptr;
};

}  // namespace http
}  // namespace kxsdk
