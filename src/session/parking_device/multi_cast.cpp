#include "session/parking_device/multi_cast.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/settings.h"

namespace kxsdk {
namespace session {

namespace {

constexpr unsigned int kMinPort = 80;
constexpr long kRecvWaitUs = 100;

}  // namespace

CMultiCast::~CMultiCast() {
    Reset();
}

void CMultiCast::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

void CMultiCast::SetAddrPort(const char* group, unsigned int port) {
    if (group == nullptr || port < kMinPort)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ >= 0)
        close(socket_);
    group_ = group;
    port_ = port;
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    destination_ = sockaddr_in{};
    destination_.sin_family = AF_INET;
    destination_.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, group, &destination_.sin_addr);
    // Option and bind results are not judged: a send that cannot leave simply
    // reaches no device.
    const int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Our own datagrams are not heard on this machine, except in tests.
    const unsigned char loop = common::test_switches().multicast_loop.load() ? 1 : 0;
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
    const unsigned char ttl = 1;
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    sockaddr_in bind_address{};
    bind_address.sin_family = AF_INET;
    bind_address.sin_addr.s_addr = htonl(INADDR_ANY);
    bind_address.sin_port = htons(static_cast<uint16_t>(port));
    bind(socket_, reinterpret_cast<sockaddr*>(&bind_address), sizeof(bind_address));
    ip_mreq membership{};
    membership.imr_multiaddr = destination_.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);  // the default interface
    setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership));
}

void CMultiCast::Send(const char* data, unsigned int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ < 0 || group_.empty() || data == nullptr)
        return;
    sendto(socket_, data, length, 0, reinterpret_cast<const sockaddr*>(&destination_),
           sizeof(destination_));
}

int CMultiCast::Recv(char* buffer, unsigned int size) {
    if (buffer == nullptr || size == 0)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ < 0 || group_.empty())
        return -1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval wait{0, kRecvWaitUs};
    if (select(socket_ + 1, &readable, nullptr, nullptr, &wait) <= 0)
        return -1;
    const ssize_t n = recv(socket_, buffer, size, 0);
    return n > 0 ? static_cast<int>(n) : -1;
}

}  // namespace session
}  // namespace kxsdk
