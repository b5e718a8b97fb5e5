// One UDP multicast endpoint of the parking-guidance exchange, made, used and
// destroyed within one operation. It joins its group on the default interface,
// sends with a time-to-live of 1 and does not hear its own datagrams (unless a
// test switches the loop on).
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

    // Opens the socket on group:port; nothing happens for a null group or a
    // port below 80.
    void SetAddrPort(const char* group, unsigned int port);
    // One datagram to the group; failures are not reported.
    void Send(const char* data, unsigned int length);
    // One datagram when one arrives within wait_ms: its length, else -1. The
    // sender's dotted address through sender when given.
    int Recv(char* buffer, unsigned int size, int wait_ms, std::string* sender = nullptr);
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
