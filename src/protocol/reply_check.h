// The one reply rule of the camera commands: a reply is an object that names
// its command in "cmd" and whose "state_code" is 200. Every reader checks
// through here; none of these throws.
#pragma once

#include <jsoncpp/json/json.h>

namespace kxsdk {
namespace protocol {

// A JSON number equal to 200, or a text whose leading decimal number (blanks
// and a sign allowed before it, anything after the digits ignored) is 200.
bool IsStateCode200(const Json::Value* value);

// The strict form the result subscription's acknowledgement is held to: an
// integer 200, not a text or a fraction.
bool IsStateCodeInteger200(const Json::Value* value);

// root is an object whose "cmd" is a text equal to name.
bool CmdIs(const Json::Value& root, const char* name);

// Both of the above: the reply answers name and reports success.
bool IsReplyOk(const Json::Value& root, const char* name);

}  // namespace protocol
}  // namespace kxsdk
