// Serial ports: line settings of port 2, transparent data, extended settings,
// the RS-485 push protocol and the halt switch.
#include <cstdlib>
#include <cstring>

#include "common/string_helpers.h"
#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// The port the line settings and the transparent data address.
constexpr int kSerialPort = 2;
// Valid item codes run from 1 to this value. The name table has one entry more because index 0 is
// the unused "none", which lets a code serve directly as the index.
constexpr int kItemCount = 17;

// The push item names by code; 0 is never sent.
const char* const kSerialPushItemName[kItemCount + 1] = {
    "none",     "enable",   "license",  "licensecolor", "licenseconf", "licensetype",
    "trigger",  "carcolor", "time",     "framename",    "framestatus", "occupyline",
    "headconf", "freenum",  "framenum", "checkbegin",   "checkend",    "checksum",
};

using common::FieldText;

// Copies the first N bytes of a longer text, otherwise all of it; no
// terminator, the rest of the field as it was.
template <size_t N>
void OverwriteStart(char (&field)[N], const std::string& text) {
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

bool HasMember(const Json::Value& object, const char* key) {
    return common::JsonMember(object, key) != nullptr;
}

}  // namespace

// The port is not taken from param but fixed to kSerialPort. The casts send each setting as an
// unsigned number, so a field holding -1 would travel as 4294967295.
std::string CJsonConvert::SetSerialParamText(const KX_SERIAL_PARAMETER* param) {
    Json::Value body(Json::objectValue);
    body["ttyionum"] = kSerialPort;
    body["baudrate"] = Json::UInt(static_cast<uint32_t>(param->baudrate));
    body["checkbit"] = Json::UInt(static_cast<uint32_t>(param->checkbit));
    body["databit"] = Json::UInt(static_cast<uint32_t>(param->databit));
    body["stopbit"] = Json::UInt(static_cast<uint32_t>(param->stopbit));
    return pj::Command("set_ttyio_cfg", body);
}

std::string CJsonConvert::GetSerialParamText() {
    return pj::Command("get_ttyio_cfg");
}

// Checks the type in two steps, each with its own message appended to error, then reads the
// settings straight into *param. The reads stop at the first failure, so a reply without
// "checkbit" returns false with baudrate and databit already replaced.
bool CJsonConvert::praseSerialText(std::string reply, KX_SERIAL_PARAMETER* param,
                                   std::string& error) {
    Json::Value root;
    const Json::Value* type = nullptr;
    if (pj::ParseObject(reply, root))
        type = common::JsonMember(root, "type");
    if (type == nullptr) {
        error += "返回的串口数据不符合协议";
        return false;
    }
    std::string name;
    if (!pj::ToText(*type, name) || name != "get_ttyio_cfg") {
        error += "返回的数据不是串口信息";
        return false;
    }
    // A reply of the right type but without a body fails here with no message added.
    if (!HasMember(root, "body"))
        return false;
    Json::Value body;
    return pj::Object(root, "body", body) && pj::Int(body, "baudrate", param->baudrate) &&
           pj::Int(body, "databit", param->databit) && pj::Int(body, "checkbit", param->checkbit) &&
           pj::Int(body, "stopbit", param->stopbit);
}

std::string CJsonConvert::SendSerialDataText(const char* bytes, unsigned int count) {
    // The encoder's buffer belongs to this method and is released with free below. That has to
    // stay after the assignment to body["data"], which makes its own copy of the characters.
    char* base64 = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes),
                                             static_cast<int>(count));
    Json::Value body(Json::objectValue);
    body["ttyionum"] = kSerialPort;
    body["source"] = "web_page";
    // A null result from the encoder becomes an empty string, since a null pointer must not be
    // handed to Json::Value.
    body["data"] = base64 != nullptr ? base64 : "";
    // This is the count of raw bytes, not the length of the base64 text: 3 bytes give 4 characters
    // in "data" and a data_len of 3.
    body["data_len"] = Json::UInt(count);
    free(base64);
    return pj::Command("send_ttyio_data", body);
}

// The three enable fields travel as JSON booleans, so their exact value is not kept: 5 is sent as
// true and comes back from praseSerialExtParamText as 1.
std::string CJsonConvert::SetSerialExtParamText(const KX_SERIAL_EXT_PARAMETER* param) {
    Json::Value body(Json::objectValue);
    body["proto"] = Json::UInt(param->proto);
    body["f_ena"] = param->f_ena != 0;
    body["f_addr"] = Json::UInt(param->f_addr);
    body["r_ena"] = param->r_ena != 0;
    body["r_addr"] = Json::UInt(param->r_addr);
    body["l_ena"] = param->l_ena != 0;
    body["l_addr"] = Json::UInt(param->l_addr);
    return pj::Command("set_ext_ttyio_cfg", body);
}

std::string CJsonConvert::GetSerialExtParamText() {
    return pj::Command("get_ext_ttyio_cfg");
}

