// The low-level block transform is the one piece of libcrypto that takes the
// chaining words from the caller; it is deprecated but present in OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/sha1.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

// Copies the five chaining words into a temporary SHA_CTX, compresses one block and copies them
// back. The temporary is wiped because it holds hash state.
void SHA1Transform(uint32_t state[5], const unsigned char buffer[64]) {
    SHA_CTX c;
    memset(&c, 0, sizeof c);
    c.h0 = state[0];
    c.h1 = state[1];
    c.h2 = state[2];
    c.h3 = state[3];
    c.h4 = state[4];
    SHA1_Transform(&c, buffer);
    state[0] = c.h0;
    state[1] = c.h1;
    state[2] = c.h2;
    state[3] = c.h3;
    state[4] = c.h4;
    OPENSSL_cleanse(&c, sizeof c);
}

void SHA1Init(SHA1_CTX* context) {
    memset(context, 0, sizeof *context);
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    context->state[4] = 0xC3D2E1F0u;
}

void SHA1Update(SHA1_CTX* context, const unsigned char* data, unsigned long len) {
    if (!data || len == 0)
        return;
    // Bytes waiting in buffer, read before count is raised: 560 bits are 70 bytes, so 6 are
    // waiting.
    size_t used = (context->count[0] >> 3) & 63;
    // Bit count modulo 2^64, as two words.
    uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32) | context->count[0];
    bits += static_cast<uint64_t>(len) << 3;
    context->count[0] = static_cast<uint32_t>(bits);
    context->count[1] = static_cast<uint32_t>(bits >> 32);
    size_t i = 0;
    // Completes the waiting block first, then compresses whole blocks directly from data without
    // copying them.
    if (used + len >= 64) {
        i = 64 - used;
        memcpy(context->buffer + used, data, i);
        SHA1Transform(context->state, context->buffer);
        for (; i + 64 <= len; i += 64)
            SHA1Transform(context->state, data + i);
        used = 0;
    }
    // Fewer than 64 bytes remain here, possibly none, so they fit behind used.
    memcpy(context->buffer + used, data + i, len - i);
}

void SHA1Final(unsigned char digest[20], SHA1_CTX* context) {
    // Saved before padding, since SHA1Update counts the padding too. The high word goes first: a
    // 3-byte message has 24 bits, stored as seven zero bytes and 0x18.
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)  // big-endian bit length
        length[i] =
            static_cast<unsigned char>(context->count[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8));
    static const unsigned char kPad[64] = {0x80};
    size_t used = (context->count[0] >> 3) & 63;
    // At least one byte, the 0x80 marker, is added: used 55 takes 1, used 56 takes 64. The length
    // then ends exactly on a block boundary.
    SHA1Update(context, kPad, used < 56 ? 56 - used : 120 - used);
    SHA1Update(context, length, 8);
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<unsigned char>(context->state[i >> 2] >> ((3 - (i & 3)) * 8));
    OPENSSL_cleanse(context, sizeof *context);
}
