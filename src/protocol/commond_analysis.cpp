/*
 * Builds JSON request texts and reads JSON replies; nothing here sends, receives or keeps state
 * between calls. The builders fill a Json::Value and write it out, except the parameter import,
 * which joins its text by hand. The parsers return false when the text does not parse and, where
 * they check it, when the command does not match. True does not promise that every member was
 * there: some parsers then write 0, others leave the output as it was, so callers should set their
 * outputs beforehand.
 */
#include "protocol/commond_analysis.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/json_util.h"
#include "common/settings.h"
#include "protocol/command_names.h"
#include "protocol/reply_check.h"
#include "crypto/base64.h"
#include "crypto/charset.h"

namespace {

using kxsdk::protocol::CmdIs;
using kxsdk::protocol::IsReplyOk;
using kxsdk::protocol::kRequestId;

// Leaves out untouched unless the member exists and holds an integer that fits 64 bits; a number
// sent as a string, such as "12", is refused.
bool GetInt64(const Json::Value& object, const char* name, long long& out) {
    const Json::Value* member = common::JsonMember(object, name);
    if (member == nullptr || !member->isInt64())
        return false;
    out = member->asInt64();
    return true;
}

// Copies at most size - 1 bytes of text and a NUL into a record field.
void CopyField(char* field, size_t size, const std::string& text) {
    // size must be at least 1, since size - 1 would wrap at 0. For a 32-byte field, a text of 40
    // bytes is cut to 31 and the NUL lands at index 31.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Base64 of UTF-8 into a GB2312 field; a failed decoding or conversion leaves it.
void CopyNameField(char* field, size_t size, const std::string& base64) {
    int length = 0;
    // Both conversions hand back buffers released with free, not delete, hence the deleter; the
    // early returns then leak nothing.
    std::unique_ptr<char, decltype(&free)> utf8(kx_encrypt::base64_decode(base64.c_str(), &length),
                                                &free);
    if (!utf8 || length <= 0)
        return;
    std::unique_ptr<char, decltype(&free)> gb(kx_encrypt::utf8_to_gb2312(utf8.get()), &free);
    if (!gb)
        return;
    CopyField(field, size, gb.get());
}

// A null condition leaves "where" an empty array rather than leaving it out. Position 0, limit 20
// and an sn condition give limit 20, position 0 and a "where" array of one object with name, oper
// and value.
std::string ListBody(int position, int limit, const Json::Value& condition) {
    Json::Value root(Json::objectValue);
    root["limit"] = limit;
    root["position"] = position;
    root["where"] = Json::Value(Json::arrayValue);
    if (!condition.isNull())
        root["where"].append(condition);
    return common::JsonWriteCompact(root);
}

// value keeps its JSON type: group_id goes out as a number, sn and the region as strings.
Json::Value Condition(const char* name, const char* oper, const Json::Value& value) {
    Json::Value c(Json::objectValue);
    c["name"] = name;
    c["oper"] = oper;
    c["value"] = value;
    return c;
}

}  // namespace

// Writes the id as a JSON number, where GeneratCommonCmd writes it as a string; the two are not
// interchangeable for a receiver that checks the type.
std::string CommondAnalysis::GetCommonRequst(std::string name, int id) {
    Json::Value root(Json::objectValue);
    root["cmd"] = name;
    root["id"] = id;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratCommonCmd(const char* name, const char* id) {
    Json::Value root(Json::objectValue);
    // A Json::Value cannot be made from a null char pointer, so null becomes an empty string here
    // and in the account builders.
    root["cmd"] = name ? name : "";
    root["id"] = id ? id : "";
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::PraseCommomRespond(std::string& reply, std::string name) {
    Json::Value root;
    // Arrays and bare values are valid JSON too; they are turned away before the check that looks
    // for named members.
    if (!common::JsonParse(reply, root) || !root.isObject())
        return false;
    return IsReplyOk(root, name.c_str());
}

std::string CommondAnalysis::StartCameraTalkRequest(int window_size) {
    Json::Value root(Json::objectValue);
    root["block_flag"] = 1;
    root["body"]["window_size"] = window_size;
    // This request carries the id as a number, unlike those that use the string kRequestId, and is
    // told apart by "module" and "type" instead of "cmd".
    root["id"] = kxsdk::protocol::kRequestIdNumber;
    root["module"] = "AVS_REQUEST_MESSAGE";
    root["type"] = "audio_start_talk";
    root["userinfo"] = common::settings().talk_token;
    return common::JsonWriteStyled(root);
}

// True means only that the text parsed. A missing body or member is reported as 0, so a status of
// 0 alone does not show that the reply held one. Each output pointer may be null.
bool CommondAnalysis::ParseCameraStartTalkRepond(std::string& reply, int* status, int* encode_type,
                                                 int* port, int* window_size) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    // Must outlive b, which is a reference: without a body the reads below go to this null value
    // and fall back to 0.
    const Json::Value empty;
    const Json::Value& b = body ? *body : empty;
    if (status)
        *status = common::JsonIntOr(b, "status", 0);
    if (encode_type)
        *encode_type = common::JsonIntOr(b, "encode_type", 0);
    if (port)
        *port = common::JsonIntOr(b, "port", 0);
    if (window_size)
        *window_size = common::JsonIntOr(b, "window_size", 0);
    return true;
}

std::string CommondAnalysis::SetDenoiseRequst(int mode, int strength) {
    Json::Value root(Json::objectValue);
    root["body"]["mode"] = mode;
    root["body"]["strength"] = strength;
    root["cmd"] = "set_denoise";
    root["id"] = kRequestId;
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::PraseDenoiseRespond(std::string& reply, int* mode, int* strength) {
    Json::Value root;
    // The reply accepted here is that of get_denoise, not of the set_denoise request built above.
    if (!common::JsonParse(reply, root) || !CmdIs(root, "get_denoise"))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    const Json::Value empty;
    const Json::Value& b = body ? *body : empty;
    if (mode)
        *mode = common::JsonIntOr(b, "mode", 0);
    if (strength)
        *strength = common::JsonIntOr(b, "strength", 0);
    return true;
}

std::string CommondAnalysis::setOfflineCheckRequest(int interval) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "offline";
    root["interval"] = interval;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::offlineCancelRequest() {
    Json::Value root(Json::objectValue);
    root["cmd"] = "offline";
    root["sucmd"] = "cancel";
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::PrasesetOfflineCheckRespond(std::string& reply, std::string& response) {
    Json::Value root;
    if (!common::JsonParse(reply, root) || !CmdIs(root, "offline"))
        return false;
    // Cleared so that text from an earlier call is not taken for this reply's; a reply without
    // "response" still returns true.
    response.clear();
    common::JsonGetString(root, "response", response);
    return true;
}

// Outputs are written only for members that are present with a fitting type. A reply without a
// body still succeeds and changes neither, so give both a starting value.
bool CommondAnalysis::PraseHwBoardVersionRespond(std::string& reply, int* board_version,
                                                 long long* extra_data_size) {
    Json::Value root;
    if (!common::JsonParse(reply, root) || !IsReplyOk(root, "get_hw_board_version"))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    if (body == nullptr)
        return true;
    int board = 0;
    if (board_version && common::JsonGetInt(*body, "board_version", board))
        *board_version = board;
    long long size = 0;
    if (extra_data_size && GetInt64(*body, "exdataSize", size))
        *extra_data_size = size;
    return true;
}

std::string CommondAnalysis::GeneratParaExportCmd(int level, const char* second,
                                                  const char* password) {
    // Callers must take an empty string as a refusal and not send it.
    if (second == nullptr || password == nullptr)
        return std::string();
    Json::Value root(Json::objectValue);
    root["cmd"] = "para_export";
    root["id"] = kRequestId;
    root["level"] = level;
    root["user_pwd"] = password;
    return common::JsonWriteStyled(root);
}

// Returns an empty string for a null password or parameters, for parameters that are not exactly
// one JSON value, and for a password that is too long once escaped.
std::string CommondAnalysis::GeneratParaImportCmd(int level, const char* /*second*/,
                                                  const char* password, const char* parameters,
                                                  int /*count*/) {
    if (password == nullptr || parameters == nullptr)
        return std::string();
    // The parameters go in byte for byte, so they must be one JSON value and
    // nothing else: trailing text could add members to the request.
    Json::Value parsed;
    // parsed serves only as the check and is then dropped; the caller's own text is sent, so its
    // member order and number spelling survive.
    if (!common::JsonParseExact(parameters, strlen(parameters), parsed))
        return std::string();
    const std::string quoted = common::JsonQuote(password, password + strlen(password));
    // The 2 stands for the surrounding quotes, so the limit of 240 counts escaped bytes, not typed
    // ones. A password of 121 double quotes needs at least 242 bytes and is refused, though it is
    // only 121 characters long.
    if (quoted.size() - 2 > 240)
        return std::string();
    char level_text[64];
    // The longest int, -2147483648, makes 21 characters here, well within the 64 bytes.
    snprintf(level_text, sizeof(level_text), "\"level\": %d,", level);
    std::string text = "{\"cmd\":\"para_import\",";
    text += std::string("\"id\":\"") + kRequestId + "\",";
    text += level_text;
    // quoted already brings its own quotes and escapes; adding more here would break the JSON.
    text += "\"user_pwd\": " + quoted + ",";
    text += "\"body\":{\"parameters\": ";
    text += parameters;
    // Closes "body"; the next brace closes the whole request.
    text += "}";
    text += "}";
    return text;
}

std::string CommondAnalysis::GeneratAccountCmd(const char* email, const char* password) {
    Json::Value root(Json::objectValue);
    root["email"] = email ? email : "";
    root["password"] = password ? password : "";
    return common::JsonWriteCompact(root);
}

std::string CommondAnalysis::GeneratBindDeviceCmd(const char* email, const char* sn) {
    Json::Value root(Json::objectValue);
    root["email"] = email ? email : "";
    root["sn"] = sn ? sn : "";
    return common::JsonWriteCompact(root);
}

std::string CommondAnalysis::GeneratGetDeviceCmd(int position, int limit, const char* sn) {
    // A null or empty sn means no filter, so the request asks for devices of any serial number.
    if (sn == nullptr || *sn == '\0')
        return ListBody(position, limit, Json::Value());
    return ListBody(position, limit, Condition("sn", "eq", sn));
}

std::string CommondAnalysis::GeneratGetRegionDeviceCmd(int position, int limit,
                                                       const char* region) {
    if (region == nullptr || *region == '\0')
        return ListBody(position, limit, Json::Value());
    // The region is matched as a regular expression, not for equality, so characters such as a dot
    // or a bracket keep their pattern meaning.
    return ListBody(position, limit, Condition("addr_more_info", "regex", region));
}

std::string CommondAnalysis::GeneratGetGroupDeviceCmd(int position, int limit, int group_id) {
    return ListBody(position, limit, Condition("group_id", "eq", group_id));
}

std::string CommondAnalysis::GeneratGetGroupCmd(int position, int limit) {
    return ListBody(position, limit, Json::Value());
}

// True says only that the text parsed; neither string is cleared first, so pass in empty ones and
// test both afterwards.
bool CommondAnalysis::ParseAccountResponse(std::string& reply, std::string& appkey,
                                           std::string& appid) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    common::JsonGetString(root, "appkey", appkey);
    common::JsonGetString(root, "appid", appid);
    return true;
}

bool CommondAnalysis::ParseGetDeviceResponse(const std::string& reply,
                                             KX_LPRC_YELT_DEVICE_LIST* list) {
    Json::Value root;
    if (list == nullptr || !common::JsonParse(reply, root))
        return false;
    const Json::Value* results = common::JsonMember(root, "results");
    // A reply without a results array counts as success and leaves the list untouched, nCount
    // included; set nCount to 0 before the call.
    if (results == nullptr || !results->isArray())
        return true;
    // Results past KX_LPRC_YELT_LIST_MAX are dropped without notice, so a larger limit in the
    // request gains nothing: with five too many, the last five are lost.
    const int count = results->size() < KX_LPRC_YELT_LIST_MAX ? static_cast<int>(results->size())
                                                              : KX_LPRC_YELT_LIST_MAX;
    list->nCount = count;
    for (int i = 0; i < count; i++) {
        const Json::Value& e = (*results)[i];
        KX_LPRC_YELT_DEVICE_INFO& d = list->devices[i];
        // Shared by the fields below, and read only after a successful fetch, so one field's text
        // never reaches the next.
        std::string text;
        if (common::JsonGetString(e, "device_addr", text))
            CopyField(d.szDeviceAddr, sizeof(d.szDeviceAddr), text);
        // Names arrive as Base64 of UTF-8 and are converted, while the address and serial number
        // are copied as they come.
        if (common::JsonGetString(e, "device_name", text))
            CopyNameField(d.szDeviceName, sizeof(d.szDeviceName), text);
        if (common::JsonGetString(e, "sn", text))
            CopyField(d.szSerialNum, sizeof(d.szSerialNum), text);
        int state = 0;
        if (common::JsonGetInt(e, "state", state))
            d.nState = static_cast<int16_t>(state);
    }
    return true;
}

// Follows the same rules as ParseGetDeviceResponse: the count is capped, and a member that is
// missing or does not convert leaves its field as the caller had it, so clear the list before
// reusing it.
bool CommondAnalysis::ParseGetGroupResponse(const std::string& reply,
                                            KX_LPRC_YELT_GROUP_LIST* list) {
    Json::Value root;
    if (list == nullptr || !common::JsonParse(reply, root))
        return false;
    const Json::Value* results = common::JsonMember(root, "results");
    if (results == nullptr || !results->isArray())
        return true;
    const int count = results->size() < KX_LPRC_YELT_LIST_MAX ? static_cast<int>(results->size())
                                                              : KX_LPRC_YELT_LIST_MAX;
    list->nCount = count;
    for (int i = 0; i < count; i++) {
        const Json::Value& e = (*results)[i];
        KX_LPRC_YELT_GROUP_INFO& g = list->groups[i];
        int value = 0;
        if (common::JsonGetInt(e, "group_id", value))
            g.nGroupId = value;
        std::string text;
        if (common::JsonGetString(e, "name", text))
            CopyNameField(g.szName, sizeof(g.szName), text);
        if (common::JsonGetInt(e, "parent_id", value))
            g.nParentId = value;
    }
    return true;
}
