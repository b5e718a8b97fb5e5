/*
 * Sends and receives datagrams through one UDP socket that is bound to the group's port and joined
 * to the group. SetAddrPort has to come first: it opens the socket and fills in the destination,
 * and until then Send does nothing and Recv gives -1. The mutex covers the socket in each call,
 * including the wait inside Recv, so a Send from another thread can be held up for that long.
 * Reset closes the socket, and the destructor relies on it.
 */
#include "session/parking_device/multi_cast.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/settings.h"

namespace kxsdk {
namespace session {

CMultiCast::~CMultiCast() {
    Reset();
}

void CMultiCast::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The test and the -1 afterwards let Reset run repeatedly without closing a descriptor twice.
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void CMultiCast::SetAddrPort(const char* group, unsigned int port) {
    if (group == nullptr || port < 80)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated call replaces the endpoint, so the former socket is closed before its number is
    // overwritten.
    if (socket_ >= 0)
        ::close(socket_);
    group_ = group;
    port_ = port;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    destination_ = sockaddr_in{};
    destination_.sin_family = AF_INET;
    destination_.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, group, &destination_.sin_addr);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(port));

    // Results are not checked: a send or a search without them still goes on.
    const int reuse = 1;
    // SO_REUSEADDR has to be set before the bind to take effect on it; it lets several sockets
    // share the group port.
    const unsigned char loop = common::test_switches().multicast_loop.load() ? 1 : 0;
    const unsigned char ttl = 1;
    (void)::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    (void)::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
    (void)::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    (void)::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    ip_mreq join{};
    join.imr_multiaddr = destination_.sin_addr;
    join.imr_interface.s_addr = htonl(INADDR_ANY);  // the default interface
    (void)::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof(join));
}

void CMultiCast::Send(const char* data, unsigned int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ < 0 || group_.empty() || data == nullptr)
        return;
    (void)::sendto(socket_, data, length, 0, reinterpret_cast<const sockaddr*>(&destination_),
                   sizeof(destination_));
}

int CMultiCast::Recv(char* buffer, unsigned int size, int wait_ms, std::string* sender) {
    if (buffer == nullptr || size == 0)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ < 0 || group_.empty())
        return -1;
    pollfd p{};
    p.fd = socket_;
    p.events = POLLIN;
    // A negative wait becomes 0, a plain look without waiting, because poll would take it as
    // waiting forever.
    if (::poll(&p, 1, wait_ms < 0 ? 0 : wait_ms) != 1 || (p.revents & POLLIN) == 0)
        return -1;
    sockaddr_in from{};
    socklen_t from_length = sizeof(from);
    const ssize_t n =
        ::recvfrom(socket_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    // An empty datagram is reported as -1, like no datagram, so a result that is not -1 is at
    // least 1.
    if (n <= 0)
        return -1;
    if (sender != nullptr) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        *sender = text;
    }
    return static_cast<int>(n);
}

}  // namespace session
}  // namespace kxsdk
