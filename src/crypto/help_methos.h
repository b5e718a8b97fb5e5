// HMAC-SHA1 and AES-128-ECB under text keys, in raw and base64 forms.
#pragma once

#include <string>

namespace proto {

// XORs `length` bytes of `source` into `destination`; returns destination.
void* memxor(void* destination, const void* source, unsigned long length);

class HelpMethos {
  public:
    // The base64 forms (24 characters each) of the AES-128-ECB blocks of `length`
    // bytes of data, a final partial block zero-padded. The key text's first 16
    // bytes, zero-padded, are the key.
    static std::string ToAes128ECBBase64String(const char* data, const char* key,
                                               unsigned long length);
    // The same, the raw 16-byte blocks concatenated.
    static std::string ToAes128ECB(const char* data, const char* key, unsigned long length);

    // HMAC-SHA1 (RFC 2104) into 20 bytes of `out`.
    static void HmacSha1(const unsigned char* key, unsigned long key_length,
                         const unsigned char* data, unsigned long data_length, unsigned char* out);
    // Appends the 28-character base64 of HMAC-SHA1(all bytes of key, all bytes of
    // data) to `out`.
    static void HmacSha1ToBase64(const std::string& key, const std::string& data, std::string& out);
};

}  // namespace proto
