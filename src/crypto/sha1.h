// SHA-1 (FIPS 180-4) with a caller-owned context; the compression is libcrypto's.
#pragma once

#include <cstdint>

struct SHA1_CTX {
    uint32_t state[5];  // chaining words
    uint32_t count[2];  // message length in bits: low, high
    unsigned char buffer[64];
};

void SHA1Init(SHA1_CTX* context);
void SHA1Update(SHA1_CTX* context, const unsigned char* data, unsigned long len);
// Writes the 20-byte digest and clears the context.
void SHA1Final(unsigned char digest[20], SHA1_CTX* context);
// One compression of a 64-byte block into the chaining words.
void SHA1Transform(uint32_t state[5], const unsigned char buffer[64]);
