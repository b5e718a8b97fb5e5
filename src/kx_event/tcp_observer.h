// What a connection hands its received bytes to.
#pragma once

#include <memory>

#include "common/buffer.h"

namespace kxsdk {
namespace kxev {

class Connection;

struct TcpObserver {
    // Runs on the event-loop thread with the connection's buffer-event lock held.
    // user is the locked user data, alive for the length of the call; the
    // connection, to pause it, until the function ends or releases its owner.
    using ReadFunc = void (*)(Connection& connection, const common::BufferPtr& read_buf,
                              const std::shared_ptr<void>& user);

    ReadFunc read = nullptr;
    // Weak, so that a connection never keeps its owner alive and never calls
    // into one that is gone.
    std::weak_ptr<void> user;
};

}  // namespace kxev
}  // namespace kxsdk
