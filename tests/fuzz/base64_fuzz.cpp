// Base64 decoding of device text, and the round trip of arbitrary bytes.
//
// Must hold: a decoding is accepted only for text made of whole quartets, each
// two alphabet characters then an alphabet character or '=' twice; a quartet
// gives 1 byte when its third is '=', 2 when its fourth is, else 3 (padded
// quartets may follow one another: devices send them so). Anything else gives
// the empty buffer and length 0. The bytes are NUL-terminated; encoding then
// decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "crypto/base64.h"
#include "fuzz_check.h"

namespace {

bool InAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The decoded length of acceptable text, or -1.
long DecodedLength(const char* text, size_t n, bool& canonical) {
    canonical = true;
    if (n % 4 != 0)
        return -1;
    long total = 0;
    for (size_t i = 0; i < n; i += 4) {
        const unsigned char* q = reinterpret_cast<const unsigned char*>(text + i);
        if (!InAlphabet(q[0]) || !InAlphabet(q[1]))
            return -1;
        if (!(InAlphabet(q[2]) || q[2] == '=') || !(InAlphabet(q[3]) || q[3] == '='))
            return -1;
        const int bytes = q[2] == '=' ? 1 : q[3] == '=' ? 2 : 3;
        if (bytes < 3 && (i + 4 < n || (q[2] == '=' && q[3] != '=')))
            canonical = false;
        total += bytes;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decoding: the input as a NUL-terminated text in an exact-size copy.
    {
        std::unique_ptr<char[]> text(new char[size + 1]);
        std::memcpy(text.get(), data, size);
        text[size] = '\0';
        const size_t n = std::strlen(text.get());
        int length = -1;
        char* out = kx_encrypt::base64_decode(text.get(), &length);
        FUZZ_CHECK(out != nullptr);
        bool canonical = false;
        const long expected = DecodedLength(text.get(), n, canonical);
        if (expected < 0) {
            FUZZ_CHECK(length == 0);
            FUZZ_CHECK(out[0] == '\0');
        } else {
            FUZZ_CHECK(length == expected);
            FUZZ_CHECK(out[length] == '\0');
            if (canonical) {
                // Re-encoding gives text of the same length (low bits aside).
                char* again =
                    kx_encrypt::base64_encode(reinterpret_cast<unsigned char*>(out), length);
                FUZZ_CHECK(again != nullptr && std::strlen(again) == n);
                free(again);
            }
        }
        free(out);
    }
    // Round trip of the raw bytes.
    {
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
        std::memcpy(bytes.get(), data, size);
        char* encoded = kx_encrypt::base64_encode(bytes.get(), static_cast<int>(size));
        FUZZ_CHECK(encoded != nullptr);
        FUZZ_CHECK(std::strlen(encoded) == (size + 2) / 3 * 4);
        int length = -1;
        char* decoded = kx_encrypt::base64_decode(encoded, &length);
        FUZZ_CHECK(decoded != nullptr);
        FUZZ_CHECK(length == static_cast<int>(size));
        FUZZ_CHECK(std::memcmp(decoded, data, size) == 0);
        free(decoded);
        free(encoded);
    }
    return 0;
}
