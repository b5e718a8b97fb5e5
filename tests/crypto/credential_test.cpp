/*
 * Checks AesCtr_encrypt by decrypting its output through libcrypto instead of the library's own
 * AES. The returned text is base64 of an 8-byte counter prefix followed by ciphertext as long as
 * the input. Decode removes the base64, DeriveKey rebuilds the key from the credential_seed
 * setting, and CtrDecrypt uses that key and the prefix to recover the text. The prefix comes from
 * the clock, so no test compares against a fixed ciphertext.
 */
#include "crypto/credential.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/settings.h"
#include "crypto/base64.h"

namespace {

// The credential key, derived here with libcrypto alone: the seed in a zeroed
// block, encrypted under itself, repeated for longer keys.
std::string DeriveKey(int bits) {
    unsigned char block[16] = {0};
    const std::string& seed = common::settings().credential_seed;
    // At most 6 seed bytes are used and the rest of the block stays zero, so a shorter seed is
    // zero-padded and a longer one is cut.
    memcpy(block, seed.data(), std::min<size_t>(seed.size(), 6));
    unsigned char out[32];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, block, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &n, block, 16);
    EVP_CIPHER_CTX_free(ctx);
    // The second half copies the first: 192 bits take 16 bytes plus 8 repeated ones, 256 bits take
    // both halves. bits must not exceed 256, the size of out.
    memcpy(out + 16, out, 16);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(bits / 8));
}

// Takes the length from base64_decode because the decoded message is binary and may contain zero
// bytes.
std::string Decode(const char* text) {
    int len = 0;
    char* raw = kx_encrypt::base64_decode(text, &len);
    std::string s(raw, static_cast<size_t>(len));
    free(raw);
    return s;
}

// An independent AES-CTR decryption of the credential message.
std::string CtrDecrypt(const std::string& message, int bits) {
    const EVP_CIPHER* c = bits == 128   ? EVP_aes_128_ctr()
                          : bits == 192 ? EVP_aes_192_ctr()
                                        : EVP_aes_256_ctr();
    // The 8-byte prefix fills the front of the counter block and the other 8 bytes start at zero,
    // which is where CTR counts up. message must hold at least 8 bytes.
    unsigned char iv[16] = {0};
    memcpy(iv, message.data(), 8);
    std::string key = DeriveKey(bits);
    std::string out(message.size() - 8 + 16, '\0');
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, c, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n,
                      reinterpret_cast<const unsigned char*>(message.data()) + 8,
                      static_cast<int>(message.size() - 8));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(AesCtrEncrypt, DecryptsWithIndependentCtr) {
    struct Case {
        size_t length;
        size_t base64_chars;
    } cases[] = {{0, 12}, {1, 12}, {15, 32}, {16, 32}, {17, 36}, {65, 100}};
    // Sizes follow from the 8-byte prefix: 17 characters make 25 bytes, which is 9 base64 groups
    // or 36 characters. The lengths sit around the 16-byte block edge, and 65 runs into a fifth
    // block.
    for (int bits : {128, 192, 256}) {
        for (const Case& c : cases) {
            std::string text;
            for (size_t i = 0; i < c.length; ++i)
                text += static_cast<char>('A' + i % 26);
            char* enc = kx_encrypt::AesCtr_encrypt(text.c_str(), bits);
            ASSERT_NE(enc, nullptr);
            EXPECT_EQ(strlen(enc), c.base64_chars) << c.length;
            std::string message = Decode(enc);
            free(enc);
            ASSERT_EQ(message.size(), c.length + 8);
            uint32_t sec = 0, min = 0;
            // Both numbers are stored low byte first, so reading from index 3 down leaves
            // message[0] in the lowest bits of sec.
            for (int i = 3; i >= 0; --i) {
                sec = sec << 8 | static_cast<unsigned char>(message[static_cast<size_t>(i)]);
                min = min << 8 | static_cast<unsigned char>(message[static_cast<size_t>(4 + i)]);
            }
            EXPECT_LE(sec, 60u);
            EXPECT_LE(min, 59u);
            EXPECT_EQ(CtrDecrypt(message, bits), text) << bits << "/" << c.length;
        }
    }
}

TEST(AesCtrEncrypt, SecondBlockUsesNextCounter) {
    // 17 bytes: byte 16 is XORed with AES(counter + 1), the increment in byte 15.
    std::string text(17, 'z');
    char* enc = kx_encrypt::AesCtr_encrypt(text.c_str(), 128);
    ASSERT_NE(enc, nullptr);
    std::string message = Decode(enc);
    free(enc);
    unsigned char counter[16] = {0};
    memcpy(counter, message.data(), 8);
    // The last 8 bytes start at zero, so the big-endian counter for the second block has 1 in its
    // final byte.
    counter[15] = 1;
    std::string key = DeriveKey(128);
    unsigned char stream[16];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, stream, &n, counter, 16);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(static_cast<unsigned char>(message[8 + 16]),
              static_cast<unsigned char>('z' ^ stream[0]));
}

TEST(AesCtrEncrypt, SameSecondSameMessage) {
    // Retry across a tick of the clock: the counter comes from seconds and minutes.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char* a = kx_encrypt::AesCtr_encrypt("user:password", 128);
        char* b = kx_encrypt::AesCtr_encrypt("user:password", 128);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        std::string ma = Decode(a), mb = Decode(b);
        free(a);
        free(b);
        // Equal prefixes mean equal counters, and with a fixed key the whole messages must then
        // match. Differing prefixes prove nothing, so the pair is made again.
        if (ma.substr(0, 8) == mb.substr(0, 8)) {
            EXPECT_EQ(ma, mb);
            return;
        }
    }
    FAIL() << "the clock ticked on every attempt";
}

TEST(AesCtrEncrypt, RefusesOtherKeySizes) {
    for (int bits : {0, 64, 127, 512, -128})
        EXPECT_EQ(kx_encrypt::AesCtr_encrypt("abc", bits), nullptr) << bits;
    EXPECT_EQ(kx_encrypt::AesCtr_encrypt(nullptr, 128), nullptr);
}

TEST(AesCtrEncrypt, LongKeysRepeatTheFirstBytes) {
    std::string k256 = DeriveKey(256);
    EXPECT_EQ(k256.substr(16), k256.substr(0, 16));
    // And the library really uses such a key: a 256-bit message decrypts under it.
    char* enc = kx_encrypt::AesCtr_encrypt("0123456789abcdef0123", 256);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(CtrDecrypt(Decode(enc), 256), "0123456789abcdef0123");
    free(enc);
}

}  // namespace
