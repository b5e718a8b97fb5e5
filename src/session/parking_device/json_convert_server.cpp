// The servers a device talks to on its own (push server, plate repeat,
// heartbeat, TCP server) and its Bluetooth beacon.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Length of the identifier in binary form, to which praseIbcParamText pads what the device
// returns.
constexpr size_t kUuidBytes = 16;

// The length search stops at N, so a field without a terminator is read correctly. OverwriteStart
// leaves such a field when the text has N bytes or more.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Copies the first N bytes of a longer text, otherwise all of it, over the start
// of the field; no terminator, the rest of the field as it was.
template <size_t N>
void OverwriteStart(char (&field)[N], const std::string& text) {
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// Reads a signed number and stores its unsigned 32-bit form, so -1 becomes 4294967295. The field
// is written only when the read succeeds.
bool IntInto(const Json::Value& object, const char* key, uint32_t& field) {
    int value = 0;
    if (!pj::Int(object, key, value))
        return false;
    field = static_cast<uint32_t>(value);
    return true;
}

// Keeps the low 16 bits of the number: 65537 is stored as 1 and -1 as 65535. The field stays as it
// was when the read fails.
bool Low16Into(const Json::Value& object, const char* key, uint16_t& field) {
    int value = 0;
    if (!pj::Int(object, key, value))
        return false;
    field = static_cast<uint16_t>(value);
    return true;
}

// Builds a command whose body has a single number; the beacon setters for time and power differ
// only in the type and key they pass.
std::string OneNumber(const char* type, const char* key, int value) {
    Json::Value body(Json::objectValue);
    body[key] = value;
    return pj::Command(type, body);
}

}  // namespace

// ---- push server -------------------------------------------------------------------------

std::string CJsonConvert::SetHttpParamText(const KX_HTTP_SERVER_PARAMETER* param) {
    Json::Value body(Json::objectValue);
    body["server_addr"] = FieldText(param->server_addr);
    body["port"] = Json::UInt(param->port);
    body["timeout"] = Json::UInt(param->timeout);
    body["push_enable"] = Json::UInt(param->push_enable);
    body["bigimage_enable"] = Json::UInt(param->bigimage_enable);
    body["smallimage_enable"] = Json::UInt(param->smallimage_enable);
    body["push_addr"] = FieldText(param->push_addr);
    return pj::Command("set_http_server", body);
}

std::string CJsonConvert::GetHttpParamText() {
    return pj::Command("get_http_server");
}

// Fields are stored as they are read, so a false result can leave *param partly updated. A reply
// without "timeout", for instance, has already replaced server_addr and port, while push_addr is
// written only after everything else was read.
bool CJsonConvert::praseHttpParamText(std::string reply, KX_HTTP_SERVER_PARAMETER* param,
                                      std::string& error) {
    static const char* const kMessages[4] = {
        "返回的http参数数据不符合协议", "返回的数据不是http服务器信息", "返回http数据没有状态信息",
        "返回的http数据状态不为200"};
    Json::Value root, body;
    std::string server, push;
    if (!pj::CheckTyped(reply, "get_http_server", kMessages, error, root) ||
        !pj::Object(root, "body", body) || !pj::Text(body, "server_addr", server))
        return false;
    OverwriteStart(param->server_addr, server);
    if (!IntInto(body, "port", param->port) || !IntInto(body, "timeout", param->timeout) ||
        !IntInto(body, "push_enable", param->push_enable) ||
        !IntInto(body, "bigimage_enable", param->bigimage_enable) ||
        !IntInto(body, "smallimage_enable", param->smallimage_enable) ||
        !pj::Text(body, "push_addr", push))
        return false;
    OverwriteStart(param->push_addr, push);
    return true;
}

// ---- plate repeat ------------------------------------------------------------------------

std::string CJsonConvert::SetHttpPlateRepeatCfgText(const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["enable"] = static_cast<int16_t>(cfg->enable);
    // The cast sends values above 32767 as negative numbers: 40000 travels as -25536. Low16Into
    // reverses this when the reply is read, since -25536 stored in 16 unsigned bits is 40000
    // again.
    body["RepeatTime"] = static_cast<int16_t>(cfg->RepeatTime);
    return pj::Command("SetRepeatCfg", body);
}

std::string CJsonConvert::GetHttpPlateRepeatCfgText() {
    return pj::Command("GetRepeatCfg");
}

