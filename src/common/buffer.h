// A shared holder of one libevent byte buffer: the connection's read buffer,
// handed to the frame codec. Releasing the last holder frees the byte buffer.
#pragma once

#include <cstddef>
#include <memory>

struct evbuffer;

namespace common {

class Buffer {
  public:
    Buffer();  // a new, empty byte buffer
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    evbuffer* get() const { return buf_; }
    bool valid() const { return buf_ != nullptr; }
    size_t Length() const;
    bool Append(const void* data, size_t length);
    // Copies up to length bytes starting at offset without removing them; the count copied.
    size_t Peek(size_t offset, void* out, size_t length) const;
    // Removes up to length bytes from the front into out; the count removed.
    size_t Remove(void* out, size_t length);
    void Drain(size_t length);
    // The offset of the first occurrence of what[0..length) at or after from, or -1.
    long Find(const char* what, size_t length, size_t from) const;

  private:
    evbuffer* buf_;
};

using BufferPtr = std::shared_ptr<Buffer>;

}  // namespace common
