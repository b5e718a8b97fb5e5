/*
 * Answers each connection with a 200 status and then repeats one chunk until the client goes away
 * or the server stops. One thread accepts, and each connection gets a thread that reads the
 * request head and sends the reply its mode calls for. The counters are atomics, so a test can
 * read them while those threads run. Stop joins the acceptor, then the connection threads, and
 * only then closes the sockets.
 */
#include "support/hostile_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/loopback_tcp.h"
#include "support/wait_until.h"

namespace kxtest {

namespace {

// Sends all of text unless the peer goes away or the server stops.
bool SendAll(int fd, const std::string& text, const std::atomic<bool>& stop,
             std::atomic<uint64_t>& sent) {
    size_t off = 0;
    while (off < text.size()) {
        if (stop.load())
            return false;
        pollfd p{fd, POLLOUT, 0};
        // A timeout and an interrupted poll both lead back to the stop check, so an idle wait
        // looks at stop about every 50 ms.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
        // Counts what the kernel accepted, response head included, so the total can run ahead of
        // what the client has read by the size of the socket buffers.
        sent += static_cast<uint64_t>(n);
    }
    return true;
}

// Reads up to the blank line that ends the request head (a body is ignored).
bool ReadRequestHead(int fd, const std::atomic<bool>& stop) {
    std::string head;
    char buf[4096];
    // Searches everything gathered so far, because the four bytes can be split between reads: one
    // may end in the first CRLF and the next begin with the second.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (stop.load())
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        head.append(buf, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

HostileHttpServer::~HostileHttpServer() {
    Stop();
}

bool HostileHttpServer::Start(const std::string& address, uint16_t port) {
    // An open listener marks a running server; a second Start is refused and leaves it alone.
    if (listen_fd_ >= 0)
        return false;
    listen_fd_ = ListenTcp(address, port, &port_);
    if (listen_fd_ < 0)
        return false;
    stop_ = false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void HostileHttpServer::AcceptLoop() {
    while (!stop_.load()) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> g(mutex_);
        // Raised before the thread exists. Otherwise a quick Serve could lower the unsigned count
        // first and wrap it round from 0.
        ++open_;
        fds_.push_back(fd);
        servers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void HostileHttpServer::Serve(int fd) {
    if (ReadRequestHead(fd, stop_)) {
        ++requests_;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        // 1.5 * 1024^3 = 1610612736, which still fits a signed 32-bit integer, so the length
        // parses and only its size is extreme.
        if (mode_ == HostileReply::kHugeBody)
            head += "Content-Length: 1610612736\r\n";
        // Without the blank line the head stays open, and each 1009-byte X-Pad line (7 + 1000 + 2)
        // extends it.
        if (mode_ != HostileReply::kEndlessHeader)
            head += "\r\n";
        if (SendAll(fd, head, stop_, sent_)) {
            const std::string chunk =
                mode_ == HostileReply::kEndlessHeader ? "X-Pad: " + std::string(1000, 'p') + "\r\n"
                : mode_ == HostileReply::kTrickle     ? std::string("O")
                                                      : std::string(size_t{64} * 1024, 'A');
            while (SendAll(fd, chunk, stop_, sent_)) {
                if (mode_ == HostileReply::kTrickle)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    // Only the count drops here. The socket stays open until Stop, so its number cannot be reused
    // for another connection in the meantime.
    --open_;
}

bool HostileHttpServer::WaitAllClosed(int timeout_ms) const {
    return WaitUntil([this] { return open_.load() == 0; }, std::chrono::milliseconds(timeout_ms));
}

void HostileHttpServer::Stop() {
    if (listen_fd_ < 0)
        return;
    stop_ = true;
    // Joined first, so that no connection thread is added after the list is taken.
    acceptor_.join();
    std::vector<std::thread> servers;
    {
        std::lock_guard<std::mutex> g(mutex_);
        servers.swap(servers_);
    }
    for (auto& t : servers)
        t.join();
    // No lock is needed for fds_: the acceptor that filled it has ended.
    for (int fd : fds_)
        ::close(fd);
    fds_.clear();
    ::close(listen_fd_);
    listen_fd_ = -1;
}

}  // namespace kxtest
