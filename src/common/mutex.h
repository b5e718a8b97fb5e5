// Non-recursive POSIX mutexes. ThreadMutex records its owner so that code that
// already runs under it (a timer function, a module callback) can call back into
// the same object without locking again; see ThreadMutexGuard.
#pragma once

#include <pthread.h>

#include <atomic>

namespace common {

class Mutex {
  public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int Lock();
    int UnLock();
    pthread_mutex_t* get_mutex() { return &mutex_; }

  private:
    pthread_mutex_t mutex_;
};

class ThreadMutex {
  public:
    ThreadMutex();
    ~ThreadMutex();
    ThreadMutex(const ThreadMutex&) = delete;
    ThreadMutex& operator=(const ThreadMutex&) = delete;

    int Lock();    // locks, then records the caller as owner
    int UnLock();  // clears the owner, then unlocks
    // The owner's id, 0 while free. Read without locking.
    pthread_t GetBelongThreadId() const { return owner_.load(std::memory_order_acquire); }
    pthread_mutex_t* get_mutex() { return &mutex_; }

  private:
    pthread_mutex_t mutex_;
    std::atomic<pthread_t> owner_{0};
};

// Scoped lock of a Mutex.
class MutexGuard {
  public:
    explicit MutexGuard(Mutex& m) : m_(m) { m_.Lock(); }
    ~MutexGuard() { m_.UnLock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

  private:
    Mutex& m_;
};

// The re-entrance pattern of ThreadMutex: when the calling thread already owns
// the lock this neither locks nor unlocks; otherwise it locks for its scope.
class ThreadMutexGuard {
  public:
    explicit ThreadMutexGuard(ThreadMutex& m);
    ~ThreadMutexGuard();
    ThreadMutexGuard(const ThreadMutexGuard&) = delete;
    ThreadMutexGuard& operator=(const ThreadMutexGuard&) = delete;
    bool locked() const { return locked_; }

  private:
    ThreadMutex& m_;
    bool locked_;
};

}  // namespace common
