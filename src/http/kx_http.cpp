/*
 * Runs blocking HTTP requests on one libcurl easy handle and collects their replies. The Get and
 * Post variants fill a Request and hand it to Perform, which puts Prepare before the transfer and
 * EndTransfer after it; PrepareGet and EndPrepared give the same two halves to a caller that
 * drives the handle itself. Meanwhile libcurl calls the two sinks, which fill body_, head_ and
 * cookie_. Body and head stay until GetRecvBody and GetRecvHead take them, so take one reply
 * before making the next request.
 */
#include "http/kx_http.h"

#include <cstdio>
#include <new>

#include "common/settings.h"
#include "http/curl_common.h"

namespace kxsdk {
namespace http {

namespace {
constexpr size_t kUrlBuffer = 2048;
constexpr unsigned int kMinOverTime = 100;
constexpr unsigned int kMaxOverTime = 30000;

// Writes to the buffer libcurl also uses for its own messages, so GetErrorText serves both kinds
// of failure.
void SetError(char* buffer, const char* text) {
    std::snprintf(buffer, CURL_ERROR_SIZE, "%s", text);
}
}  // namespace

size_t writeBody(char* data, size_t size, size_t count, void* object) {
    const size_t n = size * count;
    auto* self = static_cast<KxHttp*>(object);
    if (!self)
        return n;
    // 0 makes libcurl end the transfer with a write error
    return AppendCapped(self->body_, data, n, kMaxReplyBody) ? n : 0;
}

size_t writeHeader(char* data, size_t size, size_t count, void* object) {
    const size_t n = size * count;
    auto* self = static_cast<KxHttp*>(object);
    if (!self)
        return n;
    // Checked before the line is parsed, so a line past the limit changes neither head_ nor
    // cookie_.
    if (self->head_.size() + n > kMaxReplyHead)
        return 0;
    // The strings built here may throw, and an exception must not unwind through libcurl's C
    // frames.
    try {
        self->OnHeaderLine(std::string(data, n));
    } catch (...) {
        return 0;
    }
    return n;
}

// Keeps the text between the colon and the first semicolon: "Set-Cookie: id=7; Path=/" has them at
// 10 and 16, so cookie_ becomes the 5 characters " id=7", leading space included. A later such
// line replaces the value.
void KxHttp::OnHeaderLine(const std::string& line) {
    const size_t at = line.find("Set-Cookie");
    if (at != std::string::npos) {
        const size_t colon = line.find(':', at);
        if (colon != std::string::npos) {
            const size_t semi = line.find(';', colon);
            if (semi != std::string::npos) {
                cookie_ = line.substr(colon + 1, semi - colon - 1);
            } else {
                // Without a semicolon the line break has to be cut off. The bound at colon + 1
                // keeps the length from going below zero: "Set-Cookie:" with only a line break
                // after it gives an empty cookie.
                size_t end = line.size();
                while (end > colon + 1 && (line[end - 1] == '\r' || line[end - 1] == '\n'))
                    --end;
                cookie_ = line.substr(colon + 1, end - colon - 1);
            }
        }
    }
    head_ += line;
}

KxHttp::KxHttp() {
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_)
        return;
    // libcurl keeps this pointer and the two to this object below, which is why the object cannot
    // be copied.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &writeHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    ApplyTlsAndResolve(curl_, &resolve_);
    ApplyReplyLimit(curl_);
    // The setting is read once, here; a later change reaches only new objects, while SetOverTime
    // changes this one.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(common::timings().http_timeout_ms.load()));
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
    // Keeps libcurl from using signals for time-outs, which would be unsuitable with several
    // threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
}

KxHttp::~KxHttp() {
    if (curl_)
        curl_easy_cleanup(curl_);
    curl_slist_free_all(resolve_);
}

// On success the caller owns *headers and must pass it to EndTransfer once the transfer is over.
// On failure *headers is null and there is nothing to undo.
bool KxHttp::Prepare(const char* scheme, const char* host, unsigned short port, bool omit_port_80,
                     const char* path, const Request& request, curl_slist** headers) {
    *headers = nullptr;
    if (!curl_ || !host || !path)
        return false;
    error_[0] = '\0';
    if (!ValidHost(host) || !ValidPath(path)) {
        SetError(error_, "invalid host or path");
        return false;
    }
    if ((request.cookie && !ValidHeaderText(request.cookie)) ||
        (request.header && !ValidHeaderText(request.header))) {
        SetError(error_, "line break in a request header");
        return false;
    }
    char url[kUrlBuffer];
    int n;
    if (omit_port_80 && port == 80)
        n = std::snprintf(url, sizeof url, "%s://%s%s", scheme, host, path);
    else
        n = std::snprintf(url, sizeof url, "%s://%s:%d%s", scheme, host, port, path);
    // snprintf returns the length it needed, so 2048 or more means the URL was cut; 2047
    // characters still fit.
    if (n < 0 || static_cast<size_t>(n) >= sizeof url) {
        SetError(error_, "URL too long");
        return false;
    }

    curl_easy_setopt(curl_, CURLOPT_URL, url);
    if (request.post) {
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        // The explicit size lets the body hold null bytes. libcurl does not copy the body, so it
        // must stay valid until the transfer ends.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.length));
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body);
        curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    } else {
        // Both options also undo what an earlier POST left on the handle.
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_NONE));
    }
    const bool send_cookie = request.cookie && request.cookie[0] != '\0';
    // Null clears the cookie of the previous request.
    curl_easy_setopt(curl_, CURLOPT_COOKIE, send_cookie ? request.cookie : nullptr);
    if (request.header) {
        *headers = curl_slist_append(nullptr, request.header);
        if (!*headers) {
            SetError(error_, "out of memory");
            return false;
        }
    }
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, *headers);
    return true;
}

