// Video, OSD and snapshot settings of the snapshot camera.
#include <cstring>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// The own check of the OSD and video reads: one message per step.
struct OwnCheckTexts {
    // A null entry means that step fails without a message; OwnCheck tests each pointer before it
    // appends.
    const char* not_protocol;
    const char* wrong_type;
    const char* no_state;
    const char* not_200;
};

// Checks the reply in a fixed order (JSON object, type, state present, state 200) and stops at the
// first step that fails, so at most one message is appended to error. Root receives the parsed
// reply only after the last step.
bool OwnCheck(const std::string& reply, const char* type, const OwnCheckTexts& texts,
              std::string& error, Json::Value& root) {
    // Parsing goes into a local value because name and state point into it; it must stay unchanged
    // until both have been used.
    Json::Value parsed;
    const Json::Value* name = nullptr;
    if (pj::ParseObject(reply, parsed))
        name = common::JsonMember(parsed, "type");
    // Reached with a null name both for text that is no JSON object and for an object without
    // "type".
    if (name == nullptr) {
        if (texts.not_protocol)
            error += texts.not_protocol;
        return false;
    }
    std::string text;
    // The reply must name the very command that was asked, so the answer to another request is not
    // read as this one.
    if (!pj::ToText(*name, text) || text != type) {
        if (texts.wrong_type)
            error += texts.wrong_type;
        return false;
    }
    const Json::Value* state = common::JsonMember(parsed, "state");
    if (state == nullptr) {
        if (texts.no_state)
            error += texts.no_state;
        return false;
    }
    // This compares with a JSON integer, so a state sent as the text "200" fails.
    if (!(*state == Json::Value(200))) {
        if (texts.not_200)
            error += texts.not_200;
        return false;
    }
    // The swap hands the parsed tree over without copying it and ends the use of the two pointers
    // above.
    root.swap(parsed);
    return true;
}

// One number of a typed single-value read, from "body".
bool ReadOne(CJsonConvert& convert, const std::string& reply, const char* type, const char* key,
             int* out, std::string& error) {
    // The three steps depend on each other from left to right: the protocol check supplies root,
    // root supplies body, and body supplies the number. The caller's out is written only after all
    // of them succeed, so a failed read keeps its old value.
    Json::Value root, body;
    int value = 0;
    if (!convert.IsProtocolText(reply, type, error, root) || !pj::Object(root, "body", body) ||
        !pj::Int(body, key, value))
        return false;
    *out = value;
    return true;
}

// A number read as signed 32 bits into an unsigned field.
bool Signed(const Json::Value& object, const char* key, uint32_t& field) {
    // A negative number keeps its bit pattern: -1 from the device is stored as 4294967295, and
    // casting the field back to int gives -1 again. On failure the field is left as it was.
    int value = 0;
    if (!pj::Int(object, key, value))
        return false;
    field = static_cast<uint32_t>(value);
    return true;
}

// Builds the one-key body used by the single-value setters; Body("model", 2) gives {"model":2}.
Json::Value Body(const char* key, int value) {
    Json::Value body(Json::objectValue);
    body[key] = value;
    return body;
}

// A version text cut to its 32-byte field; shorter ones are zero-filled.
void PutVersion(char (&field)[32], const std::string& text) {
    // Clearing first means no bytes of an earlier version remain: a 12-character text is followed
    // by 20 zero bytes. Taking the array by reference keeps sizeof at 32, where a plain pointer
    // would give the pointer's size.
    memset(field, 0, sizeof(field));
    memcpy(field, text.data(), text.size() < sizeof(field) ? text.size() : sizeof(field));
}

}  // namespace

// The three groups become the nested objects osd_date, osd_time and osd_text, the same names
// praseOsdCfgText looks for, so a key changed here must be changed there too. The cfg pointer is
// read without a test and must not be null.
std::string CJsonConvert::SetOsdCfgText(const KX_OSD_CFG* cfg) {
    Json::Value date(Json::objectValue);
    date["date_enable"] = Json::UInt(cfg->date_enable);
    date["dateformat"] = Json::UInt(cfg->dateformat);
    date["datepositionX"] = Json::UInt(cfg->datepositionX);
    date["datepositionY"] = Json::UInt(cfg->datepositionY);
    Json::Value time(Json::objectValue);
    time["time_enable"] = Json::UInt(cfg->time_enable);
    time["timeformat"] = Json::UInt(cfg->timeformat);
    time["timepositionX"] = Json::UInt(cfg->timepositionX);
    time["timepositionY"] = Json::UInt(cfg->timepositionY);
    Json::Value text(Json::objectValue);
    text["text_enable"] = Json::UInt(cfg->text_enable);
    // The UTF-8 form, or "" when the text converts to nothing.
    text["textbuf"] = pj::ToDeviceText(cfg->textbuf, sizeof(cfg->textbuf), std::string::npos);
    text["textpositionX"] = Json::UInt(cfg->textpositionX);
    text["textpositionY"] = Json::UInt(cfg->textpositionY);
    Json::Value body(Json::objectValue);
    body["osd_date"] = date;
    body["osd_time"] = time;
    body["osd_text"] = text;
    return pj::Command("set_osd_cfg", body);
}