bool CJsonConvert::praseHttpPlateRepeatCfgText(std::string reply, KX_HTTP_PLATE_REPEAT_CFG* cfg,
                                               std::string& error) {
    Json::Value root, body;
    // Both values are held in locals until the whole reply was read, so *cfg changes completely or
    // not at all.
    bool enable = false;
    uint16_t repeat = 0;
    // The device answers the switch as "Enable".
    if (!IsProtocolText(reply, "GetRepeatCfg", error, root) || !pj::Object(root, "body", body) ||
        !pj::Bool(body, "Enable", enable) || !Low16Into(body, "RepeatTime", repeat))
        return false;
    // The switch is read as a boolean and stored as 1 or 0, although the setter sends it as a
    // number.
    cfg->enable = enable ? 1 : 0;
    cfg->RepeatTime = repeat;
    return true;
}

// ---- heartbeat ------------------------------------------------------------------------------

std::string CJsonConvert::SetHeartBeatCfgText(const KX_HTTP_HEART_BEAT_CFG* cfg) {
    Json::Value body(Json::objectValue);
    // This "type" sits inside the body and does not clash with the command name, which replies
    // carry as "type" at the top level.
    body["type"] = static_cast<int>(cfg->type);  // the heartbeat's own type
    body["cycle"] = static_cast<int16_t>(cfg->cycle);
    body["push_addr"] = FieldText(cfg->push_addr);
    return pj::Command("set_http_reg", body);
}

std::string CJsonConvert::GetHeartBeatCfgText() {
    return pj::Command("get_http_reg");
}

// The type and cycle go directly into *cfg during the checks, so a reply that lacks only
// "push_addr" returns false with both already replaced. The address is copied last, over the start
// of the field.
bool CJsonConvert::praseGetHeartBeatCfgText(std::string reply, KX_HTTP_HEART_BEAT_CFG* cfg,
                                            std::string& error) {
    Json::Value root, body;
    std::string push;
    if (!IsProtocolText(reply, "get_http_reg", error, root) || !pj::Object(root, "body", body) ||
        !IntInto(body, "type", cfg->type) || !Low16Into(body, "cycle", cfg->cycle) ||
        !pj::Text(body, "push_addr", push))
        return false;
    OverwriteStart(cfg->push_addr, push);
    return true;
}

// ---- TCP server ------------------------------------------------------------------------------

std::string CJsonConvert::SetTcpServerText(const KX_TCP_SERVER_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["server_ip"] = FieldText(cfg->server_ip);
    body["server_port"] = Json::UInt(cfg->server_port);
    body["connect_enable"] = static_cast<int>(cfg->connect_enable);
    return pj::Command("set_wb_tcp_server", body);
}

std::string CJsonConvert::GetTcpServerText() {
    return pj::Command("get_wb_tcp_server");
}

std::string CJsonConvert::GetTcpServerStatusText() {
    return pj::Command("get_wbtcp_connect_status");
}

// The address is checked and stored before the two numbers are read. If "server_port" is missing,
// the result is false but server_ip and connect_enable already hold the new values.
bool CJsonConvert::praseTcpServerReplyText(std::string reply, KX_TCP_SERVER_CFG* cfg,
                                           std::string& error) {
    Json::Value root, body;
    std::string ip;
    if (!IsProtocolText(reply, "get_wb_tcp_server", error, root) ||
        !pj::Object(root, "body", body) || !pj::Text(body, "server_ip", ip))
        return false;
    // An address longer than the field is refused instead of being cut. One that has exactly the
    // field's size passes and fills it to the last byte.
    if (ip.size() > sizeof(cfg->server_ip)) {
        // Assigns instead of appending, so this message replaces text that was in error before.
        error = "接收网络地址太长";
        return false;
    }
    OverwriteStart(cfg->server_ip, ip);
    return IntInto(body, "connect_enable", cfg->connect_enable) &&
           IntInto(body, "server_port", cfg->server_port);
}

// Hands the expected type and the body key to ReadBodyInt, which the beacon readers below use in
// the same way for their single numbers.
bool CJsonConvert::praseTcpServerStatusReplyText(std::string reply, int* status,
                                                 std::string& error) {
    return ReadBodyInt(reply, "get_wbtcp_connect_status", "connect_status", status, error);
}

// ---- beacon -----------------------------------------------------------------------------------

