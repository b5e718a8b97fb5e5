// The hardware-parameter operations that speak the camera's JSON page: encoding
// and picture parameters, registration and model check, image mode, the
// algorithm result, LED control, the AVS OSD, user OSD lines, manual plates,
// encode and LED properties, device capacities and the clean check.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "common/string_helpers.h"
#include "common/json_util.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/config/lpr_hardware_param_module.h"
#include "session/lpr_device/config/base64_text.h"

namespace kxsdk {
namespace session {

namespace {

using common::JsonMember;

// The object member, or null (a member that is not an object counts as absent).
const Json::Value* Object(const Json::Value* value, const char* name) {
    // A null parent gives null, so lookups can be nested: Object(Object(&reply, "body"),
    // "video_param") is null when either level is absent, and the member readers below then leave
    // their fields alone.
    if (value == nullptr)
        return nullptr;
    const Json::Value* member = JsonMember(*value, name);
    return member != nullptr && member->isObject() ? member : nullptr;
}

// The array counterpart of Object: a null parent, an absent member and a member of another JSON
// type all give null, so a caller tests one pointer before it indexes.
const Json::Value* Array(const Json::Value* value, const char* name) {
    if (value == nullptr)
        return nullptr;
    const Json::Value* member = JsonMember(*value, name);
    return member != nullptr && member->isArray() ? member : nullptr;
}

// Member readers that leave the field alone unless the member has its type.
void Int(const Json::Value* object, const char* name, int32_t& field) {
    // The value goes through a local, so a failed read can't touch the field. Whatever the caller
    // put in the record before a read therefore survives for members that the camera leaves out.
    int value = 0;
    if (object != nullptr && common::JsonGetInt(*object, name, value))
        field = value;
}

// Like Int, but for one-byte fields: the number is narrowed to its low 8 bits, so 300 would be
// stored as 44.
void Byte(const Json::Value* object, const char* name, uint8_t& field) {
    int value = 0;
    if (object != nullptr && common::JsonGetInt(*object, name, value))
        field = static_cast<uint8_t>(value);
}

// Turns a JSON boolean into the 1 or 0 that the int fields of the C records hold; without a
// readable boolean the field keeps its value.
void Bool(const Json::Value* object, const char* name, int32_t& field) {
    bool value = false;
    if (object != nullptr && common::JsonGetBool(*object, name, value))
        field = value ? 1 : 0;
}

// Kept apart from Bool because a one-byte field can't bind to an int32_t reference.
void BoolByte(const Json::Value* object, const char* name, uint8_t& field) {
    bool value = false;
    if (object != nullptr && common::JsonGetBool(*object, name, value))
        field = value ? 1 : 0;
}

// A text copied with its NUL only when it is shorter than `limit` bytes.
void TextBelow(const Json::Value* object, const char* name, char* field, size_t limit) {
    std::string value;
    if (object == nullptr || !common::JsonGetString(*object, name, value))
        return;
    // `limit` counts the NUL: with 15, a text of 14 bytes is the longest taken and its NUL lands
    // at index 14. A longer text is dropped whole, not shortened, and so is one with a NUL inside,
    // which a C caller would see cut off.
    if (value.size() < limit && value.find('\0') == std::string::npos) {
        std::memcpy(field, value.data(), value.size());
        field[value.size()] = '\0';
    }
}

// A packed position, written by this library as an unsigned number: any
// integral value of [-2^31, 2^32-1] is taken by its low 32 bits.
void Position(const Json::Value* object, const char* name, int32_t& x, int32_t& y) {
    if (object == nullptr)
        return;
    const Json::Value* member = JsonMember(*object, name);
    if (member == nullptr || !member->isIntegral())
        return;
    int32_t packed = 0;
    // The signed range is tried first. A position with x 40000 and y 10 packs to 2621440010, which
    // is above 2147483647, so it fails isInt and is taken as unsigned, keeping the same 32 bits. A
    // number outside both ranges leaves x and y alone.
    if (member->isInt())
        packed = member->asInt();
    else if (member->isUInt())
        packed = static_cast<int32_t>(member->asUInt());
    else
        return;
    access::UnpackPair(packed, x, y);
}

Json::UInt PackedUnsigned(int32_t x, int32_t y) {
    // The cast through uint32_t keeps the bits and drops the sign, so the camera gets a
    // non-negative number: x -1 with y 0 is sent as 4294901760 and not as -65536. Position reads
    // this form back.
    return static_cast<Json::UInt>(static_cast<uint32_t>(access::PackPair(x, y)));
}

using common::FieldText;

// "%.2f" whatever the caller's locale.
std::string TwoDecimals(float value) {
    // 64 bytes hold any finite float in this form: the largest has 39 digits before the point,
    // which with a sign, the point and two decimals makes 43 characters.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                      std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.00");
}

// Choice lists: read only when the array has 1 to `capacity` elements.
enum class ChoiceText { kPlain, kBase64 };

void Choices(const Json::Value* list, KX_LPRC_PROP_CHOICE* choices, unsigned capacity,
             ChoiceText form) {
    // A list longer than `capacity` is skipped whole, not cut, so the caller's entries stay as
    // they were. `choices` must have room for `capacity` entries, since the loop below relies on
    // this test alone.
    if (list == nullptr || !list->isArray() || list->empty() || list->size() > capacity)
        return;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& item = (*list)[i];
        // The type is stored before the content is looked at, so an entry whose text is absent or
        // can't be decoded still gets its number and keeps its old content.
        Int(&item, "type", choices[i].type);
        std::string value;
        if (!common::JsonGetString(item, "content", value))
            continue;
        // Decoding comes before the length test below, because the field holds the decoded GB2312
        // text and the base64 form is about a third longer.
        if (form == ChoiceText::kBase64) {
            std::string text;
            if (!access::DecodeText(value, text))
                continue;
            value = text;
        }
        // At most 30 bytes are taken, so the NUL lands at index 30 at the latest.
        if (value.size() < 31 && value.find('\0') == std::string::npos) {
            std::memcpy(choices[i].content, value.data(), value.size());
            choices[i].content[value.size()] = '\0';
        }
    }
}

void Choices(const Json::Value* object, const char* name, KX_LPRC_PROP_CHOICE* choices,
             unsigned capacity, ChoiceText form) {
    // An absent member becomes a null list, which the overload above ignores.
    Choices(Array(object, name), choices, capacity, form);
}

// The state rule on a reply of the camera's JSON page.
bool Post(lpr_device& session, const std::string& text, Json::Value& reply) {
    // Stricter than access::AvsPost, which the getters that call it directly use: here a reply
    // that parses but lacks state 200 is a failure too.
    return access::AvsRequest(session, text, &reply);
}

std::string Compact(const Json::Value& request) {
    return common::JsonWriteCompact(request);
}

}  // namespace

// ---- encoding and picture parameters -------------------------------------------

int LprHardwareParamModule::RGetEncodeParam(int stream, KX_LPRC_R_ENCODE_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    // The unsigned cast covers both ends of the range in one test: -1 becomes 4294967295 and is
    // refused along with 6, while 0 to 5 pass.
    if (!session || static_cast<unsigned>(stream) > 5u)
        return -1;
    Json::Value reply;
    if (!Post(*session, "{\"type\":\"AVS_GET_ENCODE_PARAM\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    Int(body, "default_stream", param->default_stream);
    const Json::Value* streams = Array(body, "encode_param");
    // `stream` is used as the position in the array, not matched against an id in the entries.
    // With three entries, stream 2 is read and stream 3 gives -1. By then default_stream may
    // already have been stored.
    if (streams == nullptr || streams->size() <= static_cast<Json::ArrayIndex>(stream))
        return -1;
    const Json::Value& s = (*streams)[static_cast<Json::ArrayIndex>(stream)];
    Int(&s, "data_rate", param->data_rate);
    Int(&s, "encode_type", param->encode_type);
    Int(&s, "frame_rate", param->frame_rate);
    Int(&s, "rate_type", param->rate_type);
    Int(&s, "resolution", param->resolution);
    Int(&s, "video_quality", param->video_quality);
    return 0;
}

int LprHardwareParamModule::RSet_Encode_Param(int stream, KX_LPRC_R_ENCODE_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || static_cast<unsigned>(stream) > 5u)
        return -1;
    Json::Value item(Json::objectValue);
    item["stream_id"] = stream;
    item["resolution"] = param->resolution;
    item["frame_rate"] = param->frame_rate;
    item["encode_type"] = param->encode_type;
    item["rate_type"] = param->rate_type;
    item["data_rate"] = param->data_rate;
    item["video_quality"] = param->video_quality;
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_ENCODE_PARAM";
    request["body"]["default_stream"] = stream;  // the stream written becomes the default
    // append turns the still empty member into an array, so the request carries a list with just
    // this one stream.
    request["body"]["encode_param"].append(item);
    Json::Value reply;
    return Post(*session, Compact(request), reply) ? 0 : -1;
}

int LprHardwareParamModule::RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY* prop) {
    if (prop == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!Post(*session, "{\"type\":\"AVS_GET_ENCODE_PARAM_PROPERTY\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    const Json::Value* resolution = Object(body, "resolution");
    if (const Json::Value* types = Array(resolution, "types")) {
        // Unlike Choices, a longer list is cut here: of 15 types the first 12 are stored and the
        // rest are ignored.
        const Json::ArrayIndex n = types->size() < 12 ? types->size() : 12;
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            const Json::Value& item = (*types)[i];
            TextBelow(&item, "content", prop->resolution_types[i].content, 31);
            Int(&item, "type", prop->resolution_types[i].type);
        }
        // The default resolution is read only when the list of types came with it; without the
        // list the caller's value stays.
        Int(resolution, "default", prop->resolution_default);
    }
    const Json::Value* frame_rate = Object(body, "frame_rate");
    // These limits are optional: an absent group or member leaves its field alone, and the call
    // still returns 0.
    Int(frame_rate, "default", prop->frame_rate_default);
    Int(frame_rate, "max", prop->frame_rate_max);
    Int(frame_rate, "min", prop->frame_rate_min);
    const Json::Value* data_rate = Object(body, "data_rate");
    Int(data_rate, "default", prop->data_rate_default);
    Int(data_rate, "min", prop->data_rate_min);
    Int(data_rate, "max", prop->data_rate_max);
    return 0;
}

namespace {

// Ties a JSON member name to an int field of the video record through a pointer to member, so one
// loop can handle the whole record.
struct VideoMember {
    const char* name;
    int32_t KX_LPRC_R_VIDEO_PARAM::*field;
};

// Read by both RGet_Video_Param and RSet_Video_Param, so a parameter added here is read and
// written under the same name. The names must match the camera's exactly, because an unknown one
// is silently left unread.
constexpr VideoMember kVideoMembers[] = {
    {"brightness", &KX_LPRC_R_VIDEO_PARAM::brightness},
    {"contrast", &KX_LPRC_R_VIDEO_PARAM::contrast},
    {"saturation", &KX_LPRC_R_VIDEO_PARAM::saturation},
    {"sharpness", &KX_LPRC_R_VIDEO_PARAM::sharpness},
    {"hue", &KX_LPRC_R_VIDEO_PARAM::hue},
    {"exposure", &KX_LPRC_R_VIDEO_PARAM::exposure},
    {"max_exposure", &KX_LPRC_R_VIDEO_PARAM::max_exposure},
    {"gain", &KX_LPRC_R_VIDEO_PARAM::gain},
    {"max_gain", &KX_LPRC_R_VIDEO_PARAM::max_gain},
    {"denoise", &KX_LPRC_R_VIDEO_PARAM::denoise},
    {"flip", &KX_LPRC_R_VIDEO_PARAM::flip},
    {"frquency", &KX_LPRC_R_VIDEO_PARAM::frequency},  // the camera's spelling
    {"night_mode", &KX_LPRC_R_VIDEO_PARAM::night_mode},
};

}  // namespace

int LprHardwareParamModule::RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!Post(*session, "{\"type\":\"AVS_GET_VIDEO_PARAM\"}", reply))
        return -1;
    // If "body" or "video_param" is absent, `video` is null, each Int call does nothing, and the
    // method returns 0 with the record unchanged.
    const Json::Value* video = Object(Object(&reply, "body"), "video_param");
    for (const VideoMember& m : kVideoMembers)
        Int(video, m.name, param->*m.field);
    return 0;
}

