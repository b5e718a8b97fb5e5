/*
 * Wraps libcrypto's AES for single ECB blocks, zero-padded CBC buffers and encrypted text. The
 * block and buffer entries check their pointers and pass through one routine that works in a
 * temporary buffer and copies out only on success. They return nothing, so after a failure the
 * caller simply finds its output unchanged. The text decryption builds on the ECB entry and hands
 * out a heap buffer that the caller must free.
 */
#include "crypto/aes.h"

#include <openssl/evp.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const EVP_CIPHER* EcbCipher(int key_bits) {
    switch (key_bits) {
        case 128:
            return EVP_aes_128_ecb();
        case 192:
            return EVP_aes_192_ecb();
        case 256:
            return EVP_aes_256_ecb();
        default:
            return nullptr;
    }
}

// Runs `cipher` without padding over `len` bytes (a multiple of 16). False when
// libcrypto refuses; `out` is then left as it was.
bool Run(const EVP_CIPHER* cipher, bool encrypt, const unsigned char* key, const unsigned char* iv,
         const unsigned char* in, unsigned char* out, size_t len) {
    // The EVP calls take the length as an int, so a larger value would not survive the cast below.
    if (len > static_cast<size_t>(INT_MAX))
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    unsigned char* tmp = ok ? static_cast<unsigned char*>(malloc(len ? len : 1)) : nullptr;
    int n = 0;
    int fin = 0;
    // With padding off, the final step adds no bytes, and the total must equal the input length.
    ok = ok && tmp && EVP_CipherUpdate(ctx, tmp, &n, in, static_cast<int>(len)) == 1 &&
         EVP_CipherFinal_ex(ctx, tmp + n, &fin) == 1 && static_cast<size_t>(n + fin) == len;
    if (ok)
        memcpy(out, tmp, len);
    if (tmp) {
        // The temporary may hold plaintext; OPENSSL_cleanse is not optimised away as a plain
        // memset before free could be.
        OPENSSL_cleanse(tmp, len);
        free(tmp);
    }
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

void Block(bool encrypt, const unsigned char* in, unsigned char* out, const unsigned char* key,
           int key_bits) {
    const EVP_CIPHER* cipher = EcbCipher(key_bits);
    if (!cipher || !in || !out || !key)
        return;
    // ECB takes no IV, and exactly one 16-byte block is processed.
    Run(cipher, encrypt, key, nullptr, in, out, 16);
}

void Cbc(bool encrypt, uint8_t* output, const uint8_t* input, uint32_t length, const uint8_t* key,
         const uint8_t* iv) {
    if (!output || !input || !key || !iv || length == 0)
        return;
    // Rounds up to whole blocks: 20 gives 35 / 16 * 16 = 32. The output must have room for the
    // rounded size, here 32 bytes, not 20.
    size_t padded = (static_cast<size_t>(length) + 15) / 16 * 16;
    unsigned char* buf = static_cast<unsigned char*>(calloc(padded, 1));
    if (!buf)
        return;
    memcpy(buf, input, length);
    Run(EVP_aes_128_cbc(), encrypt, key, iv, buf, output, padded);
    free(buf);
}

}  // namespace

namespace kx_encrypt {

void aes_encrypt(const unsigned char* in, unsigned char* out, const unsigned char* key,
                 int key_bits) {
    Block(true, in, out, key, key_bits);
}

void aes_decrypt(const unsigned char* in, unsigned char* out, const unsigned char* key,
                 int key_bits) {
    Block(false, in, out, key, key_bits);
}

// Builds a 16-byte key from text: "abc" becomes three characters and 13 zero bytes, and anything
// past 16 characters is ignored.
void TextKey(const char* key, unsigned char out[16]) {
    memset(out, 0, 16);
    if (key)
        memcpy(out, key, strnlen(key, 16));
}

}  // namespace kx_encrypt

extern "C" {

void AES128_ECB_encrypt(const uint8_t* input, const uint8_t* key, uint8_t* output) {
    Block(true, input, output, key, 128);
}

void AES128_ECB_decrypt(const uint8_t* input, const uint8_t* key, uint8_t* output) {
    Block(false, input, output, key, 128);
}

void AES128_CBC_encrypt_buffer(uint8_t* output, uint8_t* input, uint32_t length, const uint8_t* key,
                               const uint8_t* iv) {
    Cbc(true, output, input, length, key, iv);
}

void AES128_CBC_decrypt_buffer(uint8_t* output, uint8_t* input, uint32_t length, const uint8_t* key,
                               const uint8_t* iv) {
    Cbc(false, output, input, length, key, iv);
}

// Null means that the allocation failed; missing or empty data gives an empty string.
char* DecAesString(const char* data, int length, const char* key) {
    const size_t kRoom = 128;
    char* result = static_cast<char*>(calloc(kRoom, 1));
    if (!result)
        return nullptr;
    if (!data || length <= 0)
        return result;
    unsigned char k[16];
    kx_encrypt::TextKey(key, k);
    size_t used = 0;
    for (int off = 0; off < length; off += 16) {
        unsigned char in[16] = {0};
        unsigned char out[17] = {0};
        memcpy(in, data + off, static_cast<size_t>(length - off < 16 ? length - off : 16));
        AES128_ECB_decrypt(in, k, out);
        size_t n = strnlen(reinterpret_cast<char*>(out), 16);
        // Keeps the last byte as the NUL set by calloc. After seven full blocks 112 bytes are
        // used, so the eighth adds at most 127 - 112 = 15.
        if (n > kRoom - 1 - used)
            n = kRoom - 1 - used;
        memcpy(result + used, out, n);
        // Advances by the text found, not by 16: blocks that yield 16 and 5 characters join into
        // 21 without a gap.
        used += n;
        OPENSSL_cleanse(out, sizeof out);
    }
    OPENSSL_cleanse(k, sizeof k);
    return result;
}

}  // extern "C"
