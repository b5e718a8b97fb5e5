#include "kx_event/time_wheel.h"

#include <event2/event.h>

#include <atomic>

#include "common/exception_guard.h"

namespace kxsdk {
namespace kxev {

// One armed timer. It lives apart from the wheel so that a wheel stopped or
// destroyed beside a running callback leaves that callback valid memory; the
// event's finaliser frees it once no callback of it runs.
struct TimeWheel::Tick {
    TimeWheel::Ctx ctx;
    timeval interval{};
    ::event* ev = nullptr;
    std::atomic<bool> stopped{false};
};

TimeWheel::TimeWheel(const Ctx& ctx) : ctx_(ctx) {}

TimeWheel::~TimeWheel() {
    Stop();
}

void TimeWheel::Start(event_base* base, uint32_t seconds, uint32_t microseconds) {
    if (!base)
        return;
    common::MutexGuard g(mutex_);
    if (tick_) {
        tick_->stopped.store(true);
        event_free_finalize(0, tick_->ev, &TimeWheel::finalize);
        tick_ = nullptr;
    }
    auto* tick = new Tick;
    tick->ctx = ctx_;
    tick->interval.tv_sec = static_cast<time_t>(seconds + microseconds / 1000000);
    tick->interval.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    tick->ev = event_new(base, -1, 0, &TimeWheel::time_cb, tick);
    if (!tick->ev) {
        delete tick;
        return;
    }
    event_add(tick->ev, &tick->interval);
    tick_ = tick;
}

void TimeWheel::time_cb(int, short, void* arg) {
    auto* tick = static_cast<Tick*>(arg);
    if (tick->stopped.load() || !tick->ctx.func)
        return;
    std::shared_ptr<void> user = tick->ctx.user.lock();
    if (!user)
        return;
    bool again = true;  // a tick that threw is dropped; the next one still comes
    try {
        again = tick->ctx.func(user);
    } catch (...) {
        common::Escaped("TimeWheel::time_cb");
    }
    if (again && !tick->stopped.load()) {
        // From now, not from the loop's cached time: after a long stretch of
        // work on the loop the next tick would come at once, with nothing read
        // between the two.
        event_base_update_cache_time(event_get_base(tick->ev));
        // Refused once the wheel was stopped meanwhile (the event is finalising).
        event_add(tick->ev, &tick->interval);
    }
}

void TimeWheel::finalize(::event*, void* arg) {
    delete static_cast<Tick*>(arg);
}

void TimeWheel::Stop() {
    common::MutexGuard g(mutex_);
    if (!tick_)
        return;
    tick_->stopped.store(true);
    // Never waits for a running callback, so Stop may be called with locks that
    // the callback takes, or from the callback itself.
    event_free_finalize(0, tick_->ev, &TimeWheel::finalize);
    tick_ = nullptr;
}

bool TimeWheel::IsStop() {
    common::MutexGuard g(mutex_);
    return tick_ == nullptr;
}

}  // namespace kxev
}  // namespace kxsdk