int LprHardwareParamModule::RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_VIDEO_PARAM";
    // Indexing a JSON object with an unknown name creates the member, so "body" and "video_param"
    // come into being here. The reference points into `request`, which must outlive it.
    Json::Value& video = request["body"]["video_param"];
    // Every field of the table is sent, not only changed ones, so a caller who wants to alter one
    // value should first fill the record with RGet_Video_Param.
    for (const VideoMember& m : kVideoMembers)
        video[m.name] = param->*m.field;
    Json::Value reply;
    return Post(*session, Compact(request), reply) ? 0 : -1;
}

// ---- registration, model check, image mode, algorithm result ------------------------

int LprHardwareParamModule::XSet_RegistrationParam(int request) {
    std::shared_ptr<lpr_device> session = device_.lock();
    // Only 0 and 1 pass; a negative number becomes a large unsigned one and is refused.
    if (!session || static_cast<unsigned>(request) > 1u)
        return -1;
    Json::Value reply;
    if (!access::JsonCgiRead(*session,
                             "{\"type\":\"AVS_SET_REGISTRATION_PARAM\",\"body\":{\"request\":" +
                                 std::to_string(request) + "}}",
                             reply))
        return -1;
    // JsonCgiRead checks only the transfer and that the value parses, so the camera's own verdict
    // has to be tested here.
    return access::StateIs200(reply) ? 0 : -1;
}

