/*
 * Puts a fixed set of worker threads and one timer thread behind a shared process-wide instance.
 * Callers give a run item to a worker chosen by index or bind a periodic callback to the timer,
 * and the calls go straight on to those objects, which exist from construction. Start and Stop
 * change the running state under one mutex, which binding and dropping items do not take.
 */
#include "common/multi_dispatch.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/log.h"
#include "common/settings.h"

std::shared_ptr<CMultiDispatch> CMultiDispatch::Multi_Dispatch_;

namespace {
// A function-local static is built on first use, so the lock is ready even for a caller that runs
// during static initialisation.
std::mutex& InstanceLock() {
    static std::mutex m;
    return m;
}
}  // namespace

CMultiDispatch::CMultiDispatch() {
    for (auto& w : workers_)
        w = std::make_shared<CBindThread>();
    timer_ = std::make_shared<CTimerThread>();
}

CMultiDispatch::~CMultiDispatch() {
    Stop();
}

std::shared_ptr<CMultiDispatch> CMultiDispatch::GetInstance() {
    std::lock_guard<std::mutex> g(InstanceLock());
    if (!Multi_Dispatch_)
        Multi_Dispatch_ = std::make_shared<CMultiDispatch>();
    return Multi_Dispatch_;
}

void CMultiDispatch::ClearInstance() {
    // Anyone still holding the old pointer keeps that instance alive. The next GetInstance makes a
    // new one, which needs its own Start.
    std::shared_ptr<CMultiDispatch> old;
    {
        std::lock_guard<std::mutex> g(InstanceLock());
        old.swap(Multi_Dispatch_);
    }
    // Released outside the process lock: the last release stops the threads.
}

bool CMultiDispatch::Start() {
    common::MutexGuard g(mutex_);
    // False also means already running, not only a failed start.
    if (started_)
        return false;
    int started_workers = 0;
    for (; started_workers < kWorkerCount; ++started_workers) {
        if (!workers_[started_workers]->Start())
            break;
    }
    // The timer is tried only after every worker has started. On failure just the workers that did
    // start are stopped, and started_ stays false.
    if (started_workers < kWorkerCount || !timer_->Start()) {
        KXLOG_GLOBAL << "CMultiDispatch start failed.";
        for (int i = 0; i < started_workers; ++i)
            workers_[i]->Stop();
        return false;
    }
    started_ = true;
    return true;
}

bool CMultiDispatch::AllIdle() {
    return std::all_of(std::begin(workers_), std::end(workers_),
                       [](const std::shared_ptr<CBindThread>& w) { return w->IsIdle(); });
}

void CMultiDispatch::Stop() {
    common::MutexGuard g(mutex_);
    if (!started_)
        return;
    const auto bound = std::chrono::milliseconds(common::timings().dispatcher_stop_wait_ms.load());
    const auto begin = std::chrono::steady_clock::now();
    // Checks every 5 ms until the workers are idle or the bound has passed. The mutex is held
    // throughout, so Start and IsStarted wait too, and the timer keeps running until the workers
    // have stopped.
    while (!AllIdle() && std::chrono::steady_clock::now() - begin < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    size_t dropped = 0;
    for (auto& w : workers_) {
        w->Stop();
        dropped += w->DroppedAtStop();
    }
    timer_->Stop();
    started_ = false;
    if (dropped > 0)
        KXLOG_GLOBAL << "CMultiDispatch stop: " << dropped << " queued items dropped";
}

size_t CMultiDispatch::DropItemsOf(const common::Backlog* owner) {
    size_t dropped = 0;
    for (auto& w : workers_)
        dropped += w->DropItemsOf(owner);
    return dropped;
}

bool CMultiDispatch::IsStarted() {
    common::MutexGuard g(mutex_);
    return started_;
}

int CMultiDispatch::BindRunItem(CBaseRunItem* item, int delay_seconds, int worker) {
    // A refused index returns before the item is passed on, so the caller still has it to deal
    // with.
    if (worker < 0 || worker >= kWorkerCount)
        return -1;
    workers_[worker]->BindRunItem(item, delay_seconds);
    return 0;
}

int CMultiDispatch::BindRunItem(std::unique_ptr<CBaseRunItem> item, int delay_seconds, int worker) {
    if (worker < 0 || worker >= kWorkerCount)
        return -1;
    // Released only after the index check: a refused item is destroyed with the parameter, an
    // accepted one goes to the worker as a plain pointer.
    workers_[worker]->BindRunItem(item.release(), delay_seconds);
    return 0;
}

int CMultiDispatch::BindTimerItem(unsigned int period_ms, std::function<void()> callback) {
    return timer_->BindTimerItem(period_ms, std::move(callback));
}

int CMultiDispatch::BindTimerItem(unsigned int period_ms, TimerFunc func, void* arg) {
    return timer_->BindTimerItem(period_ms, func, arg);
}

void CMultiDispatch::UnbindTimerItem(int id) {
    timer_->UnbindTimerItem(id);
}
