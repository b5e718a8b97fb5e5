#include "session/lpr_device/config/base64_text.h"

#include <cstring>
#include <string>

#include "session/lpr_device/config/camera_access.h"

namespace kxsdk {
namespace session {

int base64_to_gb2312(const char* text, char* out, int size) {
    if (text == nullptr || out == nullptr || size < 1)
        return -1;
    std::string converted;
    if (!access::DecodeText(text, converted))
        return 0;
    std::memset(out, 0, static_cast<size_t>(size));
    access::CopyText(converted, out, static_cast<size_t>(size));
    return 0;
}

int gb2312_to_base64(const char* text, char* out, int size) {
    if (out == nullptr || size < 1)
        return 0;
    std::memset(out, 0, static_cast<size_t>(size));
    std::string encoded;
    if (text == nullptr || !access::EncodeText(text, std::strlen(text), encoded))
        return 0;
    const size_t n = encoded.size() < static_cast<size_t>(size) - 1 ? encoded.size()
                                                                    : static_cast<size_t>(size) - 1;
    std::memcpy(out, encoded.data(), n);
    out[n] = '\0';
    return 0;
}

}  // namespace session
}  // namespace kxsdk
