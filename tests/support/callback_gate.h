// A caller's callback held shut until the test opens it: what the device sends
// queues behind it. Each delivery records the number it carries; inside, when
// set, runs once, in the first delivery after the gate opened.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kxtest {

class CallbackGate {
  public:
    // From the callback: waits for the gate, then records n.
    void Pass(int n) {
        std::function<void()> run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return open_; });
            seen_.push_back(n);
            run.swap(inside_);
        }
        if (run)
            run();
    }
    void Open() {
        std::lock_guard<std::mutex> g(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void SetInside(std::function<void()> inside) {
        std::lock_guard<std::mutex> g(mutex_);
        inside_ = std::move(inside);
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex_);
        return seen_.size();
    }
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> g(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    std::vector<int> seen_;
    std::function<void()> inside_;
};

}  // namespace kxtest
