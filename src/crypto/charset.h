// GB2312 (the caller's side) <-> UTF-8 (the device's side) through iconv, one
// descriptor per call. Results are malloc'ed; the caller frees them.
#pragma once

#include <cstddef>

namespace kx_encrypt {

// Converts `inlen` bytes into `out` (room `outlen`). 1 on success, -1 when the
// descriptor cannot be opened, the input is invalid or incomplete, or out is full.
int code_convert(const char* from_charset, const char* to_charset, const char* in, size_t inlen,
                 char* out, size_t outlen);

// New NUL-terminated text, or null for an empty/null input or a failed conversion.
char* gb2312_to_utf8(char* text);
char* utf8_to_gb2312(char* text);

}  // namespace kx_encrypt
