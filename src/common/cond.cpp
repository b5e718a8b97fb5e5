/*
 * Provides waits whose deadlines and condition variables both use CLOCK_MONOTONIC. WaitCond pairs
 * a condition with its own mutex and turns relative times into absolute deadlines.
 */
#include "common/cond.h"

#include <chrono>

namespace common {

int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

timespec MonotonicDeadline(int64_t delay_ms) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // A negative delay becomes a deadline of now, which also keeps tv_nsec from going negative.
    if (delay_ms < 0)
        delay_ms = 0;
    ts.tv_sec += static_cast<time_t>(delay_ms / 1000);
    ts.tv_nsec += static_cast<long>((delay_ms % 1000) * 1000000);
    // Both parts are below one second, so one carry is enough: 900 ms plus 250 ms gives one more
    // second and 150 ms.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

Cond::Cond() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must match the clock MonotonicDeadline reads, as the default is the realtime clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
}

Cond::~Cond() {
    pthread_cond_destroy(&cond_);
}
int Cond::Wait(Mutex* m) {
    return pthread_cond_wait(&cond_, m->get_mutex());
}
int Cond::Wait(pthread_mutex_t* m) {
    return pthread_cond_wait(&cond_, m);
}
int Cond::TimeWait(Mutex* m, const timespec& deadline) {
    return pthread_cond_timedwait(&cond_, m->get_mutex(), &deadline);
}
int Cond::TimeWait(pthread_mutex_t* m, const timespec& deadline) {
    return pthread_cond_timedwait(&cond_, m, &deadline);
}
int Cond::Signal() {
    return pthread_cond_signal(&cond_);
}
int Cond::Broadcast() {
    return pthread_cond_broadcast(&cond_);
}

int WaitCond::Wait(int seconds) {
    return WaitMs(static_cast<int64_t>(seconds) * 1000);
}

int WaitCond::WaitMs(int64_t ms) {
    // Taken before locking, so time spent getting the mutex counts towards the wait.
    timespec deadline = MonotonicDeadline(ms);
    MutexGuard g(mutex_);
    return cond_.TimeWait(&mutex_, deadline);
}

void WaitCond::WakeUp() {
    MutexGuard g(mutex_);
    cond_.Signal();
}

}  // namespace common
