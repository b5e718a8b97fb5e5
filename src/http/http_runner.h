// Requests that must not block their caller's thread: one thread drives every
// transfer through one libcurl multi handle, so a device that never answers
// holds up only its own request. Connections a device keeps open are reused.
#pragma once

#include <curl/curl.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "http/kx_http.h"

namespace kxsdk {
namespace http {

class HttpRunner {
  public:
    // Runs on the runner's thread once the transfer has ended; done as KxHttp's
    // Get returns it, the object holds status and body. It must not block: every
    // other transfer waits meanwhile. It may queue further requests.
    using Done = std::function<void(KxHttp& http, bool done)>;

    // The process runner; its thread starts with the first request.
    static HttpRunner& Instance();

    HttpRunner() = default;
    ~HttpRunner();
    HttpRunner(const HttpRunner&) = delete;
    HttpRunner& operator=(const HttpRunner&) = delete;

    // Queues the GET that KxHttp::Get(host, port, path, cookie) makes. False when
    // it cannot be queued; done is then dropped without being called.
    bool Get(const std::string& host, unsigned short port, const std::string& path,
             const std::string& cookie, Done done);
    // Ends every transfer, queued or running, without calling its done, and joins
    // the thread; the next request starts it again. Not from a done function.
    void Stop();

  private:
    struct Transfer {
        KxHttp http;
        KxHttp::GetRequest request;
        Done done;
        CURL* handle = nullptr;  // while in the multi handle
    };

    void Loop();
    // Adds queued transfers to the multi handle; those that cannot start end at once.
    void Admit(std::deque<std::unique_ptr<Transfer>>& fresh);
    void Finish(CURL* handle, CURLcode result);

    enum class State { kIdle, kRunning, kStopping };

    std::mutex mutex_;  // state_, queued_; multi_ and thread_ change only while idle
    State state_ = State::kIdle;
    std::deque<std::unique_ptr<Transfer>> queued_;
    CURLM* multi_ = nullptr;
    std::thread thread_;
    // Transfers in the multi handle; only the runner's thread touches it.
    std::set<Transfer*> running_;
};

}  // namespace http
}  // namespace kxsdk