int LprHardwareParamModule::XGet_RegistrationStatusParam(int* status) {
    if (status == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::JsonCgiRead(*session, "{\"type\":\"AVS_GET_REGISTRATION_STATUS_PARAM\"}", reply))
        return -1;
    // Success means that the reply was read. When it has no "status" the caller's value stays, so
    // set it beforehand to a number that can be told apart.
    Int(Object(&reply, "body"), "status", *status);
    return 0;
}

int LprHardwareParamModule::XSet_ModelCheckStatus(int distance, float deltax, float error_ratio) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The camera's own layout: seven tabs and two blanks before "body".
    const std::string text =
        "{\"type\":\"AVS_SET_MODEL_CHECK_STATUS\",\t\t\t\t\t\t\t  "
        "\"body\":{\"distance\":" +
        std::to_string(distance) + ",\"deltax\":" + TwoDecimals(deltax) +
        ",\"errorRatio\":" + TwoDecimals(error_ratio) + "}}";
    // The reply itself isn't needed, so none is passed; AvsRequest still requires state 200 in it.
    return access::AvsRequest(*session, text) ? 0 : -1;
}

int LprHardwareParamModule::XGet_ModelCheckStatus(int* status) {
    if (status == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    // Only a parsed reply is required here, not state 200, so an answer without a state is
    // accepted as well.
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_MODEL_CHECK_STATUS\"}", reply))
        return -1;
    Int(Object(&reply, "body"), "status", *status);
    return 0;
}

