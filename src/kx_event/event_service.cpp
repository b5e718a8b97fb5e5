#include "kx_event/event_service.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <mutex>

#include "common/log.h"

namespace kxsdk {
namespace kxev {

EventService::EventService() {
    static std::once_flag once;
    std::call_once(once, [] { evthread_use_pthreads(); });
}

EventService::~EventService() {
    if (running_.load())
        Stop();
    if (base_) {
        KXLOG_GLOBAL << "~EventService.";
        event_base_free(base_);
        base_ = nullptr;
    }
}

bool EventService::Start() {
    KXLOG_GLOBAL << "EventService Start.";
    if (running_.load()) {
        KXLOG_GLOBAL << "EventService is_run_.";
        return false;
    }
    base_ = event_base_new();
    KXLOG_GLOBAL << "EventService event_base_new.";
    if (!base_) {
        KXLOG_GLOBAL << "EventService event_base_new is null.";
        return false;
    }
    running_.store(true);
    if (!thread_.Create(&EventService::Loop, this)) {
        running_.store(false);
        event_base_free(base_);
        base_ = nullptr;
        return false;
    }
    return true;
}

void* EventService::Loop(void* arg) {
    auto* self = static_cast<EventService*>(arg);
    while (self->running_.load()) {
        event_base_loop(self->base_, EVLOOP_NO_EXIT_ON_EMPTY);
    }
    return nullptr;
}

void EventService::Stop() {
    if (!running_.load())
        return;
    KXLOG_GLOBAL << "EventService stop.";
    running_.store(false);
    event_base_loopbreak(base_);
    thread_.Stop();
    event_base_free(base_);
    base_ = nullptr;
}

bool EventService::InLoopThread() const {
    return thread_.Started() && pthread_equal(thread_.id(), pthread_self());
}

}  // namespace kxev
}  // namespace kxsdk
