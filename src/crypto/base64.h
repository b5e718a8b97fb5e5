// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks). Results are
// malloc'ed; the caller frees them.
#pragma once

#include <string>

namespace kx_encrypt {

// The base64 text of `length` bytes; the empty text for a length of 0 or less.
// Null when memory runs out or the size would overflow.
char* base64_encode(const unsigned char* data, int length);
// The same as a string; empty when memory runs out.
std::string base64_encode(const std::string& bytes);

// The decoded bytes followed by one NUL, their number in *length. Text that is not
// valid base64 (a bad character, a cut-short last quartet) gives an empty buffer
// and *length 0. Null only when memory runs out (then *length is 0 too).
char* base64_decode(const char* text, int* length);

}  // namespace kx_encrypt
