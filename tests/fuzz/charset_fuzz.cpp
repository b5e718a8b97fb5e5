// GB2312 <-> UTF-8 conversion of device and caller text.
//
// Must hold: a conversion either fails (null) or gives a NUL-terminated text
// within its announced room that converts back to the input; the UTF-8 side
// is valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "crypto/charset.h"
#include "fuzz_check.h"

namespace {

// Decodes each sequence by its lead byte, which gives the number of following bytes. A stray
// continuation byte or a lead byte of 0xf8 and above is refused; empty text is valid.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + extra. With size 2, i 0 and extra 2 the sequence is cut
        // short and refused.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // The least code point for each count of following bytes, which refuses overlong forms: c0
        // 80 decodes to 0, below 0x80. e4 b8 ad gives 0x4e2d, above 0x800, and passes.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// The block ends right at the NUL, so a memory checker can catch a read beyond the text.
std::unique_ptr<char[]> Copy(const std::string& s) {
    std::unique_ptr<char[]> text(new char[s.size() + 1]);
    std::memcpy(text.get(), s.c_str(), s.size() + 1);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text ends at the first NUL or at the end of the data, which need not hold one.
    const std::string input(reinterpret_cast<const char*>(data),
                            strnlen(reinterpret_cast<const char*>(data), size));
    const size_t n = input.size();

    // As GB2312 from the caller.
    {
        std::unique_ptr<char[]> text = Copy(input);
        char* utf8 = kx_encrypt::gb2312_to_utf8(text.get());
        FUZZ_CHECK(std::string(text.get()) == input);  // the input is not written
        if (n == 0)
            FUZZ_CHECK(utf8 == nullptr);
        if (utf8) {
            const std::string out(utf8);
            // A two-byte GB2312 character takes at most 3 bytes in UTF-8 and ASCII stays at one,
            // so twice the input is ample.
            FUZZ_CHECK(out.size() <= 2 * n);
            FUZZ_CHECK(ValidUtf8(out));
            std::unique_ptr<char[]> again = Copy(out);
            char* gb = kx_encrypt::utf8_to_gb2312(again.get());
            FUZZ_CHECK(gb != nullptr && std::string(gb) == input);
            free(gb);
            free(utf8);
        }
    }
    // As UTF-8 from a device.
    {
        std::unique_ptr<char[]> text = Copy(input);
        char* gb = kx_encrypt::utf8_to_gb2312(text.get());
        FUZZ_CHECK(std::string(text.get()) == input);
        if (n == 0)
            FUZZ_CHECK(gb == nullptr);
        if (gb) {
            const std::string out(gb);
            // No character is longer in GB2312 than in UTF-8, so the text cannot grow in this
            // direction.
            FUZZ_CHECK(out.size() <= n);
            FUZZ_CHECK(ValidUtf8(input));
            std::unique_ptr<char[]> again = Copy(out);
            char* utf8 = kx_encrypt::gb2312_to_utf8(again.get());
            FUZZ_CHECK(utf8 != nullptr && std::string(utf8) == input);
            free(utf8);
            free(gb);
        }
    }
    return 0;
}
