/*
 * Counts queued results and their bytes in atomics and grades the totals against the bounds. A
 * ticket adds its share when made and takes it back through Remove when it ends. Remove wakes
 * producers blocked in WaitForRoom and calls drained_ so that a paused reader can go on. The mutex
 * guards only the waiting, not the counters.
 */
#include "common/backlog.h"

#include <utility>

namespace common {

Backlog::Backlog(std::function<void()> drained) : Backlog(std::move(drained), Bounds()) {}

Backlog::Backlog(std::function<void()> drained, Bounds bounds)
    : drained_(std::move(drained)),
      max_results_(bounds.results),
      max_bytes_(bounds.bytes),
      result_charge_(bounds.result_charge) {}

bool Backlog::Full() const {
    return results_.load() >= max_results_ || bytes_.load() >= max_bytes_;
}

bool Backlog::Halved() const {
    return results_.load() <= max_results_ / 2 && bytes_.load() <= max_bytes_ / 2;
}

BacklogLevel Backlog::Level() const {
    return LevelOf(results_.load(), bytes_.load());
}

BacklogLevel Backlog::LevelOf(size_t results, size_t bytes) const {
    // Tested from the highest level down, as a backlog at the limit can also meet the tests below.
    // With the default bounds, 512 results add 2 MiB of charge, so 142 MiB of bytes reach the 144
    // MiB limit.
    if (bytes + results * result_charge_ >= LimitOf(max_bytes_))
        return BacklogLevel::kLimit;
    if (results >= 2 * max_results_ || bytes >= 2 * max_bytes_)
        return BacklogLevel::kCeiling;
    if (results >= max_results_ || bytes >= max_bytes_)
        return BacklogLevel::kFull;
    if (results <= max_results_ / 2 && bytes <= max_bytes_ / 2)
        return BacklogLevel::kHalved;
    return BacklogLevel::kFilling;
}

void Backlog::Add(size_t bytes) {
    ++results_;
    bytes_ += bytes;
}

void Backlog::WaitForRoom() {
    if (!Full())
        return;
    common::MutexGuard g(wait_mutex_);
    // Counted before the backlog is looked at, as Remove does the reverse: a
    // result that ends meanwhile either is seen here or sees the waiter.
    ++waiters_;
    while (!Halved())
        room_.Wait(&wait_mutex_);
    --waiters_;
}

void Backlog::Remove(size_t bytes) {
    // fetch_sub returns the old values, which show whether this removal crossed a level.
    const size_t results_before = results_.fetch_sub(1);
    const size_t bytes_before = bytes_.fetch_sub(bytes);
    if (!Halved()) {
        // Below the limit a reader stopped there goes on for a sent call; below
        // the ceiling a call held back goes out.
        const BacklogLevel before = LevelOf(results_before, bytes_before);
        if (before >= BacklogLevel::kCeiling && drained_ && Level() < before)
            drained_();
        return;
    }
    if (waiters_.load() > 0) {
        // With the lock held, a counted waiter is either already waiting or has yet to test
        // Halved, so the broadcast cannot fall between the two.
        common::MutexGuard g(wait_mutex_);
        room_.Broadcast();
    }
    if (drained_)
        drained_();
}

BacklogTicket::BacklogTicket(std::shared_ptr<Backlog> backlog, size_t bytes)
    : backlog_(std::move(backlog)), bytes_(bytes) {
    if (backlog_)
        backlog_->Add(bytes_);
}

BacklogTicket& BacklogTicket::operator=(BacklogTicket&& other) noexcept {
    if (this != &other) {
        // The result held so far ends first; other is left without a backlog, so its destructor
        // removes nothing.
        Reset();
        backlog_ = std::move(other.backlog_);
        bytes_ = other.bytes_;
    }
    return *this;
}

void BacklogTicket::Reset() {
    if (backlog_)
        backlog_->Remove(bytes_);
    backlog_.reset();
    bytes_ = 0;
}

}  // namespace common
