// The CGI reply reader and the in-place text splitters on reply bytes. The
// first byte picks the number of values asked for and the separator; the rest,
// NUL-terminated in an exact-size heap copy, is the reply.
//
// Must hold: every value pointer lies inside the text, just behind a '=', and
// its value holds no line feed; unused slots are null; the result is true
// exactly when as many values were found as asked for.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/string_helpers.h"
#include "fuzz_check.h"

namespace {

constexpr int kMaxValues = 16;

std::unique_ptr<char[]> Copy(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    return text;
}

void CheckSplitBuffer(const uint8_t* data, size_t size, int count) {
    std::unique_ptr<char[]> text = Copy(data, size);
    const size_t len = std::strlen(text.get());
    // Lines with a '=' before their end, in the text up to its first NUL.
    int lines_with_value = 0;
    {
        const char* p = text.get();
        while (p) {
            const char* eq = std::strchr(p, '=');
            if (!eq)
                break;
            ++lines_with_value;
            const char* lf = std::strchr(eq + 1, '\n');
            p = lf ? lf + 1 : nullptr;
        }
    }
    // Slots around the asked-for ones show a write out of bounds.
    char* slots[kMaxValues + 2];
    char marker = 0;
    for (char*& s : slots)
        s = &marker;
    char** values = slots + 1;
    const bool ok = common::SplitBuffer(text.get(), values, count);
    FUZZ_CHECK(slots[0] == &marker && values[count] == &marker);
    FUZZ_CHECK(ok == (lines_with_value == count));
    const char* last = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i >= lines_with_value) {
            FUZZ_CHECK(values[i] == nullptr);
            continue;
        }
        char* v = values[i];
        FUZZ_CHECK(v > text.get() && v <= text.get() + len);
        FUZZ_CHECK(v[-1] == '=');
        FUZZ_CHECK(std::strchr(v, '\n') == nullptr);
        FUZZ_CHECK(last == nullptr || v > last);
        last = v;
    }
}

void CheckSplit(const uint8_t* data, size_t size, char separator, int capacity) {
    std::unique_ptr<char[]> text = Copy(data, size);
    const std::string original(text.get());
    char* slots[kMaxValues + 2];
    char marker = 0;
    for (char*& s : slots)
        s = &marker;
    char** pieces = slots + 1;
    const int n = common::my_split(text.get(), separator, pieces, capacity);
    FUZZ_CHECK(slots[0] == &marker && pieces[capacity] == &marker);
    FUZZ_CHECK(n >= 1);
    // The pieces joined by the separator give the text back.
    if (n <= capacity) {
        std::string joined;
        for (int i = 0; i < n; ++i) {
            FUZZ_CHECK(pieces[i] >= text.get() && pieces[i] <= text.get() + original.size());
            if (i)
                joined += separator;
            joined += pieces[i];
        }
        FUZZ_CHECK(joined == original);
    }
    if (separator != '\0') {
        size_t seps = 0;
        for (char c : original)
            seps += c == separator;
        FUZZ_CHECK(static_cast<size_t>(n) == seps + 1);
    }
}

void CheckEscape(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);
    char* out = common::local_easy_escape(text.get(), static_cast<int>(size));
    FUZZ_CHECK(out != nullptr);
    const size_t n = std::strlen(out);
    FUZZ_CHECK(n >= size && n <= 3 * size);
    // Unescaping gives the bytes back.
    std::string back;
    for (size_t i = 0; i < n; ++i) {
        if (out[i] == '%') {
            FUZZ_CHECK(i + 2 < n);
            back += static_cast<char>(std::stoi(std::string(out + i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            FUZZ_CHECK(common::local_isunreserved(static_cast<unsigned char>(out[i])));
            back += out[i];
        }
    }
    FUZZ_CHECK(back == std::string(reinterpret_cast<const char*>(data), size));
    free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int count = data[0] % (kMaxValues + 1);
    const char separators[] = {',', ';', '\n', '=', '&', ' ', '|', '\0'};
    const char separator = separators[(data[0] >> 5) & 7];
    CheckSplitBuffer(data + 1, size - 1, count);
    CheckSplit(data + 1, size - 1, separator, count);
    CheckEscape(data + 1, size - 1);
    return 0;
}
