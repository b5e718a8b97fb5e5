/*
 * Searches for devices by UDP multicast and passes received datagrams to a callback.
 * StartFindDevice stores the parameters and starts the worker; Run then opens a socket, joins the
 * group on the network interfaces, sends the search text and waits for answers in a select loop,
 * renewing the memberships from time to time. The descriptor in socket_ is shared between threads:
 * whoever swaps it for -1 is the one to close it. The interface list is guarded by its own mutex.
 */
#include "core/multi_recv.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/log.h"
#include "common/settings.h"

namespace kxsdk {
namespace core {

// The worker uses members of this object, so it has to end before they are destroyed.
MultiRecv::~MultiRecv() {
    StopFindDevice();
}

bool MultiRecv::StartFindDevice(const char* group, int port, const char* search_text,
                                MultiRecvCallBack callback, void* user) {
    // A running search is ended first, so that Run does not read the parameters while they change.
    if (IsRun())
        StopFindDevice();
    param_.group = group != nullptr ? group : "";
    param_.search_text = search_text != nullptr ? search_text : "";
    port_ = port;
    callback_ = callback;
    user_ = user;
    failing_ = false;
    // Must be reset before Start; left over from an earlier Exit, it would end each back-off wait
    // at once.
    exiting_ = false;
    return Start();
}

void MultiRecv::StopFindDevice() {
    if (IsRun())
        Stop();
    // Run may have closed the socket already. The exchange hands the descriptor to one side only,
    // so it is not closed twice.
    const int fd = socket_.exchange(-1);
    if (fd >= 0)
        close(fd);
}

void MultiRecv::Exit() {
    {
        // The flag changes under the back-off mutex, so a waiter that has just tested it but is
        // not yet asleep cannot miss the wake-up.
        common::MutexGuard g(backoff_.mutex());
        exiting_ = true;
    }
    backoff_.WakeUp();
}

// Does nothing without an open socket. The destination is the group address set by OpenSocket, and
// a failed send is not reported.
void MultiRecv::SendData(const char* data, int length) {
    const int fd = socket_.load();
    if (fd < 0 || data == nullptr || length <= 0)
        return;
    sendto(fd, data, static_cast<size_t>(length), 0, reinterpret_cast<const sockaddr*>(&dest_addr_),
           sizeof dest_addr_);
}

// Counts each failure but prints only the first of a streak. A successful OpenSocket or a new
// StartFindDevice ends the streak.
void MultiRecv::ReportOnce(const char* text) {
    // A streak of failures is reported once, not at every retry.
    socket_failures_++;
    if (!failing_)
        std::cerr << text << std::endl;
    failing_ = true;
}

// Pauses after a failed open; the predicate lets Exit cut the pause short.
void MultiRecv::BackOff() {
    backoff_.WaitFor(common::timings().search_retry_backoff_ms.load(),
                     [this] { return exiting_.load(); });
}

// Returns a bound socket or -1, closing the descriptor on the error paths. The caller has to store
// it in socket_ and join the group.
int MultiRecv::OpenSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ReportOnce("socket creating err in udptalk");
        return -1;
    }
    const int on = 1;
    // Has to come before bind, to let several searchers on one host share the port.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) {
        ReportOnce("SO_REUSEADDR error");
        close(fd);
        return -1;
    }
    bind_addr_ = sockaddr_in{};
    bind_addr_.sin_family = AF_INET;
    bind_addr_.sin_addr.s_addr = htonl(INADDR_ANY);
    bind_addr_.sin_port = htons(static_cast<uint16_t>(port_));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&bind_addr_), sizeof bind_addr_) < 0) {
        ReportOnce("Bind error ... ...");
        close(fd);
        return -1;
    }
    failing_ = false;
    dest_addr_ = sockaddr_in{};
    dest_addr_.sin_family = AF_INET;
    dest_addr_.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, param_.group.c_str(), &dest_addr_.sin_addr);
    // Memberships belong to a socket: a new socket joins everywhere afresh.
    common::MutexGuard g(interfaces_mutex_);
    interfaces_.clear();
    return fd;
}

// The new descriptor is stored before the old one is closed, and the group is joined again because
// the new socket has no memberships.
bool MultiRecv::CreateMultiSocket() {
    const int fd = OpenSocket();
    if (fd < 0)
        return false;
    const int old = socket_.exchange(fd);
    if (old >= 0)
        close(old);
    ChangeMulticastMembership(fd, param_.group.c_str());
    return true;
}

