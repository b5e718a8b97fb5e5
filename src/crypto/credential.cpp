/*
 * Encrypts a text with AES in CTR mode and returns it as base64, with the start of the counter
 * block in front. The key is computed afresh on each call from the seed setting, and the counter
 * from the current second and minute. One buffer holds the 8-byte prefix and the ciphertext, so a
 * single base64 pass covers both. Key and buffer are wiped before the function returns.
 */
#include "crypto/credential.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/settings.h"
#include "crypto/aes.h"
#include "crypto/base64.h"

namespace kx_encrypt {

namespace {

const EVP_CIPHER* CtrCipher(int key_bits) {
    switch (key_bits) {
        case 128:
            return EVP_aes_128_ctr();
        case 192:
            return EVP_aes_192_ctr();
        case 256:
            return EVP_aes_256_ctr();
        default:
            return nullptr;
    }
}

// Fixes the byte order whatever the host's is: 37 is stored as 25 00 00 00 in hex.
void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

char* AesCtr_encrypt(const char* text, int key_bits) {
    const EVP_CIPHER* cipher = CtrCipher(key_bits);
    if (!cipher || !text)
        return nullptr;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(INT_MAX) - 8)
        return nullptr;
    unsigned char* message = static_cast<unsigned char*>(calloc(n + 8, 1));
    if (!message)
        return nullptr;

    // Key: the seed in a zeroed block, encrypted under itself; longer keys repeat it.
    unsigned char key[32] = {0};
    const std::string& seed = common::settings().credential_seed;
    // At most 6 seed bytes are used; a shorter seed leaves zeros behind it.
    memcpy(key, seed.data(), seed.size() < 6 ? seed.size() : 6);
    aes_encrypt(key, key, key, 128);
    // Must follow the encryption, since it copies the finished key. A 192-bit cipher reads 8 bytes
    // of the copy, a 256-bit one all 16.
    memcpy(key + 16, key, 16);

    time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    unsigned char counter[16] = {0};
    PutLe32(counter, static_cast<uint32_t>(local.tm_sec));
    PutLe32(counter + 4, static_cast<uint32_t>(local.tm_min));
    // The other 8 counter bytes start at zero, so this prefix is enough to rebuild the initial
    // block for decryption.
    memcpy(message, counter, 8);

    // CTR mode increments the whole block as one big-endian number, as the
    // devices do.
    bool ok = false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx) {
        int out = 0;
        int fin = 0;
        ok = EVP_EncryptInit_ex(ctx, cipher, nullptr, key, counter) == 1 &&
             (n == 0 || EVP_EncryptUpdate(ctx, message + 8, &out,
                                          reinterpret_cast<const unsigned char*>(text),
                                          static_cast<int>(n)) == 1) &&
             EVP_EncryptFinal_ex(ctx, message + 8 + out, &fin) == 1;
        EVP_CIPHER_CTX_free(ctx);
    }
    OPENSSL_cleanse(key, sizeof key);

    char* result = ok ? base64_encode(message, static_cast<int>(n + 8)) : nullptr;
    OPENSSL_cleanse(message, n + 8);
    free(message);
    return result;
}

}  // namespace kx_encrypt
