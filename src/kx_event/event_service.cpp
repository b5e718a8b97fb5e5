#include "kx_event/event_service.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <mutex>

#include "common/log.h"
#include "common/thread.h"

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

namespace {

void BreakLoop(evutil_socket_t, short, void* base) {
    event_base_loopbreak(static_cast<event_base*>(base));
}

// Ends the loop once Stop has cleared the running flag, should Stop's own
// wake-up never reach it.
void WatchStop(evutil_socket_t, short, void* arg) {
    auto* self = static_cast<EventService*>(arg);
    if (!self->IsRun())
        event_base_loopbreak(self->get_event_base());
}

}  // namespace

void* EventService::Loop(void* arg) {
    auto* self = static_cast<EventService*>(arg);
    common::MarkLibraryThread();
    event* watch = event_new(self->base_, -1, EV_PERSIST, &WatchStop, self);
    if (watch) {
        const timeval period{1, 0};
        event_add(watch, &period);
    }
    while (self->running_.load()) {
        event_base_loop(self->base_, EVLOOP_NO_EXIT_ON_EMPTY);
    }
    if (watch)
        event_free(watch);
    return nullptr;
}

void EventService::Stop() {
    if (!running_.load())
        return;
    KXLOG_GLOBAL << "EventService stop.";
    running_.store(false);
    // A bare loop break that comes before the loop starts is cleared by it; an
    // event that fires inside the loop ends it, and the watch timer backs that up.
    const timeval now{0, 0};
    if (event_base_once(base_, -1, EV_TIMEOUT, &BreakLoop, base_, &now) != 0)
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
