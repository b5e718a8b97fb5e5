/*
 * Wraps a libevent evbuffer so that a failed allocation or call shows up as an empty result: zero
 * bytes, false or -1. Peek and Find work from a checked offset and leave the contents in place,
 * while Remove and Drain consume from the front.
 */
#include "common/buffer.h"

#include <event2/buffer.h>

namespace common {

Buffer::Buffer() : buf_(evbuffer_new()) {}

Buffer::~Buffer() {
    if (buf_)
        evbuffer_free(buf_);
}

size_t Buffer::Length() const {
    return buf_ ? evbuffer_get_length(buf_) : 0;
}

bool Buffer::Append(const void* data, size_t length) {
    return buf_ && evbuffer_add(buf_, data, length) == 0;
}

size_t Buffer::Peek(size_t offset, void* out, size_t length) const {
    if (!buf_ || offset >= Length() || length == 0)
        return 0;
    evbuffer_ptr pos;
    if (evbuffer_ptr_set(buf_, &pos, offset, EVBUFFER_PTR_SET) != 0)
        return 0;
    ev_ssize_t n = evbuffer_copyout_from(buf_, &pos, out, length);
    // A failed copy returns -1, which must not be cast to a huge size_t.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t Buffer::Remove(void* out, size_t length) {
    if (!buf_ || length == 0)
        return 0;
    int n = evbuffer_remove(buf_, out, length);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void Buffer::Drain(size_t length) {
    if (buf_)
        evbuffer_drain(buf_, length);
}

long Buffer::Find(const char* what, size_t length, size_t from) const {
    if (!buf_ || from >= Length())
        return -1;
    evbuffer_ptr start;
    if (evbuffer_ptr_set(buf_, &start, from, EVBUFFER_PTR_SET) != 0)
        return -1;
    evbuffer_ptr at = evbuffer_search(buf_, what, length, &start);
    // The offset counts from the front of the buffer, not from the search start: a match at 10
    // searched from 4 gives 10.
    return at.pos < 0 ? -1 : static_cast<long>(at.pos);
}

}  // namespace common
