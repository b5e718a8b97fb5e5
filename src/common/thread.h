// Thin POSIX thread wrappers.
#pragma once

#include <pthread.h>

#include <atomic>

namespace common {

using ThreadFunc = void* (*)(void*);

// One joinable thread.
class PosixThread {
  public:
    PosixThread() = default;
    PosixThread(const PosixThread&) = delete;
    PosixThread& operator=(const PosixThread&) = delete;

    // Starts the thread; on failure writes "create thread failed." (perror style).
    bool Create(ThreadFunc func, void* arg);
    void Stop();    // joins; nothing when no thread runs
    void Detach();  // the thread releases itself when it ends
    bool Started() const { return started_.load(); }
    pthread_t id() const { return tid_; }

  private:
    ThreadFunc func_ = nullptr;
    void* arg_ = nullptr;
    pthread_t tid_{};
    // Cleared by whichever of Stop (join) and Detach comes first, so a thread
    // that detaches itself while another restarts it is never both.
    std::atomic<bool> started_{false};
};

// The threads the library runs itself (dispatcher workers, timer thread, event
// loop, search and upload threads) mark themselves, so that a call that would
// join or tear down such a thread can refuse to run on one.
void MarkLibraryThread();
bool OnLibraryThread();

class SimpleThread {
  public:
    // Runs func(arg) on a detached thread; true when it started.
    static bool run_once(ThreadFunc func, void* arg);
};

}  // namespace common
