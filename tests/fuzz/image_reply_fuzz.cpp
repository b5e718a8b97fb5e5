// The camera's image replies: a JSON text, a NUL and "size" image bytes copied
// into the caller's buffer (by id and by path), and the snapshot reply. The
// first byte picks the buffer's room (an exact-size heap buffer).
//
// Must hold: on success the count is within the room and the bytes are those
// behind the text's NUL; on failure neither the buffer nor the count changes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "protocol/commond_analysis.h"

namespace {

void Check(const std::string& reply, size_t room, bool by_path) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[room ? room : 1]);
    std::memset(buffer.get(), 0x5a, room);
    int length = static_cast<int>(room);
    std::string text = reply;
    const bool ok = by_path
                        ? CommondAnalysis::ParseLoadImageByPathRespond(text, buffer.get(), &length)
                        : CommondAnalysis::PraseLoadImageByIdRespond(text, buffer.get(), &length);
    FUZZ_CHECK(text == reply);
    if (!ok) {
        FUZZ_CHECK(length == static_cast<int>(room));
        for (size_t i = 0; i < room; ++i)
            FUZZ_CHECK(buffer[i] == 0x5a);
        return;
    }
    FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= room);
    FUZZ_CHECK(!by_path || length > 0);
    const size_t nul = reply.find('\0');
    FUZZ_CHECK(nul != std::string::npos && nul + 1 + static_cast<size_t>(length) <= reply.size());
    FUZZ_CHECK(std::memcmp(buffer.get(), reply.data() + nul + 1, static_cast<size_t>(length)) == 0);
    for (size_t i = static_cast<size_t>(length); i < room; ++i)
        FUZZ_CHECK(buffer[i] == 0x5a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t room = data[0];
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    Check(reply, room, false);
    Check(reply, room, true);
    std::string text = reply;
    std::string image = "keep";
    if (!CommondAnalysis::PraseSnapshotRespond(text, image))
        FUZZ_CHECK(image == "keep");
    FUZZ_CHECK(text == reply);
    return 0;
}
