#include "common/bind_thread.h"

#include <chrono>
#include <iterator>

#include "common/exception_guard.h"
#include "common/settings.h"

CBindThread::~CBindThread() {
    Stop();
    DropQueue();
}

int64_t CBindThread::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CBindThread::Start() {
    if (IsRun())
        return false;
    {
        common::MutexGuard g(mutex_);
        loop_.store(true);
        idle_.store(true);
    }
    if (!common::BasicThread::Start()) {
        common::MutexGuard g(mutex_);
        loop_.store(false);
        return false;
    }
    return true;
}

size_t CBindThread::DropQueue() {
    std::list<BindItemInfo> dropped;
    {
        common::MutexGuard g(mutex_);
        dropped.swap(queue_);
    }
    // Destroyed outside the lock: an item's destructor may return buffers or
    // release a session.
    for (BindItemInfo& info : dropped)
        delete info.item;
    return dropped.size();
}

size_t CBindThread::DropItemsOf(const common::Backlog* owner) {
    if (owner == nullptr)
        return 0;
    std::list<BindItemInfo> dropped;
    {
        common::MutexGuard g(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            auto next = std::next(it);
            if (it->item->backlog_owner() == owner)
                dropped.splice(dropped.end(), queue_, it);
            it = next;
        }
        idle_.store(queue_.empty() && !busy_);
    }
    for (BindItemInfo& info : dropped)
        delete info.item;
    return dropped.size();
}

void CBindThread::Stop() {
    if (!loop_.load() && !IsRun())
        return;
    {
        common::MutexGuard g(mutex_);
        loop_.store(false);
        cond_.Broadcast();
    }
    dropped_at_stop_ = DropQueue();
    common::BasicThread::Stop();
    dropped_at_stop_ += DropQueue();  // anything that slipped in before the flag was seen
}

void CBindThread::BindRunItem(CBaseRunItem* item, int delay) {
    if (item == nullptr)
        return;
    {
        common::MutexGuard g(mutex_);
        if (loop_.load()) {
            BindItemInfo info;
            info.item = item;
            info.delay = delay;
            // Rounded up: a whole-millisecond "now" would let a delayed item run up
            // to a millisecond before its delay has passed.
            info.due_ms =
                NowMs() + (delay > 0 ? 1 : 0) +
                static_cast<int64_t>(delay) * common::timings().dispatch_delay_second_ms.load();
            auto it = queue_.begin();
            while (it != queue_.end() && it->due_ms <= info.due_ms)
                ++it;
            queue_.insert(it, info);
            idle_.store(false);
            cond_.Signal();
            return;
        }
    }
    delete item;
}

bool CBindThread::IsIdle() {
    common::MutexGuard g(mutex_);
    return queue_.empty() && !busy_;
}

int CBindThread::GetRunItemCount() {
    common::MutexGuard g(mutex_);
    return static_cast<int>(queue_.size());
}

CBaseRunItem* CBindThread::TakeDueFront() {
    if (!loop_.load() || queue_.empty() || queue_.front().due_ms > NowMs())
        return nullptr;
    CBaseRunItem* item = queue_.front().item;
    queue_.pop_front();
    busy_ = true;
    idle_.store(false);
    return item;
}

void CBindThread::Run() {
    if (!loop_.load())
        return;
    CBaseRunItem* item = nullptr;
    {
        common::MutexGuard g(mutex_);
        if (queue_.empty()) {
            idle_.store(true);
            timespec deadline =
                common::MonotonicDeadline(common::timings().dispatcher_idle_wait_ms.load());
            cond_.TimeWait(&mutex_, deadline);
            if (queue_.empty() || !loop_.load())
                return;
        }
        int64_t wait_ms = queue_.front().due_ms - NowMs();
        if (wait_ms > 0) {
            // A newly bound item may be due earlier, or the worker is being stopped.
            timespec deadline = common::MonotonicDeadline(wait_ms);
            cond_.TimeWait(&mutex_, deadline);
            return;
        }
        item = TakeDueFront();
    }
    if (item == nullptr)
        return;
    // Everything due runs in this pass, one item after the other: pausing
    // between items would cap a worker at a few hundred items a second.
    while (item != nullptr) {
        // An item that throws is dropped; the worker goes on with the next.
        try {
            (*item)();
        } catch (...) {
            common::Escaped("run item");
        }
        delete item;
        common::MutexGuard g(mutex_);
        busy_ = false;
        idle_.store(queue_.empty());
        item = TakeDueFront();
    }
    SkipNextPause();
}
