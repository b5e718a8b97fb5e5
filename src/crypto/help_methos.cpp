/*
 * Builds AES-128-ECB ciphertext and HMAC-SHA1 values, raw or as base64 text. Both AES methods
 * share EcbBlocks, which derives the key once, walks the data in 16-byte steps and hands each
 * encrypted block to a callback that appends it to the result. HmacSha1ToBase64 runs HmacSha1 into
 * a local buffer and encodes that.
 */
#include "crypto/help_methos.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <cstring>

#include "crypto/aes.h"
#include "crypto/base64.h"

namespace proto {

void* memxor(void* destination, const void* source, unsigned long length) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    for (unsigned long i = 0; i < length; ++i)
        d[i] ^= s[i];
    return destination;
}

namespace {

// Null data or a zero length calls emit for no block, so the callers return an empty string. The
// block passed to emit is reused storage, valid only during the call.
template <typename Emit>
void EcbBlocks(const char* data, const char* key, unsigned long length, Emit emit) {
    if (!data || length == 0)
        return;
    unsigned char k[16];
    kx_encrypt::TextKey(key, k);
    for (unsigned long off = 0; off < length; off += 16) {
        unsigned char in[16] = {0};
        unsigned char out[16];
        unsigned long n = length - off < 16 ? length - off : 16;
        // The block was zeroed above, so a short tail is already padded: 20 bytes give one full
        // block, then 4 bytes and 12 zeros.
        memcpy(in, data + off, n);
        AES128_ECB_encrypt(in, k, out);
        emit(out);
        OPENSSL_cleanse(in, sizeof in);
    }
    OPENSSL_cleanse(k, sizeof k);
}

}  // namespace

std::string HelpMethos::ToAes128ECBBase64String(const char* data, const char* key,
                                                unsigned long length) {
    std::string result;
    EcbBlocks(data, key, length, [&](const unsigned char* block) {
        // Each block is encoded on its own and ends in "==", so 32 bytes give 48 characters with
        // padding in the middle, not the 44 of a single encoding.
        char* text = kx_encrypt::base64_encode(block, 16);
        if (text) {
            result += text;
            free(text);
        }
    });
    return result;
}

std::string HelpMethos::ToAes128ECB(const char* data, const char* key, unsigned long length) {
    std::string result;
    EcbBlocks(data, key, length, [&](const unsigned char* block) {
        result.append(reinterpret_cast<const char*>(block), 16);
    });
    return result;
}

void HelpMethos::HmacSha1(const unsigned char* key, unsigned long key_length,
                          const unsigned char* data, unsigned long data_length,
                          unsigned char* out) {
    // Stands in for null key or data, so HMAC gets a real pointer with length 0.
    static const unsigned char kEmpty[1] = {0};
    unsigned int n = 0;
    unsigned char hashed[20];
    if (key && key_length > 64) {  // RFC 2104: a long key is replaced by its hash
        if (!EVP_Digest(key, key_length, hashed, &n, EVP_sha1(), nullptr)) {
            memset(out, 0, 20);
            return;
        }
        // From here the key is at most 64 bytes, so the cast to int below cannot cut its length.
        key = hashed;
        key_length = 20;
    }
    // libcrypto replaces a key longer than the 64-byte block by its SHA-1 itself.
    if (!HMAC(EVP_sha1(), key ? key : kEmpty, static_cast<int>(key ? key_length : 0),
              data ? data : kEmpty, data ? data_length : 0, out, &n))
        memset(out, 0, 20);
    OPENSSL_cleanse(hashed, sizeof hashed);
}

void HelpMethos::HmacSha1ToBase64(const std::string& key, const std::string& data,
                                  std::string& out) {
    unsigned char mac[20];
    HmacSha1(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac);
    char* text = kx_encrypt::base64_encode(mac, 20);
    if (text) {
        out += text;
        free(text);
    }
}

}  // namespace proto