std::string CJsonConvert::GetOsdCfgText() {
    return pj::Command("get_osd_cfg");
}

// Numbers go into cfg as they are read, so cfg is meaningful only when the result is true. A
// failure after the OwnCheck step adds no message, which means an empty error does not prove
// success.
bool CJsonConvert::praseOsdCfgText(std::string reply, KX_OSD_CFG* cfg, std::string& error) {
    static const OwnCheckTexts texts = {"返回的OSD数据不符合协议", "返回的数据不是OSD信息",
                                        "返回的OSD数据没有状态信息", "返回的OSD数据状态不为200"};
    Json::Value root;
    if (!OwnCheck(reply, "get_osd_cfg", texts, error, root))
        return false;
    if (common::JsonMember(root, "body") == nullptr)
        return false;
    Json::Value body, date, time, text;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "osd_date", date) ||
        !pj::Object(body, "osd_time", time) || !pj::Object(body, "osd_text", text))
        return false;
    // The text is held here until all numbers have been read; a reply with a bad number therefore
    // leaves cfg->textbuf alone.
    std::string textbuf;
    if (!Signed(date, "date_enable", cfg->date_enable) ||
        !Signed(date, "dateformat", cfg->dateformat) ||
        !Signed(date, "datepositionX", cfg->datepositionX) ||
        !Signed(date, "datepositionY", cfg->datepositionY) ||
        !Signed(time, "time_enable", cfg->time_enable) ||
        !Signed(time, "timeformat", cfg->timeformat) ||
        !Signed(time, "timepositionX", cfg->timepositionX) ||
        !Signed(time, "timepositionY", cfg->timepositionY) ||
        !Signed(text, "text_enable", cfg->text_enable) ||
        !Signed(text, "textpositionX", cfg->textpositionX) ||
        !Signed(text, "textpositionY", cfg->textpositionY) || !pj::Text(text, "textbuf", textbuf))
        return false;
    // Zeroing the buffer and copying at most its size less one leaves a zero byte at the end,
    // whatever length the converted text has.
    memset(cfg->textbuf, 0, sizeof(cfg->textbuf));
    const std::string local = pj::FromDeviceText(textbuf);
    memcpy(cfg->textbuf, local.data(),
           local.size() < sizeof(cfg->textbuf) - 1 ? local.size() : sizeof(cfg->textbuf) - 1);
    return true;
}

// The six values sit one level down, in "video_param" inside the body, where praseVideoParamText
// expects them. The param pointer must not be null.
std::string CJsonConvert::SetVideoParamText(const KX_VIDEO_PARAMETER* param) {
    Json::Value video(Json::objectValue);
    video["brightness"] = Json::UInt(param->brightness);
    video["contrast"] = Json::UInt(param->contrast);
    video["saturation"] = Json::UInt(param->saturation);
    video["hue"] = Json::UInt(param->hue);
    video["max_expose"] = Json::UInt(param->max_expose);
    video["max_gain"] = Json::UInt(param->max_gain);
    Json::Value body(Json::objectValue);
    body["video_param"] = video;
    return pj::Command("AVS_SET_VIDEO_PARAM", body);
}

std::string CJsonConvert::GetVideoParamText() {
    return pj::Command("AVS_GET_VIDEO_PARAM");
}

bool CJsonConvert::praseVideoParamText(std::string reply, KX_VIDEO_PARAMETER* param,
                                       std::string& error) {
    static const OwnCheckTexts texts = {
        "返回的视频参数数据不符合协议", "返回的数据不是视频参数信息",
        "返回的视频参数数据没有状态信息", "返回的视频参数数据状态不为200"};
    Json::Value root, body, video;
    if (!OwnCheck(reply, "AVS_GET_VIDEO_PARAM", texts, error, root))
        return false;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "video_param", video))
        return false;
    // The chain stops at the first value that cannot be read, with the fields before it already
    // stored; use param only after true.
    return Signed(video, "brightness", param->brightness) &&
           Signed(video, "contrast", param->contrast) &&
           Signed(video, "saturation", param->saturation) && Signed(video, "hue", param->hue) &&
           Signed(video, "max_expose", param->max_expose) &&
           Signed(video, "max_gain", param->max_gain);
}

