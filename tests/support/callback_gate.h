// A caller's callback held shut until the test opens it: what the device sends
// queues behind it. Each delivery records the number it carries; inside, when
// set, runs once, in the first delivery after the gate opened. The gate opens
// when it goes, too, and waits for the deliveries held in it to leave: a case
// that ends early never leaves a library thread stuck in it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kxtest {

class CallbackGate {
  public:
    CallbackGate() = default;
    ~CallbackGate() {
        std::unique_lock<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return held_ == 0; });
    }
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // From the callback: waits for the gate, then records n.
    void Pass(int n) {
        std::function<void()> run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++held_;
            cv_.wait(lock, [this] { return open_; });
            --held_;
            cv_.notify_all();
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
    int held_ = 0;  // deliveries waiting in Pass
    std::vector<int> seen_;
    std::function<void()> inside_;
};

}  // namespace kxtest
