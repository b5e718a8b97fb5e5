// The snapshot camera's overlay, picture, versions and result parameters; the
// LED colours, the external device, the control mode and the light colour.
#include <cstring>
#include <string>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// {"body": {key: value}, "type": type} with a signed number.
std::string OneNumber(const char* type, const char* key, int value) {
    Json::Value body(Json::objectValue);
    body[key] = value;
    return pj::Command(type, body);
}

// A signed read stored in an unsigned field, as the device's records hold them.
bool IntInto(const Json::Value& object, const char* key, uint32_t& field) {
    int value = 0;
    if (!pj::Int(object, key, value))
        return false;
    field = static_cast<uint32_t>(value);
    return true;
}

// The low 16 bits of an unsigned read.
bool Low16Into(const Json::Value& object, const char* key, uint16_t& field) {
    uint32_t value = 0;
    if (!pj::UInt(object, key, value))
        return false;
    field = static_cast<uint16_t>(value);
    return true;
}

// Clears the field and copies the first N bytes of a longer text, otherwise all.
template <size_t N>
void PutField(char (&field)[N], const std::string& text) {
    memset(field, 0, N);
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace

// ---- overlay ---------------------------------------------------------------------------------

std::string CJsonConvert::SetOsdCfgText(const KX_OSD_CFG* cfg) {
    Json::Value date(Json::objectValue), time(Json::objectValue), text(Json::objectValue);
    date["date_enable"] = Json::UInt(cfg->date_enable);
    date["dateformat"] = Json::UInt(cfg->dateformat);
    date["datepositionX"] = Json::UInt(cfg->datepositionX);
    date["datepositionY"] = Json::UInt(cfg->datepositionY);
    time["time_enable"] = Json::UInt(cfg->time_enable);
    time["timeformat"] = Json::UInt(cfg->timeformat);
    time["timepositionX"] = Json::UInt(cfg->timepositionX);
    time["timepositionY"] = Json::UInt(cfg->timepositionY);
    text["text_enable"] = Json::UInt(cfg->text_enable);
    text["textpositionX"] = Json::UInt(cfg->textpositionX);
    text["textpositionY"] = Json::UInt(cfg->textpositionY);
    text["textbuf"] = pj::ToDeviceText(cfg->textbuf, sizeof(cfg->textbuf), std::string::npos);
    Json::Value body(Json::objectValue);
    body["osd_date"] = date;
    body["osd_time"] = time;
    body["osd_text"] = text;
    return pj::Command("set_osd_cfg", body);
}

std::string CJsonConvert::GetOsdCfgText() {
    return pj::Command("get_osd_cfg");
}

bool CJsonConvert::praseOsdCfgText(std::string reply, KX_OSD_CFG* cfg, std::string& error) {
    static const char* const kMessages[4] = {"返回的OSD数据不符合协议", "返回的数据不是OSD信息",
                                             "返回的OSD数据没有状态信息",
                                             "返回的OSD数据状态不为200"};
    Json::Value root;
    if (!pj::CheckTyped(reply, "get_osd_cfg", kMessages, error, root) ||
        common::JsonMember(root, "body") == nullptr)
        return false;
    Json::Value body, date, time, text;
    std::string textbuf;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "osd_date", date) ||
        !pj::Object(body, "osd_time", time) || !pj::Object(body, "osd_text", text))
        return false;
    if (!IntInto(date, "date_enable", cfg->date_enable) ||
        !IntInto(date, "dateformat", cfg->dateformat) ||
        !IntInto(date, "datepositionX", cfg->datepositionX) ||
        !IntInto(date, "datepositionY", cfg->datepositionY) ||
        !IntInto(time, "time_enable", cfg->time_enable) ||
        !IntInto(time, "timeformat", cfg->timeformat) ||
        !IntInto(time, "timepositionX", cfg->timepositionX) ||
        !IntInto(time, "timepositionY", cfg->timepositionY) ||
        !IntInto(text, "text_enable", cfg->text_enable) ||
        !IntInto(text, "textpositionX", cfg->textpositionX) ||
        !IntInto(text, "textpositionY", cfg->textpositionY) || !pj::Text(text, "textbuf", textbuf))
        return false;
    memset(cfg->textbuf, 0, sizeof(cfg->textbuf));
    const std::string local = pj::FromDeviceText(textbuf);
    memcpy(cfg->textbuf, local.data(),
           local.size() < sizeof(cfg->textbuf) - 1 ? local.size() : sizeof(cfg->textbuf) - 1);
    return true;
}

