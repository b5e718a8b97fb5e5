// The one event-loop thread that carries every device connection.
#pragma once

#include <atomic>

#include "common/thread.h"

struct event_base;

namespace kxsdk {
namespace kxev {

class EventService {
  public:
    EventService();  // switches on libevent's POSIX-threads support
    ~EventService();
    EventService(const EventService&) = delete;
    EventService& operator=(const EventService&) = delete;

    bool Start();
    void Stop();
    event_base* get_event_base() const { return base_; }
    bool IsRun() const { return running_.load(); }
    // True when called on the loop thread (a blocking request there could never
    // receive its reply).
    bool InLoopThread() const;

  private:
    static void* Loop(void* self);

    event_base* base_ = nullptr;
    std::atomic<bool> running_{false};
    common::PosixThread thread_;
};

}  // namespace kxev
}  // namespace kxsdk
