// An HTTP peer that never ends its reply: an endless body, a body announced as
// far larger than any reply we read, endless header lines, or a body trickled
// byte by byte. It counts what it manages to send, so a test sees how much a
// client took before it gave up.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

enum class HostileReply {
    kEndlessBody,    // 200, no length, body bytes as fast as the client reads
    kHugeBody,       // 200 with a Content-Length of 1.5 GB, then body bytes
    kEndlessHeader,  // 200, then header lines without end
    kTrickle,        // 200, then one body byte every 50 ms
};

class HostileHttpServer {
  public:
    explicit HostileHttpServer(HostileReply mode) : mode_(mode) {}
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // Binds address:port (a 127.0.0.N address; 0 picks a free port).
    bool Start(const std::string& address, uint16_t port = 0);
    void Stop();
    uint16_t port() const { return port_; }
    uint64_t BytesSent() const { return sent_.load(); }
    size_t Requests() const { return requests_.load(); }
    // Until every connection so far has been closed by its client.
    bool WaitAllClosed(int timeout_ms) const;

  private:
    void AcceptLoop();
    void Serve(int fd);

    const HostileReply mode_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::atomic<size_t> requests_{0};
    std::atomic<size_t> open_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> servers_;
    std::vector<int> fds_;
};

}  // namespace kxtest