int LprHardwareParamModule::XSet_ImgModePrm(int image_mode, int small_image, int deep_image) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || static_cast<unsigned>(image_mode) > 1u)
        return -1;
    // The text is put together by hand, which needs no escaping since it holds only a number and
    // the words true and false. Just the value 1 switches an image on; 2 or -1 is sent as false.
    const std::string text = "{\"type\":\"AVS_SET_IMG_MODE_PRM\",\"body\":{\"image_mode\":" +
                             std::to_string(image_mode) +
                             ",\"small_image\":" + (small_image == 1 ? "true" : "false") +
                             ",\"deep_image\":" + (deep_image == 1 ? "true" : "false") + "}}";
    return access::AvsRequest(*session, text) ? 0 : -1;
}

int LprHardwareParamModule::XGet_ImgModePrm(int* image_mode, int* small_image, int* deep_image) {
    if (image_mode == nullptr || small_image == nullptr || deep_image == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_IMG_MODE_PRM\"}", reply))
        return -1;
    // The mode comes as a number and the two image switches as booleans, matching the types that
    // XSet_ImgModePrm sends.
    const Json::Value* body = Object(&reply, "body");
    Int(body, "image_mode", *image_mode);
    Bool(body, "small_image", *small_image);
    Bool(body, "deep_image", *deep_image);
    return 0;
}

int LprHardwareParamModule::SetAlgResultParam(int reco_dis) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The distance goes out as the caller gave it; no range is checked on this side.
    return access::AvsRequest(*session,
                              "{\"type\":\"AVS_SET_ALG_RESULT_PARAM\",\"body\":{\"reco_dis\":" +
                                  std::to_string(reco_dis) + "}}")
               ? 0
               : -1;
}

int LprHardwareParamModule::GetAlgResultParam(int* reco_dis) {
    if (reco_dis == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_ALG_RESULT_PARAM\"}", reply))
        return -1;
    Int(Object(&reply, "body"), "reco_dis", *reco_dis);
    return 0;
}

// ---- LED control and the AVS OSD -------------------------------------------------------

int LprHardwareParamModule::GetLedCtrl(KX_LPRC_CTRL_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_LED_CTRL\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    // The reply was accepted without a state test, so the presence of "led_mode" decides whether
    // it is a usable answer. Without it nothing is stored and the call fails.
    if (body == nullptr || JsonMember(*body, "led_mode") == nullptr)
        return -1;
    Int(body, "led_mode", param->led_mode);
    Int(body, "led_level", param->led_level);
    if (const Json::Value* windows = Array(body, "time_ctrl")) {
        // At most three windows are stored. If the camera sends fewer, the remaining entries keep
        // what the caller had in them.
        const Json::ArrayIndex n = windows->size() < 3 ? windows->size() : 3;
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            const Json::Value& w = (*windows)[i];
            KX_LPRC_TIME_CTRL& entry = param->time_ctrl[i];
            Int(&w, "id", entry.id);
            // Times of up to 14 bytes are stored; a longer one leaves the previous text in place.
            TextBelow(&w, "time_begin", entry.time_begin, 15);
            TextBelow(&w, "time_end", entry.time_end, 15);
            Int(&w, "led_level", entry.led_level);
            Bool(&w, "timectrl_enable", entry.timectrl_enable);
        }
    }
    return 0;
}

