// Readers of the result-encryption and login-challenge replies.
#pragma once

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace protocol {

// Longest key text (with its NUL) that a "get_encrypt_key" reply may hand out.
constexpr size_t kMaxEncryptKeyBytes = 64;

// "get_ems" / "start_login" reply: methods, active id and signature.
bool PraseEmsRespond(std::string& reply, KX_LPRC_ACTIVE_ENCRYPT* record, int* activeId,
                     std::string& signature);

// Reply of a key operation: "cmd" equals name and state 200; signature = its "signature".
bool PraseCommomSignRespond(std::string& reply, std::string name, std::string& signature);

// "get_encrypt_key" reply: copies "encrypt_key" with its NUL into out, which must
// hold kMaxEncryptKeyBytes; a longer key is refused and nothing is written.
bool PraseEncryptKeyRepond(std::string& reply, const void* out);

}  // namespace protocol
}  // namespace kxsdk
