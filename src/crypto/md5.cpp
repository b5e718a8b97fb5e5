// The low-level block transform is the one piece of libcrypto that takes the
// chaining words from the caller; it is deprecated but present in OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/md5.h"

#include <openssl/crypto.h>
#include <openssl/md5.h>

#include <cstdio>
#include <cstring>

namespace {

// Runs one block through libcrypto by lending it the four chaining words in a temporary MD5_CTX
// and copying them back. The block is passed directly, so the context's own length and buffer
// fields stay zero.
void Transform(md5_word_t abcd[4], const md5_byte_t block[64]) {
    MD5_CTX c;
    memset(&c, 0, sizeof c);
    c.A = abcd[0];
    c.B = abcd[1];
    c.C = abcd[2];
    c.D = abcd[3];
    MD5_Transform(&c, block);
    abcd[0] = c.A;
    abcd[1] = c.B;
    abcd[2] = c.C;
    abcd[3] = c.D;
    OPENSSL_cleanse(&c, sizeof c);
}

}  // namespace

extern "C" {

void md5_init(md5_state_t* pms) {
    memset(pms, 0, sizeof *pms);
    pms->abcd[0] = 0x67452301u;
    pms->abcd[1] = 0xEFCDAB89u;
    pms->abcd[2] = 0x98BADCFEu;
    pms->abcd[3] = 0x10325476u;
}

void md5_append(md5_state_t* pms, const md5_byte_t* data, int nbytes) {
    if (!data || nbytes <= 0)
        return;
    size_t len = static_cast<size_t>(nbytes);
    // count holds bits, so the shift gives bytes and the mask the fill of buf: after 70 bytes it
    // is 6.
    size_t used = (pms->count[0] >> 3) & 63;
    // Joined into 64 bits so that a carry out of the low word reaches the high one.
    uint64_t bits = (static_cast<uint64_t>(pms->count[1]) << 32) | pms->count[0];
    bits += static_cast<uint64_t>(len) << 3;
    pms->count[0] = static_cast<uint32_t>(bits);
    pms->count[1] = static_cast<uint32_t>(bits >> 32);
    size_t i = 0;
    // With 6 bytes buffered and 130 new ones, 58 complete the buffer, 64 are hashed straight from
    // data and 8 are left for buf.
    if (used + len >= 64) {
        i = 64 - used;
        memcpy(pms->buf + used, data, i);
        Transform(pms->abcd, pms->buf);
        for (; i + 64 <= len; i += 64)
            Transform(pms->abcd, data + i);
        used = 0;
    }
    memcpy(pms->buf + used, data + i, len - i);
}

void md5_finish(md5_state_t* pms, md5_byte_t digest[16]) {
    // Taken before any padding, because md5_append adds the padding to count as well.
    md5_byte_t length[8];
    for (int i = 0; i < 8; ++i)  // little-endian bit length
        length[i] = static_cast<md5_byte_t>(pms->count[i >> 2] >> ((i & 3) * 8));
    static const md5_byte_t kPad[64] = {0x80};
    size_t used = (pms->count[0] >> 3) & 63;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length: used 10 needs 46 bytes, used 60
    // needs 60 and runs into another block.
    md5_append(pms, kPad, static_cast<int>(used < 56 ? 56 - used : 120 - used));
    md5_append(pms, length, 8);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<md5_byte_t>(pms->abcd[i >> 2] >> ((i & 3) * 8));
}

}  // extern "C"

int CompereFileKey(const char* path, const unsigned char* digest) {
    if (!path || !digest)
        return 0;
    FILE* f = fopen(path, "rb");
    if (!f)
        return 0;
    md5_state_t st;
    md5_init(&st);
    unsigned char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        md5_append(&st, buf, static_cast<int>(n));
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart; a partly read file must not count as a match.
    bool failed = ferror(f) != 0;
    fclose(f);
    unsigned char got[16];
    md5_finish(&st, got);
    return (!failed && memcmp(got, digest, 16) == 0) ? 1 : 0;
}