int LprHardwareParamModule::SetLedCtrl(KX_LPRC_CTRL_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_LED_CTRL";
    Json::Value& body = request["body"];
    body["led_mode"] = param->led_mode;
    body["led_level"] = param->led_level;
    body["time_ctrl"] = Json::Value(Json::arrayValue);
    // All windows of the record are sent, used or not, so the caller must fill in each one; a
    // window is kept out of use with timectrl_enable.
    for (const KX_LPRC_TIME_CTRL& entry : param->time_ctrl) {
        Json::Value w(Json::objectValue);
        w["id"] = entry.id;
        w["led_level"] = entry.led_level;
        w["time_begin"] = FieldText(entry.time_begin, sizeof entry.time_begin);
        w["time_end"] = FieldText(entry.time_end, sizeof entry.time_end);
        // Sent as a boolean, and true only for exactly 1.
        w["timectrl_enable"] = entry.timectrl_enable == 1;
        body["time_ctrl"].append(w);
    }
    Json::Value reply;
    return Post(*session, Compact(request), reply) ? 0 : -1;
}

int LprHardwareParamModule::XSet_OSDParam(KX_LPRC_OSD_Param* osd,
                                          KX_LPRC_REALTIME_SHOW_PARAM* show) {
    if (osd == nullptr || show == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string context;
    // EncodeText refuses an empty text, so that case is handled first: an empty overlay goes out
    // as an empty context, while a text that can't be converted ends the call before anything is
    // sent.
    if (strnlen(osd->overlaytext, sizeof osd->overlaytext) != 0 &&
        !access::EncodeText(osd->overlaytext, sizeof osd->overlaytext, context))
        return -1;
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_OSD_PARAM";
    Json::Value& body = request["body"];
    // `realtime` and, below, `items` refer to members of the same object. Adding further members
    // doesn't move existing ones, so these references stay valid while the request is built.
    Json::Value& realtime = body["realtime_show"];
    realtime["distance"] = show->distance;
    realtime["plate_pos"] = show->plate_pos;
    realtime["realtime_result"] = show->realtime_result;
    realtime["virtualloop_area"] = show->virtualloop_area;
    Json::Value& items = body["osd_param"];
    items["date"]["date_format"] = osd->dateformat;
    items["date"]["enable"] = osd->datestampenable;
    // Both coordinates travel in one number, x in the upper 16 bits: x 100 and y 50 give 100 *
    // 65536 + 50 = 6553650. Each coordinate must therefore fit 16 bits.
    items["date"]["pos"] = PackedUnsigned(osd->datex, osd->datey);
    items["datetime"]["time_format"] = osd->tstampformat;
    items["datetime"]["enable"] = osd->timestampenable;
    items["datetime"]["pos"] = PackedUnsigned(osd->timex, osd->timey);
    items["text"]["context"] = context;
    items["text"]["enable"] = osd->textenable;
    items["text"]["pos"] = PackedUnsigned(osd->textx, osd->texty);
    Json::Value reply;
    return Post(*session, Compact(request), reply) ? 0 : -1;
}

int LprHardwareParamModule::XGet_OSDParam(KX_LPRC_OSD_Param* osd,
                                          KX_LPRC_REALTIME_SHOW_PARAM* show) {
    if (osd == nullptr || show == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_OSD_PARAM\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    // From here each level may be absent without an error: the readers skip a null object, so a
    // partial reply fills just the fields it has and the call still returns 0.
    const Json::Value* realtime = Object(body, "realtime_show");
    Int(realtime, "distance", show->distance);
    Int(realtime, "plate_pos", show->plate_pos);
    Int(realtime, "realtime_result", show->realtime_result);
    Int(realtime, "virtualloop_area", show->virtualloop_area);
    const Json::Value* items = Object(body, "osd_param");
    const Json::Value* date = Object(items, "date");
    Int(date, "date_format", osd->dateformat);
    Byte(date, "enable", osd->datestampenable);
    Position(date, "pos", osd->datex, osd->datey);
    const Json::Value* datetime = Object(items, "datetime");
    Int(datetime, "time_format", osd->tstampformat);
    Byte(datetime, "enable", osd->timestampenable);
    Position(datetime, "pos", osd->timex, osd->timey);
    const Json::Value* text = Object(items, "text");
    Byte(text, "enable", osd->textenable);
    Position(text, "pos", osd->textx, osd->texty);
    std::string context, overlay;
    // The overlay is replaced only after the text was found and converted to GB2312. An empty
    // context doesn't decode, so overlaytext then keeps what the caller passed. CopyText shortens
    // a long text without splitting a character.
    if (text != nullptr && common::JsonGetString(*text, "context", context) &&
        access::DecodeText(context, overlay))
        access::CopyText(overlay, osd->overlaytext, sizeof osd->overlaytext);
    return 0;
}

// ---- user OSD lines ---------------------------------------------------------------------

namespace {

// Both record forms: three or four lines.
template <typename Record>
int SetUserOsd(lpr_device& session, const Record& record) {
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_USER_OSD_PARAM";
    Json::Value& user = request["body"]["user_osd"];
    user["x_pos"] = record.x_pos;
    user["y_pos"] = record.y_pos;
    // The list is made an array up front, and the loop appends one item for each line in the
    // record, three or four depending on its type.
    user["user_osd_param"] = Json::Value(Json::arrayValue);
    for (const KX_LPRC_USER_OSD_LINE& line : record.lines) {
        // Checked line by line while the request is still local, so one bad line means that
        // nothing at all is sent.
        if (strnlen(line.text, sizeof line.text) > 63)
            return -1;  // no NUL within the field
        Json::Value item(Json::objectValue);
        item["id"] = line.id;
        item["display"] = line.display;
        item["color"] = line.color;
        item["front_size"] = line.front_size;
        item["text"] = FieldText(line.text, sizeof line.text);  // raw bytes, unconverted
        user["user_osd_param"].append(item);
    }
    return access::AvsRequest(session, Compact(request)) ? 0 : -1;
}

// Reads back what SetUserOsd writes, for either record form; the record type alone decides how
// many lines are expected.
template <typename Record>
int GetUserOsd(lpr_device& session, Record& record) {
    Json::Value reply;
    if (!access::AvsPost(session, "{\"type\":\"AVS_GET_USER_OSD_PARAM\"}", reply))
        return -1;
    const Json::Value* user = Object(Object(&reply, "body"), "user_osd");
    Int(user, "x_pos", record.x_pos);
    Int(user, "y_pos", record.y_pos);
    const Json::Value* items = Array(user, "user_osd_param");
    // The line count comes from the record's own array, so the loop can't run past it. The camera
    // must send exactly that many: a reply with four lines fails for the three-line record and the
    // other way round. The two positions may have been stored by then.
    constexpr Json::ArrayIndex kLines = std::extent<decltype(Record::lines)>::value;
    if (items == nullptr || items->size() != kLines)
        return -1;
    KX_LPRC_USER_OSD_LINE* lines = record.lines;
    for (Json::ArrayIndex i = 0; i < kLines; ++i) {
        const Json::Value& item = (*items)[i];
        Byte(&item, "id", lines[i].id);
        Byte(&item, "color", lines[i].color);
        Byte(&item, "front_size", lines[i].front_size);
        BoolByte(&item, "display", lines[i].display);
        std::string text;
        if (common::JsonGetString(item, "text", text)) {
            // Stops at the first NUL or after 63 bytes, so the closing NUL lands at index 63 at
            // the latest. A longer text is cut here and not refused.
            const size_t n = strnlen(text.c_str(), 63);
            std::memcpy(lines[i].text, text.data(), n);
            lines[i].text[n] = '\0';
        }
    }
    return 0;
}

}  // namespace

int LprHardwareParamModule::SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) {
    std::shared_ptr<lpr_device> session = device_.lock();
    // The session is locked before the test, and the local pointer keeps it alive until the helper
    // returns. A null record or a released device gives -1 without a request.
    return param != nullptr && session ? SetUserOsd(*session, *param) : -1;
}

int LprHardwareParamModule::GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) {
    std::shared_ptr<lpr_device> session = device_.lock();
    return param != nullptr && session ? GetUserOsd(*session, *param) : -1;
}

