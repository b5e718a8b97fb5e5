// A re-arming one-shot timer on the event loop: the period runs from the end of
// one call to the next expiry. Drives each channel's heartbeat.
#pragma once

#include <cstdint>
#include <memory>

#include "common/mutex.h"

struct event;
struct event_base;

namespace kxsdk {
namespace kxev {

class TimeWheel {
  public:
    // Runs on the event-loop thread with the locked user data; true to run again.
    using Func = bool (*)(const std::shared_ptr<void>& user);
    struct Ctx {
        Func func = nullptr;
        std::weak_ptr<void> user;  // locked for the length of one call
    };

    explicit TimeWheel(const Ctx& ctx);
    ~TimeWheel();
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;

    // First expiry one interval later; a running wheel is restarted.
    void Start(event_base* base, uint32_t seconds, uint32_t microseconds);
    // After Stop no new call begins; a call already running on the loop thread
    // finishes on its own. Safe from any thread, the callback's own included.
    void Stop();
    bool IsStop();

  private:
    struct Tick;
    static void time_cb(int fd, short what, void* tick);
    static void finalize(::event* ev, void* tick);

    Ctx ctx_;
    common::Mutex mutex_;
    Tick* tick_ = nullptr;  // the armed timer; owned by its event once stopped
};

}  // namespace kxev
}  // namespace kxsdk
