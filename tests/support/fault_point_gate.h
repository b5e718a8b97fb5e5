// Holds the library threads that pass one named fault point
// (common::FaultPoint) until the test opens the gate: an order of events that
// no device can bring about. Installed as the process's fault hook while it
// lives; one gate at a time. A held thread goes on by itself after the hold
// limit, so a failing case never leaves it stuck.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace kxtest {

class FaultPointGate {
  public:
    explicit FaultPointGate(
        std::string point, std::chrono::milliseconds hold_limit = std::chrono::milliseconds(10000));
    // Opens the gate, waits for the held threads to leave it and clears the hook.
    ~FaultPointGate();
    FaultPointGate(const FaultPointGate&) = delete;
    FaultPointGate& operator=(const FaultPointGate&) = delete;

    // False when fewer than count threads have reached the point by the deadline.
    bool WaitArrived(size_t count, std::chrono::milliseconds timeout);
    size_t Arrived();
    void Open();
};

}  // namespace kxtest
