// A peer that accepts TCP connections and never reads from them, so that a sender
// stalls once the socket buffers are full. For uploads that must stay in progress.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_tcp.h"

namespace kxtest {

class StallingTcpServer {
  public:
    StallingTcpServer() = default;
    ~StallingTcpServer();
    StallingTcpServer(const StallingTcpServer&) = delete;
    StallingTcpServer& operator=(const StallingTcpServer&) = delete;

    // Binds address:port (0: a free port) with a small receive buffer.
    bool Start(const std::string& address, uint16_t port = 0);
    void Stop();  // closes every accepted connection
    uint16_t port() const { return acceptor_.port(); }
    size_t Accepted() const;

  private:
    TcpAcceptor acceptor_;
    mutable std::mutex mutex_;
    std::vector<int> accepted_;
};

}  // namespace kxtest
