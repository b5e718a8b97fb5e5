// Process-wide pools of image buffers. Parsers copy pushed images into a lent
// buffer and the run item that delivers them gives it back; buffers are never
// shrunk or freed before shut-down, so after warm-up a copy costs no allocation.
#pragma once

#include <cstdint>
#include <vector>

#include "common/mutex.h"

// One heap buffer that only grows.
class MemAllocator {
  public:
    MemAllocator() = default;
    ~MemAllocator();
    MemAllocator(const MemAllocator&) = delete;
    MemAllocator& operator=(const MemAllocator&) = delete;

    // The current buffer when it holds at least n bytes; else a new buffer of
    // exactly n bytes (old contents not kept), or null (size 0) when out of memory.
    void* GetBuf(unsigned int n);
    void* GetBuf() const { return buf_; }
    unsigned int GetBufSize() const { return size_; }
    void SetIsUse(bool in_use) { in_use_ = in_use; }
    bool GetIsUse() const { return in_use_; }

  private:
    void* buf_ = nullptr;
    unsigned int size_ = 0;
    bool in_use_ = false;
};

// A locked list of entries in creation order.
class MemCacheAllocator {
  public:
    // Free buffers kept for the next loans; one returned beyond them is freed.
    static constexpr size_t kKeepFree = 8;

    MemCacheAllocator() = default;
    ~MemCacheAllocator();
    MemCacheAllocator(const MemCacheAllocator&) = delete;
    MemCacheAllocator& operator=(const MemCacheAllocator&) = delete;

    // Lends the largest free buffer, grown to n bytes when smaller.
    void* GetBuf(unsigned int n);
    // Returns a lent buffer; an address never lent changes nothing.
    void FreeBuf(void* p);
    size_t EntryCount();

  private:
    MemAllocator* GetUnUseMemAlloc();  // lock held

    std::vector<MemAllocator*> entries_;
    common::Mutex mutex_;
};

class BufferMemAllocator {
  public:
    static BufferMemAllocator* Instance();
    static void ClearInstance();

    void* GetBuf(unsigned int n);  // null for n = 0
    void FreeBuf(void* p);
    MemCacheAllocator& cache() { return cache_; }

  private:
    BufferMemAllocator() = default;
    static BufferMemAllocator* buffer_mem_alloc_;
    MemCacheAllocator cache_;
};

// A second pool of the same kind, made on demand.
class RGBMemAllocator {
  public:
    static RGBMemAllocator* Instance();
    static void ClearInstance();

    void* GetBuf(unsigned int n);
    void FreeBuf(void* p);
    MemCacheAllocator& cache() { return cache_; }

  private:
    RGBMemAllocator() = default;
    static RGBMemAllocator* rgb_mem_alloc_;
    MemCacheAllocator cache_;
};
