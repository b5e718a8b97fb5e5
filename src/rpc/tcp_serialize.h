// The device TCP frame: 'K', 'X', type, 0, body length (big-endian 32-bit),
// body. Type 0 carries text (JSON or the binary "IR" record), 1 is the
// heartbeat, 2 a recognition result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "rpc/serialize.h"

namespace kxsdk {
namespace session {

class TcpSerialize : public rpc::Serialize, public std::enable_shared_from_this<TcpSerialize> {
  public:
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kMaxSendBody = 8184;  // a sent frame fits 8192 bytes
    static constexpr size_t kSendBufferSize = 8192;
    static constexpr size_t kRecvBufferSize = 2 * 1024 * 1024;  // body plus a zero byte
    static constexpr size_t kMaxRecvBody = kRecvBufferSize - 1;

    TcpSerialize();
    ~TcpSerialize() override;
    TcpSerialize(const TcpSerialize&) = delete;
    TcpSerialize& operator=(const TcpSerialize&) = delete;

    // Junk in front of a frame is dropped up to the next plausible header;
    // a header announcing more than kMaxRecvBody counts as junk.
    rpc::FrameState Analysis(const common::BufferPtr& buf, std::string& name) override;
    std::string Encode(const char* text, uint32_t length) override;
    std::string GetRecvText() override;
    std::string_view GetRecvView() override;

    // The packet name of a type-0 body ("cmd", else "type"; "IR" records are "ivsresult").
    static std::string PacketName(const char* body, size_t length);

  private:
    common::Mutex mutex_;
    // Last body taken, then a zero byte: kRecvBufferSize bytes of anonymous
    // pages, zero without being written, so only pages frames used are resident.
    char* recv_ = nullptr;
    size_t recv_len_ = 0;
    std::vector<char> send_;
    size_t send_len_ = 0;
};

}  // namespace session
}  // namespace kxsdk
