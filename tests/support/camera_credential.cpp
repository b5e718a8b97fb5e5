/*
 * Recovers the login text from a base64 body with OpenSSL's AES. Base64Decode yields the message,
 * whose first 8 bytes start the counter block and whose rest is ciphertext. AesBlock then runs
 * twice: in ECB mode to derive the key from the seed setting, and in CTR mode to turn the
 * ciphertext into text. The seed is read on each call, so a changed setting applies to the next
 * one.
 */
#include "support/camera_credential.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/settings.h"

namespace kxtest {

namespace {

bool Base64Decode(const std::string& text, std::vector<unsigned char>& out) {
    if (text.empty() || text.size() % 4 != 0)
        return false;
    out.assign(text.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as decoded bytes: "QUI=" gives n = 3, and its one '=' brings
    // the size to 2.
    size_t size = static_cast<size_t>(n);
    if (text[text.size() - 1] == '=')
        size--;
    if (text[text.size() - 2] == '=')
        size--;
    out.resize(size);
    return true;
}

bool AesBlock(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
              const unsigned char* in, int length, unsigned char* out) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int written = 0, tail = 0;
    // With padding off the output is as long as the input, so a 16-byte block fits the 16-byte key
    // buffer.
    return ctx && EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key, iv) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_EncryptUpdate(ctx.get(), out, &written, in, length) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), out + written, &tail) == 1;
}

}  // namespace

bool DecryptCredentialBody(const std::string& body, std::string& text) {
    std::vector<unsigned char> message;
    if (!Base64Decode(body, message) || message.size() < 8)
        return false;
    // Key: the seed in a zeroed 16-byte block, encrypted under itself.
    unsigned char seed_block[16] = {0};
    const std::string& seed = common::settings().credential_seed;
    memcpy(seed_block, seed.data(), seed.size() < 16 ? seed.size() : 16);
    unsigned char key[16];
    if (!AesBlock(EVP_aes_128_ecb(), seed_block, nullptr, seed_block, 16, key))
        return false;
    unsigned char counter[16] = {0};
    memcpy(counter, message.data(), 8);
    const int n = static_cast<int>(message.size() - 8);
    std::vector<unsigned char> plain(static_cast<size_t>(n) + 16);
    // CTR mode encrypts and decrypts alike, so the encrypting helper recovers the text. A message
    // of exactly 8 bytes skips it and gives an empty text.
    if (n > 0 && !AesBlock(EVP_aes_128_ctr(), key, counter, message.data() + 8, n, plain.data()))
        return false;
    text.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(n));
    return true;
}

}  // namespace kxtest
