// The 8-byte heartbeat frame of the device TCP channel (type 1, empty body).
#pragma once

#include "rpc/heartbeat.h"

namespace kxsdk {
namespace session {

class TcpHeartbeat : public rpc::Heartbeat {
  public:
    const char* data() const override;
    uint32_t length() const override;
    bool check_data_is_heart(const common::BufferPtr& buf) override;
};

}  // namespace session
}  // namespace kxsdk
