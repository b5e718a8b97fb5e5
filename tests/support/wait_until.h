// Polls a condition until it holds or the deadline passes (monotonic clock).
// For state that offers nothing to wait on; prefer a real wait where one exists.
#pragma once

#include <chrono>
#include <thread>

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

}  // namespace kxtest
