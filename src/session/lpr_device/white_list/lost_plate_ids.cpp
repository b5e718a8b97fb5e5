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
    if (it != ids_.end())
        ids_.erase(it);
}

void LostPlateIds::RemoveAll(const std::set<int>& ids) {
    common::MutexGuard guard(mutex_);
    ids_.erase(std::remove_if(ids_.begin(), ids_.end(), [&](int id) { return ids.count(id) != 0; }),
               ids_.end());
}

std::vector<int> LostPlateIds::Oldest(size_t n) {
    common::MutexGuard guard(mutex_);
    return std::vector<int>(ids_.begin(),
                            ids_.begin() + static_cast<long>(std::min(n, ids_.size())));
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
