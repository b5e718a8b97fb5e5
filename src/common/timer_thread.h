// The timer thread: runs periodic functions on its own event base. Every
// operation on the timer list follows the owner test of common::ThreadMutex, so a
// timer function (which runs with the lock held) may bind or unbind timers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

#include "common/basic_thread.h"
#include "common/mutex.h"

struct event;
struct event_base;

using TimerFunc = void (*)(void*);

class CTimerThread;

// One periodic timer, shared between the timer list and a running callback.
struct CTimerItem {
    int id = 0;
    bool closed = true;  // true until armed, and again once unbound
    // Shared so that a run holds it while the timer is unbound from inside it.
    std::shared_ptr<const std::function<void()>> callback;
    event* ev = nullptr;
    CTimerThread* owner = nullptr;
    time_t create_time = 0;  // wall clock, informational
};

class CTimerThread : public common::BasicThread {
  public:
    CTimerThread();
    ~CTimerThread() override;

    bool Start() override;
    // Closes every timer, then breaks the loop, joins and frees the base.
    void Stop() override;
    // The timer's id (never 0 or -1), or -1 when not running or not armed. The
    // first call comes one period after binding.
    int BindTimerItem(unsigned int period_ms, std::function<void()> callback);
    // The C form: func(arg); arg is not owned.
    int BindTimerItem(unsigned int period_ms, TimerFunc func, void* arg);
    // 0 and unknown ids do nothing. Once this returns on another thread than the
    // timer thread, the function is not running and will not run again.
    void UnbindTimerItem(int id);
    std::shared_ptr<CTimerItem> FindIdleItem();
    void Run() override;
    void Exit() override;
    bool InTimerThread() const;

    struct TimerRef;

  private:
    static void OnTimer(int fd, short what, void* arg);
    static void OnBreak(int fd, short what, void* arg);
    void RunItem(int id);
    void CloseItem(CTimerItem& item);
    void CloseAllItem();
    int NextId();

    common::ThreadMutex mutex_;
    event_base* base_ = nullptr;
    event* break_ev_ = nullptr;
    std::list<std::shared_ptr<CTimerItem>> items_;
    // The listed items by id: a tick finds its item without walking the list,
    // which with a thousand cameras costs more than the tick itself.
    std::unordered_map<int, std::list<std::shared_ptr<CTimerItem>>::iterator> by_id_;
    std::atomic<pthread_t> thread_id_{0};
    std::atomic<bool> loop_{false};
    int last_id_ = 0;  // under mutex_
};
