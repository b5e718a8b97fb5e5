// One dispatcher worker: runs queued run items one at a time in due-time order,
// every item that is due in one pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "common/base_run_item.h"
#include "common/basic_thread.h"
#include "common/cond.h"
#include "common/mutex.h"

struct BindItemInfo {
    CBaseRunItem* item = nullptr;
    int64_t due_ms = 0;  // monotonic milliseconds: bind time plus the delay
    int delay = 0;       // seconds
    uint64_t seq = 0;    // bind order: equal due times run in it
};

class CBindThread : public common::BasicThread {
  public:
    CBindThread() = default;
    ~CBindThread() override;

    bool Start() override;
    // Drops the queue (items destroyed unrun), then joins; an item that is
    // running is waited for.
    void Stop() override;
    // Destroys, unrun, every queued item counted in that backlog that goes with
    // its session (GoesWithItsSession); their number.
    size_t DropItemsOf(const common::Backlog* owner);
    // Items dropped unrun by the last Stop.
    size_t DroppedAtStop() const { return dropped_at_stop_; }
    // Takes ownership of item. A worker that is not running destroys it at once.
    void BindRunItem(CBaseRunItem* item, int delay);
    // True when nothing is queued and no item is running.
    bool IsIdle();
    int GetRunItemCount();
    // True on the thread of a dispatcher worker (any worker).
    static bool OnWorkerThread();
    void Run() override;

  private:
    using DelayedKey = std::pair<int64_t, uint64_t>;  // due time, bind order
    size_t DropQueue();
    bool QueueEmpty() const { return now_.empty() && delayed_.empty(); }
    // The queued item that runs next (null when none); under mutex_.
    const BindItemInfo* Front() const;
    // The front item when it is due and the worker runs, marked running; under mutex_.
    CBaseRunItem* TakeDueFront();

    // Items bound without delay, in bind order: their due times never decrease,
    // so they are appended. Delayed items are kept by due time.
    std::deque<BindItemInfo> now_;
    std::map<DelayedKey, BindItemInfo> delayed_;
    uint64_t next_seq_ = 0;
    common::Cond cond_;
    common::Mutex mutex_;
    std::atomic<bool> loop_{false};
    std::atomic<bool> idle_{true};
    bool busy_ = false;  // an item is running; under mutex_
    size_t dropped_at_stop_ = 0;
};
