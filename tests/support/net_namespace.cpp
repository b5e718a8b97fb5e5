/*
 * Starts a thread, moves it alone into a new network namespace, configures lo there through ioctls
 * and runs the body on it. The setup goes from interface flags to alias addresses to the multicast
 * route and ends at the first failure, whose errno text travels back to the caller. The caller
 * waits in join throughout, so what the thread captures by reference stays alive.
 */
#include "support/net_namespace.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace kxtest {

namespace {

// Reads errno, so it has to run right after the failed call, before close or another call can
// change it.
std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool SetAddress(int fd, const char* ifname, unsigned long request, const char* dotted) {
    ifreq ifr{};
    // Copies at most IFNAMSIZ - 1 characters into a zeroed struct, so the name stays terminated.
    std::strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    auto* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &sin->sin_addr);
    return ioctl(fd, request, &ifr) == 0;
}

// lo up with multicast, the extra addresses as aliases, and the multicast route.
bool SetUp(const std::vector<std::string>& extra, std::string* why) {
    // Carries no traffic and only serves as a handle for the ioctls. A socket belongs to the
    // namespace it was opened in, so this must run after unshare, on the same thread.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = Errno("socket");
        return false;
    }
    bool ok = false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that the two new ones are added and the rest kept.
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) != 0) {
        *why = Errno("SIOCGIFFLAGS");
    } else {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_MULTICAST);
        if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0) {
            *why = Errno("SIOCSIFFLAGS");
        } else {
            ok = true;
            for (size_t i = 0; ok && i < extra.size(); ++i) {
                // Numbered from 1, so extra[0] becomes lo:1. Setting the address on plain lo would
                // replace its own instead of adding one.
                const std::string alias = "lo:" + std::to_string(i + 1);
                // The address comes first because it creates the alias that the netmask is then
                // set on.
                if (!SetAddress(fd, alias.c_str(), SIOCSIFADDR, extra[i].c_str()) ||
                    !SetAddress(fd, alias.c_str(), SIOCSIFNETMASK, "255.0.0.0")) {
                    *why = Errno("alias address");
                    ok = false;
                }
            }
            if (ok) {
                rtentry rt{};
                auto* dst = reinterpret_cast<sockaddr_in*>(&rt.rt_dst);
                auto* mask = reinterpret_cast<sockaddr_in*>(&rt.rt_genmask);
                dst->sin_family = AF_INET;
                mask->sin_family = AF_INET;
                inet_pton(AF_INET, "224.0.0.0", &dst->sin_addr);
                inet_pton(AF_INET, "240.0.0.0", &mask->sin_addr);
                rt.rt_flags = RTF_UP;
                char dev[] = "lo";
                rt.rt_dev = dev;
                // EEXIST means the route is already there, which is as good as adding it.
                if (ioctl(fd, SIOCADDRT, &rt) != 0 && errno != EEXIST) {
                    *why = Errno("SIOCADDRT");
                    ok = false;
                }
            }
        }
    }
    close(fd);
    return ok;
}

}  // namespace

bool RunInPrivateNetNamespace(const std::function<void()>& body,
                              const std::vector<std::string>& extra_loopback_addresses,
                              std::string* why) {
    // ran and reason need no lock: the thread writes them, and they are read only after the join.
    bool ran = false;
    std::string reason;
    // The namespace belongs to this thread only; it goes away with the thread.
    std::thread t([&] {
        // Needs the CAP_SYS_ADMIN capability; without it the call fails and the caller gets false
        // with the reason.
        if (unshare(CLONE_NEWNET) != 0) {
            reason = Errno("unshare(CLONE_NEWNET)");
            return;
        }
        if (!SetUp(extra_loopback_addresses, &reason))
            return;
        // Set before the body runs, so true means that the body was started and says nothing about
        // how its checks went.
        ran = true;
        body();
    });
    t.join();
    // why may be null, and it is left untouched on success.
    if (!ran && why)
        *why = reason;
    return ran;
}

}  // namespace kxtest
