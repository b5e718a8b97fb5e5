#include "common/basic_thread.h"

#include <unistd.h>

#include "common/exception_guard.h"
#include "common/settings.h"

namespace common {

namespace {
// Set by a Stop made on the thread itself: the object may be gone once that
// Stop has returned, so the loop must not look at it again.
thread_local const BasicThread* t_released = nullptr;
}  // namespace

BasicThread::~BasicThread() = default;

bool BasicThread::Start() {
    if (running_.load())
        return false;
    if (thread_.Started())
        thread_.Stop();  // an earlier thread that ended itself
    stop_requested_.store(false);
    reported_.store(false);
    {
        // The new thread waits for this lock before its first Run, so a Stop it
        // makes on itself sees the thread recorded as started.
        MutexGuard g(started_.mutex());
        if (!thread_.Create(&BasicThread::Entry, this))
            return false;
    }
    started_.WaitFor(timings().thread_start_wait_ms.load(), [this] { return reported_.load(); });
    return true;
}

void* BasicThread::Entry(void* arg) {
    auto* self = static_cast<BasicThread*>(arg);
    {
        MutexGuard g(self->started_.mutex());
        // A Stop that came before the thread got here wins.
        if (!self->stop_requested_.load())
            self->running_.store(true);
        self->reported_.store(true);
    }
    self->started_.WakeUp();
    while (self->running_.load()) {
        // Nothing unwinds the thread: a pass that threw is logged and the loop goes on.
        try {
            self->Run();
        } catch (...) {
            common::Escaped("thread");
        }
        if (t_released == self) {
            t_released = nullptr;
            return nullptr;
        }
        if (self->skip_pause_)
            self->skip_pause_ = false;
        else
            usleep(2000);
    }
    return nullptr;
}

void BasicThread::Stop() {
    stop_requested_.store(true);
    if (thread_.Started() && pthread_equal(thread_.id(), pthread_self())) {
        Exit();
        t_released = this;
        thread_.Detach();
        // The last touch of the object: its owner may destroy it once it sees
        // the thread no longer running.
        running_.store(false);
        return;
    }
    running_.store(false);
    Exit();
    thread_.Stop();
}

bool BasicThread::IsRun() {
    return running_.load();
}

}  // namespace common
