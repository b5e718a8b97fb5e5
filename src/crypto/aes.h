// AES over libcrypto: single blocks (ECB) and AES-128-CBC buffers.
#pragma once

#include <cstdint>

namespace kx_encrypt {

// One 16-byte block under a key of `key_bits` (128, 192 or 256) bits. `in` and
// `out` may be the same buffer. Any other key size leaves `out` unchanged.
void aes_encrypt(const unsigned char* in, unsigned char* out, const unsigned char* key,
                 int key_bits);
void aes_decrypt(const unsigned char* in, unsigned char* out, const unsigned char* key,
                 int key_bits);

}  // namespace kx_encrypt

extern "C" {

// AES-128 of one 16-byte block.
void AES128_ECB_encrypt(const uint8_t* input, const uint8_t* key, uint8_t* output);
void AES128_ECB_decrypt(const uint8_t* input, const uint8_t* key, uint8_t* output);

// AES-128-CBC over `length` bytes; a final partial block is zero-padded, so
// `output` needs room for length rounded up to 16.
void AES128_CBC_encrypt_buffer(uint8_t* output, uint8_t* input, uint32_t length, const uint8_t* key,
                               const uint8_t* iv);
void AES128_CBC_decrypt_buffer(uint8_t* output, uint8_t* input, uint32_t length, const uint8_t* key,
                               const uint8_t* iv);

// Decrypts AES-128-ECB blocks under a text key (first 16 bytes, zero-padded) and
// joins each block's text (up to its first NUL) into a zeroed 128-byte result of
// at most 127 characters. Null only when memory runs out; free() the result.
char* DecAesString(const char* data, int length, const char* key);

}  // extern "C"

namespace kx_encrypt {
// The 16-byte AES-128 key of a text key: its first 16 bytes, zero-padded.
void TextKey(const char* key, unsigned char out[16]);
}  // namespace kx_encrypt
