/*
 * Makes IPv4 stream sockets that listen or connect, and runs an accept loop that another thread
 * can stop. ListenTcp and ConnectTcp return a descriptor the caller owns, or -1 with nothing left
 * open. The acceptor's loop sleeps in poll on both the listener and a pipe; Stop writes to the
 * pipe, joins the thread and then closes all three descriptors.
 */
#include "support/loopback_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kxtest {

namespace {

// A new TCP socket and the address it is to use; -1 when either cannot be had.
int NewSocket(const std::string& address, uint16_t port, sockaddr_in* sin) {
    *sin = sockaddr_in{};
    sin->sin_family = AF_INET;
    sin->sin_port = htons(port);
    // Takes dotted addresses only, no host names. Checked before the socket is made, so a bad
    // address leaves nothing to close.
    if (inet_pton(AF_INET, address.c_str(), &sin->sin_addr) != 1)
        return -1;
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

int ListenTcp(const std::string& address, uint16_t port, uint16_t* bound_port, int receive_buffer) {
    sockaddr_in sin{};
    const int fd = NewSocket(address, port, &sin);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen, since accepted sockets take over the listener's buffer size and the
    // window scale is settled in the handshake.
    if (receive_buffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    // getsockname overwrites sin with the address really bound, which is how a request for port 0
    // yields the port the kernel chose.
    socklen_t len = sizeof sin;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
        ::close(fd);
        return -1;
    }
    if (bound_port != nullptr)
        *bound_port = ntohs(sin.sin_port);
    return fd;
}

int ConnectTcp(const std::string& address, uint16_t port) {
    sockaddr_in sin{};
    const int fd = NewSocket(address, port, &sin);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TcpAcceptor::~TcpAcceptor() {
    Stop();
}

bool TcpAcceptor::Start(const std::string& address, uint16_t port, int receive_buffer,
                        OnAccept on_accept) {
    if (listen_fd_ >= 0)
        return false;
    listen_fd_ = ListenTcp(address, port, &port_, receive_buffer);
    if (listen_fd_ < 0)
        return false;
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        // Back to -1, so that listening() is false and Start can be tried again.
        listen_fd_ = -1;
        return false;
    }
    // In place before the thread starts, because Loop calls it without a lock.
    on_accept_ = std::move(on_accept);
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void TcpAcceptor::Loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a client still in the queue is not accepted once the
        // wake byte is seen.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Runs on this thread: a slow callback delays the next client and also Stop.
            if (fd >= 0)
                on_accept_(fd);
        }
    }
}

void TcpAcceptor::Stop() {
    if (listen_fd_ < 0)
        return;
    // The value is never read; the pipe becoming readable is the whole signal.
    const char byte = 0;
    (void)!::write(wake_[1], &byte, 1);
    // Must come before the closes, as the loop still polls these descriptors. Stop cannot be
    // called from the callback, which would make the thread join itself.
    thread_.join();
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listen_fd_ = -1;
    wake_[0] = wake_[1] = -1;
}

}  // namespace kxtest
