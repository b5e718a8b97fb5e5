/*
 * Borrows one buffer per pool entry, checks whether the entry count rose, and gives the buffers
 * back.
 */
#include "support/pool_check.h"

#include <cstddef>
#include <vector>

#include "common/buffer_pool.h"

namespace kxtest {

bool EveryPoolBufferIsFree() {
    BufferMemAllocator* pool = BufferMemAllocator::Instance();
    const size_t n = pool->cache().EntryCount();
    std::vector<void*> lent;
    for (size_t i = 0; i < n; ++i)
        lent.push_back(pool->GetBuf(1));
    // Counted while all n are still borrowed, since returning them first would prove nothing.
    const bool free = pool->cache().EntryCount() == n;
    for (void* p : lent)
        pool->FreeBuf(p);
    return free;
}

}  // namespace kxtest
