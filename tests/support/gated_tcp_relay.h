// A TCP relay on a loopback address in front of another server: bytes pass both
// ways, and while held it reads nothing from its clients, so that an upload
// through it stays in flight. Its sockets take little, so a held upload far
// larger than the sender's socket buffer stays unsent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_tcp.h"

namespace kxtest {

class GatedTcpRelay {
  public:
    GatedTcpRelay() = default;
    ~GatedTcpRelay();
    GatedTcpRelay(const GatedTcpRelay&) = delete;
    GatedTcpRelay& operator=(const GatedTcpRelay&) = delete;

    // Listens on address (a 127.0.0.N address, a free port) and connects every
    // client to target_address:target_port.
    bool Start(const std::string& address, const std::string& target_address, uint16_t target_port);
    void Stop();  // ends every relayed connection and joins
    uint16_t port() const { return acceptor_.port(); }

    // From now on nothing is read from any client (but a read already under
    // way, at most one chunk per connection), until Release.
    void Hold();
    void Release();

  private:
    struct Pair {
        int client = -1;
        int target = -1;
        std::thread upstream;    // client to target, held by the gate
        std::thread downstream;  // target to client
    };

    void Relay(int client);  // on the acceptor's thread
    void Pump(int from, int to, bool gated);

    std::string target_address_;
    uint16_t target_port_ = 0;
    TcpAcceptor acceptor_;

    std::mutex mutex_;
    std::condition_variable gate_changed_;
    bool held_ = false;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Pair>> pairs_;
};

}  // namespace kxtest
