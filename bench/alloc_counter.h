// Counts heap allocations of image size made anywhere in the process: the
// driver replaces malloc with a counting front of the C library's allocator.
#pragma once

#include <cstdint>

namespace kxbench {

struct AllocCounts {
    uint64_t at_least_8k = 0;
    uint64_t at_least_64k = 0;
};
AllocCounts LargeAllocations();

}  // namespace kxbench
