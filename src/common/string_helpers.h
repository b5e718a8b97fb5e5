// Small text helpers used by every device conversation. Texts returned as new
// buffers are malloc'ed; the caller frees them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace common {

// Reads a CGI reply of name=value lines in place: values by position, each from
// the first '=' of a line to its line feed (which becomes NUL). Stores at most
// `count` value pointers and nulls the unused ones; true exactly when the reply
// held `count` values.
bool SplitBuffer(char* text, char** values, int count);

// The cameras' CGI conventions: a reply counts when the transfer completed with
// status 200 and "OK" in its body.
bool CgiAccepted(bool done, long status, const std::string& body);
// The one value of a single-value CGI reply (SplitBuffer with exactly one line).
bool CgiOneValue(const std::string& body, std::string& value);

// Cuts `text` in place at every `separator`. Stores at most `capacity` piece
// pointers and returns the number of pieces (0 for a null text), which may exceed
// capacity: callers check the count they expect.
int my_split(char* text, char separator, char** pieces, int capacity);

template <size_t N>
int my_split(char* text, char separator, char* (&pieces)[N]) {
    return my_split(text, separator, pieces, static_cast<int>(N));
}

// A copy of text with every occurrence of piece removed, searching again from the
// start after each removal. An empty piece returns the copy unchanged.
std::string strRemoveAll(const std::string& text, const std::string& piece);

// A fixed-width text field of a record: up to its NUL or its whole width (a
// field may fill its width without one; never read past it).
inline std::string FieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// RFC 3986 unreserved: A-Z a-z 0-9 - . _ ~
bool local_isunreserved(unsigned char c);

// Percent-escapes `length` bytes (0: up to the NUL) as "%XX" except the unreserved
// ones. Null when memory runs out.
char* local_easy_escape(const char* text, int length);

}  // namespace common

// Bounded copies. strcpy_s/strcat_s copy nothing and return -1 when the result
// with its NUL does not fit `size`; sprintf_s returns what vsnprintf returns.
int strcpy_s(char* destination, int size, const char* source);
int strcat_s(char* destination, int size, const char* source);
int sprintf_s(char* buffer, unsigned long size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
