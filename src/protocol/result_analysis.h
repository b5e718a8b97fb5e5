// Shared JSON reading of pushed results.
#pragma once

#include <jsoncpp/json/json.h>

namespace kxsdk {
namespace protocol {

// Parses text as one JSON value; never throws. Trailing bytes are allowed.
bool ParseResultJson(const char* begin, const char* end, Json::Value& root);

}  // namespace protocol
}  // namespace kxsdk
