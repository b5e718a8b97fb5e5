// MD5 (RFC 1321) with a caller-owned state; the compression is libcrypto's.
#pragma once

#include <cstdint>

typedef unsigned char md5_byte_t;
typedef uint32_t md5_word_t;

struct md5_state_s {
    md5_word_t count[2];  // message length in bits: low, high
    md5_word_t abcd[4];   // chaining words
    md5_byte_t buf[64];   // partial block
};
typedef struct md5_state_s md5_state_t;

extern "C" {
void md5_init(md5_state_t* pms);
// A length of 0 or less is ignored.
void md5_append(md5_state_t* pms, const md5_byte_t* data, int nbytes);
void md5_finish(md5_state_t* pms, md5_byte_t digest[16]);
}

// 1 when the MD5 of the file's bytes equals `digest`, else 0 (also when the file
// cannot be read).
int CompereFileKey(const char* path, const unsigned char* digest);
