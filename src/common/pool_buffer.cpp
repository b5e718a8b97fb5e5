/*
 * Borrows memory from BufferMemAllocator and keeps data_ and size_ in step, both set or both zero.
 * A move empties its source, which leaves one holder to call FreeBuf.
 */
#include "common/pool_buffer.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/buffer_pool.h"

PoolBuffer::PoolBuffer(unsigned int size) {
    if (size == 0)
        return;
    data_ = static_cast<uint8_t*>(BufferMemAllocator::Instance()->GetBuf(size));
    size_ = data_ != nullptr ? size : 0;
}

PoolBuffer::PoolBuffer(PoolBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PoolBuffer& PoolBuffer::operator=(PoolBuffer&& other) noexcept {
    if (this != &other) {
        // Returns the buffer held so far, whose pointer the next line overwrites. The self-move
        // test above keeps this from freeing the very buffer being moved.
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

PoolBuffer PoolBuffer::CopyOf(const void* data, size_t size) {
    // Without the upper limit the cast below would wrap: 4294967297 bytes would borrow 1 byte and
    // memcpy would overrun it.
    if (data == nullptr || size == 0 || size > UINT32_MAX)
        return PoolBuffer();
    PoolBuffer buffer(static_cast<unsigned int>(size));
    if (!buffer.empty())
        std::memcpy(buffer.data_, data, size);
    return buffer;
}

void PoolBuffer::Reset() {
    if (data_ != nullptr)
        BufferMemAllocator::Instance()->FreeBuf(data_);
    data_ = nullptr;
    size_ = 0;
}

void PoolBuffer::Truncate(unsigned int size) {
    if (size == 0)
        Reset();
    else if (size < size_)
        size_ = size;
}
