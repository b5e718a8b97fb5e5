// The Bluetooth beacon: identity (identifier, major, minor), broadcast period
// and the two power values.
#include <cctype>
#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

constexpr size_t kUuidBytes = 16;

// The number a big-endian pair of bytes spells, and back.
unsigned BigEndian(uint16_t field) {
    unsigned char b[2];
    memcpy(b, &field, sizeof(b));
    return static_cast<unsigned>(b[0]) << 8 | b[1];
}

uint16_t ToBigEndian(uint32_t value) {
    const unsigned char b[2] = {static_cast<unsigned char>(value >> 8 & 0xFF),
                                static_cast<unsigned char>(value & 0xFF)};
    uint16_t field = 0;
    memcpy(&field, b, sizeof(b));
    return field;
}

// A pair of the dashed text that spells a zero byte (a second character that is
// no digit is not part of the number).
bool PairIsZero(char high, char low) {
    return high == '0' && (low == '0' || !isxdigit(static_cast<unsigned char>(low)));
}

bool ReadOne(CJsonConvert& convert, const std::string& reply, const char* type, const char* key,
             int* out, std::string& error) {
    Json::Value root, body;
    int value = 0;
    if (!convert.IsProtocolText(reply, type, error, root) || !pj::Object(root, "body", body) ||
        !pj::Int(body, key, value))
        return false;
    *out = value;
    return true;
}

std::string SetOne(const char* type, const char* key, int value) {
    Json::Value body(Json::objectValue);
    body[key] = value;
    return pj::Command(type, body);
}

}  // namespace

bool CJsonConvert::SetIbcParamText(const KX_IBC_PARAMETER* param, std::string& text) {
    const std::string dashed(param->uuid, strnlen(param->uuid, sizeof(param->uuid)));
    std::string bytes;
    if (!GetText(dashed, bytes))
        return false;
    // The identifier travels up to its first zero byte: one with a byte after
    // that would reach the device cut short.
    size_t at = 0;
    for (size_t k = 0; k < kUuidBytes; ++k, at += 2) {
        if (at == 8 || at == 13 || at == 18 || at == 23)
            ++at;  // the dash before a group
        if (k > bytes.size() && !PairIsZero(dashed[at], dashed[at + 1]))
            return false;
    }
    Json::Value body(Json::objectValue);
    body["uuid"] = bytes;  // raw bytes, written as they are
    body["major"] = BigEndian(param->major);
    body["minor"] = BigEndian(param->minor);
    text = pj::Command("set_bt", body);
    return true;
}

std::string CJsonConvert::GetIbcParamText() {
    return pj::Command("get_bt");
}

bool CJsonConvert::praseIbcParamText(std::string reply, KX_IBC_PARAMETER* param,
                                     std::string& error) {
    Json::Value root, body;
    std::string bytes;
    uint32_t major = 0, minor = 0;
    if (!IsProtocolText(reply, "get_bt", error, root) || !pj::Object(root, "body", body) ||
        !pj::Text(body, "uuid", bytes) || !pj::UInt(body, "major", major) ||
        !pj::UInt(body, "minor", minor))
        return false;
    // The device echoes the identifier up to its first zero byte.
    if (bytes.size() < kUuidBytes)
        bytes.resize(kUuidBytes, '\0');
    std::string dashed;
    if (GetUuidText(bytes, dashed)) {
        memset(param->uuid, 0, sizeof(param->uuid));
        memcpy(param->uuid, dashed.c_str(), dashed.size() + 1);
    }
    param->major = ToBigEndian(major);
    param->minor = ToBigEndian(minor);
    return true;
}

std::string CJsonConvert::SetIbcBroperText(int time) {
    return SetOne("set_ibc_broper", "time", time);
}

std::string CJsonConvert::GetIbcBroperText() {
    return pj::Command("get_ibc_broper");
}

bool CJsonConvert::praseIbcBroperText(std::string reply, int* time, std::string& error) {
    return ReadOne(*this, reply, "get_ibc_broper", "time", time, error);
}

std::string CJsonConvert::SetIbcPowText(int power) {
    return SetOne("set_ibc_pow", "power", power);
}

std::string CJsonConvert::GetIbcPowText() {
    return pj::Command("get_ibc_pow");
}

bool CJsonConvert::praseIbcPowText(std::string reply, int* power, std::string& error) {
    return ReadOne(*this, reply, "get_ibc_pow", "power", power, error);
}

std::string CJsonConvert::SetIbcTestPowText(int power) {
    return SetOne("set_ibc_txp", "power", power);
}

std::string CJsonConvert::GetIbcTestPowText() {
    return pj::Command("get_ibc_txp");
}

bool CJsonConvert::praseIbcTestPowText(std::string reply, int* power, std::string& error) {
    return ReadOne(*this, reply, "get_ibc_txp", "power", power, error);
}

}  // namespace session
}  // namespace kxsdk
