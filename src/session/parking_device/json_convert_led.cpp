// LED colours of the spaces, the external device, the control mode and the
// device light colour.
#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

// Builds the commands for space colours, external device, control mode and device light, and
// parses the replies to the three that can be read back. A setter copies the caller's structure or
// number into the command's body; a getter sends the command name alone. Each parser checks type
// and state, reads the body into local variables and assigns to the caller's place only after
// every read has succeeded, so a false return leaves that place as it was.
std::string CJsonConvert::SetParkingColorCfgText(const KX_PARKING_COLOR_CFG* cfg) {
    Json::Value colours(Json::objectValue);
    colours["parkingfreeledcolor"] = cfg->parkingfreeledcolor;
    colours["parkingoccupyledcolor"] = cfg->parkingoccupyledcolor;
    Json::Value body(Json::objectValue);
    body["externalcontrol_enable"] = cfg->externalcontrol_enable;
    body["parkingledcolorcfg"] = colours;
    return pj::Command("set_parking_color_cfg", body);
}

std::string CJsonConvert::GetParkingColorCfgText() {
    return pj::Command("get_parking_color_cfg");
}

bool CJsonConvert::praseParkingColorCfgText(std::string reply, KX_PARKING_COLOR_CFG* cfg,
                                            std::string& error) {
    Json::Value root, body, colours;
    uint32_t external = 0, free_colour = 0, occupied = 0;
    // The order of the tests matters: body has to be filled before its members are read, and
    // colours before the two colours inside it. The switch sits beside the colour object, not in
    // it, as in the set command.
    if (!IsProtocolText(reply, "get_parking_color_cfg", error, root) ||
        !pj::Object(root, "body", body) || !pj::UInt(body, "externalcontrol_enable", external) ||
        !pj::Object(body, "parkingledcolorcfg", colours) ||
        !pj::UInt(colours, "parkingfreeledcolor", free_colour) ||
        !pj::UInt(colours, "parkingoccupyledcolor", occupied))
        return false;
    // The fields hold 16 bits, so only the low half of each number is kept: 65537 would be stored
    // as 1.
    cfg->externalcontrol_enable = static_cast<uint16_t>(external);
    cfg->parkingfreeledcolor = static_cast<uint16_t>(free_colour);
    cfg->parkingoccupyledcolor = static_cast<uint16_t>(occupied);
    return true;
}

std::string CJsonConvert::SetParkingExtDeviceCfgText(const KX_PARKING_EXT_DEVICE_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["ext_device_enable"] = cfg->ext_device_enable;
    // The length is bounded by the field, so an address that fills it with no zero byte is still
    // read correctly.
    body["ext_device_ip"] =
        std::string(cfg->ext_device_ip, strnlen(cfg->ext_device_ip, sizeof(cfg->ext_device_ip)));
    return pj::Command("set_ext_device_cfg", body);
}

std::string CJsonConvert::GetParkingExtDeviceCfgText() {
    return pj::Command("get_ext_device_cfg");
}

bool CJsonConvert::praseParkingExtDeviceCfgText(std::string reply, KX_PARKING_EXT_DEVICE_CFG* cfg,
                                                std::string& error) {
    Json::Value root, body;
    uint32_t enable = 0;
    std::string ip;
    if (!IsProtocolText(reply, "get_ext_device_cfg", error, root) ||
        !pj::Object(root, "body", body) || !pj::UInt(body, "ext_device_enable", enable) ||
        !pj::Text(body, "ext_device_ip", ip))
        return false;
    cfg->ext_device_enable = static_cast<uint16_t>(enable);
    // Cut to the field; a shorter text is followed by zero bytes.
    memset(cfg->ext_device_ip, 0, sizeof(cfg->ext_device_ip));
    // A text as long as the field or longer fills it completely and leaves no terminator, so
    // readers must bound their length as the setter above does.
    memcpy(cfg->ext_device_ip, ip.data(),
           ip.size() < sizeof(cfg->ext_device_ip) ? ip.size() : sizeof(cfg->ext_device_ip));
    return true;
}

std::string CJsonConvert::SetControlModeText(int mode) {
    Json::Value body(Json::objectValue);
    // The key is "model" in the command and in the reply, so both sides have to change together.
    body["model"] = mode;
    return pj::Command("set_ctr_mdl", body);
}

std::string CJsonConvert::GetControlModeText() {
    return pj::Command("get_ctr_mdl");
}

bool CJsonConvert::praseControlModeText(std::string reply, int* mode, std::string& error) {
    Json::Value root, body;
    int value = 0;
    if (!IsProtocolText(reply, "get_ctr_mdl", error, root) || !pj::Object(root, "body", body) ||
        !pj::Int(body, "model", value))
        return false;
    *mode = value;
    return true;
}

std::string CJsonConvert::SetDeviceLightColorText(int colour) {
    Json::Value body(Json::objectValue);
    body["led"] = colour;
    return pj::Command("set_dev_led", body);
}

}  // namespace session
}  // namespace kxsdk
