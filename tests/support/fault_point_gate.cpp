/*
 * Blocks threads inside a fault hook until a test opens the gate or the hold limit runs out. The
 * constructor fills the shared state and then installs Hold; a thread at the matching point counts
 * itself in and waits on the condition variable. The test follows that count through WaitArrived
 * and lets the threads go with Open.
 */
#include "support/fault_point_gate.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "common/settings.h"

namespace kxtest {

namespace {

// The hook is a plain function, so the gate's state is the process's.
struct GateState {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    std::string point;
    std::chrono::milliseconds hold_limit{0};
    bool open = false;
    size_t arrived = 0;
    size_t inside = 0;
};

GateState& State() {
    static GateState state;
    return state;
}

void Hold(const char* point) {
    GateState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Compares the text, not the pointer. Threads at another point go straight on.
    if (!s.armed || s.point != point)
        return;
    // arrived only grows while a gate lives, so WaitArrived also counts threads that have left;
    // inside falls again and tells the destructor when Hold is empty.
    ++s.arrived;
    ++s.inside;
    s.changed.notify_all();
    s.changed.wait_for(lock, s.hold_limit, [&] { return s.open; });
    --s.inside;
    s.changed.notify_all();
}

}  // namespace

FaultPointGate::FaultPointGate(std::string point, std::chrono::milliseconds hold_limit) {
    GateState& s = State();
    {
        std::lock_guard<std::mutex> g(s.mutex);
        s.armed = true;
        s.point = std::move(point);
        s.hold_limit = hold_limit;
        s.open = false;
        s.arrived = 0;
    }
    // Installed last, so that no thread enters Hold for this gate before its point and limit are
    // set.
    common::test_hook::set_fault_hook(&Hold);
}

FaultPointGate::~FaultPointGate() {
    common::test_hook::set_fault_hook(nullptr);
    GateState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    // A thread may already be in Hold but still waiting for the mutex; with armed false it turns
    // back instead of being counted.
    s.armed = false;
    s.open = true;
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.inside == 0; });
}

bool FaultPointGate::WaitArrived(size_t count, std::chrono::milliseconds timeout) {
    GateState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, timeout, [&] { return s.arrived >= count; });
}

size_t FaultPointGate::Arrived() {
    GateState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.arrived;
}

void FaultPointGate::Open() {
    GateState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    s.open = true;
    s.changed.notify_all();
}

}  // namespace kxtest
