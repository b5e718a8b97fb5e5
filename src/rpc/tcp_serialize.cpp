#include "rpc/tcp_serialize.h"

#include <jsoncpp/json/json.h>

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "kx_event/connection.h"

#include "common/json_util.h"
#include "protocol/command_names.h"

namespace kxsdk {
namespace session {

namespace {

// The connection reads whole frames of the largest size in one go.
static_assert(kxev::Connection::kMaxRead == TcpSerialize::kHeaderSize + TcpSerialize::kMaxRecvBody,
              "read limit and frame size differ");

uint32_t ReadBe32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Whether the n bytes at a "KX" can start a frame worth resynchronising on:
// type 0, 1 or 2, reserved 0, a length that fits the receive buffer. Bytes not
// yet received do not count against it.
bool PlausibleHeader(const unsigned char* h, size_t n) {
    if (n >= 3 && h[2] > 2)
        return false;
    if (n >= 4 && h[3] != 0)
        return false;
    if (n >= 8 && ReadBe32(h + 4) > TcpSerialize::kMaxRecvBody)
        return false;
    return true;
}

// The offset of the next plausible header at or after from (the buffer's
// length when there is none, keeping a trailing 'K' that may start one).
size_t NextHeader(const common::Buffer& buf, size_t from) {
    const size_t len = buf.Length();
    size_t pos = from;
    while (pos < len) {
        long at = buf.Find("KX", 2, pos);
        if (at < 0)
            break;
        unsigned char h[TcpSerialize::kHeaderSize];
        size_t n = buf.Peek(static_cast<size_t>(at), h, sizeof h);
        if (PlausibleHeader(h, n))
            return static_cast<size_t>(at);
        pos = static_cast<size_t>(at) + 1;
    }
    if (len > from) {
        unsigned char last = 0;
        if (buf.Peek(len - 1, &last, 1) == 1 && last == 'K')
            return len - 1;
    }
    return len;
}

// A member value as packet-name text; containers and null give "".
std::string ValueText(const Json::Value& v) {
    switch (v.type()) {
        case Json::stringValue:
            return v.asString();
        case Json::intValue:
            return std::to_string(v.asLargestInt());
        case Json::uintValue:
            return std::to_string(v.asLargestUInt());
        case Json::realValue:
            return Json::valueToString(v.asDouble());
        case Json::booleanValue:
            return v.asBool() ? "true" : "false";
        default:
            return std::string();
    }
}

}  // namespace

TcpSerialize::TcpSerialize() : send_(kSendBufferSize, 0) {
    void* pages =
        mmap(nullptr, kRecvBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // One huge page would make the first byte written cost the whole buffer.
    madvise(pages, kRecvBufferSize, MADV_NOHUGEPAGE);
    recv_ = static_cast<char*>(pages);
}

TcpSerialize::~TcpSerialize() {
    munmap(recv_, kRecvBufferSize);
}

std::string TcpSerialize::PacketName(const char* body, size_t length) {
    if (!body || length == 0)
        return std::string();
    // Results carry images behind the JSON text and a zero byte; the reader
    // stops at it.
    Json::Value root;
    if (common::JsonParse(body, length, root)) {
        if (const Json::Value* cmd = common::JsonMember(root, "cmd"))
            return protocol::PacketNameOfCommand(ValueText(*cmd));
        if (const Json::Value* type = common::JsonMember(root, "type"))
            return ValueText(*type);
        return std::string();
    }
    if (length >= 2 && body[0] == 'I' && body[1] == 'R')
        return "ivsresult";
    return std::string();
}

rpc::FrameState TcpSerialize::Analysis(const common::BufferPtr& buf, std::string& name) {
    common::MutexGuard g(mutex_);
    name.clear();
    if (!buf || !buf->valid())
        return rpc::FrameState::kIncomplete;

    unsigned char head[kHeaderSize];
    size_t got = 0;
    uint32_t body_len = 0;
    for (;;) {
        const size_t len = buf->Length();
        if (len == 0)
            return rpc::FrameState::kIncomplete;
        got = buf->Peek(0, head, sizeof head);
        bool start_ok = head[0] == 'K' && (got < 2 || head[1] == 'X');
        if (start_ok && got == kHeaderSize) {
            body_len = ReadBe32(head + 4);
            start_ok = body_len <= kMaxRecvBody;  // could never be taken
        }
        if (start_ok)
            break;
        buf->Drain(NextHeader(*buf, 1));
    }
    if (got < kHeaderSize || buf->Length() < kHeaderSize + body_len)
        return rpc::FrameState::kIncomplete;

    buf->Drain(kHeaderSize);
    recv_len_ = body_len ? buf->Remove(recv_, body_len) : 0;
    recv_[recv_len_] = '\0';

    switch (head[2]) {
        case 0:
            name = PacketName(recv_, recv_len_);
            break;
        case 1:
            name = "heartbeat";
            break;
        case 2:
            name = "ivsresult";
            break;
        default:
            break;  // consumed, unnamed
    }
    return name.empty() ? rpc::FrameState::kUnnamed : rpc::FrameState::kNamed;
}

std::string TcpSerialize::Encode(const char* text, uint32_t length) {
    common::MutexGuard g(mutex_);
    if (length > kMaxSendBody || (length > 0 && !text))
        return std::string();
    send_[0] = 'K';
    send_[1] = 'X';
    send_[2] = 0;
    send_[3] = 0;
    send_[4] = static_cast<char>((length >> 24) & 0xff);
    send_[5] = static_cast<char>((length >> 16) & 0xff);
    send_[6] = static_cast<char>((length >> 8) & 0xff);
    send_[7] = static_cast<char>(length & 0xff);
    if (length)
        memcpy(send_.data() + kHeaderSize, text, length);
    send_len_ = kHeaderSize + length;
    return std::string(send_.data(), send_len_);
}

std::string TcpSerialize::GetRecvText() {
    common::MutexGuard g(mutex_);
    return std::string(recv_, recv_len_);
}

std::string_view TcpSerialize::GetRecvView() {
    // Written only by Analysis on the same thread: no lock, no copy.
    return std::string_view(recv_, recv_len_);
}

}  // namespace session
}  // namespace kxsdk
