// The "state_code" test shared by the result, image and encryption replies.
#pragma once

#include <jsoncpp/json/json.h>

namespace kxsdk {
namespace protocol {

// A JSON number equal to 200, or a text whose leading decimal number (blanks
// and a sign allowed before it, anything after the digits ignored) is 200.
bool IsStateCode200(const Json::Value* value);

}  // namespace protocol
}  // namespace kxsdk
