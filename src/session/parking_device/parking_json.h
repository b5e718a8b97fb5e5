// The JSON conventions of the parking-guidance protocol shared by every command
// family: the command envelope and readers with the JSON library's own
// conversions (a missing member reads as 0, "" or false) that fail instead of
// throwing when a member has a kind that cannot convert.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxsdk {
namespace session {
namespace parking_json {

// {"type": type}, and {"body": body, "type": type}, in the project's styled form.
std::string Command(const char* type);
std::string Command(const char* type, const Json::Value& body);

// Parses a reply up to its first NUL; false unless it is one JSON object.
bool ParseObject(const std::string& reply, Json::Value& root);

// Value conversions: false for a kind that does not convert or a number out of range.
bool ToInt(const Json::Value& value, int& out);
bool ToUInt(const Json::Value& value, uint32_t& out);
bool ToBool(const Json::Value& value, bool& out);
bool ToText(const Json::Value& value, std::string& out);

// Member readers on an object; a missing member converts as null. False, with
// out unchanged, when object is not an object or the member does not convert.
bool Int(const Json::Value& object, const char* key, int& out);
bool UInt(const Json::Value& object, const char* key, uint32_t& out);
bool Bool(const Json::Value& object, const char* key, bool& out);
bool Text(const Json::Value& object, const char* key, std::string& out);

// The status a reply object gives: its "status" when present (an empty one
// too), else its "state", read as text, so 200 and "200" both read "200"; a
// status of a kind that reads as no text gives the empty text. False when the
// object has neither member.
bool Status(const Json::Value& root, std::string& out);

// The member when it is an object (or an array); missing or null gives an empty
// one. False when it is present with another kind.
bool Object(const Json::Value& object, const char* key, Json::Value& out);
bool Array(const Json::Value& object, const char* key, Json::Value& out);

// The UTF-8 form of a GB2312 text of at most `width` bytes (the field is read
// up to its first NUL within width), cut to at most `limit` bytes at a character
// boundary; empty when the conversion gives nothing.
std::string ToDeviceText(const char* field, size_t width, size_t limit);
// The GB2312 form of a UTF-8 text; empty when the conversion gives nothing.
std::string FromDeviceText(const std::string& text);

}  // namespace parking_json
}  // namespace session
}  // namespace kxsdk
