#include "common/basic_thread.h"

#include <unistd.h>

#include "common/settings.h"

namespace common {

BasicThread::~BasicThread() = default;

bool BasicThread::Start() {
    if (running_.load())
        return false;
    if (thread_.Started())
        thread_.Stop();  // an earlier thread that ended itself
    stop_requested_.store(false);
    reported_.store(false);
    if (!thread_.Create(&BasicThread::Entry, this))
        return false;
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
        self->Run();
        usleep(2000);
    }
    return nullptr;
}

void BasicThread::Stop() {
    stop_requested_.store(true);
    running_.store(false);
    Exit();
    if (thread_.Started() && pthread_equal(thread_.id(), pthread_self())) {
        thread_.Detach();
        return;
    }
    thread_.Stop();
}

bool BasicThread::IsRun() {
    return running_.load();
}

}  // namespace common
