/*
 * Tests the AES, SHA-1, HMAC-SHA1 and MD5 routines against published vectors, and the HelpMethos
 * AES wrappers and DecAesString with the help of those AES routines. Bytes turns hex constants
 * into raw input, U passes a string's bytes to the C-style functions, and Hex makes results
 * comparable as text. The SHA-1 and MD5 tests feed the same message in different chunk sizes,
 * because the digest must not depend on how the input is split. Buffers from base64_decode and
 * DecAesString belong to the test and are released with free.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/aes.h"
#include "crypto/base64.h"
#include "crypto/help_methos.h"
#include "crypto/md5.h"
#include "crypto/sha1.h"

namespace {

std::string Hex(const unsigned char* p, size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
std::string Hex(const std::string& s) {
    return Hex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}
// Reads two digits per byte; the i + 1 bound drops a leftover odd digit. std::stoi throws when a
// pair holds no hex number.
std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
// The pointer is valid only while the string lives unchanged. A temporary passed in a call lasts
// until that full expression ends, which the HMAC calls with "data" rely on.
const unsigned char* U(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Aes, Fips197AppendixC) {
    struct Case {
        int bits;
        const char* key;
        const char* cipher;
    } cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::string plain = Bytes("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        std::string key = Bytes(c.key);
        unsigned char out[16];
        kx_encrypt::aes_encrypt(U(plain), out, U(key), c.bits);
        EXPECT_EQ(Hex(out, 16), c.cipher) << c.bits;
        unsigned char back[16];
        kx_encrypt::aes_decrypt(out, back, U(key), c.bits);
        EXPECT_EQ(Hex(back, 16), Hex(plain)) << c.bits;
        // Input and output share one buffer here, so the cipher must not read input bytes it has
        // already overwritten.
        unsigned char inplace[16];
        memcpy(inplace, plain.data(), 16);
        kx_encrypt::aes_encrypt(inplace, inplace, U(key), c.bits);
        EXPECT_EQ(Hex(inplace, 16), c.cipher) << "in place " << c.bits;
        if (c.bits == 128) {
            // This interface takes the key before the output, unlike aes_encrypt, and has no size
            // argument, so only the 128-bit case fits it.
            AES128_ECB_encrypt(U(plain), U(key), out);
            EXPECT_EQ(Hex(out, 16), c.cipher);
            AES128_ECB_decrypt(out, U(key), back);
            EXPECT_EQ(Hex(back, 16), Hex(plain));
        }
    }
    // A key size of 64 is refused without touching the output, so the marker 7 must survive. The
    // plaintext merely serves as the key argument.
    unsigned char untouched[16] = {7};
    kx_encrypt::aes_encrypt(U(plain), untouched, U(plain), 64);
    EXPECT_EQ(untouched[0], 7);
}

TEST(Aes, CbcSp80038a) {
    std::string key = Bytes("2b7e151628aed2a6abf7158809cf4f3c");
    std::string iv = Bytes("000102030405060708090a0b0c0d0e0f");
    std::string plain = Bytes("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    unsigned char out[32];
    AES128_CBC_encrypt_buffer(out, const_cast<uint8_t*>(U(plain)), 32, U(key), U(iv));
    EXPECT_EQ(Hex(out, 32), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    unsigned char back[32];
    AES128_CBC_decrypt_buffer(back, out, 32, U(key), U(iv));
    EXPECT_EQ(Hex(back, 32), Hex(plain));

    // A partial last block is zero-padded.
    std::string part = plain.substr(0, 20);
    // 20 bytes fill one block and 4 bytes of the next, so 12 zeros complete it. The output for 20
    // input bytes is still 32 bytes, and the caller's buffer must have room for that.
    std::string padded = part + std::string(12, '\0');
    unsigned char a[32], b[32];
    AES128_CBC_encrypt_buffer(a, const_cast<uint8_t*>(U(part)), 20, U(key), U(iv));
    AES128_CBC_encrypt_buffer(b, const_cast<uint8_t*>(U(padded)), 32, U(key), U(iv));
    EXPECT_EQ(Hex(a, 32), Hex(b, 32));
}

// Each 16-byte block is encoded to base64 by itself, not the ciphertext as a whole. One block
// gives 22 characters plus "==", so 33 bytes make 3 blocks and 72 characters, where a single
// encoding of 48 bytes would give 64. Zero length gives an empty result.
TEST(HelpMethos, EcbBase64Lengths) {
    std::string data(40, 'd');
    struct Case {
        unsigned long length;
        size_t chars;
    } cases[] = {{0, 0}, {1, 24}, {16, 24}, {17, 48}, {32, 48}, {33, 72}};
    for (const Case& c : cases) {
        std::string s = proto::HelpMethos::ToAes128ECBBase64String(data.data(), "k", c.length);
        EXPECT_EQ(s.size(), c.chars) << c.length;
        for (size_t i = 0; i < s.size(); i += 24)
            EXPECT_EQ(s.substr(i + 22, 2), "==");
        EXPECT_EQ(proto::HelpMethos::ToAes128ECB(data.data(), "k", c.length).size(),
                  c.chars / 24 * 16);
    }
}

TEST(HelpMethos, TextKeyIsZeroPaddedAndCut) {
    std::string block = "0123456789abcdef";
    std::string raw5 = std::string("abcde") + std::string(11, '\0');
    unsigned char want[16];
    AES128_ECB_encrypt(U(block), U(raw5), want);
    EXPECT_EQ(Hex(proto::HelpMethos::ToAes128ECB(block.data(), "abcde", 16)), Hex(want, 16));

    std::string long_key = "0123456789ABCDEFtail";
    AES128_ECB_encrypt(U(block), U(long_key), want);  // first 16 bytes
    EXPECT_EQ(Hex(proto::HelpMethos::ToAes128ECB(block.data(), long_key.c_str(), 16)),
              Hex(want, 16));

    std::string b64 = proto::HelpMethos::ToAes128ECBBase64String(block.data(), "abcde", 16);
    int len = 0;
    char* raw = kx_encrypt::base64_decode(b64.c_str(), &len);
    ASSERT_EQ(len, 16);
    EXPECT_EQ(Hex(reinterpret_cast<unsigned char*>(raw), 16),
              Hex(proto::HelpMethos::ToAes128ECB(block.data(), "abcde", 16)));
    free(raw);
}

TEST(DecAesString, Table) {
    const char* key = "result-key";
    std::string text20 = "twenty-byte-text-abc";
    std::string padded = text20 + std::string(12, '\0');
    std::string enc = proto::HelpMethos::ToAes128ECB(padded.data(), key, 32);
    char* r = DecAesString(enc.data(), 32, key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r), text20);
    free(r);

    // Zero length and null input give an allocated empty string, not null, so the caller frees the
    // result in these cases too.
    r = DecAesString(enc.data(), 0, key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], '\0');
    free(r);
    r = DecAesString(nullptr, 16, key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], '\0');
    free(r);

    // Each block's text stops at its own first zero byte.
    std::string two = std::string("ab") + std::string(14, '\0') + "cdefghijklmnopqr";
    enc = proto::HelpMethos::ToAes128ECB(two.data(), key, 32);
    r = DecAesString(enc.data(), 32, key);
    EXPECT_STREQ(r, "abcdefghijklmnopqr");
    free(r);

    // At most 127 characters, always terminated.
    std::string big(200, 'x');
    // 200 bytes are padded to 13 blocks, 208 bytes, so the decrypted text would have 200
    // characters without the limit.
    enc = proto::HelpMethos::ToAes128ECB(big.data(), key, 200);
    r = DecAesString(enc.data(), static_cast<int>(enc.size()), key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(strlen(r), 127u);
    free(r);
}

// Hashes data in pieces of chunk bytes, the last one shorter if need be. chunk must not be 0, or
// the loop would never advance. Empty data skips the loop and gives the digest of an empty
// message.
std::string Sha1Of(const std::string& data, size_t chunk) {
    SHA1_CTX ctx;
    SHA1Init(&ctx);
    for (size_t i = 0; i < data.size(); i += chunk)
        SHA1Update(&ctx, U(data) + i, std::min(chunk, data.size() - i));
    unsigned char d[20];
    SHA1Final(d, &ctx);
    SHA1_CTX zero;
    // SHA1Final must wipe the whole context, so the result exists only in d and the context needs
    // SHA1Init before another use.
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(&ctx, &zero, sizeof ctx), 0) << "context cleared";
    return Hex(d, 20);
}

TEST(Sha1, Fips180Vectors) {
    struct Case {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Chunks of 63, 64 and 65 fall just short of, on and just past SHA-1's 64-byte block, which
    // exercises the carrying over of partial blocks.
    for (const Case& c : cases)
        for (size_t chunk : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(1000000)}) {
            if (chunk == 1 && c.in.size() > 1000)
                continue;
            EXPECT_EQ(Sha1Of(c.in, chunk), c.digest) << c.in.size() << "/" << chunk;
        }
}

TEST(HmacSha1, Rfc2202) {
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {Bytes("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation",
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        unsigned char mac[20];
        proto::HelpMethos::HmacSha1(U(c.key), c.key.size(), U(c.data), c.data.size(), mac);
        EXPECT_EQ(Hex(mac, 20), c.mac);
        // HmacSha1ToBase64 appends to out rather than replacing it: the 7 characters stay in
        // front, and the 20-byte MAC adds 28.
        std::string out = "prefix:";
        proto::HelpMethos::HmacSha1ToBase64(c.key, c.data, out);
        ASSERT_EQ(out.size(), 7u + 28u);
        EXPECT_EQ(out.substr(0, 7), "prefix:");
        int len = 0;
        char* raw = kx_encrypt::base64_decode(out.c_str() + 7, &len);
        ASSERT_EQ(len, 20);
        EXPECT_EQ(Hex(reinterpret_cast<unsigned char*>(raw), 20), c.mac);
        free(raw);
    }
}

// HMAC replaces a key longer than the 64-byte block by its SHA-1 digest, so the 100-byte key and
// its 20-byte hash must give the same MAC.
TEST(HmacSha1, LongKeyEqualsItsHash) {
    std::string key(100, 'K');
    unsigned char hashed[20];
    SHA1_CTX ctx;
    SHA1Init(&ctx);
    SHA1Update(&ctx, U(key), key.size());
    SHA1Final(hashed, &ctx);
    unsigned char a[20], b[20];
    proto::HelpMethos::HmacSha1(U(key), key.size(), U(std::string("data")), 4, a);
    proto::HelpMethos::HmacSha1(hashed, 20, U(std::string("data")), 4, b);
    EXPECT_EQ(Hex(a, 20), Hex(b, 20));
}

TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 62-character input leaves no room for MD5's padding and 8-byte length in its first
    // 64-byte block, so md5_finish has to process a second one. The 80-character input crosses the
    // block edge during the appends.
    for (const Case& c : cases)
        for (int chunk : {1, 7, 64, 100}) {
            md5_state_t st;
            md5_init(&st);
            int n = static_cast<int>(strlen(c.in));
            for (int i = 0; i < n; i += chunk) {
                md5_append(&st, reinterpret_cast<const md5_byte_t*>(c.in) + i,
                           std::min(chunk, n - i));
                // Both calls follow a real chunk, so a change they made to the state would show in
                // the digest.
                md5_append(&st, reinterpret_cast<const md5_byte_t*>(c.in), 0);   // ignored
                md5_append(&st, reinterpret_cast<const md5_byte_t*>(c.in), -5);  // ignored
            }
            md5_byte_t d[16];
            md5_finish(&st, d);
            EXPECT_EQ(Hex(d, 16), c.digest) << c.in << "/" << chunk;
        }
}

TEST(Md5, CompereFileKey) {
    // mkstemp replaces the X's in place, so path has to be a writable array.
    char path[] = "/tmp/kx_md5_test.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string body(1500, 'q');  // several 512-byte reads
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fd);
    unsigned char want[16];
    unsigned int n = 0;
    EVP_Digest(body.data(), body.size(), want, &n, EVP_md5(), nullptr);
    EXPECT_EQ(CompereFileKey(path, want), 1);
    // Flipping one bit of the last byte shows that the comparison reaches the sixteenth byte.
    want[15] ^= 1;
    EXPECT_EQ(CompereFileKey(path, want), 0);
    unlink(path);
    EXPECT_EQ(CompereFileKey(path, want), 0);
}

TEST(Memxor, XorsInPlace) {
    unsigned char a[4] = {0x0f, 0xf0, 0x55, 0x00};
    const unsigned char b[4] = {0xff, 0xff, 0x55, 0x01};
    // memxor returns its first argument, which then holds the result: 0x0f ^ 0xff = 0xf0 and 0x55
    // ^ 0x55 = 0x00.
    EXPECT_EQ(proto::memxor(a, b, 4), a);
    EXPECT_EQ(Hex(a, 4), "f00f0001");
}

}  // namespace
