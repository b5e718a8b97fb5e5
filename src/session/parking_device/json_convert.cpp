// The envelope, the two generic reply checks, the beacon identifier texts and the
// texts that belong to no command family.
#include "session/parking_device/json_convert.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/json_util.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Bytes of the five groups of a beacon identifier.
constexpr int kUuidGroups[] = {4, 2, 2, 2, 6};
// The sum of the groups: 4 + 2 + 2 + 2 + 6.
constexpr size_t kUuidBytes = 16;
// Two digits for each of the 16 bytes plus four dashes.
constexpr size_t kUuidTextLength = 36;

// Accepts both cases and gives -1 for other characters, which GetText tests by sign.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string CJsonConvert::GetFroceTriggerText() {
    return pj::Command("avs_parking_trigger");
}

std::string CJsonConvert::SnapImageNameText() {
    return pj::Command("get_current_image");
}

// The name is set on success alone. A reply that does not parse returns false without adding to
// error, while a missing member adds a message.
bool CJsonConvert::PraseSnapImageNameText(std::string reply, std::string& name,
                                          std::string& error) {
    Json::Value root;
    if (!pj::ParseObject(reply, root))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    if (body == nullptr) {
        error += "未在数据中找到body成员";
        return false;
    }
    const Json::Value* path = common::JsonMember(*body, "trigger_image_path");
    std::string text;
    if (path == nullptr || !pj::ToText(*path, text)) {
        error += "返回的数据不是触发图片的名字";
        return false;
    }
    name = text;
    return true;
}

// Text is appended to error in every case, success included, so callers must go by the return
// value and not by whether error is empty.
bool CJsonConvert::praseCommonText(std::string reply, std::string& error) {
    Json::Value root;
    if (!pj::ParseObject(reply, root)) {
        error += "解码传递的JSON数据失败";
        error += reply;
        return false;
    }
    std::string status;
    pj::Status(root, status);
    // The status is compared as text, and an empty one stands for a reply without a status.
    if (status.empty()) {
        error += "传递的JSON数据没有状态信息";
        error += reply;
        return false;
    }
    if (status != "200") {
        error += "状态码:";
        error += status;
        error += ",";
        const Json::Value* message = common::JsonMember(root, "error_msg");
        std::string text;
        if (message != nullptr && pj::ToText(*message, text)) {
            error += "错误文本:";
            error += text;
        } else {
            // Without a readable message the whole reply goes into the error, so the cause can
            // still be found.
            error += "未找到错误文本信息";
            error += reply;
        }
        return false;
    }
    error += "执行成功";
    return true;
}

bool CJsonConvert::IsProtocolText(std::string reply, std::string type, std::string& error,
                                  Json::Value& value) {
    Json::Value root;
    // Stays null both when the reply does not parse and when it has no type, so the two cases
    // share one message.
    const Json::Value* name = nullptr;
    if (pj::ParseObject(reply, root))
        name = common::JsonMember(root, "type");
    if (name == nullptr) {
        error += "返回的数据不符合协议";
        return false;
    }
    std::string text;
    if (!pj::ToText(*name, text) || text != type) {
        error += "返回的数据类型不对";
        return false;
    }
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr) {
        error += "返回的设备数据没有状态信息";
        return false;
    }
    // Same kind and value: the text "200" and the real 200.0 do not pass.
    if (!(*state == Json::Value(200))) {
        error += "返回的设备数据状态不为200";
        return false;
    }
    // Hands the parsed tree over without copying it. The failing paths return earlier and leave
    // value as it was.
    value.swap(root);
    return true;
}

// Uses the first 16 bytes and ignores further ones. The text is appended, so pass an empty string
// to get the identifier alone, such as 00112233-4455-6677-8899-AABBCCDDEEFF.
bool CJsonConvert::GetUuidText(const std::string& bytes, std::string& text) {
    if (bytes.size() < kUuidBytes)
        return false;
    size_t at = 0;
    for (size_t g = 0; g < sizeof(kUuidGroups) / sizeof(kUuidGroups[0]); ++g) {
        if (g != 0)
            text += '-';
        for (int i = 0; i < kUuidGroups[g]; ++i) {
            char pair[3];
            // The cast keeps bytes from 0x80 up positive; a signed char 0x8F would widen to
            // FFFFFF8F and not fit the pair.
            snprintf(pair, sizeof(pair), "%02X", static_cast<unsigned char>(bytes[at++]));
            text += pair;
        }
    }
    return true;
}

// The reverse of GetUuidText; bytes is changed only when the whole text is accepted.
bool CJsonConvert::GetText(const std::string& text, std::string& bytes) {
    if (text.size() != kUuidTextLength)
        return false;
    // The dashes stand between the groups, and nowhere before the last one.
    size_t from = 0;
    size_t dash = 0;
    for (size_t g = 0; g + 1 < sizeof(kUuidGroups) / sizeof(kUuidGroups[0]); ++g) {
        // Gives the positions 8, 13, 18 and 23. The search starts behind the previous dash, so a
        // dash that comes too early is found first and refused.
        dash += static_cast<size_t>(kUuidGroups[g]) * 2 + (g == 0 ? 0 : 1);
        if (text.find('-', from) != dash)
            return false;
        from = dash + 1;
    }
    std::string out;
    size_t at = 0;
    for (size_t g = 0; g < sizeof(kUuidGroups) / sizeof(kUuidGroups[0]); ++g) {
        if (g != 0)
            ++at;  // the dash
        for (int i = 0; i < kUuidGroups[g]; ++i, at += 2) {
            // As a "%X" scan of the pair: it must start with a digit and takes
            // the second character only when that is a digit too.
            const int high = HexDigit(text[at]);
            if (high < 0)
                return false;
            const int low = HexDigit(text[at + 1]);
            // The pair 4A gives 0x4A, while 4G gives 4.
            out += static_cast<char>(low < 0 ? high : high * 16 + low);
        }
    }
    // The result ends before the first zero byte, so it can be shorter than 16 bytes; without one,
    // find returns npos and all are kept.
    bytes = out.substr(0, out.find('\0'));
    return true;
}

std::string CJsonConvert::GetLoginText(std::string user, std::string password) {
    Json::Value root(Json::objectValue);
    root["user"] = user;
    root["password"] = password;
    return common::JsonWriteStyled(root);
}

// From "Set-Cookie: id=12; path=/" the cookie is " id=12", with its leading blank, and id is 12. A
// missing header, colon or semicolon returns false and leaves both outputs alone.
bool CJsonConvert::praseLoginHeadText(std::string head, std::string& cookie, int& id,
                                      std::string& /*error*/) {
    const size_t name = head.find("Set-Cookie");
    if (name == std::string::npos)
        return false;
    const size_t colon = head.find(':', name);
    if (colon == std::string::npos)
        return false;
    const size_t semi = head.find(';', colon);
    if (semi == std::string::npos)
        return false;
    cookie = head.substr(colon + 1, semi - colon - 1);
    const size_t equals = cookie.find('=');
    // The id is 0 when there is no equals sign or no number behind it.
    id = equals == std::string::npos ? 0 : atoi(cookie.c_str() + equals + 1);
    return true;
}

}  // namespace session
}  // namespace kxsdk