std::string CJsonConvert::GetDeviceParamText() {
    return pj::Command("get_device_info");
}

bool CJsonConvert::praseDeviceParamText(std::string reply, KX_DEVICE_VERSION* version,
                                        std::string& error) {
    // Only the first step has a message here. A wrong type, a missing state or a state other than
    // 200 returns false with error unchanged.
    static const OwnCheckTexts texts = {"返回的设备参数数据不符合协议", nullptr, nullptr, nullptr};
    Json::Value root, body;
    if (!OwnCheck(reply, "get_device_info", texts, error, root))
        return false;
    if (!pj::Object(root, "body", body))
        return false;
    // All six texts are collected before the first is stored, so a reply lacking one of them
    // leaves the caller's structure untouched.
    std::string software, pexo, alg, serial, mac, hardware;
    if (!pj::Text(body, "software_version", software) || !pj::Text(body, "pexo_version", pexo) ||
        !pj::Text(body, "alg_version", alg) || !pj::Text(body, "serial_no", serial) ||
        !pj::Text(body, "mac", mac) || !pj::Text(body, "hardware_version", hardware))
        return false;
    PutVersion(version->software_version, software);
    PutVersion(version->pexo_version, pexo);
    PutVersion(version->alg_version, alg);
    PutVersion(version->serial_no, serial);
    PutVersion(version->mac, mac);
    PutVersion(version->hardware_version, hardware);
    return true;
}

// One read serves three settings: its reply can be given to the image quality, overlay switch and
// on-line detection parsers, each of which picks its own keys from the body.
std::string CJsonConvert::GetResultParamText() {
    return pj::Command("get_result_param");
}

// The command set_result_param is shared with the two setters below; each sends just the keys it
// changes, not the whole parameter set.
std::string CJsonConvert::SetSnapImageQualityText(int quality) {
    return pj::Command("set_result_param", Body("snap_image_quality", quality));
}

// Both switches travel in one command, so they are set together and the caller has to supply both
// values.
std::string CJsonConvert::SetSnapImageOverlappSwitchText(int osd, int area) {
    Json::Value body(Json::objectValue);
    body["snap_image_osd_enable"] = osd;
    body["snap_image_area_enable"] = area;
    return pj::Command("set_result_param", body);
}

std::string CJsonConvert::SetDetectOnLineSwitchText(int enable) {
    return pj::Command("set_result_param", Body("park_detect_on_line_enable", enable));
}

bool CJsonConvert::praseSnapImageQualityText(std::string reply, int* quality, std::string& error) {
    return ReadOne(*this, reply, "get_result_param", "snap_image_quality", quality, error);
}

bool CJsonConvert::praseSnapImageOverlappSwitchText(std::string reply, int* osd, int* area,
                                                    std::string& error) {
    Json::Value root, body;
    // The values wait in locals until both are read, so the caller's pair changes together or not
    // at all.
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
    return ReadOne(*this, reply, "get_result_param", "park_detect_on_line_enable", enable, error);
}

// The value goes out under the key "model", which the small-image setting uses as well; the
// command name alone tells the two apart.
std::string CJsonConvert::SetSpecialSceneDisplayText(int mode) {
    return pj::Command("set_rec_dis", Body("model", mode));
}

std::string CJsonConvert::GetSpecialSceneDisplayText() {
    return pj::Command("get_rec_dis");
}

// The type given to ReadOne must match the one in GetSpecialSceneDisplayText, since the key
// "model" would also be found in a small-image reply.
bool CJsonConvert::praseSpecialSceneDisplayText(std::string reply, int* mode, std::string& error) {
    return ReadOne(*this, reply, "get_rec_dis", "model", mode, error);
}

std::string CJsonConvert::SetSmallImageCapModeText(int mode) {
    return pj::Command("set_simg_mdl", Body("model", mode));
}

std::string CJsonConvert::GetSmallImageCapModeText() {
    return pj::Command("get_simg_mdl");
}

// As with the scene read, mode keeps its former value when the reply is refused or holds no
// number.
bool CJsonConvert::praseSmallImageCapModeText(std::string reply, int* mode, std::string& error) {
    return ReadOne(*this, reply, "get_simg_mdl", "model", mode, error);
}

}  // namespace session
}  // namespace kxsdk
