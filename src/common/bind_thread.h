// One dispatcher worker: runs queued run items one at a time in due-time order,
// every item that is due in one pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>

#include "common/base_run_item.h"
#include "common/basic_thread.h"
#include "common/cond.h"
#include "common/mutex.h"

struct BindItemInfo {
    CBaseRunItem* item = nullptr;
    int64_t due_ms = 0;  // monotonic milliseconds: bind time plus the delay
    int delay = 0;       // seconds
};

class CBindThread : public common::BasicThread {
  public:
    CBindThread() = default;
    ~CBindThread() override;

    bool Start() override;
    // Drops the queue (items destroyed unrun), then joins; an item that is
    // running is waited for.
    void Stop() override;
    // Destroys, unrun, every queued item counted in that backlog; their number.
    size_t DropItemsOf(const common::Backlog* owner);
    // Items dropped unrun by the last Stop.
    size_t DroppedAtStop() const { return dropped_at_stop_; }
    // Takes ownership of item. A worker that is not running destroys it at once.
    void BindRunItem(CBaseRunItem* item, int delay);
    // True when nothing is queued and no item is running.
    bool IsIdle();
    int GetRunItemCount();
    void Run() override;

  private:
    static int64_t NowMs();
    size_t DropQueue();
    // The front item when it is due and the worker runs, marked running; under mutex_.
    CBaseRunItem* TakeDueFront();

    std::list<BindItemInfo> queue_;
    common::Cond cond_;
    common::Mutex mutex_;
    std::atomic<bool> loop_{false};
    std::atomic<bool> idle_{true};
    bool busy_ = false;  // an item is running; under mutex_
    size_t dropped_at_stop_ = 0;
};
