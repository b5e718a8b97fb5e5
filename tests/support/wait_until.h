// Polls a condition until it holds or the deadline passes (monotonic clock).
// For state that offers nothing to wait on; prefer a real wait where one exists.
#pragma once

#include <chrono>
#include <thread>

namespace kxtest {

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kxtest
