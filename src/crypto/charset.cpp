#include "crypto/charset.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kx_encrypt {

int code_convert(const char* from_charset, const char* to_charset, const char* in, size_t inlen,
                 char* out, size_t outlen) {
    if (!from_charset || !to_charset || (!in && inlen) || !out)
        return -1;
    iconv_t cd = iconv_open(to_charset, from_charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -1;
    char* inp = const_cast<char*>(in);  // iconv's prototype; the input is not written
    size_t inleft = inlen;
    char* outp = out;
    size_t outleft = outlen;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    // A positive result counts irreversible substitutions: still a success.
    return (r == static_cast<size_t>(-1) || inleft != 0) ? -1 : 1;
}

namespace {

char* Convert(const char* from, const char* to, const char* text, size_t room) {
    size_t n = strlen(text);
    char* out = static_cast<char*>(calloc(room, 1));
    if (!out)
        return nullptr;
    // One byte is kept back for the terminating NUL.
    if (code_convert(from, to, text, n, out, room - 1) != 1) {
        free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

char* gb2312_to_utf8(char* text) {
    if (!text || !*text)
        return nullptr;
    size_t n = strlen(text);
    if (n > (SIZE_MAX - 1) / 2)
        return nullptr;
    // A two-byte GB2312 character becomes at most three UTF-8 bytes.
    return Convert("GB2312", "UTF-8", text, 2 * n + 1);
}

char* utf8_to_gb2312(char* text) {
    if (!text || !*text)
        return nullptr;
    size_t n = strlen(text);
    if (n > SIZE_MAX - 10)
        return nullptr;
    // The GB2312 form is never longer than the UTF-8 one.
    return Convert("UTF-8", "GB2312", text, n + 10);
}

}  // namespace kx_encrypt
