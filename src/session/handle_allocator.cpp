#include "session/handle_allocator.h"

#include <mutex>
#include <unordered_set>

namespace kxsdk {
namespace session {

namespace {
constexpr int kMaxHandle = 0x7FFFFFFF;

struct State {
    std::mutex mutex;
    std::unordered_set<int> held;
    int last = 0;
};

State& state() {
    static State s;
    return s;
}
}  // namespace

int HandleAllocator::Acquire() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.held.size() >= static_cast<size_t>(kMaxHandle))
        return 0;
    // Handles go round in increasing order, so a closed session's handle is not
    // soon given to another session.
    for (;;) {
        s.last = (s.last >= kMaxHandle) ? 1 : s.last + 1;
        if (s.held.insert(s.last).second)
            return s.last;
    }
}

void HandleAllocator::Release(int handle) {
    if (handle <= 0)
        return;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.held.erase(handle);
}

bool HandleAllocator::IsHeld(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.held.count(handle) != 0;
}

}  // namespace session
}  // namespace kxsdk
