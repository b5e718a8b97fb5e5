// This process's resident size, for memory figures of slow tests.
#pragma once

namespace kxtest {

// A /proc/self/status value in kB ("VmRSS", "VmHWM"); -1 when unreadable.
long StatusKb(const char* name);
// Sets the peak resident size (VmHWM) to the present one, so that a later peak
// is measured from here; false where the kernel does not offer it.
bool ResetPeakResident();

}  // namespace kxtest
