// Plain TCP sockets on loopback addresses for the kit's raw servers and probes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace kxtest {

// A listening socket on address:port (0: a free port, written to *bound_port).
// receive_buffer > 0 sets the receive buffer that accepted sockets inherit.
// -1 on failure.
int ListenTcp(const std::string& address, uint16_t port, uint16_t* bound_port,
              int receive_buffer = 0);
// A connected socket to address:port, -1 on failure.
int ConnectTcp(const std::string& address, uint16_t port);

// A listener whose thread hands every accepted socket to a callback, which then
// owns it.
class TcpAcceptor {
  public:
    using OnAccept = std::function<void(int fd)>;

    TcpAcceptor() = default;
    ~TcpAcceptor();
    TcpAcceptor(const TcpAcceptor&) = delete;
    TcpAcceptor& operator=(const TcpAcceptor&) = delete;

    // As ListenTcp; false when already listening or the socket cannot be made.
    bool Start(const std::string& address, uint16_t port, int receive_buffer, OnAccept on_accept);
    void Stop();  // joins the thread (no callback runs after it) and closes the listener
    bool listening() const { return listen_fd_ >= 0; }
    uint16_t port() const { return port_; }

  private:
    void Loop();

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    OnAccept on_accept_;
    std::thread thread_;
};

}  // namespace kxtest
