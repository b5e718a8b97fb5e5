/*
 * Translates the RS485 push settings between JSON and the fixed-size config record. Reading starts
 * at parseRS485PushConfig, which maps names to numeric codes and hands voice data to
 * parseRS485Voice; writing starts at getRS485PushConfigJson, which turns the codes back into names
 * with the same table. The writer does not check the record itself: voice texts go between quotes
 * just as percent-encoding leaves them, so checkPushConfig has to pass first. The methods share no
 * state in the object; the code table is built afresh where it is needed.
 */
#include "session/lpr_device/config/rs485_push_cfg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/json_util.h"
#include "common/string_helpers.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kItems = 22;
constexpr int kVoices = 4;
// These five are positions in the name table of initRS485PushMap and must move with it.
constexpr int kCheckBegin = 17;
constexpr int kCheckEnd = 18;
constexpr int kCheckSum = 19;
constexpr int kEncode = 20;
constexpr int kEdian = 21;

const char* const kVoiceNames[] = {"in", "out", "na", "iw"};  // types 1..4

using common::FieldText;

bool IsHexText(const std::string& text) {
    // Two digits make a byte: "0D0A" passes and "0D0" does not. An empty text passes too.
    if (text.size() % 2 != 0)
        return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// A voice text goes percent-encoded into a request line; bytes that the camera
// would read as JSON or CGI syntax once it decodes them are refused.
bool IsSafeVoiceText(const std::string& text) {
    for (unsigned char c : text)
        if (c == '"' || c == '\\' || c == '&' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The text form of a scalar member; false for arrays and objects.
bool ScalarText(const Json::Value& value, std::string& text) {
    if (value.isString()) {
        text = value.asString();
        return true;
    }
    if (value.isBool()) {
        text = value.asBool() ? "true" : "false";
        return true;
    }
    // Integers are tried before isDouble, which is true for them as well. A whole real such as 3.0
    // also counts as an integer and gives "3".
    if (value.isInt64()) {
        text = std::to_string(value.asInt64());
        return true;
    }
    if (value.isUInt64()) {
        text = std::to_string(value.asUInt64());
        return true;
    }
    if (value.isDouble()) {
        text = common::JsonWriteCompact(value);
        return true;
    }
    return false;
}

int32_t StrtolValue(const std::string& text) {
    // Reads the leading number and ignores the rest: "12ab" gives 12, and a text that starts with
    // no number gives 0.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Escaped(const std::string& text) {
    if (text.empty())
        return std::string();
    std::unique_ptr<char, decltype(&std::free)> escaped(
        common::local_easy_escape(text.data(), static_cast<int>(text.size())), &std::free);
    if (!escaped)
        return std::string();
    // "a=b" is escaped to "a%3Db" and leaves as "ab".
    return common::strRemoveAll(escaped.get(), "%3D");  // no '=' reaches the camera
}

void CopyCut(const std::string& text, char* field, size_t width) {
    // Keeps the last byte for the NUL, so a 16-byte field takes 15, and stops early at a NUL
    // inside the text.
    const size_t n = strnlen(text.c_str(), width - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string Member(const std::string& name, const std::string& value) {
    return "{" + common::JsonQuote(name.data(), name.data() + name.size()) + ":" +
           common::JsonQuote(value.data(), value.data() + value.size()) + "}";
}

}  // namespace

// A name's code is its position in the table, counted from 1. A name inserted in the middle would
// renumber those after it and break the constants above; a new one at the end also needs the loop
// bound raised.
void KxRS485PushCfg::initRS485PushMap(std::map<int, std::string>& map) {
    static const char* const kNames[] = {
        "enable",   "licensecolor", "license",    "licensetype", "confidence", "direction",
        "rect",     "trigger",      "carcolor",   "time",        "duetime",    "wlresult",
        "out",      "sn",           "ciphertext", "id",          "checkbegin", "checkend",
        "checksum", "encode",       "edian"};
    map.clear();
    for (int code = 1; code <= 21; ++code)
        map[code] = kNames[code - 1];
}

int KxRS485PushCfg::getKeyType(const std::string& name, const std::map<int, std::string>& map) {
    // The table is keyed by code, so a name is found by walking it; upper and lower case must
    // match.
    for (const auto& entry : map)
        if (entry.second == name)
            return entry.first;
    return -1;
}

int KxRS485PushCfg::getCheckSumType(const std::string& name) {
    if (name == "sum")
        return 1;
    if (name == "xor")
        return 2;
    return 0;
}

// Codes other than 1 and 2 become "none", the counterpart of the 0 that getCheckSumType gives an
// unknown name.
std::string KxRS485PushCfg::getCheckSumStr(int code) {
    if (code == 1)
        return "sum";
    if (code == 2)
        return "xor";
    return "none";
}

int KxRS485PushCfg::getEdianType(const std::string& name) {
    return name == "big" ? 1 : 0;
}

std::string KxRS485PushCfg::getEdianStr(int code) {
    return code == 1 ? "big" : "little";
}

bool KxRS485PushCfg::checkPushConfig(const KX_RS485_Config& config) const {
    // -1 stands for not set. A begin without an end passes, begin 5 with end 3 fails, and if a key
    // occurs twice the later item counts.
    int begin = -1, end = -1;
    for (const KX_RS485_Item& item : config.items) {
        if (item.key == kCheckBegin)
            begin = item.value;
        if (item.key == kCheckEnd)
            end = item.value;
    }
    if (end != -1 && begin > end)
        return false;
    if (!IsHexText(FieldText(config.header, sizeof config.header)) ||
        !IsHexText(FieldText(config.end, sizeof config.end)))
        return false;
    // The writer leaves the voice entries out under the same condition, so they need no check.
    if (config.has_voice != 1)
        return true;
    for (const KX_RS485_Voice& voice : config.voice) {
        if (voice.type < 1 || voice.type > 4)
            continue;
        if (!IsSafeVoiceText(FieldText(voice.prefix, sizeof voice.prefix)) ||
            !IsSafeVoiceText(FieldText(voice.suffix, sizeof voice.suffix)))
            return false;
    }
    return true;
}

// Items are stored in the order met: list order between elements, ascending names within one.
// Nothing is cleared first, so fields that the list does not mention keep the values the caller
// put there.
void KxRS485PushCfg::parseRS485PushConfig(const Json::Value* list, KX_RS485_Config& config) const {
    if (list == nullptr || !list->isArray())
        return;
    std::map<int, std::string> keys;
    initRS485PushMap(keys);
    // Counts over the whole list, not per element.
    int next = 0;
    for (const Json::Value& element : *list) {
        if (!element.isObject())
            continue;
        for (const std::string& name : element.getMemberNames()) {  // ascending order
            const Json::Value* value = common::JsonMember(element, name.c_str());
            if (value == nullptr || value->isNull())
                break;  // ends this element
            if (name == "header" || name == "end") {
                std::string text;
                if (!ScalarText(*value, text) || text.size() > 64)
                    continue;
                char* field = name == "header" ? config.header : config.end;
                std::memset(field, 0, 64);
                // At 64 characters no NUL is left, so a reader must bound the field by its size,
                // as the FieldText calls do by passing it.
                std::copy(text.begin(), text.end(), field);  // 64 characters fill it
                continue;
            }
            if (name == "voice") {
                config.has_voice = 1;
                parseRS485Voice(value, config);
                continue;
            }
            const int code = getKeyType(name, keys);
            std::string text;
            if (code < 0 || !ScalarText(*value, text))
                continue;
            if (next >= kItems)
                continue;  // the record holds 22 items
            // A slot is taken only once name and value have proved usable, so skipped members
            // leave no gap.
            KX_RS485_Item& item = config.items[next++];
            item.key = code;
            if (code == kCheckSum)
                item.value = getCheckSumType(text);
            else if (code == kEdian)
                item.value = getEdianType(text);
            else
                item.value = StrtolValue(text);
        }
    }
}

void KxRS485PushCfg::parseRS485Voice(const Json::Value* voice, KX_RS485_Config& config) const {
    if (voice == nullptr || !voice->isObject())
        return;
    int next = 0;
    for (const std::string& name : voice->getMemberNames()) {
        if (next >= kVoices)
            break;  // the record holds 4 entries
        // An unknown name still uses up an entry; its type 0 makes checkPushConfig and the writer
        // pass over it.
        KX_RS485_Voice& entry = config.voice[next++];
        entry.type = 0;
        for (int t = 0; t < 4; ++t)
            if (name == kVoiceNames[t])
                entry.type = t + 1;
        const Json::Value* member = common::JsonMember(*voice, name.c_str());
        // A null value gives the reads below something to work on when the member is missing.
        const Json::Value empty;
        const Json::Value& v = member != nullptr ? *member : empty;
        bool inc = false;
        // Takes a boolean or a number: true, 1 and 0.5 set the flag, while 0 or a missing member
        // clears it.
        if (!common::JsonGetBool(v, "inc_license", inc)) {
            const Json::Value* number = common::JsonMember(v, "inc_license");
            inc = number != nullptr && number->isNumeric() && number->asDouble() != 0;
        }
        entry.inc_license = inc ? 1 : 0;
        int remain = 0;
        // Unlike the other fields of the entry, remain keeps its old value when the member is
        // absent.
        if (common::JsonGetInt(v, "remain", remain))
            entry.remain = remain;
        CopyCut(common::JsonStringOr(v, "prefix", std::string()), entry.prefix,
                sizeof entry.prefix);
        CopyCut(common::JsonStringOr(v, "suffix", std::string()), entry.suffix,
                sizeof entry.suffix);
    }
}

void KxRS485PushCfg::getRS485VairConfigJson(const KX_RS485_Config& config, std::string& text,
                                            bool second_pass) const {
    std::map<int, std::string> keys;
    initRS485PushMap(keys);
    for (const KX_RS485_Item& item : config.items) {
        if (item.key <= 0 || keys.count(item.key) == 0)
            continue;  // empty, or a key without a name
        // encode and edian go after the "end" object, so the first pass leaves them out and the
        // second writes nothing else.
        const bool late = item.key == kEncode || item.key == kEdian;
        if (late != second_pass)
            continue;
        std::string value;
        if (item.key == kCheckSum)
            value = getCheckSumStr(item.value);
        else if (item.key == kEdian)
            value = getEdianStr(item.value);
        else
            value = std::to_string(item.value);
        // The leading comma is valid because text already holds the header object.
        text += "," + Member(keys[item.key], value);
    }
}

void KxRS485PushCfg::getRS485PushVoiceJson(const KX_RS485_Config& config, std::string& text) const {
    std::string pieces;
    for (const KX_RS485_Voice& voice : config.voice) {
        if (voice.type < 1 || voice.type > 4)
            continue;
        // Type 1 with prefix "Hi", no suffix and the flag set gives
        // "in":{"prefix":"Hi","suffix":"","inc_license":true}.
        std::string piece = std::string("\"") + kVoiceNames[voice.type - 1] + "\":{\"prefix\":\"" +
                            Escaped(FieldText(voice.prefix, sizeof voice.prefix)) +
                            "\",\"suffix\":\"" +
                            Escaped(FieldText(voice.suffix, sizeof voice.suffix)) +
                            "\",\"inc_license\":" + (voice.inc_license ? "true" : "false");
        // Only the "iw" entry carries remain.
        if (voice.type == 4)
            piece += ",\"remain\":" + std::to_string(voice.remain);
        piece += "}";
        pieces += (pieces.empty() ? "" : ",") + piece;
    }
    // With no usable entry the voice object is left out altogether instead of being sent empty.
    if (!pieces.empty())
        text += ",{\"voice\":{" + pieces + "}}";
}

// Replaces whatever text held. The result is a run of one-member objects without enclosing
// brackets, such as {"header":"AA"},{"license":"1"},{"end":"BB"},{"encode":"1"}, so the caller has
// to add them where an array is wanted.
void KxRS485PushCfg::getRS485PushConfigJson(const KX_RS485_Config& config,
                                            std::string& text) const {
    text = Member("header", FieldText(config.header, sizeof config.header));
    getRS485VairConfigJson(config, text, false);
    text += "," + Member("end", FieldText(config.end, sizeof config.end));
    getRS485VairConfigJson(config, text, true);
    if (config.has_voice == 1)
        getRS485PushVoiceJson(config, text);
}

}  // namespace session
}  // namespace kxsdk
