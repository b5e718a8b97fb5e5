// The process dispatcher: three workers that run callback work in due-time order
// and one timer thread for periodic functions. Call sites name the worker by
// one of the constants below, never by its number.
#pragma once

#include <functional>
#include <memory>

#include "common/base_run_item.h"
#include "common/bind_thread.h"
#include "common/mutex.h"
#include "common/timer_thread.h"

// Worker roles.
constexpr int kNoticeWorker = 0;   // connect events, notices and small pushes
constexpr int kReloginWorker = 1;  // the relogin of a camera, one at a time
constexpr int kResultWorker = 2;   // results that carry images

class CMultiDispatch {
  public:
    static constexpr int kWorkerCount = 3;

    CMultiDispatch();
    ~CMultiDispatch();  // stops a dispatcher that still runs
    CMultiDispatch(const CMultiDispatch&) = delete;
    CMultiDispatch& operator=(const CMultiDispatch&) = delete;

    // The process dispatcher, made (not started) on first use and after ClearInstance.
    static std::shared_ptr<CMultiDispatch> GetInstance();
    // Drops the process reference; the dispatcher dies with its last holder.
    static void ClearInstance();

    // Workers 0, 1, 2, then the timer thread; false when already started or when
    // one of them cannot start (those already started are stopped again).
    bool Start();
    // Waits until every worker is idle, at most the stop bound (30 s), then stops
    // the workers (queued items are destroyed unrun) and the timer thread.
    void Stop();
    bool IsStarted();

    // The dispatcher takes the item: 0, or -1 for a worker outside 0..2 (the item
    // is destroyed unrun then).
    int BindRunItem(std::unique_ptr<CBaseRunItem> item, int delay_seconds, int worker);
    // The raw form: -1 for a worker outside 0..2 (the item stays the caller's);
    // else the item belongs to the dispatcher and 0 is returned.
    int BindRunItem(CBaseRunItem* item, int delay_seconds, int worker);
    // A periodic callback on the timer thread; see CTimerThread::BindTimerItem.
    // A callback that refers back to a session holds it weakly.
    int BindTimerItem(unsigned int period_ms, std::function<void()> callback);
    int BindTimerItem(unsigned int period_ms, TimerFunc func, void* arg);
    void UnbindTimerItem(int id);
    // Destroys, unrun, the queued items counted in that backlog (a closed
    // session's results); their number.
    size_t DropItemsOf(const common::Backlog* owner);

    static std::shared_ptr<CMultiDispatch> Multi_Dispatch_;

  private:
    bool AllIdle();

    std::shared_ptr<CBindThread> workers_[kWorkerCount];
    std::shared_ptr<CTimerThread> timer_;
    bool started_ = false;
    common::Mutex mutex_;
};
