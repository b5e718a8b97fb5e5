/*
 * Converts between raw bytes and base64 text in buffers it allocates with malloc. The encoder
 * packs three bytes into a 24-bit number and cuts that into four 6-bit indexes into kAlphabet; the
 * decoder turns characters back into indexes with Value and reassembles the bytes. Both size the
 * buffer for the whole result first, so their loops write without bounds checks. The string
 * overload wraps the pointer one and frees its buffer.
 */
#include "crypto/base64.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kx_encrypt {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character, -1 for anything else ('=' included).
int Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

char* base64_encode(const unsigned char* data, int length) {
    size_t n = (length > 0 && data) ? static_cast<size_t>(length) : 0;
    // Rounds up: 1 to 3 bytes take one group of four characters, 4 bytes take two.
    size_t groups = (n + 2) / 3;
    if (groups > (SIZE_MAX - 1) / 4)
        return nullptr;
    char* out = static_cast<char*>(malloc(groups * 4 + 1));
    if (!out)
        return nullptr;
    char* p = out;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // The bytes of "Man" make 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    // A leftover byte fills two characters, "M" giving "TQ=="; two leftover bytes fill three, "Ma"
    // giving "TWE=".
    if (n - i == 1) {
        unsigned v = data[i] << 16;
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (n - i == 2) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = '=';
    }
    *p = '\0';
    return out;
}

char* base64_decode(const char* text, int* length) {
    if (length)
        *length = 0;
    size_t n = text ? strlen(text) : 0;
    // The decoded count must fit the int out length.
    if (n / 4 * 3 > static_cast<size_t>(INT_MAX))
        return nullptr;
    char* out = static_cast<char*>(malloc(n / 4 * 3 + 3 + 1));
    if (!out)
        return nullptr;
    out[0] = '\0';
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t count = 0;
    for (size_t i = 0; i < n; i += 4) {
        if (n - i < 4) {  // cut short
            out[0] = '\0';
            return out;
        }
        int a = Value(s[i]), b = Value(s[i + 1]);
        int c = Value(s[i + 2]), d = Value(s[i + 3]);
        bool third_ok = c >= 0 || s[i + 2] == '=';
        bool fourth_ok = d >= 0 || s[i + 3] == '=';
        // Value gives -1 for '=', so padding fails in the first two places and passes in the last
        // two. *length is still 0 here because it is set only after the loop, so bytes from
        // earlier quartets are not reported.
        if (a < 0 || b < 0 || !third_ok || !fourth_ok) {
            out[0] = '\0';
            return out;
        }
        out[count++] = static_cast<char>((a << 2) | (b >> 4));
        // c is -1 for '=', so the loop must move on before c is shifted into a byte.
        if (s[i + 2] == '=')
            continue;
        out[count++] = static_cast<char>(((b & 15) << 4) | (c >> 2));
        if (s[i + 3] == '=')
            continue;
        out[count++] = static_cast<char>(((c & 3) << 6) | d);
    }
    out[count] = '\0';
    if (length)
        *length = static_cast<int>(count);
    return out;
}

std::string base64_encode(const std::string& bytes) {
    char* text = base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
    if (text == nullptr)
        return std::string();
    std::string out = text;
    std::free(text);
    return out;
}

}  // namespace kx_encrypt
