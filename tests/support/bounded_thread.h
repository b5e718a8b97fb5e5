// A thread of a test that must end by a deadline. One still running at its
// deadline is stuck inside the library: the case cannot go on around it (its
// state, and the library's, would be torn down under it, and the process could
// not end), so the case stops there, in seconds, with the reason.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace kxtest {

class BoundedThread {
  public:
    explicit BoundedThread(std::function<void()> body)
        : thread_([this, body = std::move(body)] {
              body();
              std::lock_guard<std::mutex> g(mutex_);
              ended_ = true;
              changed_.notify_all();
          }) {}
    // Joins with the default deadline unless Join ran already.
    ~BoundedThread() { Join(); }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // False when the thread is still running at the deadline.
    bool WaitEnded(std::chrono::milliseconds timeout) {
        return WaitEndedBy(std::chrono::steady_clock::now() + timeout);
    }
    bool WaitEndedBy(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_until(lock, deadline, [this] { return ended_; });
    }
    // The thread joined, having ended by the deadline; else the case stops here.
    void Join(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        JoinBy(std::chrono::steady_clock::now() + timeout);
    }
    void JoinBy(std::chrono::steady_clock::time_point deadline) {
        if (!thread_.joinable())
            return;
        if (!WaitEndedBy(deadline)) {
            ADD_FAILURE() << "a thread of the test is still running at its deadline";
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(1);
        }
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace kxtest