// ---- picture ----------------------------------------------------------------------------------

std::string CJsonConvert::SetVideoParamText(const KX_VIDEO_PARAMETER* param) {
    Json::Value video(Json::objectValue);
    video["brightness"] = Json::UInt(param->brightness);
    video["contrast"] = Json::UInt(param->contrast);
    video["hue"] = Json::UInt(param->hue);
    video["max_expose"] = Json::UInt(param->max_expose);
    video["max_gain"] = Json::UInt(param->max_gain);
    video["saturation"] = Json::UInt(param->saturation);
    Json::Value body(Json::objectValue);
    body["video_param"] = video;
    return pj::Command("AVS_SET_VIDEO_PARAM", body);
}

std::string CJsonConvert::GetVideoParamText() {
    return pj::Command("AVS_GET_VIDEO_PARAM");
}

bool CJsonConvert::praseVideoParamText(std::string reply, KX_VIDEO_PARAMETER* param,
                                       std::string& error) {
    static const char* const kMessages[4] = {
        "返回的视频参数数据不符合协议", "返回的数据不是视频参数信息",
        "返回的视频参数数据没有状态信息", "返回的视频参数数据状态不为200"};
    Json::Value root, body, video;
    return pj::CheckTyped(reply, "AVS_GET_VIDEO_PARAM", kMessages, error, root) &&
           pj::Object(root, "body", body) && pj::Object(body, "video_param", video) &&
           IntInto(video, "brightness", param->brightness) &&
           IntInto(video, "contrast", param->contrast) &&
           IntInto(video, "saturation", param->saturation) && IntInto(video, "hue", param->hue) &&
           IntInto(video, "max_expose", param->max_expose) &&
           IntInto(video, "max_gain", param->max_gain);
}

// ---- versions -------------------------------------------------------------------------------

std::string CJsonConvert::GetDeviceParamText() {
    return pj::Command("get_device_info");
}

bool CJsonConvert::praseDeviceParamText(std::string reply, KX_DEVICE_VERSION* version,
                                        std::string& error) {
    static const char* const kMessages[4] = {"返回的设备参数数据不符合协议", nullptr, nullptr,
                                             nullptr};
    Json::Value root, body;
    if (!pj::CheckTyped(reply, "get_device_info", kMessages, error, root) ||
        !pj::Object(root, "body", body))
        return false;
    struct Field {
        const char* key;
        char (*field)[32];
    };
    const Field fields[] = {{"software_version", &version->software_version},
                            {"pexo_version", &version->pexo_version},
                            {"alg_version", &version->alg_version},
                            {"serial_no", &version->serial_no},
                            {"mac", &version->mac},
                            {"hardware_version", &version->hardware_version}};
    for (const Field& f : fields) {
        std::string text;
        if (!pj::Text(body, f.key, text))
            return false;
        PutField(*f.field, text);
    }
    return true;
}

// ---- result parameters and display modes -------------------------------------------------

std::string CJsonConvert::GetResultParamText() {
    return pj::Command("get_result_param");
}

std::string CJsonConvert::SetSnapImageQualityText(int quality) {
    return OneNumber("set_result_param", "snap_image_quality", quality);
}

std::string CJsonConvert::SetSnapImageOverlappSwitchText(int osd, int area) {
    Json::Value body(Json::objectValue);
    body["snap_image_osd_enable"] = osd;
    body["snap_image_area_enable"] = area;
    return pj::Command("set_result_param", body);
}

