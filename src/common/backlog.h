// What one session has queued for its callbacks: results (every push or
// fetched record handed to a callback) and their bytes. A result counts from
// the moment it is queued until its run item is gone (run or dropped), through
// the ticket the item holds.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "common/cond.h"
#include "common/mutex.h"

namespace common {

// How full a backlog is, for the reader that fills it (in rising order).
enum class BacklogLevel {
    kHalved,   // at half the bound or less: a paused reader reads again
    kFilling,  // past half, below the bound
    kFull,     // at the bound: read only what a call already sent waits for
    kCeiling,  // at twice the bound: no new call goes out; a sent one still reads on
    kLimit,    // at the byte limit: read nothing, for anyone
};

// The byte limit of a backlog whose byte bound is max_bytes.
constexpr size_t BacklogLimitOf(size_t max_bytes) {
    return max_bytes / 4 * 9;
}

class Backlog {
  public:
    static constexpr size_t kMaxResults = 256;
    static constexpr size_t kMaxBytes = size_t{64} * 1024 * 1024;
    // Past the ceiling a sent call's reader stops at the limit, two and a quarter
    // times the byte bound, each result weighing its bytes and this much more
    // (its own keeping costs memory too), however small or many the results.
    static constexpr size_t kResultCharge = 4096;
    static constexpr size_t LimitOf(size_t max_bytes) { return BacklogLimitOf(max_bytes); }
    static constexpr size_t kLimitBytes = BacklogLimitOf(kMaxBytes);

    struct Bounds {
        size_t results = kMaxResults;
        size_t bytes = kMaxBytes;
        size_t result_charge = kResultCharge;
    };

    // drained: called (on the thread that ends a result) each time a result ends
    // while the backlog is at half its bound or less, and when one takes it
    // below its limit or its ceiling.
    explicit Backlog(std::function<void()> drained = nullptr);
    Backlog(std::function<void()> drained, Bounds bounds);

    // At the bound, the producer stops taking more until the backlog has halved.
    bool Full() const;
    bool Halved() const;
    BacklogLevel Level() const;
    // For a producer that can wait (one that is not reading a channel): at the
    // bound, blocks until the backlog has halved.
    void WaitForRoom();
    size_t Results() const { return results_.load(); }
    size_t Bytes() const { return bytes_.load(); }

  private:
    friend class BacklogTicket;
    void Add(size_t bytes);
    void Remove(size_t bytes);
    BacklogLevel LevelOf(size_t results, size_t bytes) const;

    const std::function<void()> drained_;
    const size_t max_results_;
    const size_t max_bytes_;
    const size_t result_charge_;
    std::atomic<size_t> results_{0};
    std::atomic<size_t> bytes_{0};
    std::atomic<int> waiters_{0};
    common::Mutex wait_mutex_;
    common::Cond room_;
};

// One queued result; move-only, ends the result when destroyed.
class BacklogTicket {
  public:
    BacklogTicket() = default;
    BacklogTicket(std::shared_ptr<Backlog> backlog, size_t bytes);
    ~BacklogTicket() { Reset(); }
    BacklogTicket(BacklogTicket&& other) noexcept = default;
    BacklogTicket& operator=(BacklogTicket&& other) noexcept;
    BacklogTicket(const BacklogTicket&) = delete;
    BacklogTicket& operator=(const BacklogTicket&) = delete;

    void Reset();
    const Backlog* owner() const { return backlog_.get(); }

  private:
    std::shared_ptr<Backlog> backlog_;
    size_t bytes_ = 0;
};

}  // namespace common
