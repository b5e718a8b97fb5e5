/*
 * Builds command texts and reads reply values so that a value of the wrong kind or size gives
 * false instead of a jsoncpp exception. The member readers look a key up through Member and hand
 * the value to the matching conversion, so a missing key takes the same path as an explicit null.
 * Callers parse a reply with ParseObject first and then read from its root. The last two functions
 * convert text between the GB2312 of the SDK's structures and the UTF-8 of the JSON.
 */
#include "session/parking_device/parking_json.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/json_util.h"
#include "crypto/charset.h"

namespace kxsdk {
namespace session {
namespace parking_json {

namespace {

// Returns a reference, so the null for a missing key has to be static to outlive the call. A found
// member is still part of object and is valid only while object is unchanged.
const Json::Value& Member(const Json::Value& object, const char* key) {
    static const Json::Value null_value;
    const Json::Value* member = common::JsonMember(object, key);
    return member ? *member : null_value;
}

// Length of the longest start of text, at most limit bytes, that ends on a
// UTF-8 character boundary.
size_t Utf8Cut(const std::string& text, size_t limit) {
    // Besides saving work, this guarantees that text[cut] below lies inside the text.
    if (text.size() <= limit)
        return text.size();
    // text[cut] is the first byte to be dropped; if it is a continuation byte, the cut would split
    // a character. Take one ASCII byte followed by a three-byte character with limit 3: cut goes
    // from 3 to 2 to 1, where the lead byte stands, and only the ASCII byte is kept.
    size_t cut = limit;
    // Back off over continuation bytes to the lead byte of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

std::string Command(const char* type) {
    Json::Value root(Json::objectValue);
    root["type"] = type;
    return common::JsonWriteStyled(root);
}

std::string Command(const char* type, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["type"] = type;
    root["body"] = body;
    return common::JsonWriteStyled(root);
}

bool ParseObject(const std::string& reply, Json::Value& root) {
    // Parsing goes into a local value, so root keeps its old content when the reply is refused.
    Json::Value value;
    if (!common::JsonParse(reply, value) || !value.isObject())
        return false;
    root.swap(value);
    return true;
}

bool ToInt(const Json::Value& value, int& out) {
    switch (value.type()) {
        case Json::nullValue:
            out = 0;
            return true;
        case Json::booleanValue:
            out = value.asBool() ? 1 : 0;
            return true;
        case Json::intValue:
        case Json::uintValue:
            // jsoncpp stores integers in 64 bits and asInt throws when one does not fit, so
            // 3000000000 has to be turned away here.
            if (!value.isInt())
                return false;
            out = value.asInt();
            return true;
        case Json::realValue: {
            const double d = value.asDouble();
            // Converting a double outside the int range is undefined, so the range is tested
            // first; the negated form also refuses NaN. The cast then drops the fraction: 2.9
            // gives 2 and -2.9 gives -2.
            if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
                return false;
            out = static_cast<int>(d);
            return true;
        }
        default:
            return false;
    }
}

bool ToUInt(const Json::Value& value, uint32_t& out) {
    switch (value.type()) {
        case Json::nullValue:
            out = 0;
            return true;
        case Json::booleanValue:
            out = value.asBool() ? 1 : 0;
            return true;
        case Json::intValue:
        case Json::uintValue:
            if (!value.isUInt())
                return false;
            out = value.asUInt();
            return true;
        case Json::realValue: {
            const double d = value.asDouble();
            // Any negative number is refused before truncation, so -0.5 fails although its integer
            // part is 0.
            if (!(d >= 0 && d <= std::numeric_limits<uint32_t>::max()))
                return false;
            out = static_cast<uint32_t>(d);
            return true;
        }
        default:
            return false;
    }
}

bool ToBool(const Json::Value& value, bool& out) {
    switch (value.type()) {
        case Json::nullValue:
            out = false;
            return true;
        case Json::booleanValue:
            out = value.asBool();
            return true;
        case Json::intValue:
            // The widest integer type is read because asInt would throw for a value beyond 32
            // bits, which still counts as true.
            out = value.asLargestInt() != 0;
            return true;
        case Json::uintValue:
            out = value.asLargestUInt() != 0;
            return true;
        case Json::realValue:
            out = value.asDouble() != 0.0;
            return true;
        default:
            return false;
    }
}

bool ToText(const Json::Value& value, std::string& out) {
    // asString throws for these two kinds, so they must be excluded before the call.
    if (value.isArray() || value.isObject())
        return false;
    out = value.asString();  // scalars convert without throwing; null gives ""
    return true;
}

bool Status(const Json::Value& root, std::string& out) {
    const Json::Value* member = common::JsonMember(root, "status");
    if (member == nullptr)
        member = common::JsonMember(root, "state");
    if (member == nullptr)
        return false;
    // ToText leaves out alone when it fails; clearing it keeps a caller's earlier text from
    // passing as the status.
    if (!ToText(*member, out))
        out.clear();
    return true;
}

bool Int(const Json::Value& object, const char* key, int& out) {
    // The object test must precede Member, and && ensures that order.
    return object.isObject() && ToInt(Member(object, key), out);
}

bool UInt(const Json::Value& object, const char* key, uint32_t& out) {
    return object.isObject() && ToUInt(Member(object, key), out);
}

bool Bool(const Json::Value& object, const char* key, bool& out) {
    return object.isObject() && ToBool(Member(object, key), out);
}

bool Text(const Json::Value& object, const char* key, std::string& out) {
    return object.isObject() && ToText(Member(object, key), out);
}

bool Object(const Json::Value& object, const char* key, Json::Value& out) {
    if (!object.isObject())
        return false;
    const Json::Value& member = Member(object, key);
    if (member.isNull()) {
        out = Json::Value(Json::objectValue);
        return true;
    }
    if (!member.isObject())
        return false;
    // This is a deep copy, so out remains usable after the parent object is gone.
    out = member;
    return true;
}

bool Array(const Json::Value& object, const char* key, Json::Value& out) {
    if (!object.isObject())
        return false;
    const Json::Value& member = Member(object, key);
    if (member.isNull()) {
        out = Json::Value(Json::arrayValue);
        return true;
    }
    if (!member.isArray())
        return false;
    out = member;
    return true;
}

std::string ToDeviceText(const char* field, size_t width, size_t limit) {
    if (field == nullptr)
        return std::string();
    // The copy supplies the writable, NUL-terminated buffer the converter takes, even when the
    // field fills its whole width without a NUL.
    std::string text(field, strnlen(field, width));
    char* converted = kx_encrypt::gb2312_to_utf8(&text[0]);
    if (converted == nullptr)
        return std::string();
    std::string out(converted);
    // The converter's buffer belongs to this function and is released with free once its text has
    // been copied.
    free(converted);
    // The limit counts UTF-8 bytes, so the cut has to follow the conversion. Ten Chinese
    // characters take 20 bytes in GB2312 but 30 in UTF-8; with limit 20 the cut backs off to 18
    // and six whole characters remain.
    out.resize(Utf8Cut(out, limit));
    return out;
}

std::string FromDeviceText(const std::string& text) {
    std::string copy(text.c_str());  // the conversion reads up to the first NUL
    char* converted = kx_encrypt::utf8_to_gb2312(&copy[0]);
    if (converted == nullptr)
        return std::string();
    std::string out(converted);
    free(converted);
    return out;
}

}  // namespace parking_json
}  // namespace session
}  // namespace kxsdk
