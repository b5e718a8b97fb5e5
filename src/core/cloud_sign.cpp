/*
 * Produces the digests and signatures that signed cloud requests carry. get_signature has an
 * HMAC-SHA1 made of the text under the key, in Base64, and percent-encodes it for use in a query;
 * b64_md5 gives a Base64 MD5 digest without further encoding.
 */
#include "core/cloud_sign.h"

#include <cstdlib>
#include <cstring>

#include "common/exception_guard.h"
#include "crypto/base64.h"
#include "crypto/help_methos.h"
#include "crypto/md5.h"

// Null hashes like empty text. The 16 digest bytes become 24 Base64 characters.
std::string b64_md5(const char* text) try {
    md5_state_t state;
    md5_byte_t digest[16];
    md5_init(&state);
    if (text != nullptr)
        md5_append(&state, reinterpret_cast<const md5_byte_t*>(text),
                   static_cast<int>(std::strlen(text)));
    md5_finish(&state, digest);
    char* encoded = kx_encrypt::base64_encode(digest, sizeof digest);
    std::string result = encoded != nullptr ? encoded : "";
    // The encoder's buffer is released here, after its text has been copied; free accepts null.
    std::free(encoded);
    return result;
} catch (...) {
    return common::Escaped(__func__, std::string());
}

// Expects 0 to 15: 7 + 48 is '7' and 10 + 55 is 'A'.
unsigned char ToHex(unsigned char value) try {
    return static_cast<unsigned char>(value > 9 ? value + 55 : value + 48);
} catch (...) {
    return common::Escaped(__func__, 0);
}

// Takes both letter cases; characters other than letters and digits give 0.
unsigned char FromHex(unsigned char digit) try {
    if (digit >= 'A' && digit <= 'Z')
        return static_cast<unsigned char>(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'z')
        return static_cast<unsigned char>(digit - 'a' + 10);
    if (digit >= '0' && digit <= '9')
        return static_cast<unsigned char>(digit - '0');
    return 0;
} catch (...) {
    return common::Escaped(__func__, 0);
}

std::string UrlEncode(const std::string& text) try {
    std::string out;
    // Three characters per byte is the worst case, so the string never regrows.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // The high half comes first: '/' is 0x2F and becomes "%2F".
            out += '%';
            out += static_cast<char>(ToHex(static_cast<unsigned char>(c >> 4)));
            out += static_cast<char>(ToHex(static_cast<unsigned char>(c & 0x0F)));
        }
    }
    return out;
} catch (...) {
    return common::Escaped(__func__, std::string());
}

std::string get_signature(const std::string& key, const std::string& text) try {
    std::string mac;
    proto::HelpMethos::HmacSha1ToBase64(key, text, mac);
    return UrlEncode(mac);
} catch (...) {
    return common::Escaped(__func__, std::string());
}