int LprHardwareParamModule::SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) {
    std::shared_ptr<lpr_device> session = device_.lock();
    // The same helper serves this record; its lines array sets how many lines are sent.
    return param != nullptr && session ? SetUserOsd(*session, *param) : -1;
}

int LprHardwareParamModule::GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) {
    std::shared_ptr<lpr_device> session = device_.lock();
    return param != nullptr && session ? GetUserOsd(*session, *param) : -1;
}

// ---- manual plate results ------------------------------------------------------------------

int LprHardwareParamModule::GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!Post(*session, "{\"type\":\"AVS_GET_MANU_RESULT_PARAM\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    const Json::Value* results = Array(body, "manu_results");
    // Only a list of 1 to 50 entries is taken. With an empty or longer one the results and the
    // count stay as the caller passed them, yet manu_enable is still read below.
    if (results != nullptr && !results->empty() && results->size() <= 50) {
        for (Json::ArrayIndex i = 0; i < results->size(); ++i) {
            const Json::Value& item = (*results)[i];
            KX_LPRC_MANU_PLATE_ITEM& entry = param->results[i];
            // -1 marks a type or color that the camera didn't send, since the entry may still hold
            // values from an earlier read.
            entry.type = -1;
            entry.color = -1;
            std::string src, dst, time;
            // Both plates must be present before either is converted, so an entry never mixes a
            // new plate with an old one. The time is looked at only in that case too.
            if (common::JsonGetString(item, "src", src) &&
                common::JsonGetString(item, "dst", dst)) {
                base64_to_gb2312(src.c_str(), entry.src, sizeof entry.src);
                base64_to_gb2312(dst.c_str(), entry.dst, sizeof entry.dst);
                if (common::JsonGetString(item, "time", time)) {
                    // At most 20 bytes; the NUL only when it fits.
                    const size_t n = strnlen(time.c_str(), sizeof entry.time);
                    // Clearing the field first means that a time shorter than the field is
                    // followed by zeros and not by the end of an older text.
                    std::memset(entry.time, 0, sizeof entry.time);
                    std::memcpy(entry.time, time.data(), n);
                }
            }
            int value = 0;
            if (common::JsonGetInt(item, "type", value))
                entry.type = static_cast<int8_t>(value);
            if (common::JsonGetInt(item, "color", value))
                entry.color = static_cast<int8_t>(value);
        }
        // Written after the loop, so the count covers exactly the entries filled above; the list
        // limit of 50 lets it fit 16 bits.
        param->count = static_cast<uint16_t>(results->size());
    }
    bool enable = false;
    if (body != nullptr && common::JsonGetBool(*body, "manu_enable", enable))
        param->manu_enable = enable ? 1 : 0;
    return 0;
}

