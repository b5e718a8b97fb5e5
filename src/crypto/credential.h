// Encryption of the camera login credentials: AES-CTR under a key derived from
// the credential seed setting, the counter taken from the local clock.
#pragma once

namespace kx_encrypt {

// Base64 of (the first 8 counter bytes, then strlen(text) bytes of the text XOR
// the key stream). Null for a key size other than 128, 192 or 256 or when memory
// runs out. free() the result.
char* AesCtr_encrypt(const char* text, int key_bits);

}  // namespace kx_encrypt