std::string CJsonConvert::SetDetectOnLineSwitchText(int enable) {
    return OneNumber("set_result_param", "park_detect_on_line_enable", enable);
}

bool CJsonConvert::praseSnapImageQualityText(std::string reply, int* quality, std::string& error) {
    return ReadBodyInt(reply, "get_result_param", "snap_image_quality", quality, error);
}

bool CJsonConvert::praseSnapImageOverlappSwitchText(std::string reply, int* osd, int* area,
                                                    std::string& error) {
    Json::Value root, body;
    int o = 0, a = 0;
    if (!IsProtocolText(reply, "get_result_param", error, root) ||
        !pj::Object(root, "body", body) || !pj::Int(body, "snap_image_osd_enable", o) ||
        !pj::Int(body, "snap_image_area_enable", a))
        return false;
    *osd = o;
    *area = a;
    return true;
}

bool CJsonConvert::praseDetectOnLineSwitchText(std::string reply, int* enable, std::string& error) {
    return ReadBodyInt(reply, "get_result_param", "park_detect_on_line_enable", enable, error);
}

std::string CJsonConvert::SetSpecialSceneDisplayText(int mode) {
    return OneNumber("set_rec_dis", "model", mode);
}

std::string CJsonConvert::GetSpecialSceneDisplayText() {
    return pj::Command("get_rec_dis");
}

bool CJsonConvert::praseSpecialSceneDisplayText(std::string reply, int* mode, std::string& error) {
    return ReadBodyInt(reply, "get_rec_dis", "model", mode, error);
}

std::string CJsonConvert::SetSmallImageCapModeText(int mode) {
    return OneNumber("set_simg_mdl", "model", mode);
}

std::string CJsonConvert::GetSmallImageCapModeText() {
    return pj::Command("get_simg_mdl");
}

bool CJsonConvert::praseSmallImageCapModeText(std::string reply, int* mode, std::string& error) {
    return ReadBodyInt(reply, "get_simg_mdl", "model", mode, error);
}

// ---- LED colours, external device, control mode, light colour -------------------------------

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
    return IsProtocolText(reply, "get_parking_color_cfg", error, root) &&
           pj::Object(root, "body", body) &&
           Low16Into(body, "externalcontrol_enable", cfg->externalcontrol_enable) &&
           pj::Object(body, "parkingledcolorcfg", colours) &&
           Low16Into(colours, "parkingfreeledcolor", cfg->parkingfreeledcolor) &&
           Low16Into(colours, "parkingoccupyledcolor", cfg->parkingoccupyledcolor);
}

std::string CJsonConvert::SetParkingExtDeviceCfgText(const KX_PARKING_EXT_DEVICE_CFG* cfg) {
    Json::Value body(Json::objectValue);
    body["ext_device_enable"] = cfg->ext_device_enable;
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
    std::string ip;
    if (!IsProtocolText(reply, "get_ext_device_cfg", error, root) ||
        !pj::Object(root, "body", body) ||
        !Low16Into(body, "ext_device_enable", cfg->ext_device_enable) ||
        !pj::Text(body, "ext_device_ip", ip))
        return false;
    PutField(cfg->ext_device_ip, ip);
    return true;
}

std::string CJsonConvert::SetControlModeText(int mode) {
    return OneNumber("set_ctr_mdl", "model", mode);
}

std::string CJsonConvert::GetControlModeText() {
    return pj::Command("get_ctr_mdl");
}

bool CJsonConvert::praseControlModeText(std::string reply, int* mode, std::string& error) {
    return ReadBodyInt(reply, "get_ctr_mdl", "model", mode, error);
}

std::string CJsonConvert::SetDeviceLightColorText(int color) {
    return OneNumber("set_dev_led", "led", color);
}

}  // namespace session
}  // namespace kxsdk
