// Whether every image pool buffer is back in the pool.
#pragma once

namespace kxtest {

// True when no buffer of the process image pool is lent: as many buffers as the
// pool holds can be borrowed without it growing.
bool EveryPoolBufferIsFree();

}  // namespace kxtest
