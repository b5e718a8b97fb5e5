// The process-wide allocator of session handles, shared by every session kind.
// A handle is non-zero, within 1..0x7FFFFFFF (harmless as an int and after sign
// extension to long) and unique among the handles held at the same time.
#pragma once

namespace kxsdk {
namespace session {

class HandleAllocator {
  public:
    // A free handle, now held by the caller; 0 when none is free.
    static int Acquire();
    // Gives a held handle back; 0 and handles not held do nothing.
    static void Release(int handle);
    static bool IsHeld(int handle);
};

}  // namespace session
}  // namespace kxsdk
