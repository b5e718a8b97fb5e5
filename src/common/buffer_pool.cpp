/*
 * Lends heap buffers and takes them back for reuse. Each of the two singletons passes its requests
 * to its own locked cache, which picks a free entry, lets it grow if needed and marks it lent. A
 * returned address is matched to its entry, which is then kept or freed. Clearing a singleton
 * frees lent buffers too, so loans must be back, and no caller may still use the old pointer.
 */
#include "common/buffer_pool.h"

#include <algorithm>

#include <cstdlib>
#include <mutex>

MemAllocator::~MemAllocator() {
    free(buf_);
}

void* MemAllocator::GetBuf(unsigned int n) {
    // A larger buffer is reused whole and keeps its size: a request for 400 bytes on a 1000-byte
    // buffer leaves size_ at 1000.
    if (buf_ != nullptr && size_ >= n)
        return buf_;
    // Freed before the new allocation, so the two never take up memory together.
    free(buf_);
    buf_ = (n > 0) ? malloc(n) : nullptr;
    size_ = (buf_ != nullptr) ? n : 0;
    return buf_;
}

MemCacheAllocator::~MemCacheAllocator() {
    common::MutexGuard g(mutex_);
    for (MemAllocator* e : entries_)
        delete e;
    entries_.clear();
}

MemAllocator* MemCacheAllocator::GetUnUseMemAlloc() {
    MemAllocator* best = nullptr;
    for (MemAllocator* e : entries_) {
        if (e->GetIsUse() || e->GetBufSize() == 0)
            continue;
        // Taking the largest makes regrowth least likely: with 100, 300 and 200 bytes free, a
        // request for 250 gets the 300. On equal sizes the older entry wins.
        if (best == nullptr || e->GetBufSize() > best->GetBufSize())
            best = e;
    }
    return best;
}

void* MemCacheAllocator::GetBuf(unsigned int n) {
    common::MutexGuard g(mutex_);
    MemAllocator* entry = GetUnUseMemAlloc();
    if (entry == nullptr) {
        // A free entry without a buffer (its last allocation failed) serves before
        // a new one is made.
        for (MemAllocator* e : entries_) {
            if (!e->GetIsUse()) {
                entry = e;
                break;
            }
        }
    }
    if (entry == nullptr) {
        entry = new MemAllocator();
        entries_.push_back(entry);
    }
    void* p = entry->GetBuf(n);
    entry->SetIsUse(p != nullptr);  // a failed loan leaves the entry free
    return p;
}

void MemCacheAllocator::FreeBuf(void* p) {
    if (p == nullptr)
        return;
    MemAllocator* surplus = nullptr;
    {
        common::MutexGuard g(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [p](MemAllocator* e) { return e->GetBuf() == p; });
        if (it == entries_.end())
            return;
        (*it)->SetIsUse(false);
        // After a burst the loans fall back: a few free buffers serve the next
        // results, the rest goes back to the system.
        const auto free_entries = std::count_if(entries_.begin(), entries_.end(),
                                                [](MemAllocator* e) { return !e->GetIsUse(); });
        // The entry just returned is already counted, so the ninth free one is the one removed,
        // whatever its size.
        if (static_cast<size_t>(free_entries) > kKeepFree) {
            surplus = *it;
            entries_.erase(it);
        }
    }
    // Freed after the lock is released, so other loans need not wait for it; null when the entry
    // was kept.
    delete surplus;
}

size_t MemCacheAllocator::EntryCount() {
    common::MutexGuard g(mutex_);
    return entries_.size();
}

namespace {
// One lock guards both singleton pointers. As a function-local static it is built on first use,
// whatever the order of static initialisation.
std::mutex& PoolLock() {
    static std::mutex m;
    return m;
}
}  // namespace

BufferMemAllocator* BufferMemAllocator::buffer_mem_alloc_ = nullptr;

BufferMemAllocator* BufferMemAllocator::Instance() {
    std::lock_guard<std::mutex> g(PoolLock());
    if (buffer_mem_alloc_ == nullptr)
        buffer_mem_alloc_ = new BufferMemAllocator();
    return buffer_mem_alloc_;
}

void BufferMemAllocator::ClearInstance() {
    BufferMemAllocator* old = nullptr;
    {
        std::lock_guard<std::mutex> g(PoolLock());
        old = buffer_mem_alloc_;
        // Cleared under the lock, so a later Instance call makes a new pool instead of returning
        // the one being deleted.
        buffer_mem_alloc_ = nullptr;
    }
    delete old;
}

void* BufferMemAllocator::GetBuf(unsigned int n) {
    // Without this test the cache would lend out a free buffer even for zero bytes.
    if (n == 0)
        return nullptr;
    return cache_.GetBuf(n);
}

void BufferMemAllocator::FreeBuf(void* p) {
    cache_.FreeBuf(p);
}

RGBMemAllocator* RGBMemAllocator::rgb_mem_alloc_ = nullptr;

RGBMemAllocator* RGBMemAllocator::Instance() {
    std::lock_guard<std::mutex> g(PoolLock());
    if (rgb_mem_alloc_ == nullptr)
        rgb_mem_alloc_ = new RGBMemAllocator();
    return rgb_mem_alloc_;
}

void RGBMemAllocator::ClearInstance() {
    RGBMemAllocator* old = nullptr;
    {
        std::lock_guard<std::mutex> g(PoolLock());
        old = rgb_mem_alloc_;
        rgb_mem_alloc_ = nullptr;
    }
    delete old;
}

void* RGBMemAllocator::GetBuf(unsigned int n) {
    return cache_.GetBuf(n);
}

void RGBMemAllocator::FreeBuf(void* p) {
    cache_.FreeBuf(p);
}
