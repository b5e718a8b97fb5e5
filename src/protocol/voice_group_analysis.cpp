// Commands of the LPR camera's voice, talk and device-group features.
#include <jsoncpp/json/json.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/command_names.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"

namespace {

using kxsdk::protocol::kRequestId;
using kxsdk::protocol::kRequestIdNumber;
constexpr unsigned int kMaxInterval = 5000;
constexpr unsigned int kMaxVolume = 100;

// Negative arguments turn into huge unsigned values, so one comparison checks both ends: interval
// 0 to 5000, volume 0 to 100, male 0 or 1.
bool VoiceParamsValid(int interval, int volume, int male) {
    return static_cast<unsigned int>(interval) <= kMaxInterval &&
           static_cast<unsigned int>(volume) <= kMaxVolume && static_cast<unsigned int>(male) <= 1;
}

}  // namespace

std::string CommondAnalysis::PlayVoiceRequest(const char* voice, int interval, int volume,
                                              int male) {
    // An empty string is the only sign of refusal, so callers have to test for it before sending.
    if (voice == nullptr || voice[0] == '\0' || !VoiceParamsValid(interval, volume, male))
        return std::string();
    Json::Value root(Json::objectValue);
    root["cmd"] = "playserver_json_request";
    root["id"] = kRequestId;
    // A reference into root: what is written to body lands in root directly, with nothing to copy
    // back.
    Json::Value& body = root["body"];
    body["type"] = "ps_voice_play";
    body["voice"] = voice;
    body["voice_interval"] = interval;
    body["voice_volume"] = volume;
    body["voice_male"] = male;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::SetVoiceConfigRequest(int interval, int volume, int male) {
    // The limits are those of PlayVoiceRequest, so numbers accepted here are accepted there as
    // well.
    if (!VoiceParamsValid(interval, volume, male))
        return std::string();
    Json::Value root(Json::objectValue);
    root["cmd"] = "playserver_json_request";
    root["id"] = kRequestId;
    Json::Value& body = root["body"];
    body["type"] = "ps_set_voice_config";
    body["voice_interval"] = interval;
    body["voice_volume"] = volume;
    body["voice_male"] = male;
    return common::JsonWriteStyled(root);
}

// window_size goes out as given. The reply carries a window_size of its own, which
// PraseStartTalkRepond hands back.
std::string CommondAnalysis::StartTalkRequest(int window_size) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "start_talk";
    root["id"] = kRequestId;
    root["body"]["window_size"] = window_size;
    return common::JsonWriteStyled(root);
}

// Needs a cmd member, whose value is not compared, and a state_code that passes IsStateCode200.
// The outputs are written only after these checks, and a null pointer skips its output.
bool CommondAnalysis::PraseStartTalkRepond(std::string& reply, int* status, int* encode_type,
                                           int* port, int* window_size) {
    Json::Value root;
    if (!common::JsonParse(reply, root) || common::JsonMember(root, "cmd") == nullptr ||
        !kxsdk::protocol::IsStateCode200(common::JsonMember(root, "state_code")))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    // Stands in for a missing body, so that the reads below fall back to 0 and the call still
    // returns true.
    const Json::Value none;
    const Json::Value& b = body != nullptr ? *body : none;
    if (status != nullptr)
        *status = common::JsonIntOr(b, "status", 0);
    if (encode_type != nullptr)
        *encode_type = common::JsonIntOr(b, "encode_type", 0);
    if (port != nullptr)
        *port = common::JsonIntOr(b, "port", 0);
    if (window_size != nullptr)
        *window_size = common::JsonIntOr(b, "window_size", 0);
    return true;
}

std::string CommondAnalysis::setDGResultEnableRequest(bool enable) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "enable_dg_result";
    // This command sends kRequestIdNumber where the others here send kRequestId, and enable sits
    // at the top level, not in a body.
    root["id"] = kRequestIdNumber;
    root["enable"] = enable;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GetGroupImageByIdCmdRequst(int image_id, const char* sn,
                                                        int image_type) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "dg_json_request";
    root["id"] = kRequestId;
    Json::Value& body = root["body"];
    body["type"] = "get_img_by_id";
    body["image_id"] = image_id;
    body["image_type"] = image_type;
    // jsoncpp does not take a null char pointer as a value, so a null sn is sent as empty text.
    body["sn"] = sn != nullptr ? sn : "";
    return common::JsonWriteStyled(root);
}

// On entry *size is the capacity of buffer, on success the number of bytes written. When false is
// returned, both are as they were.
bool CommondAnalysis::PraseGroupImageRespond(std::string& reply, void* buffer, int* size) {
    Json::Value root;
    if (buffer == nullptr || size == nullptr || !common::JsonParse(reply, root) ||
        !kxsdk::protocol::CmdIs(root, "dg_json_request"))
        return false;
    std::string text;
    const Json::Value* body = common::JsonGetObject(root, "body");
    int image_type = 0;
    if (body == nullptr || !common::JsonGetString(*body, "type", text) || text != "get_img_by_id" ||
        !common::JsonGetInt(*body, "image_type", image_type))
        return false;
    // The reply's own image_type picks the member to read: 1 the full image, 2 the clip; other
    // values end in false.
    const char* member = image_type == 1   ? "full_img_data"
                         : image_type == 2 ? "clip_img_data"
                                           : nullptr;
    std::string encoded;
    if (member == nullptr || !common::JsonGetString(*body, member, encoded) || encoded.empty())
        return false;
    int length = 0;
    char* bytes = kx_encrypt::base64_decode(encoded.c_str(), &length);
    if (bytes == nullptr)
        return false;
    // An image that is too large is refused whole: 60000 bytes for a buffer of 50000 give false,
    // with *size still 50000. The test for length above 0 also keeps the cast to size_t from
    // wrapping.
    const bool fits = length > 0 && length <= *size;
    if (fits) {
        std::memcpy(buffer, bytes, static_cast<size_t>(length));
        *size = length;
    }
    // The result is held in fits so that the decoded buffer is freed on both outcomes.
    free(bytes);
    return fits;
}

// Shares its cmd with the group image request; only the type in the body tells the two apart.
std::string CommondAnalysis::GetOkxidRequest() {
    Json::Value root(Json::objectValue);
    root["cmd"] = "dg_json_request";
    root["id"] = kRequestId;
    root["body"]["type"] = "get_group_cfg";
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::EnableDevicegroupRequest() {
    return std::string();
}

bool CommondAnalysis::PraseGetOkxidRespond(std::string& /*reply*/) {
    return false;
}
