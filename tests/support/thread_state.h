// The kernel's view of one thread of this process: whether it is asleep, for a
// test that must know a thread has reached the wait under test before it goes
// on (the thread should have nothing else to block on).
#pragma once

#include <chrono>

namespace kxtest {

// The calling thread's kernel id.
int ThisThreadId();
// True once the thread tid is asleep (state S) within timeout.
bool WaitUntilAsleep(int tid, std::chrono::milliseconds timeout);

}  // namespace kxtest
