#include "common/bind_thread.h"

#include <vector>

#include "common/exception_guard.h"
#include "common/settings.h"

namespace {
thread_local bool t_on_worker = false;
}  // namespace

bool CBindThread::OnWorkerThread() {
    return t_on_worker;
}

CBindThread::~CBindThread() {
    Stop();
    DropQueue();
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
    std::deque<BindItemInfo> dropped;
    std::map<DelayedKey, BindItemInfo> dropped_later;
    {
        common::MutexGuard g(mutex_);
        dropped.swap(now_);
        dropped_later.swap(delayed_);
    }
    // Destroyed outside the lock: an item's destructor may return buffers or
    // release a session.
    for (BindItemInfo& info : dropped)
        delete info.item;
    for (auto& entry : dropped_later)
        delete entry.second.item;
    return dropped.size() + dropped_later.size();
}

namespace {

bool GoesWith(const CBaseRunItem* item, const common::Backlog* owner) {
    return item->backlog_owner() == owner && item->GoesWithItsSession();
}

}  // namespace

size_t CBindThread::DropItemsOf(const common::Backlog* owner) {
    if (owner == nullptr)
        return 0;
    std::vector<CBaseRunItem*> dropped;
    {
        common::MutexGuard g(mutex_);
        std::deque<BindItemInfo> kept;
        for (BindItemInfo& info : now_) {
            if (GoesWith(info.item, owner))
                dropped.push_back(info.item);
            else
                kept.push_back(info);
        }
        now_.swap(kept);
        for (auto it = delayed_.begin(); it != delayed_.end();) {
            if (GoesWith(it->second.item, owner)) {
                dropped.push_back(it->second.item);
                it = delayed_.erase(it);
            } else {
                ++it;
            }
        }
        idle_.store(QueueEmpty() && !busy_);
    }
    for (CBaseRunItem* item : dropped)
        delete item;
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
            info.seq = next_seq_++;
            // Rounded up: a whole-millisecond "now" would let a delayed item run up
            // to a millisecond before its delay has passed.
            info.due_ms =
                common::MonotonicMs() + (delay > 0 ? 1 : 0) +
                static_cast<int64_t>(delay) * common::timings().dispatch_delay_second_ms.load();
            // "Now" never goes back under the lock: an undelayed item is due no
            // earlier than any undelayed item before it.
            if (delay == 0)
                now_.push_back(info);
            else
                delayed_.emplace(DelayedKey(info.due_ms, info.seq), info);
            idle_.store(false);
            cond_.Signal();
            return;
        }
    }
    delete item;
}

bool CBindThread::IsIdle() {
    common::MutexGuard g(mutex_);
    return QueueEmpty() && !busy_;
}

int CBindThread::GetRunItemCount() {
    common::MutexGuard g(mutex_);
    return static_cast<int>(now_.size() + delayed_.size());
}

const BindItemInfo* CBindThread::Front() const {
    const BindItemInfo* first = now_.empty() ? nullptr : &now_.front();
    const BindItemInfo* later = delayed_.empty() ? nullptr : &delayed_.begin()->second;
    if (first == nullptr)
        return later;
    if (later == nullptr)
        return first;
    return DelayedKey(later->due_ms, later->seq) < DelayedKey(first->due_ms, first->seq) ? later
                                                                                         : first;
}

CBaseRunItem* CBindThread::TakeDueFront() {
    const BindItemInfo* front = loop_.load() ? Front() : nullptr;
    if (front == nullptr || front->due_ms > common::MonotonicMs())
        return nullptr;
    CBaseRunItem* item = front->item;
    if (!now_.empty() && front == &now_.front())
        now_.pop_front();
    else
        delayed_.erase(delayed_.begin());
    busy_ = true;
    idle_.store(false);
    return item;
}

void CBindThread::Run() {
    t_on_worker = true;
    if (!loop_.load())
        return;
    CBaseRunItem* item = nullptr;
    {
        common::MutexGuard g(mutex_);
        if (QueueEmpty()) {
            idle_.store(true);
            timespec deadline =
                common::MonotonicDeadline(common::timings().dispatcher_idle_wait_ms.load());
            cond_.TimeWait(&mutex_, deadline);
            if (QueueEmpty() || !loop_.load())
                return;
        }
        int64_t wait_ms = Front()->due_ms - common::MonotonicMs();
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
        idle_.store(QueueEmpty());
        item = TakeDueFront();
    }
    SkipNextPause();
}
