// General settings: the device clock, its name, network and account, and the
// configuration reset.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/string_helpers.h"
#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Limit handed to ToDeviceText when the name is written. Reading the name back is bounded by the
// caller's buffer instead.
constexpr size_t kNameLimit = 63;

using common::FieldText;

// Clears the field and copies the first N bytes of a longer text, otherwise
// all of it (a text of N bytes or more leaves no terminator).
template <size_t N>
void PutField(char (&field)[N], const std::string& text) {
    // Clearing first matters when the new text is shorter: 3 bytes put over an 8-byte text would
    // otherwise keep the last 5 of the old one.
    memset(field, 0, N);
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace

// Packs the clock into a "devicetime" object inside the body, the same nesting that
// praseDeviceTimeText expects in the reply.
std::string CJsonConvert::SetDeviceTimeText(const KX_DEVICE_TIME* time) {
    Json::Value clock(Json::objectValue);
    clock["d_year"] = Json::UInt(static_cast<uint32_t>(time->d_year));
    clock["d_mon"] = Json::UInt(static_cast<uint32_t>(time->d_mon));
    clock["d_day"] = Json::UInt(static_cast<uint32_t>(time->d_day));
    clock["d_hour"] = Json::UInt(static_cast<uint32_t>(time->d_hour));
    clock["d_min"] = Json::UInt(static_cast<uint32_t>(time->d_min));
    clock["d_sec"] = Json::UInt(static_cast<uint32_t>(time->d_sec));
    // The zone is fixed at 0 and not taken from the struct; the reader below does not fetch it
    // either.
    clock["d_timezone"] = 0;
    Json::Value body(Json::objectValue);
    body["devicetime"] = clock;
    return pj::Command("set_device_time", body);
}

std::string CJsonConvert::GetDeviceTimeText() {
    return pj::Command("get_device_time");
}

bool CJsonConvert::praseDeviceTimeText(std::string reply, KX_DEVICE_TIME* time,
                                       std::string& error) {
    Json::Value root;
    const Json::Value* name = nullptr;
    if (pj::ParseObject(reply, root))
        name = common::JsonMember(root, "type");
    // Reached with a null pointer both for a reply that is no JSON object and for one without
    // "type", hence one message for the two cases.
    if (name == nullptr) {
        error += "返回的设备时间数据不符合协议";
        return false;
    }
    std::string type;
    if (!pj::ToText(*name, type) || type != "get_device_time") {
        error += "返回的数据不是设备时间信息";
        return false;
    }
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr) {
        error += "返回的数据没有状态信息";
        return false;
    }
    // Compares type and value, so only the number 200 passes and the string "200" does not.
    if (!(*state == Json::Value(200))) {
        error += "执行出错";
        return false;
    }
    // From here on a failure adds no message, so false with an unchanged error means that the body
    // or one of its clock values could not be read.
    if (common::JsonMember(root, "body") == nullptr)
        return false;
    Json::Value body, clock;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "devicetime", clock))
        return false;
    // Values go straight into *time, from the year down to the second. If one is missing, those
    // before it are already replaced and the rest keep their old content.
    return pj::Int(clock, "d_year", time->d_year) && pj::Int(clock, "d_mon", time->d_mon) &&
           pj::Int(clock, "d_day", time->d_day) && pj::Int(clock, "d_hour", time->d_hour) &&
           pj::Int(clock, "d_min", time->d_min) && pj::Int(clock, "d_sec", time->d_sec);
}

// The length is passed along with the pointer, so this method itself does not search the name for
// a terminator.
std::string CJsonConvert::SetDeviceNameText(const char* name, unsigned int length) {
    Json::Value body(Json::objectValue);
    body["devicename"] = pj::ToDeviceText(name, length, kNameLimit);
    return pj::Command("set_device_name", body);
}

std::string CJsonConvert::GetDeviceNameText() {
    return pj::Command("get_device_name");
}

