/*
 * Supplies the fixed heartbeat frame for sending and recognises one at the front of a receive
 * buffer, removing it only on a match.
 */
#include "rpc/tcp_heartbeat.h"

namespace kxsdk {
namespace session {

namespace {
const char kHeartbeatFrame[8] = {'K', 'X', 1, 0, 0, 0, 0, 0};
}

const char* TcpHeartbeat::data() const {
    return kHeartbeatFrame;
}

uint32_t TcpHeartbeat::length() const {
    return sizeof kHeartbeatFrame;
}

bool TcpHeartbeat::check_data_is_heart(const common::BufferPtr& buf) {
    unsigned char head[8];
    // Peek consumes nothing, so a partial frame, say 5 of the 8 bytes, stays for a later call.
    if (!buf || buf->Peek(0, head, sizeof head) != sizeof head)
        return false;
    if (head[0] != 'K' || head[1] != 'X' || head[2] != 1)
        return false;
    buf->Drain(sizeof head);
    return true;
}

}  // namespace session
}  // namespace kxsdk
