// Checked JSON readers that never throw, and the project's writer, which keeps
// every byte >= 0x20 as it is (devices expect raw GB2312 and binary bytes).
#pragma once

#include <jsoncpp/json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

// Parses the text up to its first NUL (or `length` bytes). Bytes after the root
// value are allowed (results carry images behind the JSON). False on any error.
bool JsonParse(const char* text, size_t length, Json::Value& root);
bool JsonParse(const std::string& text, Json::Value& root);
// The same, but the text must be exactly one JSON value (blanks around it aside).
bool JsonParseExact(const char* text, size_t length, Json::Value& root);

// The member, or null when `object` is not an object or has no such member.
const Json::Value* JsonMember(const Json::Value& object, const char* name);

// Member readers: true and `out` set when the member exists with the right type
// and in range; otherwise false and `out` unchanged.
bool JsonGetInt(const Json::Value& object, const char* name, int& out);
bool JsonGetUInt32(const Json::Value& object, const char* name, uint32_t& out);
bool JsonGetString(const Json::Value& object, const char* name, std::string& out);
bool JsonGetBool(const Json::Value& object, const char* name, bool& out);
// The member when it is an object / an array, else null.
const Json::Value* JsonGetObject(const Json::Value& object, const char* name);
const Json::Value* JsonGetArray(const Json::Value& object, const char* name);

// Value readers for array elements and roots, same rules.
bool JsonAsInt(const Json::Value& value, int& out);
bool JsonAsUInt32(const Json::Value& value, uint32_t& out);
bool JsonAsString(const Json::Value& value, std::string& out);
bool JsonAsBool(const Json::Value& value, bool& out);

// Readers with a default for a missing or wrong-typed member.
int JsonIntOr(const Json::Value& object, const char* name, int fallback);
uint32_t JsonUInt32Or(const Json::Value& object, const char* name, uint32_t fallback);
std::string JsonStringOr(const Json::Value& object, const char* name, const std::string& fallback);
bool JsonBoolOr(const Json::Value& object, const char* name, bool fallback);

// Compact form: members in ascending name order, no blanks, a trailing line feed.
std::string JsonWriteCompact(const Json::Value& root);
// Styled form: three blanks per level, short scalar arrays on one line, a
// trailing line feed.
std::string JsonWriteStyled(const Json::Value& root);
// Escapes a string for JSON: only '"', '\\' and control bytes; quotes included.
std::string JsonQuote(const char* begin, const char* end);

}  // namespace common