bool CJsonConvert::SetIbcParamText(const KX_IBC_PARAMETER* param, std::string& text) {
    std::string sixteen;
    if (!pj::DecodeUuidText(FieldText(param->uuid), sixteen))
        return false;
    // The identifier ends at its first zero byte: a zero inside it cannot travel.
    const size_t end = sixteen.find('\0');
    // Zeros are accepted only as an unbroken tail. Bytes such as E2 C5 00 00 up to the end pass,
    // whereas E2 00 C5 is refused because a nonzero byte follows the first zero.
    if (end != std::string::npos && sixteen.find_first_not_of('\0', end) != std::string::npos)
        return false;
    Json::Value body(Json::objectValue);
    // With no zero byte, end is npos and substr takes everything. With 14 nonzero bytes and two
    // zeros, only the 14 are sent, and praseIbcParamText restores the tail.
    body["uuid"] = sixteen.substr(0, end);  // the raw bytes
    // The struct holds major and minor in network byte order while the JSON carries plain numbers:
    // the stored bytes 01 02 are sent as 258. The reader converts back with htons.
    body["major"] = ntohs(param->major);
    body["minor"] = ntohs(param->minor);
    text = pj::Command("set_bt", body);
    return true;
}

std::string CJsonConvert::GetIbcParamText() {
    return pj::Command("get_bt");
}

// Collects uuid, major and minor before it writes to *param, so a reply that lacks one of them
// changes nothing.
bool CJsonConvert::praseIbcParamText(std::string reply, KX_IBC_PARAMETER* param,
                                     std::string& error) {
    Json::Value root, body;
    std::string raw;
    uint32_t major = 0, minor = 0;
    if (!IsProtocolText(reply, "get_bt", error, root) || !pj::Object(root, "body", body) ||
        !pj::Text(body, "uuid", raw) || !pj::UInt(body, "major", major) ||
        !pj::UInt(body, "minor", minor))
        return false;
    // The device echoes the identifier as sent, so a short one lost its zero tail.
    if (raw.size() < kUuidBytes)
        raw.resize(kUuidBytes, '\0');
    std::string text;
    // When the bytes cannot be turned into uuid text, param->uuid keeps its former content, but
    // major and minor are still stored and the result is still true.
    if (GetUuidText(raw, text)) {
        memset(param->uuid, 0, sizeof(param->uuid));
        // The extra byte copies the terminator, so the uuid field must have room for the text plus
        // one.
        memcpy(param->uuid, text.c_str(), text.size() + 1);
    }
    // The number is cut to its low 16 bits before the byte swap, so 65537 is stored as 1 in
    // network byte order.
    param->major = htons(static_cast<uint16_t>(major));
    param->minor = htons(static_cast<uint16_t>(minor));
    return true;
}

std::string CJsonConvert::SetIbcBroperText(int time) {
    return OneNumber("set_ibc_broper", "time", time);
}

std::string CJsonConvert::GetIbcBroperText() {
    return pj::Command("get_ibc_broper");
}

bool CJsonConvert::praseIbcBroperText(std::string reply, int* time, std::string& error) {
    return ReadBodyInt(reply, "get_ibc_broper", "time", time, error);
}

std::string CJsonConvert::SetIbcPowText(int power) {
    return OneNumber("set_ibc_pow", "power", power);
}

std::string CJsonConvert::GetIbcPowText() {
    return pj::Command("get_ibc_pow");
}

bool CJsonConvert::praseIbcPowText(std::string reply, int* power, std::string& error) {
    return ReadBodyInt(reply, "get_ibc_pow", "power", power, error);
}

// Uses the same "power" key as SetIbcPowText; only the command name, set_ibc_txp against
// set_ibc_pow, tells the device which of the two values is meant.
std::string CJsonConvert::SetIbcTestPowText(int power) {
    return OneNumber("set_ibc_txp", "power", power);
}

std::string CJsonConvert::GetIbcTestPowText() {
    return pj::Command("get_ibc_txp");
}

// The expected type has to match the getter above. The body key is the same as in praseIbcPowText,
// so the type is what separates the two replies.
bool CJsonConvert::praseIbcTestPowText(std::string reply, int* power, std::string& error) {
    return ReadBodyInt(reply, "get_ibc_txp", "power", power, error);
}

}  // namespace session
}  // namespace kxsdk