// The handle drops its pointers first, so it is not left with a freed list or a body the caller
// may release.
void KxHttp::EndTransfer(curl_slist* headers) {
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
}

bool KxHttp::Perform(const char* scheme, const char* host, unsigned short port, bool omit_port_80,
                     const char* path, const Request& request) {
    curl_slist* headers = nullptr;
    if (!Prepare(scheme, host, port, omit_port_80, path, request, &headers))
        return false;
    const CURLcode rc = curl_easy_perform(curl_);
    EndTransfer(headers);
    return rc == CURLE_OK;
}

// The strings of the request need to live only for this call, as libcurl copies the URL and the
// cookie.
CURL* KxHttp::PrepareGet(const GetRequest& request) {
    Request r;
    r.cookie = request.cookie.c_str();
    curl_slist* headers = nullptr;  // a GET carries no extra header line
    return Prepare("http", request.host.c_str(), request.port, false, request.path.c_str(), r,
                   &headers)
               ? curl_
               : nullptr;
}

void KxHttp::EndPrepared() {
    if (curl_)
        EndTransfer(nullptr);
}

bool KxHttp::Get(const char* host, unsigned short port, const char* path) {
    return Perform("http", host, port, false, path, Request{});
}

bool KxHttp::Get(const char* host, unsigned short port, const char* path, const char* cookie) {
    // Null is refused here, whereas an empty cookie makes the request without one.
    if (!cookie)
        return false;
    Request r;
    r.cookie = cookie;
    return Perform("http", host, port, false, path, r);
}

bool KxHttp::GetSSL(const char* host, unsigned short port, const char* path) {
    return Perform("https", host, port, true, path, Request{});
}

bool KxHttp::Post(const char* host, unsigned short port, const char* path, const char* body,
                  unsigned int length) {
    if (!body)
        return false;
    Request r;
    r.post = true;
    r.body = body;
    r.length = length;
    return Perform("http", host, port, false, path, r);
}

bool KxHttp::Post(const char* host, unsigned short port, const char* path, const char* body,
                  const char* cookie, unsigned int length) {
    if (!body || !cookie)
        return false;
    Request r;
    r.post = true;
    r.body = body;
    r.length = length;
    r.cookie = cookie;
    return Perform("http", host, port, false, path, r);
}

bool KxHttp::Post(const char* host, unsigned short port, const char* path, const char* body,
                  unsigned int length, const char* header) {
    if (!body || !header)
        return false;
    Request r;
    r.post = true;
    r.body = body;
    r.length = length;
    r.header = header;
    return Perform("https", host, port, true, path, r);
}

long KxHttp::GetResponseCode() {
    long code = 0;
    if (!curl_ || curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return code;
}

void KxHttp::GetRecvBody(std::string& out) {
    out = body_;
    body_.clear();
}

void KxHttp::GetRecvHead(std::string& out) {
    out = head_;
    head_.clear();
}

std::string KxHttp::GetCookie() {
    return cookie_;
}

std::string KxHttp::GetErrorText() {
    return std::string(error_);
}

// A value of 50 becomes 100 and 60000 becomes 30000. It holds for later requests too, since
// Prepare leaves the time-out alone.
void KxHttp::SetOverTime(unsigned int ms) {
    if (!curl_)
        return;
    if (ms < kMinOverTime)
        ms = kMinOverTime;
    if (ms > kMaxOverTime)
        ms = kMaxOverTime;
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
}

}  // namespace http
}  // namespace kxsdk
