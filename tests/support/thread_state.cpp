#include "support/thread_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/wait_until.h"

namespace kxtest {

namespace {

// The state letter after the name in /proc/self/task/<tid>/stat; 0 when unreadable.
char ThreadState(int tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');  // the name may hold spaces and brackets
    if (close == std::string::npos || close + 2 >= line.size())
        return 0;
    return line[close + 2];
}

}  // namespace

int ThisThreadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

bool WaitUntilAsleep(int tid, std::chrono::milliseconds timeout) {
    return WaitUntil([tid] { return ThreadState(tid) == 'S'; }, timeout);
}

}  // namespace kxtest
