// The heartbeat frame a channel sends on every tick.
#pragma once

#include <cstdint>

#include "common/buffer.h"

namespace kxsdk {
namespace rpc {

class Heartbeat {
  public:
    virtual ~Heartbeat() = default;
    virtual const char* data() const = 0;
    virtual uint32_t length() const = 0;
    // True when buf starts with a heartbeat frame, which is then removed.
    virtual bool check_data_is_heart(const common::BufferPtr& buf) = 0;
};

}  // namespace rpc
}  // namespace kxsdk
