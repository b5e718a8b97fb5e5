/*
 * Wraps pthread mutexes; ThreadMutex also publishes its holder's thread id, which ThreadMutexGuard
 * compares with the caller's to decide whether to lock at all.
 */
#include "common/mutex.h"

namespace common {

Mutex::Mutex() {
    pthread_mutex_init(&mutex_, nullptr);
}
Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex_);
}
int Mutex::Lock() {
    return pthread_mutex_lock(&mutex_);
}
int Mutex::UnLock() {
    return pthread_mutex_unlock(&mutex_);
}

ThreadMutex::ThreadMutex() {
    pthread_mutex_init(&mutex_, nullptr);
}
ThreadMutex::~ThreadMutex() {
    pthread_mutex_destroy(&mutex_);
}

int ThreadMutex::Lock() {
    int rc = pthread_mutex_lock(&mutex_);
    if (rc == 0)
        owner_.store(pthread_self(), std::memory_order_release);
    return rc;
}

int ThreadMutex::UnLock() {
    // Cleared while the mutex is still held; after the unlock this store could wipe the id the
    // next owner has just recorded.
    owner_.store(0, std::memory_order_release);
    return pthread_mutex_unlock(&mutex_);
}

ThreadMutexGuard::ThreadMutexGuard(ThreadMutex& m) : m_(m), locked_(false) {
    // The id read may be out of date for other threads, but only the calling thread ever stores
    // its own id, so a match is reliable.
    pthread_t owner = m_.GetBelongThreadId();
    if (owner != 0 && pthread_equal(owner, pthread_self()))
        return;
    m_.Lock();
    locked_ = true;
}

ThreadMutexGuard::~ThreadMutexGuard() {
    if (locked_)
        m_.UnLock();
}

}  // namespace common
