// Condition variables on the monotonic clock: a wall-clock step never shortens
// or stretches a wait.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "common/mutex.h"

namespace common {

// The current monotonic time plus a delay, as an absolute deadline for TimeWait.
timespec MonotonicDeadline(int64_t delay_ms);
// The monotonic clock in milliseconds, for due times and elapsed times.
int64_t MonotonicMs();

class Cond {
  public:
    Cond();
    ~Cond();
    Cond(const Cond&) = delete;
    Cond& operator=(const Cond&) = delete;

    int Wait(Mutex* m);
    int Wait(pthread_mutex_t* m);
    // Absolute deadline on the monotonic clock; ETIMEDOUT when it passed.
    int TimeWait(Mutex* m, const timespec& deadline);
    int TimeWait(pthread_mutex_t* m, const timespec& deadline);
    int Signal();
    int Broadcast();

  private:
    pthread_cond_t cond_;
};

// One waiter waiting for one event with a time-out. The waiter re-checks its own
// condition after Wait returns; the state it checks is changed under mutex()
// before WakeUp, so a wake-up just before the wait is not lost.
class WaitCond {
  public:
    WaitCond() = default;
    WaitCond(const WaitCond&) = delete;
    WaitCond& operator=(const WaitCond&) = delete;

    int Wait(int seconds);  // locks, waits until woken or the deadline, unlocks
    int WaitMs(int64_t ms);
    // Waits until pred() holds (checked under the mutex) or the time passed.
    template <class Pred>
    bool WaitFor(int64_t ms, Pred pred) {
        timespec deadline = MonotonicDeadline(ms);
        MutexGuard g(mutex_);
        while (!pred()) {
            if (cond_.TimeWait(&mutex_, deadline) != 0)
                return pred();
        }
        return true;
    }
    void WakeUp();
    Mutex& mutex() { return mutex_; }

  private:
    Cond cond_;
    Mutex mutex_;
};

}  // namespace common