int LprHardwareParamModule::SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value request(Json::objectValue);
    request["type"] = "AVS_SET_MANU_RESULT_PARAM";
    Json::Value& body = request["body"];
    body["manu_enable"] = param->manu_enable == 1;
    body["manu_mode"] = 0;
    // Created even when no entry follows, so that the camera receives an empty array and not a
    // request without the member.
    body["manu_results"] = Json::Value(Json::arrayValue);
    // A count of 0 or above 50 adds no entries; the request is still sent, with an empty list and
    // the enable switch.
    if (param->count >= 1 && param->count <= 50) {
        for (unsigned i = 0; i < param->count; ++i) {
            const KX_LPRC_MANU_PLATE_ITEM& entry = param->results[i];
            char src[64], dst[64];
            // The plates travel as base64, the form that GetManuResultParam converts back, while
            // the time below is sent as plain text.
            gb2312_to_base64(FieldText(entry.src, sizeof entry.src).c_str(), src, sizeof src);
            gb2312_to_base64(FieldText(entry.dst, sizeof entry.dst).c_str(), dst, sizeof dst);
            Json::Value item(Json::objectValue);
            item["src"] = src;
            item["dst"] = dst;
            item["time"] = FieldText(entry.time, sizeof entry.time);
            item["type"] = entry.type;
            item["color"] = entry.color;
            body["manu_results"].append(item);
        }
    }
    Json::Value reply;
    return Post(*session, Compact(request), reply) ? 0 : -1;
}

// ---- properties, capacities, clean check --------------------------------------------------

