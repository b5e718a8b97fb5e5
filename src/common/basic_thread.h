// A thread object that calls Run() in a loop, with a 2 ms pause between calls,
// until stopped. Run() does one bounded piece of work, or blocks until the
// derived class's Stop wakes it; a Run() that did work may skip the pause.
#pragma once

#include <atomic>

#include "common/cond.h"
#include "common/thread.h"

namespace common {

class BasicThread {
  public:
    BasicThread() = default;
    virtual ~BasicThread();  // does not stop the thread: derived destructors do
    BasicThread(const BasicThread&) = delete;
    BasicThread& operator=(const BasicThread&) = delete;

    // False when already running or when the thread cannot be created. Waits up
    // to 2 seconds for the new thread to report; true also when that ran out.
    virtual bool Start();
    // Clears the running flag, calls Exit(), then joins. Called on the thread
    // itself it detaches instead: the thread ends after the current Run() and
    // no longer touches the object once IsRun() is false, so its owner may
    // destroy it then.
    virtual void Stop();
    virtual bool IsRun();
    virtual void Exit() {}
    virtual void Run() = 0;

  protected:
    // Called from Run(): the next Run() follows without the pause.
    void SkipNextPause() { skip_pause_ = true; }

  private:
    static void* Entry(void* self);

    bool skip_pause_ = false;  // touched only by the thread itself

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> reported_{false};
    PosixThread thread_;
    WaitCond started_;
};

}  // namespace common
