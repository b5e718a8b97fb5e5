// malloc replaced in the benchmark executable only. operator new, std::string
// and the library's pools all come through here; calloc, realloc and free stay
// the C library's own (the same allocator underneath).
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t size);

namespace {
std::atomic<uint64_t> g_8k{0};
std::atomic<uint64_t> g_64k{0};
}  // namespace

extern "C" void* malloc(size_t size) {
    if (size >= 8192) {
        g_8k.fetch_add(1, std::memory_order_relaxed);
        if (size >= 65536)
            g_64k.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_malloc(size);
}

namespace kxbench {

AllocCounts LargeAllocations() {
    AllocCounts c;
    c.at_least_8k = g_8k.load();
    c.at_least_64k = g_64k.load();
    return c;
}

}  // namespace kxbench
