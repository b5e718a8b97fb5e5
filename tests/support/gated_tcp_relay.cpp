/*
 * Accepts clients, opens one connection to the target for each and copies bytes with two threads
 * per pair, one for each direction. Only the client-to-target thread passes the gate, so during a
 * hold TCP flow control stalls the sender while replies still flow. mutex_ guards the gate's flags
 * and the list of pairs.
 */
#include "support/gated_tcp_relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_tcp.h"

namespace kxtest {

namespace {

// Small enough that a held sender's bytes stay mostly on its own side.
constexpr int kReceiveBuffer = 64 * 1024;

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

GatedTcpRelay::~GatedTcpRelay() {
    Stop();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool GatedTcpRelay::Start(const std::string& address, const std::string& target_address,
                          uint16_t target_port) {
    // Stored before the acceptor starts, because Relay reads both on the acceptor's thread without
    // the lock.
    target_address_ = target_address;
    target_port_ = target_port;
    return acceptor_.Start(address, 0, kReceiveBuffer, [this](int client) { Relay(client); });
}

void GatedTcpRelay::Relay(int client) {
    const int target = ConnectTcp(target_address_, target_port_);
    if (target < 0) {
        ::close(client);
        return;
    }
    auto pair = std::make_unique<Pair>();
    pair->client = client;
    pair->target = target;
    pair->upstream = std::thread([this, client, target] { Pump(client, target, true); });
    pair->downstream = std::thread([this, client, target] { Pump(target, client, false); });
    // The pair owns both sockets and threads from here. Neither pump closes a socket, since the
    // other one still uses it; Stop closes them after the joins.
    std::lock_guard<std::mutex> g(mutex_);
    pairs_.push_back(std::move(pair));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void GatedTcpRelay::Pump(int from, int to, bool gated) {
    char chunk[16 * 1024];
    for (;;) {
        if (gated) {
            // The lock ends with this block, so a pump that sits in recv never keeps Hold, Release
            // or Stop waiting.
            std::unique_lock<std::mutex> g(mutex_);
            gate_changed_.wait(g, [this] { return !held_ || stopping_; });
            if (stopping_)
                break;
        }
        const ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
        if (n <= 0 || !SendAll(to, chunk, static_cast<size_t>(n)))
            break;
    }
    ::shutdown(to, SHUT_WR);  // the end of one direction passes on
}

void GatedTcpRelay::Hold() {
    std::lock_guard<std::mutex> g(mutex_);
    held_ = true;
}

void GatedTcpRelay::Release() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        held_ = false;
    }
    gate_changed_.notify_all();
}

void GatedTcpRelay::Stop() {
    // Relay runs on the acceptor's thread, so once that is joined no new pair can appear behind
    // the swap below.
    acceptor_.Stop();
    std::vector<std::unique_ptr<Pair>> pairs;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
        // Taken out of the list so that the joins run without mutex_, which an upstream pump needs
        // to see stopping_.
        pairs.swap(pairs_);
    }
    gate_changed_.notify_all();
    for (auto& pair : pairs) {
        // Wakes both pumps out of their reads and writes.
        ::shutdown(pair->client, SHUT_RDWR);
        ::shutdown(pair->target, SHUT_RDWR);
        pair->upstream.join();
        pair->downstream.join();
        ::close(pair->client);
        ::close(pair->target);
    }
    std::lock_guard<std::mutex> g(mutex_);
    // Cleared only after the joins, so that every pump has ended first; the relay can then be
    // started again with its gate open.
    stopping_ = false;
    held_ = false;
}

}  // namespace kxtest
