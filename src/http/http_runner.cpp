#include "http/http_runner.h"

#include <system_error>
#include <utility>
#include <vector>

#include "common/log.h"
#include "http/curl_common.h"

namespace kxsdk {
namespace http {

namespace {
// Wait of an idle runner between looks; requests wake it at once.
constexpr int kIdlePollMs = 5000;
// Idle connections kept for reuse, one per device that keeps its connection
// open. libcurl's default (four per transfer in progress) would close nearly
// all of them between two rounds of requests spread over many devices.
constexpr long kMaxIdleConnections = 8192;
}  // namespace

HttpRunner& HttpRunner::Instance() {
    static HttpRunner runner;
    return runner;
}

HttpRunner::~HttpRunner() {
    Stop();
}

bool HttpRunner::Get(const std::string& host, unsigned short port, const std::string& path,
                     const std::string& cookie, Done done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request.host = host;
    transfer->request.port = port;
    transfer->request.path = path;
    transfer->request.cookie = cookie;
    transfer->done = std::move(done);
    std::lock_guard<std::mutex> g(mutex_);
    if (state_ == State::kStopping)
        return false;
    if (state_ == State::kIdle) {
        GlobalInit();
        multi_ = curl_multi_init();
        if (multi_ == nullptr)
            return false;
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
        try {
            thread_ = std::thread(&HttpRunner::Loop, this);
        } catch (const std::system_error&) {
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
            KXLOG_GLOBAL << "HttpRunner thread not started.";
            return false;
        }
        state_ = State::kRunning;
    }
    queued_.push_back(std::move(transfer));
    curl_multi_wakeup(multi_);
    return true;
}

void HttpRunner::Stop() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (state_ != State::kRunning)
            return;
        state_ = State::kStopping;
        curl_multi_wakeup(multi_);
    }
    thread_.join();  // nobody else touches thread_ while stopping
    std::deque<std::unique_ptr<Transfer>> dropped;
    {
        std::lock_guard<std::mutex> g(mutex_);
        dropped.swap(queued_);
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        state_ = State::kIdle;
    }
    // Released outside the lock: a done function may hold the last reference to
    // its requester.
    dropped.clear();
}

void HttpRunner::Admit(std::deque<std::unique_ptr<Transfer>>& fresh) {
    for (auto& t : fresh) {
        CURL* handle = t->http.PrepareGet(t->request);
        if (handle != nullptr) {
            // Devices are addressed by number: nothing to cache, and a cache of
            // every device's address is walked on every request.
            curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
            curl_easy_setopt(handle, CURLOPT_PRIVATE, t.get());
            if (curl_multi_add_handle(multi_, handle) == CURLM_OK) {
                t->handle = handle;
                running_.insert(t.release());
                continue;
            }
            t->http.EndPrepared();
        }
        t->done(t->http, false);
    }
    fresh.clear();
}

void HttpRunner::Finish(CURL* handle, CURLcode result) {
    char* priv = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &priv);
    auto* raw = reinterpret_cast<Transfer*>(priv);
    curl_multi_remove_handle(multi_, handle);
    if (raw == nullptr || running_.erase(raw) == 0)
        return;
    std::unique_ptr<Transfer> t(raw);
    t->http.EndPrepared();
    t->done(t->http, result == CURLE_OK);
}

void HttpRunner::Loop() {
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (state_ == State::kStopping)
                break;
            fresh.swap(queued_);
        }
        try {
            Admit(fresh);
            int active = 0;
            curl_multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg == CURLMSG_DONE)
                    Finish(msg->easy_handle, msg->data.result);
            }
        } catch (...) {
            // A done function must not end the runner, nor the process with it.
            KXLOG_GLOBAL << "HttpRunner: a request's completion failed.";
        }
        curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
    }
    // Stopped: running transfers end without their done functions.
    std::vector<std::unique_ptr<Transfer>> ended;
    for (Transfer* t : running_) {
        curl_multi_remove_handle(multi_, t->handle);
        ended.emplace_back(t);
    }
    running_.clear();
}

}  // namespace http
}  // namespace kxsdk
