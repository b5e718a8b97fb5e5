#include "session/lpr_device/white_list/lost_plate_ids.h"

#include <algorithm>

namespace kxsdk {
namespace session {

bool LostPlateIds::QueueGap(int up_to, bool through, const std::set<int>* skip) {
    common::MutexGuard guard(mutex_);
    if (last_ == -1 || up_to <= last_)
        return true;
    const long long first = static_cast<long long>(last_) + 1;
    const long long stop = through ? up_to : static_cast<long long>(up_to) - 1;
    const long long gap = stop >= first ? stop - first + 1 : 0;
    last_ = up_to;
    if (gap > static_cast<long long>(kMaxIds - ids_.size()))
        return false;
    for (long long id = first; id <= stop; ++id)
        if (skip == nullptr || skip->count(static_cast<int>(id)) == 0)
            ids_.push_back(static_cast<int>(id));
    return true;
}

void LostPlateIds::Remove(int id) {
    common::MutexGuard guard(mutex_);
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end())
        return;
    ids_.erase(it);
    left_out_.erase(id);
}

void LostPlateIds::RemoveAll(const std::set<int>& ids) {
    common::MutexGuard guard(mutex_);
    ids_.erase(std::remove_if(ids_.begin(), ids_.end(), [&](int id) { return ids.count(id) != 0; }),
               ids_.end());
    for (int id : ids)
        left_out_.erase(id);
}

std::vector<int> LostPlateIds::Oldest(size_t n) {
    common::MutexGuard guard(mutex_);
    return std::vector<int>(ids_.begin(),
                            ids_.begin() + static_cast<long>(std::min(n, ids_.size())));
}

std::vector<int> LostPlateIds::LeftOut(const std::vector<int>& asked,
                                       const std::set<int>& returned) {
    std::set<int> missing;
    for (int id : asked)
        if (returned.count(id) == 0)
            missing.insert(id);
    std::vector<int> dropped;
    if (missing.empty())
        return dropped;
    common::MutexGuard guard(mutex_);
    std::deque<int> kept;
    std::vector<int> behind;
    for (int id : ids_) {
        // Only the first entry of an id moves.
        if (missing.erase(id) == 0) {
            kept.push_back(id);
            continue;
        }
        if (++left_out_[id] < kMaxLeftOut) {
            behind.push_back(id);
            continue;
        }
        left_out_.erase(id);
        dropped.push_back(id);
    }
    kept.insert(kept.end(), behind.begin(), behind.end());
    ids_.swap(kept);
    return dropped;
}

std::vector<int> LostPlateIds::All() {
    common::MutexGuard guard(mutex_);
    return std::vector<int>(ids_.begin(), ids_.end());
}

int LostPlateIds::Last() {
    common::MutexGuard guard(mutex_);
    return last_;
}

void LostPlateIds::SetLast(int id) {
    common::MutexGuard guard(mutex_);
    last_ = id;
}

}  // namespace session
}  // namespace kxsdk
