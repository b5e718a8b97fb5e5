// The ids of camera records a white-list module knows it missed, and the
// newest record id it knows of. One small lock of its own, never held while
// waiting on the camera: the event-loop thread adds to it for every pushed
// plate.
#pragma once

#include <cstddef>
#include <deque>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/mutex.h"

namespace kxsdk {
namespace session {

class LostPlateIds {
  public:
    // Ids queued at most; a bigger gap is not queued and the last id moves on
    // (the module re-synchronises on the newest id).
    static constexpr size_t kMaxIds = 10000;
    // Answers an id may be left out of before it is dropped: the store holds
    // no such record (deleted, or never written).
    static constexpr int kMaxLeftOut = 3;

    // While the last id is unknown (-1) nothing is queued. Queues the ids
    // after the last one up to up_to (without it, or with it when through)
    // and makes up_to the last id when it is greater. False when the gap was
    // too big to queue. Ids in skip (already handed over) are not queued.
    bool QueueGap(int up_to, bool through, const std::set<int>* skip = nullptr);
    // Only the id itself leaves the queue: another id is still missing.
    void Remove(int id);
    void RemoveAll(const std::set<int>& ids);
    // The oldest n ids, oldest first.
    std::vector<int> Oldest(size_t n);
    // A fetch for asked was answered with the records of returned. Each asked
    // id still queued that the answer left out goes behind the ids not yet
    // asked, so that the next fetch asks for others first; one left out
    // kMaxLeftOut times leaves the queue. Gives the ids that left.
    std::vector<int> LeftOut(const std::vector<int>& asked, const std::set<int>& returned);
    std::vector<int> All();
    int Last();
    void SetLast(int id);

  private:
    common::Mutex mutex_;
    int last_ = -1;
    std::deque<int> ids_;
    std::unordered_map<int, int> left_out_;  // answers each queued id was left out of
};

}  // namespace session
}  // namespace kxsdk
