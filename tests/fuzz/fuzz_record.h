// Checks of the public records a parser fills: the record between two guard
// bands (a write past either end changes a band), and fixed-width texts.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "fuzz_check.h"

template <typename T>
struct Guarded {
    unsigned char before[64];
    T record;
    unsigned char after[64];
};

// On the heap (some records are tens of kilobytes), bands set, record zeroed.
template <typename T>
std::unique_ptr<Guarded<T>> NewGuarded() {
    std::unique_ptr<Guarded<T>> g(new Guarded<T>);
    std::memset(g.get(), 0xa5, sizeof(Guarded<T>));
    std::memset(&g->record, 0, sizeof g->record);
    return g;
}

template <typename T>
void CheckGuards(const Guarded<T>& g) {
    for (unsigned char c : g.before)
        FUZZ_CHECK(c == 0xa5);
    for (unsigned char c : g.after)
        FUZZ_CHECK(c == 0xa5);
}

// A read into a fresh guarded record, the bands checked after it.
template <typename T, typename Read>
void ReadGuarded(Read read) {
    auto g = NewGuarded<T>();
    read(g->record);
    CheckGuards(*g);
}

inline bool AllZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// A NUL within the field.
template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}
