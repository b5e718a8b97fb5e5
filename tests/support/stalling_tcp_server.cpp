/*
 * Holds accepted sockets open and unread in a mutex-guarded list, which the acceptor's callback
 * fills and Stop empties.
 */
#include "support/stalling_tcp_server.h"

#include <unistd.h>

namespace kxtest {

StallingTcpServer::~StallingTcpServer() {
    Stop();
}

bool StallingTcpServer::Start(const std::string& address, uint16_t port) {
    // Accepted sockets inherit the small receive buffer.
    return acceptor_.Start(address, port, 4096, [this](int fd) {
        std::lock_guard<std::mutex> g(mutex_);
        accepted_.push_back(fd);
    });
}

void StallingTcpServer::Stop() {
    // Stopped before the mutex is taken, because the accept callback needs the same mutex.
    acceptor_.Stop();
    std::lock_guard<std::mutex> g(mutex_);
    for (int fd : accepted_)
        ::close(fd);
    // Emptied so that the destructor's Stop closes no descriptor twice.
    accepted_.clear();
}

size_t StallingTcpServer::Accepted() const {
    std::lock_guard<std::mutex> g(mutex_);
    return accepted_.size();
}

}  // namespace kxtest