int LprHardwareParamModule::GetEncodeProp(KX_LPRC_ENCODE_PROP* prop) {
    if (prop == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!Post(*session, "{\"type\":\"AVS_GET_ENCODE_PROP\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    if (const Json::Value* streams = Array(body, "encode_param")) {
        // Tested before any stream is stored, since the index below goes straight into
        // prop->streams. Six streams fail the whole call and leave the record untouched.
        if (streams->size() > 5)
            return -1;
        for (Json::ArrayIndex i = 0; i < streams->size(); ++i) {
            const Json::Value& s = (*streams)[i];
            // Entries are filled in the order of the reply, so a caller should find a stream by
            // its stream_id and not by its index.
            KX_LPRC_STREAM_ENCODE_PROP& out = prop->streams[i];
            Int(&s, "stream_id", out.stream_id);
            const Json::Value* resolution = Object(&s, "resolution");
            Int(resolution, "default", out.resolution_default);
            // Resolution and encode type names arrive as plain text, whereas rate type and quality
            // names are base64 and need decoding; the wrong form would drop or garble the names.
            // The numbers 12 and 5 must not exceed the sizes of the arrays passed.
            Choices(resolution, "types", out.resolution, 12, ChoiceText::kPlain);
            const Json::Value* frame_rate = Object(&s, "frame_rate");
            Int(frame_rate, "default", out.frame_rate_default);
            Int(frame_rate, "min", out.frame_rate_min);
            Int(frame_rate, "max", out.frame_rate_max);
            const Json::Value* rate_type = Object(&s, "rate_type");
            Int(rate_type, "default", out.rate_type_default);
            Choices(rate_type, "types", out.rate_type, 5, ChoiceText::kBase64);
            const Json::Value* data_rate = Object(&s, "data_rate");
            Int(data_rate, "default", out.data_rate_default);
            Int(data_rate, "min", out.data_rate_min);
            Int(data_rate, "max", out.data_rate_max);
            const Json::Value* quality = Object(&s, "video_quality");
            Int(quality, "default", out.video_quality_default);
            Choices(quality, "types", out.video_quality, 12, ChoiceText::kBase64);
            const Json::Value* encode_type = Object(&s, "encode_type");
            Int(encode_type, "default", out.encode_type_default);
            Choices(encode_type, "types", out.encode_type, 5, ChoiceText::kPlain);
        }
    }
    // This group stands beside the stream list, not inside it, and is read even when the reply has
    // no stream list.
    const Json::Value* encode_stream = Object(body, "encode_stream");
    Int(encode_stream, "default", prop->encode_stream_default);
    Choices(encode_stream, "types", prop->encode_stream, 5, ChoiceText::kBase64);
    return 0;
}

int LprHardwareParamModule::GetLedProp(KX_LPRC_LED_PROP* prop) {
    if (prop == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::AvsPost(*session, "{\"type\":\"AVS_GET_LED_PROP\"}", reply))
        return -1;
    const Json::Value* body = Object(&reply, "body");
    // Starts as a failure and becomes 0 as soon as one of the two lists is usable, so a camera
    // that reports only levels or only modes still succeeds.
    int result = -1;
    const Json::Value* levels = Array(Object(body, "led_level"), "types");
    // An empty list passes this test and counts as success, although Choices then stores nothing.
    if (levels != nullptr && levels->size() <= 10) {
        Choices(levels, prop->led_level, 10, ChoiceText::kBase64);
        result = 0;
    }
    const Json::Value* modes = Array(body, "led_mode");
    if (modes != nullptr && modes->size() <= 5) {
        Choices(modes, prop->led_mode, 5, ChoiceText::kBase64);
        result = 0;
    }
    return result;
}

namespace {

// The JSON object after the first '=' of a "getlinkagecfg" answer.
bool LinkageConfig(lpr_device& session, Json::Value& config) {
    std::string body;
    int status = 0;
    const bool done = session.get("/vb.htm?getlinkagecfg", body, status);
    // All three conditions are needed: the transfer finished, the status is 200 and "OK" occurs
    // somewhere in the body.
    if (!done || status != 200 || body.find("OK") == std::string::npos)
        return false;
    const size_t eq = body.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    // Parsing starts right after the first '=', so the name in front of it is dropped; later '='
    // signs inside the JSON are kept. An answer that begins with '=' has no name and was refused
    // above.
    return common::JsonParse(body.substr(eq + 1), config);
}

}  // namespace

int LprHardwareParamModule::GetDeviceCapacity(KX_DEVICE_CAPACITY* capacity) {
    if (capacity == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    Json::Value config;
    // The released device is tested first, so LinkageConfig is never called without a session.
    if (!session || !LinkageConfig(*session, config))
        return -1;
    // The numbers sit in a nested object. If it is absent, `c` is null, the record stays as passed
    // and the call still returns 0.
    const Json::Value* c = Object(&config, "device_capacity");
    Int(c, "e4g_num", capacity->e4g_num);
    Int(c, "fan_num", capacity->fan_num);
    Int(c, "img_reset_num", capacity->img_reset_num);
    Int(c, "io_in_num", capacity->io_in_num);
    Int(c, "io_out_num", capacity->io_out_num);
    Int(c, "key_reset_num", capacity->key_reset_num);
    Int(c, "led_num", capacity->led_num);
    Int(c, "moto_num", capacity->moto_num);
    Int(c, "ttl_num", capacity->ttl_num);
    Int(c, "tty_num", capacity->tty_num);
    return 0;
}

int LprHardwareParamModule::GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* capacity) {
    if (capacity == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    Json::Value config;
    if (!session || !LinkageConfig(*session, config))
        return -1;
    // Unlike GetDeviceCapacity, these members are read from the top level of the same answer.
    Int(&config, "cam_sup_drawrect", capacity->cam_sup_drawrect);
    Int(&config, "wifi", capacity->wifi);
    // Some JSON names start with a digit, which a C++ field name can't, hence the different field
    // names here and for the two serial port counts.
    Int(&config, "4g", capacity->e4g);
    Int(&config, "yelt", capacity->yelt);
    Int(&config, "io_alarm", capacity->io_alarm);
    Int(&config, "move_detect", capacity->move_detect);
    Int(&config, "io_out_num", capacity->io_out_num);
    Int(&config, "io_in_num", capacity->io_in_num);
    Int(&config, "ttl_num", capacity->ttl_num);
    Int(&config, "485_num", capacity->rs485_num);
    Int(&config, "232_num", capacity->rs232_num);
    return 0;
}

int LprHardwareParamModule::SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Here any nonzero enable is sent as true, unlike the image and LED switches, which accept
    // only 1. The two times go out unchecked.
    const std::string text = std::string(
                                 "{\"type\":\"AVS_SET_CHECK_CLEAN_PARAM\",\"body\": "
                                 "{\"enable\" : ") +
                             (param->enable == 0 ? "false" : "true") +
                             ", \"clean_time\": " + std::to_string(param->clean_time) +
                             ", \"clean_timeout\": " + std::to_string(param->clean_timeout) + "}}";
    return access::AvsRequest(*session, text) ? 0 : -1;
}

}  // namespace session
}  // namespace kxsdk
