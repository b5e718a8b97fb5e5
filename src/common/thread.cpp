/*
 * Starts, joins and detaches POSIX threads and keeps a per-thread mark that tells the library's
 * own threads from others. A joinable thread goes from Create to either Stop or Detach, whichever
 * clears started_ first; a one-shot thread is born detached and leaves no handle behind.
 */
#include "common/thread.h"

#include <cerrno>
#include <cstdio>

namespace common {

bool PosixThread::Create(ThreadFunc func, void* arg) {
    func_ = func;
    arg_ = arg;
    int rc = pthread_create(&tid_, nullptr, func_, arg_);
    if (rc != 0) {
        // pthread_create returns its error code, while perror reads errno, hence the copy.
        errno = rc;
        perror("create thread failed.");
        started_ = false;
        return false;
    }
    started_ = true;
    return true;
}

void PosixThread::Stop() {
    if (!started_.exchange(false))
        return;
    pthread_join(tid_, nullptr);
}

void PosixThread::Detach() {
    if (!started_.exchange(false))
        return;
    pthread_detach(tid_);
}

bool SimpleThread::run_once(ThreadFunc func, void* arg) {
    pthread_t tid;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&tid, &attr, func, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        perror("create thread failed.");
        return false;
    }
    return true;
}

namespace {
thread_local bool t_library_thread = false;
}  // namespace

void MarkLibraryThread() {
    t_library_thread = true;
}

bool OnLibraryThread() {
    return t_library_thread;
}

}  // namespace common
