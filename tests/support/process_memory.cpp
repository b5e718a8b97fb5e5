/*
 * Reads and resets this process's memory figures through two Linux files under /proc/self.
 */
#include "support/process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxtest {

long StatusKb(const char* name) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        // The colon must follow at once, so that "VmR" does not match the "VmRSS" line.
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

bool ResetPeakResident() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Anything but one written byte counts as a refusal by the kernel.
    const bool done = write(fd, "5", 1) == 1;
    close(fd);
    return done;
}

}  // namespace kxtest
