// What an exported function, a library thread or a callback that C code calls
// does with a C++ exception nothing below it caught (std::bad_alloc,
// Json::Exception, std::system_error, ...): it logs it once, naming where, and
// carries on with its failure value; a thread drops the one item. Used from a
// catch (...) handler only:
//
//   int KxLPRClient_Something(long handle) try {
//       ...
//   } catch (...) {
//       return common::Escaped(__func__, -1);
//   }
#pragma once

namespace common {

// Logs the exception being handled. Never throws.
void LogEscaped(const char* where) noexcept;

template <typename T>
T Escaped(const char* where, T failure) noexcept {
    LogEscaped(where);
    return failure;
}

inline void Escaped(const char* where) noexcept {
    LogEscaped(where);
}

}  // namespace common
