// A peer that accepts TCP connections and never reads from them, so that a sender
// stalls once the socket buffers are full. For uploads that must stay in progress.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    uint16_t port() const { return port_; }
    size_t Accepted() const;

  private:
    void Loop();

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<int> accepted_;
};

}  // namespace kxtest
