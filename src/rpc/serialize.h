// The frame codec interface of a channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/buffer.h"

namespace kxsdk {
namespace rpc {

// What Analysis found at the front of the read buffer.
enum class FrameState {
    kIncomplete,  // no complete frame buffered: wait for more bytes
    kUnnamed,     // a complete frame was taken but has no packet name
    kNamed,       // a complete frame was taken; name holds its packet name
};

class Serialize {
  public:
    virtual ~Serialize() = default;
    // Takes at most one complete frame off buf (event-loop thread only).
    virtual FrameState Analysis(const common::BufferPtr& buf, std::string& name) = 0;
    // The frame to send for a body; empty when the body is too long.
    virtual std::string Encode(const char* text, uint32_t length) = 0;
    // The body of the frame that Analysis took last.
    virtual std::string GetRecvText() = 0;
    // The same body without a copy; valid until the next Analysis, on the
    // event-loop thread only (results carry images of hundreds of kilobytes).
    virtual std::string_view GetRecvView() = 0;
};

}  // namespace rpc
}  // namespace kxsdk
