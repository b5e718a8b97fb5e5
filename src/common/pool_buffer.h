// A buffer lent by the image pool (BufferMemAllocator) that goes back to it
// exactly once: when its holder is destroyed, run or dropped, or on Reset.
// Move-only; this is what a run item holds instead of a bare pointer.
#pragma once

#include <cstddef>
#include <cstdint>

class PoolBuffer {
  public:
    PoolBuffer() = default;
    // Lends size bytes; empty for 0 bytes or when out of memory.
    explicit PoolBuffer(unsigned int size);
    ~PoolBuffer() { Reset(); }
    PoolBuffer(PoolBuffer&& other) noexcept;
    PoolBuffer& operator=(PoolBuffer&& other) noexcept;
    PoolBuffer(const PoolBuffer&) = delete;
    PoolBuffer& operator=(const PoolBuffer&) = delete;

    // A lent copy of size bytes of data; empty when nothing could be lent.
    static PoolBuffer CopyOf(const void* data, size_t size);

    uint8_t* data() const { return data_; }
    unsigned int size() const { return size_; }  // 0 when empty
    bool empty() const { return data_ == nullptr; }

    // Gives the buffer back now; the holder is empty afterwards.
    void Reset();
    // Only the first size bytes are content from now on (a buffer filled in
    // place with less than it was lent for); 0 gives it back. A size above the
    // current one changes nothing.
    void Truncate(unsigned int size);

  private:
    uint8_t* data_ = nullptr;
    unsigned int size_ = 0;
};