// Serves one socket: it returns on a stop, on a socket error, or after the back-off when no socket
// could be opened.
void MultiRecv::Run() {
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    const int fd = OpenSocket();
    if (fd < 0) {
        BackOff();
        return;
    }
    socket_ = fd;
    ChangeMulticastMembership(fd, param_.group.c_str());
    SendData(param_.search_text.data(), static_cast<int>(param_.search_text.size()));

    using Clock = std::chrono::steady_clock;
    Clock::time_point noted = Clock::now();
    auto close_socket = [this] {
        const int open_fd = socket_.exchange(-1);
        if (open_fd >= 0)
            close(open_fd);
    };
    for (;;) {
        // Tested once per round, so a stop is noticed after one select wait at the latest, apart
        // from time spent in the callback.
        if (!IsRun()) {
            close_socket();
            return;
        }
        const int64_t wait_ms = common::timings().search_select_wait_ms.load();
        timeval tv{};
        // Split because tv_usec must stay below one million: 1500 ms becomes 1 s and 500000 us.
        // Both the timeout and the set are rebuilt each round, as select may change them.
        tv.tv_sec = static_cast<time_t>(wait_ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>((wait_ms % 1000) * 1000);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        const int ready = select(fd + 1, &readable, nullptr, nullptr, &tv);
        if (ready < 0) {
            // A signal interrupted the wait; the socket is still good.
            if (errno == EINTR)
                continue;
            close_socket();
            return;
        }
        if (ready > 0 && FD_ISSET(fd, &readable)) {
            sockaddr_in from{};
            socklen_t from_length = sizeof from;
            const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &from_length);
            if (n < 0) {
                close_socket();
                return;
            }
            if (callback_ != nullptr) {
                char sender[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
                // Runs on the worker thread and holds up the loop. The receiver must go by the
                // length, since the buffer is not terminated and may hold bytes of an earlier,
                // longer datagram. Sender and data are reused after the call.
                callback_(sender, buffer, static_cast<int>(n), user_);
            }
            // Our own search text heard back (multicast loop, or a second
            // searcher) is no answer: sending again would echo for ever.
            const std::string& text = param_.search_text;
            const bool echo = static_cast<size_t>(n) == text.size() &&
                              std::memcmp(buffer, text.data(), text.size()) == 0;
            if (!echo)
                SendData(text.data(), static_cast<int>(text.size()));
        }
        const auto rejoin = std::chrono::milliseconds(common::timings().search_rejoin_ms.load());
        // Checked only after select returns, so a renewal can come up to one wait late.
        if (Clock::now() - noted > rejoin) {
            noted = Clock::now();
            ChangeMulticastMembership(fd, param_.group.c_str());
        }
    }
}

// Builds a fresh interface list and carries the join state over from the old one. A joined
// interface is asked again every second pass: state 1 is skipped and becomes 0, and the next pass
// asks again, where EADDRINUSE restores 1. State 2, a failed join, is retried in each pass.
int MultiRecv::ChangeMulticastMembership(int socket, const char* group) {
    std::vector<NetworkInterfaceState> fresh;
    UpdateNetworkInterface(fresh);
    in_addr group_addr{};
    if (group != nullptr)
        inet_pton(AF_INET, group, &group_addr);
    common::MutexGuard g(interfaces_mutex_);
    for (NetworkInterfaceState& entry : fresh) {
        const NetworkInterfaceState* stored = nullptr;
        for (const NetworkInterfaceState& old : interfaces_) {
            if (old.name == entry.name && old.address == entry.address) {
                stored = &old;
                break;
            }
        }
        if (stored != nullptr && stored->state == 1)
            continue;  // joined in the last pass; asked again in the next
        ip_mreq request{};
        request.imr_multiaddr = group_addr;
        request.imr_interface.s_addr = entry.address;
        // EADDRINUSE: the socket is a member there already.
        if (setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 ||
            errno == EADDRINUSE) {
            entry.state = 1;
        } else {
            // Logged only when the failure is new, not at each retry.
            if (stored == nullptr || stored->state != 2)
                KXLOG_GLOBAL << "multicast join failed on " << entry.name << ", errno " << errno;
            entry.state = 2;
        }
    }
    // Interfaces that have disappeared drop out with the old list.
    interfaces_.swap(fresh);
    return 0;
}

int MultiRecv::UpdateNetworkInterface(std::vector<NetworkInterfaceState>& list) {
    // Address 0 is INADDR_ANY, which leaves the choice of interface for the join to the system.
    list.push_back(NetworkInterfaceState{"localhost", 0, 0});
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) == 0) {
        for (ifaddrs* it = addresses; it != nullptr; it = it->ifa_next) {
            // Interfaces without an address and non-IPv4 entries are skipped. One with two IPv4
            // addresses gives two entries, hence the comparison by name and address.
            if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET)
                continue;
            const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            list.push_back(NetworkInterfaceState{it->ifa_name != nullptr ? it->ifa_name : "",
                                                 sin->sin_addr.s_addr, 0});
        }
        freeifaddrs(addresses);
        return 0;
    }
    std::printf("get ifaddrs failed, errno : %d\n", errno);
    // Fallback when the list cannot be read: ask for the address of eth0 alone.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ifreq request{};
    // The zeroed request and the limit of IFNAMSIZ - 1 keep the name terminated.
    std::strncpy(request.ifr_name, "eth0", IFNAMSIZ - 1);
    const int rc = ioctl(fd, SIOCGIFADDR, &request);
    close(fd);
    if (rc < 0)
        return -1;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(&request.ifr_addr);
    list.push_back(NetworkInterfaceState{"eth0", sin->sin_addr.s_addr, 0});
    return 0;
}

std::vector<MultiRecv::NetworkInterfaceState> MultiRecv::Interfaces() {
    // The lock covers the copy, so the caller can read the result without it.
    common::MutexGuard g(interfaces_mutex_);
    return interfaces_;
}

}  // namespace core
}  // namespace kxsdk
