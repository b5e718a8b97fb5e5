#include "common/timer_thread.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <climits>
#include <iterator>
#include <mutex>

#include "common/exception_guard.h"
#include "common/log.h"

namespace {
void EnableEventThreads() {
    static std::once_flag once;
    std::call_once(once, [] { evthread_use_pthreads(); });
}

}  // namespace

// What a timer event's callback receives: its thread and the timer's id. The
// callback finds the item in the list by id, so a timer that is gone is never
// touched.
struct CTimerThread::TimerRef {
    CTimerThread* owner;
    int id;
};

namespace {
// Frees an event, and its TimerRef, after any callback of it that is running has
// returned; a timer can be removed from inside or beside its own callback.
void FreeEventLater(event* ev) {
    if (ev == nullptr)
        return;
    event_free_finalize(
        0, ev, [](event*, void* arg) { delete static_cast<CTimerThread::TimerRef*>(arg); });
}
}  // namespace

CTimerThread::CTimerThread() {
    EnableEventThreads();
}

CTimerThread::~CTimerThread() {
    Stop();
}

bool CTimerThread::InTimerThread() const {
    pthread_t id = thread_id_.load();
    return id != 0 && pthread_equal(id, pthread_self());
}

bool CTimerThread::Start() {
    if (IsRun() || base_ != nullptr)
        return false;
    base_ = event_base_new();
    if (base_ == nullptr) {
        KXLOG_GLOBAL << "CTimerThread event_base_new failed.";
        return false;
    }
    // Breaking through an active event cannot be lost: a plain loop break issued
    // before the loop starts would be forgotten when it does.
    break_ev_ = event_new(base_, -1, 0, &CTimerThread::OnBreak, this);
    if (break_ev_ == nullptr || !common::BasicThread::Start()) {
        if (break_ev_)
            event_free(break_ev_);
        break_ev_ = nullptr;
        event_base_free(base_);
        base_ = nullptr;
        return false;
    }
    loop_.store(true);
    return true;
}

void CTimerThread::Run() {
    thread_id_.store(pthread_self());
    event_base_loop(base_, EVLOOP_NO_EXIT_ON_EMPTY);
}

void CTimerThread::OnBreak(int, short, void* arg) {
    auto* self = static_cast<CTimerThread*>(arg);
    event_base_loopbreak(self->base_);
}

void CTimerThread::Exit() {
    // Called by BasicThread::Stop after the running flag is cleared.
    if (break_ev_)
        event_active(break_ev_, EV_TIMEOUT, 0);
}

void CTimerThread::Stop() {
    if (base_ == nullptr)
        return;
    CloseAllItem();
    loop_.store(false);
    common::BasicThread::Stop();
    thread_id_.store(0);
    event_free(break_ev_);
    break_ev_ = nullptr;
    event_base_free(base_);  // runs the pending finalizers of closed timers
    base_ = nullptr;
}

int CTimerThread::NextId() {
    // Ids are never 0 or -1 and never reused while a timer holds them.
    for (;;) {
        last_id_ = (last_id_ >= INT_MAX) ? 1 : last_id_ + 1;
        if (by_id_.count(last_id_) == 0)
            return last_id_;
    }
}

int CTimerThread::BindTimerItem(unsigned int period_ms, TimerFunc func, void* arg) {
    if (func == nullptr)
        return BindTimerItem(period_ms, std::function<void()>());
    return BindTimerItem(period_ms, [func, arg] { func(arg); });
}

int CTimerThread::BindTimerItem(unsigned int period_ms, std::function<void()> callback) {
    if (!loop_.load() || base_ == nullptr)
        return -1;
    common::ThreadMutexGuard g(mutex_);
    auto item = std::make_shared<CTimerItem>();
    item->id = NextId();
    auto* ref = new TimerRef{this, item->id};
    event* ev = event_new(base_, -1, EV_PERSIST, &CTimerThread::OnTimer, ref);
    if (ev == nullptr) {
        delete ref;
        return -1;
    }
    timeval tv;
    tv.tv_sec = static_cast<time_t>(period_ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((period_ms % 1000) * 1000);
    item->ev = ev;
    if (callback)
        item->callback = std::make_shared<const std::function<void()>>(std::move(callback));
    item->owner = this;
    item->create_time = time(nullptr);
    item->closed = false;
    items_.push_back(item);
    by_id_[item->id] = std::prev(items_.end());
    if (event_add(ev, &tv) != 0) {
        by_id_.erase(item->id);
        items_.pop_back();
        event_free(ev);
        delete ref;
        return -1;
    }
    return item->id;
}

void CTimerThread::OnTimer(int, short what, void* arg) {
    if (!(what & EV_TIMEOUT))
        return;
    auto* ref = static_cast<TimerRef*>(arg);
    ref->owner->RunItem(ref->id);
}

void CTimerThread::RunItem(int id) {
    common::ThreadMutexGuard g(mutex_);
    auto found = by_id_.find(id);
    if (found == by_id_.end())
        return;
    const std::shared_ptr<CTimerItem>& it = *found->second;
    if (it->closed || !it->callback)
        return;
    std::shared_ptr<const std::function<void()>> callback = it->callback;
    // Nothing may unwind through libevent: a tick that threw is dropped.
    try {
        (*callback)();
    } catch (...) {
        common::Escaped("timer callback");
    }
}

void CTimerThread::CloseItem(CTimerItem& item) {
    if (item.ev) {
        event_del_noblock(item.ev);
        FreeEventLater(item.ev);
        item.ev = nullptr;
    }
    item.callback.reset();
    item.closed = true;
}

void CTimerThread::UnbindTimerItem(int id) {
    if (id == 0)
        return;
    common::ThreadMutexGuard g(mutex_);
    auto found = by_id_.find(id);
    if (found == by_id_.end())
        return;
    auto it = found->second;
    by_id_.erase(found);
    CloseItem(**it);
    items_.erase(it);
}

void CTimerThread::CloseAllItem() {
    common::ThreadMutexGuard g(mutex_);
    for (auto& it : items_)
        CloseItem(*it);
    items_.clear();
    by_id_.clear();
}

std::shared_ptr<CTimerItem> CTimerThread::FindIdleItem() {
    common::ThreadMutexGuard g(mutex_);
    for (const auto& it : items_) {
        if (it->closed)
            return it;
    }
    return nullptr;
}