// Converts the name from the device's form before measuring it, so the limit applies to the
// converted bytes. A longer name is cut to fit and still returns true.
bool CJsonConvert::praseDeviceNameText(std::string reply, char* buffer, unsigned int size,
                                       std::string& error) {
    Json::Value root, body;
    std::string name;
    if (!IsProtocolText(reply, "get_device_name", error, root) || !pj::Object(root, "body", body) ||
        !pj::Text(body, "devicename", name))
        return false;
    const std::string local = pj::FromDeviceText(name);
    // An empty name counts as success and leaves the buffer as it was. The size test must come
    // before the subtraction below, because 0 - 1 in unsigned arithmetic would give a huge bound.
    if (local.empty() || size == 0)
        return true;
    // size - 1 bytes at most, zero-filled after a shorter name; the last byte
    // of the buffer is never written.
    const size_t bound = size - 1;
    // With size 8 and a 3-byte name, bound is 7 and n is 3: three bytes are copied, four are
    // zeroed and the eighth is left alone. A name of 7 bytes or more thus ends properly only if
    // the caller had set that last byte to zero.
    const size_t n = local.size() < bound ? local.size() : bound;
    std::copy(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    memset(buffer + n, 0, bound - n);
    return true;
}

std::string CJsonConvert::SetParkingDeviceNetCfgText(const KX_PARKING_DEVICE_NET_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["deviceip"] = FieldText(cfg->deviceip);
    body["netmask"] = FieldText(cfg->netmask);
    body["gateway"] = FieldText(cfg->gateway);
    body["dnsserver"] = FieldText(cfg->dnsserver);
    return pj::Command("set_device_net", body);
}

std::string CJsonConvert::GetParkingDeviceNetCfgText() {
    return pj::Command("get_device_net");
}

// Each address is stored before the next one is read, in the order deviceip, netmask, dnsserver,
// gateway. A reply without "dnsserver" therefore returns false with the first two already changed.
bool CJsonConvert::praseParkingDeviceNetCfgText(std::string reply, KX_PARKING_DEVICE_NET_CFG* cfg,
                                                std::string& error) {
    Json::Value root, body;
    if (!IsProtocolText(reply, "get_device_net", error, root) || !pj::Object(root, "body", body))
        return false;
    std::string ip, mask, dns, gateway;
    if (!pj::Text(body, "deviceip", ip))
        return false;
    PutField(cfg->deviceip, ip);
    if (!pj::Text(body, "netmask", mask))
        return false;
    PutField(cfg->netmask, mask);
    if (!pj::Text(body, "dnsserver", dns))
        return false;
    PutField(cfg->dnsserver, dns);
    if (!pj::Text(body, "gateway", gateway))
        return false;
    PutField(cfg->gateway, gateway);
    return true;
}

// Sends the current account and its replacement in a single command, so the change needs no
// separate login step in this text.
std::string CJsonConvert::SetUserNamePasswordText(std::string user, std::string password,
                                                  std::string new_user, std::string new_pass) {
    Json::Value body(Json::objectValue);
    body["user"] = user;
    body["password"] = password;
    body["new_user"] = new_user;
    body["new_pass"] = new_pass;
    return pj::Command("set_user_pass", body);
}

std::string CJsonConvert::GetUserNamePasswordText() {
    return pj::Command("get_user_pass");
}

// Both values are read into locals first, so the caller never gets a new user paired with an old
// password when the reply is incomplete.
bool CJsonConvert::praseGetUserNamePasswordText(std::string reply, std::string& user,
                                                std::string& password, std::string& error) {
    Json::Value root, body;
    std::string u, p;
    if (!IsProtocolText(reply, "get_user_pass", error, root) || !pj::Object(root, "body", body) ||
        !pj::Text(body, "user", u) || !pj::Text(body, "password", p))
        return false;
    user = u;
    password = p;
    return true;
}

// The level is passed on unchanged and its range is not checked here.
std::string CJsonConvert::SetResetCfgText(int level) {
    Json::Value body(Json::objectValue);
    body["level"] = level;
    return pj::Command("reset_cfg", body);
}

}  // namespace session
}  // namespace kxsdk
