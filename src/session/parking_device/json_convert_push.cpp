// Push server, plate repeat, heartbeat and TCP server settings.
#include <cstring>

#include "common/string_helpers.h"
#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

using common::FieldText;

// Copies at most N bytes of text over the start of the field; no terminator is
// added and the rest of the field keeps what it held.
template <size_t N>
void Overwrite(char (&field)[N], const std::string& text) {
    // Writing "abc" over a field that holds "vwxyz" leaves "abcyz". A caller that will read the
    // field as terminated text has to zero it beforehand, and a text of N bytes or more leaves no
    // room for a terminator.
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace

// Packs the push server settings into one body. The two addresses are fixed-width fields and go
// through FieldText; the numbers are passed as unsigned so that large values do not turn negative
// in the JSON.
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

// Checks the reply step by step instead of calling IsProtocolText, so that a missing type, a wrong
// type, a missing state and a wrong state each add their own message.
bool CJsonConvert::praseHttpParamText(std::string reply, KX_HTTP_SERVER_PARAMETER* param,
                                      std::string& error) {
    Json::Value root;
    const Json::Value* type = nullptr;
    // The member is looked up only in a reply that parsed, so broken JSON and a reply without
    // "type" end in the same message. The pointer refers into root, which must stay alive and
    // unchanged while it is used.
    if (pj::ParseObject(reply, root))
        type = common::JsonMember(root, "type");
    if (type == nullptr) {
        error += "返回的http参数数据不符合协议";
        return false;
    }
    std::string name;
    // A type that cannot be read as text is reported like one that names another command.
    if (!pj::ToText(*type, name) || name != "get_http_server") {
        error += "返回的数据不是http服务器信息";
        return false;
    }
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr) {
        error += "返回http数据没有状态信息";
        return false;
    }
    // Json::Value compares the kind as well as the value, so the text "200" or the real number
    // 200.0 does not pass; only the integer does.
    if (!(*state == Json::Value(200))) {
        error += "返回的http数据状态不为200";
        return false;
    }
    Json::Value body;
    std::string server, push;
    int port = 0, timeout = 0, push_enable = 0, big = 0, small = 0;
    // Everything is read into local variables first, so a member of the wrong kind leaves the
    // caller's settings untouched.
    if (!pj::Object(root, "body", body) || !pj::Text(body, "server_addr", server) ||
        !pj::Int(body, "port", port) || !pj::Int(body, "timeout", timeout) ||
        !pj::Int(body, "push_enable", push_enable) || !pj::Int(body, "bigimage_enable", big) ||
        !pj::Int(body, "smallimage_enable", small) || !pj::Text(body, "push_addr", push))
        return false;
    Overwrite(param->server_addr, server);
    // The numbers are read as signed and stored as unsigned, so -1 would become 4294967295.
    param->port = static_cast<uint32_t>(port);
    param->timeout = static_cast<uint32_t>(timeout);
    param->push_enable = static_cast<uint32_t>(push_enable);
    param->bigimage_enable = static_cast<uint32_t>(big);
    param->smallimage_enable = static_cast<uint32_t>(small);
    Overwrite(param->push_addr, push);
    return true;
}

std::string CJsonConvert::SetHttpPlateRepeatCfgText(const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["enable"] = cfg->enable;
    body["RepeatTime"] = cfg->RepeatTime;
    return pj::Command("SetRepeatCfg", body);
}

std::string CJsonConvert::GetHttpPlateRepeatCfgText() {
    return pj::Command("GetRepeatCfg");
}

bool CJsonConvert::praseHttpPlateRepeatCfgText(std::string reply, KX_HTTP_PLATE_REPEAT_CFG* cfg,
                                               std::string& error) {
    Json::Value root, body;
    bool enable = false;
    int repeat = 0;
    // The device answers the switch under "Enable".
    if (!IsProtocolText(reply, "GetRepeatCfg", error, root) || !pj::Object(root, "body", body) ||
        !pj::Bool(body, "Enable", enable) || !pj::Int(body, "RepeatTime", repeat))
        return false;
    // The reply's switch is read as a boolean and stored as exactly 1 or 0.
    cfg->enable = enable ? 1 : 0;
    // Keeps the low 16 bits, read as signed: 70000 is stored as 4464 and 40000 as -25536.
    cfg->RepeatTime = static_cast<int16_t>(repeat & 0xFFFF);
    return true;
}

std::string CJsonConvert::SetHeartBeatCfgText(const KX_HTTP_HEART_BEAT_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["type"] = static_cast<int>(cfg->type);
    body["cycle"] = cfg->cycle;
    body["push_addr"] = FieldText(cfg->push_addr);
    return pj::Command("set_http_reg", body);
}

std::string CJsonConvert::GetHeartBeatCfgText() {
    return pj::Command("get_http_reg");
}

