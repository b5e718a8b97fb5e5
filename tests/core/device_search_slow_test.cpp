// The device search with its production timings: an interface that appears
// during a search is joined at the next 8-second pass, and a stop waits for the
// 4-second receive wait at most.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "core/device_finder_manage.h"
#include "support/net_namespace.h"
#include "support/wait_until.h"

namespace {

using kxsdk::core::DeviceFinderManage;
using kxsdk::core::MultiRecv;

// Runs one search with the default timings in a private network namespace, adds a loopback alias
// while the search is going, and polls the receiver's interface list until the alias shows up as
// joined. The body stores its results in locals captured by reference, and they are judged after
// the namespace run returns, since a skipped run leaves nothing to judge. This callback drops what
// it is told, because the test looks at interface states alone.
void Ignore(const char*, const char*, unsigned short, unsigned short, unsigned int, unsigned int,
            void*) {}

// Sets an IPv4 address through SIOCSIFADDR. A label such as "lo:9" makes an alias, so lo itself
// keeps 127.0.0.1. The zeroed ifreq keeps a cut label terminated.
bool AddLoopbackAlias(const char* label, const char* dotted) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, label, IFNAMSIZ - 1);
    auto* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &sin->sin_addr);
    const bool ok = fd >= 0 && ioctl(fd, SIOCSIFADDR, &ifr) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

TEST(DeviceSearchSlow, JoinsANewInterfaceAtTheNextPassAndStopsWithinTheWait) {
    common::test_hook::reset_timings();
    bool joined = false;
    std::chrono::steady_clock::duration stop_took{};
    std::string why;
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            MultiRecv& receiver = DeviceFinderManage::GetInstance()->lpr_finder().receiver();
            ASSERT_EQ(KXLPRClient_StartFindDevice(&Ignore, nullptr), 0);
            // The first pass is over before the interface appears.
            ASSERT_TRUE(kxtest::WaitUntil([&] { return !receiver.Interfaces().empty(); }));
            ASSERT_TRUE(AddLoopbackAlias("lo:9", "127.0.0.9"));
            in_addr alias{};
            inet_pton(AF_INET, "127.0.0.9", &alias);
            joined = kxtest::WaitUntil(
                [&] {
                    for (const MultiRecv::NetworkInterfaceState& e : receiver.Interfaces()) {
                        // State 1 lasts until the following pass, which marks an entry it had
                        // joined before as 0, so the poll has to look in between.
                        if (e.address == alias.s_addr && e.state == 1)
                            return true;
                    }
                    return false;
                },
                std::chrono::seconds(15));
            const auto begin = std::chrono::steady_clock::now();
            KXLPRClient_StopFindDevice();
            stop_took = std::chrono::steady_clock::now() - begin;
        },
        {}, &why);
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    EXPECT_TRUE(joined);
    // The 4-second receive wait plus two seconds for scheduling.
    EXPECT_LT(stop_took, std::chrono::seconds(6));
}

}  // namespace
