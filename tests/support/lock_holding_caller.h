// An application that holds its own lock while it calls the library, and whose
// callbacks take that same lock: what the call hands over waits until the call
// has returned and the lock is let go. The calls run on a thread of their own,
// so one that never returns fails its deadline instead of hanging the test:
// the callbacks then give up the lock, which lets it end. The callbacks use
// this object: it must outlive them (a fixture member, say, whose fixture
// stops the dispatcher first).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"

namespace kxtest {

class LockHoldingCaller {
  public:
    LockHoldingCaller() = default;
    ~LockHoldingCaller() { Release(); }
    LockHoldingCaller(const LockHoldingCaller&) = delete;
    LockHoldingCaller& operator=(const LockHoldingCaller&) = delete;

    // Runs calls with the lock held; true once they returned within timeout,
    // the lock then held until Release. Else the callbacks give up the lock,
    // and once the calls have ended anyway, false. Once only.
    bool Call(std::function<void()> calls, std::chrono::milliseconds timeout) {
        thread_ = std::thread([this, calls] {
            std::unique_lock<std::mutex> held(lock_);
            calls();
            std::unique_lock<std::mutex> g(mutex_);
            returned_ = true;
            cv_.notify_all();
            cv_.wait(g, [this] { return released_; });
        });
        {
            std::unique_lock<std::mutex> g(mutex_);
            if (cv_.wait_for(g, timeout, [this] { return returned_; }))
                return true;
            abandoned_ = true;
            if (!cv_.wait_for(g, std::chrono::seconds(10), [this] { return returned_; })) {
                std::fprintf(stderr, "the calls never returned, even without their callbacks\n");
                std::abort();
            }
        }
        Release();
        return false;
    }
    // Lets the lock go.
    void Release() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            released_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

    // From a callback: takes the lock, then records n.
    void Take(int n) {
        // Tried in turn (a timed lock hides from ThreadSanitizer).
        while (!lock_.try_lock()) {
            if (abandoned_.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            seen_.push_back(n);
        }
        lock_.unlock();
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex_);
        return seen_.size();
    }
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> g(mutex_);
        return seen_;
    }

    // A plate callback whose user value is a LockHoldingCaller: takes the lock
    // and records the record's id.
    static int PlateCallback(long /*handle*/, void* user, const ZR_PlateResult* plate,
                             unsigned int /*count*/, KX_LPRC_RESULT_TYPE /*type*/,
                             const KX_LPRC_IMAGE_INFO* /*full*/,
                             const KX_LPRC_IMAGE_INFO* /*clip*/) {
        static_cast<LockHoldingCaller*>(user)->Take(static_cast<int>(plate->uId));
        return 0;
    }

  private:
    std::mutex lock_;   // the application's own
    std::mutex mutex_;  // what follows
    std::condition_variable cv_;
    bool returned_ = false;
    bool released_ = false;
    std::atomic<bool> abandoned_{false};
    std::vector<int> seen_;
    std::thread thread_;
};

}  // namespace kxtest