// Reads the heartbeat settings back under the same keys the setter writes. The structure changes
// only once type, cycle and address have all been read.
bool CJsonConvert::praseGetHeartBeatCfgText(std::string reply, KX_HTTP_HEART_BEAT_CFG* cfg,
                                            std::string& error) {
    Json::Value root, body;
    int type = 0, cycle = 0;
    std::string push;
    if (!IsProtocolText(reply, "get_http_reg", error, root) || !pj::Object(root, "body", body) ||
        !pj::Int(body, "type", type) || !pj::Int(body, "cycle", cycle) ||
        !pj::Text(body, "push_addr", push))
        return false;
    cfg->type = static_cast<uint32_t>(type);
    // Cut to 16 bits in the same way as RepeatTime.
    cfg->cycle = static_cast<int16_t>(cycle & 0xFFFF);
    Overwrite(cfg->push_addr, push);
    return true;
}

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

// Asks for the state of the connection, not its settings; the reply carries another type and has
// its own parser, praseTcpServerStatusReplyText.
std::string CJsonConvert::GetTcpServerStatusText() {
    return pj::Command("get_wbtcp_connect_status");
}

bool CJsonConvert::praseTcpServerReplyText(std::string reply, KX_TCP_SERVER_CFG* cfg,
                                           std::string& error) {
    Json::Value root, body;
    std::string ip;
    if (!IsProtocolText(reply, "get_wb_tcp_server", error, root) ||
        !pj::Object(root, "body", body) || !pj::Text(body, "server_ip", ip))
        return false;
    // An address too long for the field is refused, not cut. One of exactly the field's size
    // passes and fills it without a terminator.
    if (ip.size() > sizeof(cfg->server_ip)) {
        error = "接收网络地址太长";  // this reader replaces the text
        return false;
    }
    // Read after the length check, so a reply with both a long address and a bad number reports
    // the address. Nothing is stored until both numbers are in.
    int enable = 0, port = 0;
    if (!pj::Int(body, "connect_enable", enable) || !pj::Int(body, "server_port", port))
        return false;
    Overwrite(cfg->server_ip, ip);
    cfg->connect_enable = static_cast<uint32_t>(enable);
    cfg->server_port = static_cast<uint32_t>(port);
    return true;
}

bool CJsonConvert::praseTcpServerStatusReplyText(std::string reply, int* status,
                                                 std::string& error) {
    Json::Value root, body;
    int value = 0;
    // The status is handed over as the device sent it, without a range check, and *status keeps
    // its old value on failure.
    if (!IsProtocolText(reply, "get_wbtcp_connect_status", error, root) ||
        !pj::Object(root, "body", body) || !pj::Int(body, "connect_status", value))
        return false;
    *status = value;
    return true;
}

std::string CJsonConvert::SetNtpServerText(const KX_NTP_SERVER_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["server"] = FieldText(cfg->server);
    body["enable"] = cfg->enable;
    body["interval"] = cfg->interval;
    return pj::Command("set_ntp_server", body);
}

std::string CJsonConvert::GetNtpServerText() {
    return pj::Command("get_ntp_server");
}

bool CJsonConvert::praseNtpServerReplyText(std::string reply, KX_NTP_SERVER_CFG* cfg,
                                           std::string& error) {
    Json::Value root, body;
    std::string server;
    if (!IsProtocolText(reply, "get_ntp_server", error, root) || !pj::Object(root, "body", body) ||
        !pj::Text(body, "server", server))
        return false;
    // Follows the rule of the TCP server address: the length is tested before the numbers are
    // read, so Overwrite below never has to cut.
    if (server.size() > sizeof(cfg->server)) {
        error = "接收网络地址太长";  // this reader replaces the text
        return false;
    }
    int enable = 0, interval = 0;
    if (!pj::Int(body, "enable", enable) || !pj::Int(body, "interval", interval))
        return false;
    Overwrite(cfg->server, server);
    cfg->enable = enable;
    cfg->interval = interval;
    return true;
}

namespace {

// Builds both registration commands. Record can be any structure with the members ip, s_id, port,
// enable and timeout; the address is passed apart because its member and its JSON key differ
// between the two. Taking it as a reference to an array keeps its width, which a plain pointer
// would lose.
template <typename Record, size_t N>
std::string Registration(const char* type, const Record* cfg, const char* address_key,
                         const char (&address)[N]) {
    Json::Value body(Json::objectValue);
    body["ip"] = FieldText(cfg->ip);
    body["s_id"] = cfg->s_id;
    body["port"] = cfg->port;
    body["enable"] = cfg->enable;
    body["timeout"] = cfg->timeout;
    body[address_key] = FieldText(address);
    return pj::Command(type, body);
}

}  // namespace

// The command name and the address key belong together: set_sdk_res goes with res_addr, and
// set_sdk_rs in HttpRegSerial with rs_addr.
std::string CJsonConvert::HttpRegPlate(const KX_HTTP_REG_PLATE_CFG* cfg) {
    return Registration("set_sdk_res", cfg, "res_addr", cfg->res_addr);
}

std::string CJsonConvert::HttpRegSerial(const KX_HTTP_REG_SERIAL_CFG* cfg) {
    return Registration("set_sdk_rs", cfg, "rs_addr", cfg->rs_addr);
}

}  // namespace session
}  // namespace kxsdk
