// Polls a condition until it holds or the deadline passes (monotonic clock).
// For state that offers nothing to wait on; prefer a real wait where one exists.
// And a deadline for a call that may block.
#pragma once

#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace kxtest {

// step: the pause between two looks (for a state that counts how often it is read).
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
               std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Runs a call that may block (a join, a start that waits for a thread) on a
// thread of its own and waits for it until the timeout. When it is late, unblock
// runs (what lets the call end: an answer released, a peer stopped) and the call
// is waited for all the same. True when the call returned in time.
template <class Call, class Unblock>
bool ReturnsWithin(std::chrono::milliseconds timeout, Call call, Unblock unblock) {
    std::future<void> done = std::async(std::launch::async, std::move(call));
    const bool in_time = done.wait_for(timeout) == std::future_status::ready;
    if (!in_time)
        unblock();
    done.get();
    return in_time;
}

}  // namespace kxtest
