// Limits of the result-encryption replies.
#pragma once

#include <cstddef>

namespace kxsdk {
namespace protocol {

// Longest key text (with its NUL) that a "get_encrypt_key" reply may hand out.
constexpr size_t kMaxEncryptKeyBytes = 64;

}  // namespace protocol
}  // namespace kxsdk
