/*
 * Parses camera replies, splits and escapes text, and copies C strings within bounds. SplitBuffer
 * and my_split write NULs into the caller's text and return pointers into it, so the pieces live
 * only as long as that buffer. CgiOneValue therefore runs SplitBuffer on a private copy.
 */
#include "common/string_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace common {

bool SplitBuffer(char* text, char** values, int count) {
    int found = 0;
    char* p = text;
    while (p) {
        // The search is not limited to one line, so a line without '=' is skipped: "OK\na=1\n"
        // yields the single value "1".
        char* eq = strchr(p, '=');
        if (!eq)
            break;
        char* value = eq + 1;
        char* lf = strchr(value, '\n');
        if (lf)
            *lf = '\0';
        // Surplus values are still counted though not stored, so a reply with too many fails the
        // comparison at the end.
        if (values && found < count)
            values[found] = value;
        ++found;
        p = lf ? lf + 1 : nullptr;
    }
    for (int i = found; values && i < count; ++i)
        values[i] = nullptr;
    return found == count;
}

int my_split(char* text, char separator, char** pieces, int capacity) {
    if (!text)
        return 0;
    int n = 0;
    char* start = text;
    for (;;) {
        if (pieces && n < capacity)
            pieces[n] = start;
        ++n;
        char* sep = strchr(start, separator);
        // strchr finds the terminator when asked for NUL, and going on from there would read past
        // the text. Otherwise "a,,b" cut at ',' gives three pieces, the middle one empty.
        if (!sep || separator == '\0')
            break;
        *sep = '\0';
        start = sep + 1;
    }
    return n;
}

std::string strRemoveAll(const std::string& text, const std::string& piece) {
    std::string out = text;
    if (piece.empty())
        return out;
    // Restarting also catches a piece formed by a removal: taking "ab" out of "aabb" leaves "ab",
    // then nothing. Each pass shortens the text, so the loop ends.
    for (size_t pos = out.find(piece); pos != std::string::npos; pos = out.find(piece))
        out.erase(pos, piece.size());
    return out;
}

bool local_isunreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

char* local_easy_escape(const char* text, int length) {
    if (!text || length < 0)
        return nullptr;
    size_t n = length ? static_cast<size_t>(length) : strlen(text);
    // Keeps n * 3 + 1, the size when every byte is escaped, from wrapping.
    if (n > SIZE_MAX / 3 - 1)
        return nullptr;
    char* out = static_cast<char*>(malloc(n * 3 + 1));
    if (!out)
        return nullptr;
    static const char hex[] = "0123456789ABCDEF";
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, because a negative char would give a negative index into hex below. Byte 0xE9
        // becomes "%E9".
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (local_isunreserved(c)) {
            *p++ = static_cast<char>(c);
        } else {
            *p++ = '%';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    *p = '\0';
    return out;
}

}  // namespace common

int strcpy_s(char* destination, int size, const char* source) {
    if (!destination || !source || size <= 0)
        return -1;
    size_t n = strlen(source);
    // Equality is refused too, as the NUL needs a byte: size 4 takes "abc" but not "abcd".
    if (n >= static_cast<size_t>(size))
        return -1;
    memcpy(destination, source, n + 1);
    return 0;
}

int strcat_s(char* destination, int size, const char* source) {
    if (!destination || !source || size <= 0)
        return -1;
    // The bounded length equals size when the destination has no NUL within it, and the test below
    // then refuses the append.
    size_t have = strnlen(destination, static_cast<size_t>(size));
    size_t n = strlen(source);
    if (have + n >= static_cast<size_t>(size))
        return -1;
    memcpy(destination + have, source, n + 1);
    return 0;
}

int sprintf_s(char* buffer, unsigned long size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vsnprintf(buffer, size, format, ap);
    va_end(ap);
    return r;
}

namespace common {

bool CgiAccepted(bool done, long status, const std::string& body) {
    return done && status == 200 && body.find("OK") != std::string::npos;
}

bool CgiOneValue(const std::string& body, std::string& value) {
    std::vector<char> text(body.begin(), body.end());
    // SplitBuffer searches with strchr and needs a terminator, which the copied bytes lack.
    text.push_back('\0');
    char* values[1] = {nullptr};
    if (!SplitBuffer(text.data(), values, 1) || values[0] == nullptr)
        return false;
    // Copied out before the vector is destroyed; on failure the caller's value stays as it was.
    value = values[0];
    return true;
}

}  // namespace common
