// Signing of the cloud account calls, exported under their C++ names.
#pragma once

#include <string>

#include "KxLPRSDK.h"

// Base64 of the 16-byte MD5 digest of the text (24 characters).
KX_API std::string b64_md5(const char* text);
// The upper-case hexadecimal digit of a value 0-15.
KX_API unsigned char ToHex(unsigned char value);
// The value of a digit: '0'-'9' 0-9, 'A'-'Z' and 'a'-'z' 10-35, else 0.
KX_API unsigned char FromHex(unsigned char digit);
// Letters, digits and "-._~" stay, a blank becomes '+', any other byte "%XX".
KX_API std::string UrlEncode(const std::string& text);
// UrlEncode(Base64(HMAC-SHA1(key, text))).
KX_API std::string get_signature(const std::string& key, const std::string& text);
