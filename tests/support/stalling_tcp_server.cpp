#include "support/stalling_tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kxtest {

StallingTcpServer::~StallingTcpServer() {
    Stop();
}

bool StallingTcpServer::Start(const std::string& address, uint16_t port) {
    if (listen_fd_ >= 0)
        return false;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sin.sin_addr) != 1)
        return false;
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        return false;
    const int one = 1;
    const int small = 4096;  // accepted sockets inherit it
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    socklen_t len = sizeof sin;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sin), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    port_ = ntohs(sin.sin_port);
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void StallingTcpServer::Loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard<std::mutex> g(mutex_);
                accepted_.push_back(fd);
            }
        }
    }
}

void StallingTcpServer::Stop() {
    if (listen_fd_ < 0)
        return;
    const char byte = 0;
    (void)!::write(wake_[1], &byte, 1);
    thread_.join();
    std::lock_guard<std::mutex> g(mutex_);
    for (int fd : accepted_)
        ::close(fd);
    accepted_.clear();
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listen_fd_ = -1;
    wake_[0] = wake_[1] = -1;
}

size_t StallingTcpServer::Accepted() const {
    std::lock_guard<std::mutex> g(mutex_);
    return accepted_.size();
}

}  // namespace kxtest