bool CJsonConvert::praseSerialExtParamText(std::string reply, KX_SERIAL_EXT_PARAMETER* param,
                                           std::string& error) {
    Json::Value root, body;
    if (!IsProtocolText(reply, "get_ext_ttyio_cfg", error, root) || !pj::Object(root, "body", body))
        return false;
    // Everything is read into locals first, so *param is either replaced in all seven fields or
    // left untouched.
    uint32_t proto = 0, f_addr = 0, r_addr = 0, l_addr = 0;
    bool f_ena = false, r_ena = false, l_ena = false;
    if (!pj::UInt(body, "proto", proto) || !pj::UInt(body, "f_addr", f_addr) ||
        !pj::UInt(body, "r_addr", r_addr) || !pj::UInt(body, "l_addr", l_addr) ||
        !pj::Bool(body, "f_ena", f_ena) || !pj::Bool(body, "r_ena", r_ena) ||
        !pj::Bool(body, "l_ena", l_ena))
        return false;
    // The addresses and the protocol number are 16-bit fields, and the casts keep the low 16 bits:
    // 65537 would be stored as 1.
    param->proto = static_cast<uint16_t>(proto);
    param->f_addr = static_cast<uint16_t>(f_addr);
    param->r_addr = static_cast<uint16_t>(r_addr);
    param->l_addr = static_cast<uint16_t>(l_addr);
    param->f_ena = f_ena ? 1 : 0;
    param->r_ena = r_ena ? 1 : 0;
    param->l_ena = l_ena ? 1 : 0;
    return true;
}

// The device's read reply carries the list as body "pro_cfg" with "header" and
// "end" elements among the items; the write sends the same form.
std::string CJsonConvert::SetSerialProtocolCfgText(const KX_SERIAL_PROTOCOL_CFG* cfg) {
    // The order of the list is header, then the items as they stand in cfg->items, then end.
    // Header and end are sent even when their text is empty.
    Json::Value list(Json::arrayValue);
    Json::Value header(Json::objectValue);
    header["header"] = FieldText(cfg->header);
    list.append(header);
    for (const KX_SERIAL_PROTOCOL_ITEM& item : cfg->items) {
        // Skips slots whose code is outside 1 to 17, so a zeroed slot sends nothing. The test also
        // keeps the table index below in range.
        if (item.code < 1 || item.code > kItemCount)
            continue;
        Json::Value element(Json::objectValue);
        // Each item becomes an object with a single member whose key is the item's name: code 3
        // with value 1 is appended as {"licensecolor": 1}.
        element[kSerialPushItemName[item.code]] = item.value;
        list.append(element);
    }
    Json::Value end(Json::objectValue);
    end["end"] = FieldText(cfg->end);
    list.append(end);
    Json::Value body(Json::objectValue);
    body["pro_cfg"] = list;
    return pj::Command("set_rs485pro_cfg", body);
}

std::string CJsonConvert::GetSerialProtocolCfgText() {
    return pj::Command("get_rs485pro_cfg");
}

// Fills *cfg while walking the list and does not clear it first. Slots behind the last stored item
// keep what the caller passed in, and a failure halfway leaves the earlier elements written. A
// caller that must tell used slots from unused ones has to zero cfg before the call.
bool CJsonConvert::praseSerialProtocolCfgText(std::string reply, KX_SERIAL_PROTOCOL_CFG* cfg,
                                              std::string& error) {
    Json::Value root, body;
    if (!IsProtocolText(reply, "get_rs485pro_cfg", error, root) || !pj::Object(root, "body", body))
        return false;
    const Json::Value* member = common::JsonMember(body, "pro_cfg");
    // Only an object in place of the list is an error; the other non-array forms count as an empty
    // list and succeed.
    if (member != nullptr && member->isObject())
        return false;
    if (member == nullptr || !member->isArray())
        return true;  // a missing list, a number or a text: no elements
    // Counts stored items, not list positions: header, end and elements with no known name take no
    // slot, so the items are packed from index 0.
    int next = 0;
    for (const Json::Value& element : *member) {
        if (!element.isObject())
            continue;
        std::string text;
        // The header is looked for first, then the end, then the item names. An element that has
        // "header" beside an item name is therefore taken as the header alone.
        if (HasMember(element, "header")) {
            if (!pj::Text(element, "header", text))
                return false;
            OverwriteStart(cfg->header, text);
        } else if (HasMember(element, "end")) {
            if (!pj::Text(element, "end", text))
                return false;
            OverwriteStart(cfg->end, text);
        } else {
            // The lowest code found wins and the break ends the search, so an element yields one
            // item at most: {"time": 5, "license": 1} is stored as code 2 with value 1. An element
            // with no known name is passed over without an error.
            for (int code = 1; code <= kItemCount; ++code) {
                if (!HasMember(element, kSerialPushItemName[code]))
                    continue;
                int value = 0;
                // A known name whose value does not read as an integer fails the whole reply, even
                // when the slots are already full.
                if (!pj::Int(element, kSerialPushItemName[code], value))
                    return false;
                // Room for 17 entries: further items are read past.
                if (next < kItemCount) {
                    cfg->items[next].code = code;
                    cfg->items[next].value = value;
                    ++next;
                }
                break;
            }
        }
    }
    return true;
}

// halt travels as a number, unlike the enable flags of the extended settings, so the value reaches
// the device unchanged.
std::string CJsonConvert::SetOrginSerialHaltText(int halt) {
    Json::Value body(Json::objectValue);
    body["halt"] = halt;
    return pj::Command("set_ttyio_halt", body);
}

}  // namespace session
}  // namespace kxsdk
