// The frame codec on a device byte stream cut into arbitrary reads. The first
// input byte seeds the read sizes; the rest is the stream.
//
// Must hold: every frame taken is a real header in the stream at the place the
// codec was reading, its body is exactly the stream bytes behind it, its name
// follows its type; each call either takes a frame or reports "incomplete";
// nothing complete stays buffered at the end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/buffer.h"
#include "fuzz_check.h"
#include "fuzz_json.h"
#include "rpc/tcp_serialize.h"

using kxsdk::rpc::FrameState;
using kxsdk::session::TcpSerialize;

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The codec is 2 MiB of buffers: one for the whole run.
TcpSerialize& Codec() {
    static TcpSerialize* codec = new TcpSerialize();
    return *codec;
}

void CheckName(uint8_t type, const std::string& body, const std::string& name) {
    switch (type) {
        case 0:
            FUZZ_CHECK(name == TcpSerialize::PacketName(body.data(), body.size()));
            if (!name.empty() && !(body.size() >= 2 && body[0] == 'I' && body[1] == 'R')) {
                // A name from JSON is the decoded "cmd" (else "type") member;
                // escapes in the raw text decode first.
                Json::Value root;
                FUZZ_CHECK(DecodeLenient(body, root));
                const Json::Value* member = DecodedMember(root, "cmd");
                if (!member)
                    member = DecodedMember(root, "type");
                FUZZ_CHECK(member != nullptr);
                if (member->isString()) {
                    std::string text = member->asString();
                    if (DecodedMember(root, "cmd") == member && text == "ivs_result")
                        text = "ivsresult";
                    else if (DecodedMember(root, "cmd") == member && text == "get_image")
                        text = "get_offline_image";
                    FUZZ_CHECK(name == text);
                } else {
                    // Numbers and booleans are named by their JSON form.
                    FUZZ_CHECK(member->isNumeric() || member->isBool());
                    FUZZ_CHECK(name == "true" || name == "false" ||
                               std::strspn(name.c_str(), "0123456789.-+eE") == name.size());
                }
            }
            break;
        case 1:
            FUZZ_CHECK(name == "heartbeat");
            break;
        case 2:
            FUZZ_CHECK(name == "ivsresult");
            break;
        default:
            FUZZ_CHECK(name.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    uint32_t rng = data[0] * 2654435761u + 1;
    const uint8_t max_chunk = static_cast<uint8_t>((data[0] & 0x3f) + 1);
    const std::vector<uint8_t> stream(data + 1, data + size);

    TcpSerialize& codec = Codec();
    auto buf = std::make_shared<common::Buffer>();
    size_t fed = 0;    // stream bytes appended so far
    size_t front = 0;  // stream offset of the buffer's first byte
    std::string name;
    size_t calls = 0;
    while (fed < stream.size() || calls == 0) {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        size_t chunk = 1 + rng % max_chunk;
        if (chunk > stream.size() - fed)
            chunk = stream.size() - fed;
        if (chunk) {
            // An exact-size heap copy, so a read past the chunk is caught.
            std::unique_ptr<uint8_t[]> piece(new uint8_t[chunk]);
            std::memcpy(piece.get(), stream.data() + fed, chunk);
            FUZZ_CHECK(buf->Append(piece.get(), chunk));
            fed += chunk;
        }
        ++calls;
        for (;;) {
            FUZZ_CHECK(front + buf->Length() == fed);
            const size_t before = buf->Length();
            FrameState state = codec.Analysis(buf, name);
            const size_t after = buf->Length();
            FUZZ_CHECK(after <= before);
            front += before - after;
            if (state == FrameState::kIncomplete) {
                FUZZ_CHECK(name.empty());
                if (after > 0) {
                    uint8_t head[8];
                    size_t got = buf->Peek(0, head, sizeof head);
                    FUZZ_CHECK(head[0] == 'K');
                    FUZZ_CHECK(got < 2 || head[1] == 'X');
                    if (got == 8) {
                        const uint32_t len = Be32(head + 4);
                        FUZZ_CHECK(len <= TcpSerialize::kMaxRecvBody);
                        FUZZ_CHECK(after < 8 + size_t{len});
                    }
                }
                break;
            }
            // A frame was taken: it ends where the buffer now starts.
            const std::string body = codec.GetRecvText();
            FUZZ_CHECK(body.size() <= TcpSerialize::kMaxRecvBody);
            FUZZ_CHECK(before - after >= 8 + body.size());
            const size_t start = front - 8 - body.size();
            const uint8_t* h = stream.data() + start;
            FUZZ_CHECK(h[0] == 'K' && h[1] == 'X');
            FUZZ_CHECK(Be32(h + 4) == body.size());
            FUZZ_CHECK(std::memcmp(h + 8, body.data(), body.size()) == 0);
            FUZZ_CHECK((state == FrameState::kNamed) == !name.empty());
            CheckName(h[2], body, name);
        }
    }
    return 0;
}
