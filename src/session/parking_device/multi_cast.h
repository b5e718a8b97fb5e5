// One UDP multicast endpoint of the parking-guidance exchange, made, used and
// destroyed within one operation. Its socket is bound to the group's port on
// every local address and has joined the group on the default interface.
#pragma once

#include <netinet/in.h>

#include <mutex>
#include <string>

namespace kxsdk {
namespace session {

class CMultiCast {
  public:
    CMultiCast() = default;
    ~CMultiCast();
    CMultiCast(const CMultiCast&) = delete;
    CMultiCast& operator=(const CMultiCast&) = delete;

    // Nothing happens for a null group or a port below 80.
    void SetAddrPort(const char* group, unsigned int port);
    // One datagram to the group; nothing is reported.
    void Send(const char* data, unsigned int length);
    // One datagram when one arrives within 100 microseconds: its length, else -1.
    int Recv(char* buffer, unsigned int size);
    void Reset();

  private:
    std::mutex mutex_;  // the socket
    int socket_ = -1;
    std::string group_;
    unsigned int port_ = 0;
    sockaddr_in destination_{};
};

}  // namespace session
}  // namespace kxsdk
