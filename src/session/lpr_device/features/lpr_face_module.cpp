#include "session/lpr_device/features/lpr_face_module.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "common/pool_buffer.h"
#include "crypto/base64.h"
#include "common/string_helpers.h"
#include "protocol/command_names.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/face_run_items.h"
#include "session/lpr_device/runitem/session_release_run_item.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
constexpr char kReadId[] = "12345";
// The six-digit id some reads carry; replies are matched by name only.
constexpr const char* kFixedReadId = protocol::kRequestId;
constexpr char kSdDevice[] = "/dev/mmcblk0";
constexpr char kWifiPage[] = "/sys_request_message.php";
constexpr char kLensPage[] = "/bbjson.php";
// These two pages sit on fixed camera ports, whatever the session's HTTP port.
constexpr char kPicListPage[] = "/piclist.php";
constexpr int kPicListPort = 9527;
constexpr char kFaceListPage[] = "/facelist.php";
constexpr int kFaceListPort = 80;
constexpr int kFaceEntries = 108;
constexpr int kShieldPolygons = 4;
constexpr int kMaxPolygonPoints = 10;
constexpr int kMaxFlowPoints = 8;

// Per-mille of the image on the caller's side, 0..16384 on the wire.
uint16_t ToDevice(uint16_t c) {
    return static_cast<uint16_t>(static_cast<uint32_t>(c) * 16384u / 1000u);
}
uint16_t ToPerMille(uint16_t d) {
    return static_cast<uint16_t>((static_cast<uint32_t>(d) * 1000u + 8192u) / 16384u);
}

void PointsToDevice(tagZR_FacePoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        points[i].x = ToDevice(points[i].x);
        points[i].y = ToDevice(points[i].y);
    }
}

void PointsToPerMille(tagZR_FacePoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        points[i].x = ToPerMille(points[i].x);
        points[i].y = ToPerMille(points[i].y);
    }
}

bool PolygonPointsInRange(const tagZR_FacePolygon& polygon) {
    return polygon.point_num >= 1 && polygon.point_num <= kMaxPolygonPoints;
}

// The JSON text of a push (up to its first NUL) parsed, and its "cmd", when
// present as a text, equal to name.
bool ReadPush(const char* data, unsigned int length, const char* name, Json::Value& root,
              size_t* text_length = nullptr) {
    const size_t n = strnlen(data, length);
    if (text_length != nullptr)
        *text_length = n;
    return common::JsonParse(data, n, root) && protocol::CmdIs(root, name);
}

const Json::Value& Body(const Json::Value& root) {
    static const Json::Value none;
    const Json::Value* body = common::JsonGetObject(root, "body");
    return body != nullptr ? *body : none;
}

template <typename T>
void GetLow(const Json::Value& object, const char* name, T& field) {
    int value = 0;
    if (common::JsonGetInt(object, name, value))
        field = static_cast<T>(value);
}

}  // namespace

void LprFaceResultObserver::Handle(LprFaceModule& module, const char* body, uint32_t length) {
    module.ParseFaceResult(body, length);
}

void LprFaceCountObserver::Handle(LprFaceModule& module, const char* body, uint32_t length) {
    module.ParseFaceCount(body, length);
}

void LprAreaCountObserver::Handle(LprFaceModule& module, const char* body, uint32_t length) {
    module.ParseAreaCount(body, length);
}

void LprGuideDataPushObserver::on_data(const char* text, uint32_t length, void* /*context*/) {
    common::MutexGuard guard(mutex_);
    if (module_ != nullptr)
        module_->ParseGuideData(text, length);
}

void LprGuideDataPushObserver::Detach() {
    common::MutexGuard guard(mutex_);
    module_ = nullptr;
}

LprFaceModule::LprFaceModule(std::shared_ptr<lpr_device> session)
    : session_(session),
      result_observer_(std::make_shared<LprFaceResultObserver>("face_snapshot", this)),
      count_observer_(std::make_shared<LprFaceCountObserver>("area_flow_statistic_push", this)),
      area_observer_(std::make_shared<LprAreaCountObserver>("area_people_count_push", this)),
      guide_observer_(std::make_shared<LprGuideDataPushObserver>("guide_data_push", this)) {
    if (session) {
        session->RegsiterObserver(result_observer_);
        session->RegsiterObserver(count_observer_);
        session->RegsiterObserver(area_observer_);
        session->RegsiterObserver(guide_observer_);
    }
}

LprFaceModule::~LprFaceModule() {
    result_observer_->Detach();
    count_observer_->Detach();
    area_observer_->Detach();
    guide_observer_->Detach();
    if (auto session = session_.lock()) {
        session->UnregsiterObserver(result_observer_);
        session->UnregsiterObserver(count_observer_);
        session->UnregsiterObserver(area_observer_);
        session->UnregsiterObserver(guide_observer_);
    }
}

void LprFaceModule::SetFaceResultCallBack(FaceResultCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    result_callback_ = callback;
    result_user_ = user;
}

void LprFaceModule::SetFaceCountStatCallBack(FaceCountStatCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    count_callback_ = callback;
    count_user_ = user;
}

void LprFaceModule::SetFaceAreaCountCallBack(FaceAreaCountCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    area_callback_ = callback;
    area_user_ = user;
}

void LprFaceModule::SetGuideDataCallBack(GuideDataCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    guide_callback_ = callback;
    guide_user_ = user;
}

// ---- pushes ------------------------------------------------------------------

bool LprFaceModule::ParseFaceResult(const char* data, unsigned int length) {
    if (data == nullptr)
        return false;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    FaceResultCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = result_callback_;
        user = result_user_;
    }
    Json::Value root;
    size_t text_length = 0;
    if (callback == nullptr || !ReadPush(data, length, "face_snapshot", root, &text_length))
        return false;

    tagZR_FaceResult record;
    std::memset(&record, 0, sizeof(record));
    std::string text(data, text_length);
    CommondAnalysis::ParseFaceResultResponse(text, record);
    if (static_cast<int32_t>(record.snapshot.length) <= 0)
        return true;

    const int pictures = record.num < kFaceEntries ? record.num : kFaceEntries;
    uint64_t block = record.snapshot.length;
    for (int i = 0; i < pictures; ++i)
        block += record.picture[i].length;
    // JSON text, its NUL, then the images; a body too short for them gives none.
    PoolBuffer images;
    if (static_cast<uint64_t>(text_length) + 1 + block <= length) {
        images = PoolBuffer::CopyOf(data + text_length + 1, static_cast<size_t>(block));
        if (!images.empty()) {
            const uint8_t* at = images.data();
            record.snapshot.data = at;
            at += record.snapshot.length;
            for (int i = 0; i < pictures; ++i) {
                record.picture[i].data = at;
                at += record.picture[i].length;
            }
        }
    }
    const size_t bytes = sizeof(record) + images.size();
    session->QueueResult(kResultWorker,
                         std::make_unique<FaceResultRunItem>(
                             callback, session->GetHandle(),
                             std::string(reinterpret_cast<const char*>(&record), sizeof(record)),
                             std::move(images), user),
                         bytes);
    return true;
}

bool LprFaceModule::ParseFaceCount(const char* data, unsigned int length) {
    if (data == nullptr)
        return false;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    FaceCountStatCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = count_callback_;
        user = count_user_;
    }
    Json::Value root;
    if (callback == nullptr || !ReadPush(data, length, "area_flow_statistic_push", root))
        return false;
    const Json::Value& body = Body(root);
    session->QueueResult(
        kNoticeWorker,
        std::make_unique<FaceCountRunItem>(callback, session->GetHandle(),
                                           common::JsonIntOr(body, "area1_num", 0),
                                           common::JsonIntOr(body, "area2_num", 0), user),
        2 * sizeof(int));
    return true;
}

bool LprFaceModule::ParseAreaCount(const char* data, unsigned int length) {
    if (data == nullptr)
        return false;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    FaceAreaCountCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = area_callback_;
        user = area_user_;
    }
    Json::Value root;
    if (callback == nullptr || !ReadPush(data, length, "area_people_count_push", root))
        return false;
    const Json::Value& body = Body(root);
    ZR_AreaCountResult record;
    std::memset(&record, 0, sizeof(record));
    common::JsonGetInt(body, "people_num", record.people_num);
    std::string time;
    if (common::JsonGetString(body, "time", time))
        std::memcpy(record.time, time.data(),
                    time.size() < sizeof(record.time) ? time.size() : sizeof(record.time));
    std::string content;
    if (!common::JsonGetString(body, "content", content))
        return false;
    int decoded_length = 0;
    char* decoded = kx_encrypt::base64_decode(content.c_str(), &decoded_length);
    if (decoded == nullptr || decoded_length <= 0) {
        free(decoded);
        return true;
    }
    PoolBuffer image = PoolBuffer::CopyOf(decoded, static_cast<size_t>(decoded_length));
    free(decoded);
    if (image.empty())
        return true;
    record.image = image.data();
    record.image_len = image.size();
    const size_t bytes = sizeof(record) + image.size();
    session->QueueResult(kNoticeWorker,
                         std::make_unique<FaceAreaCountRunItem>(
                             callback, session->GetHandle(),
                             std::string(reinterpret_cast<const char*>(&record), sizeof(record)),
                             std::move(image), user),
                         bytes);
    return true;
}

bool LprFaceModule::ParseGuideData(const char* data, unsigned int length) {
    if (data == nullptr)
        return false;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    GuideDataCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = guide_callback_;
        user = guide_user_;
    }
    Json::Value root;
    if (callback == nullptr || !ReadPush(data, length, "guide_data_push", root))
        return false;
    const Json::Value* faces = common::JsonGetArray(Body(root), "face_info");
    if (faces == nullptr)
        return false;
    tagZR_FaceGuideData guide;
    std::memset(&guide, 0, sizeof(guide));
    guide.face_num = static_cast<int32_t>(faces->size());
    if (!faces->empty()) {
        const Json::Value& first = (*faces)[0];
        GetLow(first, "confidence", guide.confidence);
        GetLow(first, "definition", guide.definition);
        if (const Json::Value* rect = common::JsonGetObject(first, "rect")) {
            GetLow(*rect, "left", guide.rect.left);
            GetLow(*rect, "top", guide.rect.top);
            GetLow(*rect, "right", guide.rect.right);
            GetLow(*rect, "bottom", guide.rect.bottom);
        }
    }
    callback(static_cast<long>(session->GetHandle()), &guide, user);
    ReleaseOnWorker(std::move(session));
    return true;
}

// ---- settings ----------------------------------------------------------------

std::shared_ptr<rpc::Request::Reply> LprFaceModule::Ask(const char* name, const std::string& text) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || text.empty())
        return nullptr;
    auto request = std::make_shared<rpc::Request>(name, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

int LprFaceModule::Accepted(const char* name, const std::string& text) {
    std::shared_ptr<rpc::Request::Reply> reply = Ask(name, text);
    return reply && CommondAnalysis::PraseCommomRespond(reply->text, name) ? 0 : -1;
}

int LprFaceModule::ResetCounter() {
    return Accepted("reset_counter", CommondAnalysis::GeneratCommonCmd("reset_counter", kReadId));
}

int LprFaceModule::GetIrcutParams(int* ircut) {
    if (ircut == nullptr)
        return -1;
    auto reply =
        Ask("get_ircut_params", CommondAnalysis::GeneratCommonCmd("get_ircut_params", kReadId));
    return reply && CommondAnalysis::ParseGetIrcutParamsCmd(reply->text, *ircut) ? 0 : -1;
}

int LprFaceModule::SetIrcutParams(int ircut) {
    return Accepted("set_ircut_params", CommondAnalysis::GeneratSetIrcutParamsCmd(ircut));
}

int LprFaceModule::GetVideoParam(tagZR_FaceVideoDaynightParam* param) {
    if (param == nullptr)
        return -1;
    auto reply =
        Ask("get_video_params", CommondAnalysis::GeneratCommonCmd("get_video_params", kReadId));
    return reply && CommondAnalysis::ParseFaceVideoDaynightResponse(reply->text, *param) ? 0 : -1;
}

int LprFaceModule::SetVideoParam(tagZR_FaceVideoDaynightParam* param) {
    if (param == nullptr)
        return -1;
    return Accepted("set_video_params", CommondAnalysis::GeneratFaceVideoDaynightCmd(param));
}

int LprFaceModule::FormatSd() {
    return Accepted("ctrl_format_sd", CommondAnalysis::GeneratFaceFormatSD(kSdDevice));
}

int LprFaceModule::GetSDInfo(tagZR_FaceSDInfo* info) {
    if (info == nullptr)
        return -1;
    auto reply = Ask("get_sd_info", CommondAnalysis::GeneratFaceGetSDInfo(kSdDevice));
    return reply && CommondAnalysis::ParseFaceSDInfoResponse(reply->text, *info) ? 0 : -1;
}

int LprFaceModule::SetShieldArea(tagZR_FaceShieldArea* area) {
    if (area == nullptr)
        return -1;
    tagZR_FaceShieldArea wire = *area;
    for (int i = 0; i < wire.polygon_num && i < kShieldPolygons; ++i) {
        if (PolygonPointsInRange(wire.polygon[i]))
            PointsToDevice(wire.polygon[i].point, wire.polygon[i].point_num);
        wire.polygon[i].id = static_cast<uint8_t>(i);
    }
    return Accepted("set_shield_area", CommondAnalysis::GeneratSetFaceShieldAreaCmd(wire));
}

int LprFaceModule::GetShieldArea(tagZR_FaceShieldArea* area) {
    if (area == nullptr)
        return -1;
    auto reply =
        Ask("get_shield_area", CommondAnalysis::GeneratCommonCmd("get_shield_area", kReadId));
    int read[kShieldPolygons] = {0, 0, 0, 0};
    if (!reply || !CommondAnalysis::ParseFaceShieldAreaResponse(reply->text, *area, read))
        return -1;
    for (int i = 0; i < kShieldPolygons; ++i)
        PointsToPerMille(area->polygon[i].point, read[i]);
    return 0;
}

int LprFaceModule::SetRuleArea(tagZR_FaceRuleArea* area) {
    if (area == nullptr)
        return -1;
    tagZR_FaceRuleArea wire = *area;
    if (PolygonPointsInRange(wire.polygon[0]))
        PointsToDevice(wire.polygon[0].point, wire.polygon[0].point_num);
    return Accepted("set_rule_area", CommondAnalysis::GeneratSetFaceRuleAreaCmd(wire));
}

int LprFaceModule::GetRuleArea(tagZR_FaceRuleArea* area) {
    if (area == nullptr)
        return -1;
    auto reply = Ask("get_rule_area", CommondAnalysis::GeneratCommonCmd("get_rule_area", kReadId));
    int read[1] = {0};
    if (!reply || !CommondAnalysis::ParseFaceRuleAreaResponse(reply->text, *area, read))
        return -1;
    PointsToPerMille(area->polygon[0].point, read[0]);
    return 0;
}

int LprFaceModule::SetFlowParams(tagZR_FaceFlowStatistic* flow) {
    if (flow == nullptr)
        return -1;
    tagZR_FaceFlowStatistic wire = *flow;
    PointsToDevice(wire.point, wire.point_num < kMaxFlowPoints ? wire.point_num : kMaxFlowPoints);
    return Accepted("set_area_flow_statistic", CommondAnalysis::GeneratSetFaceFlowParamsCmd(&wire));
}

int LprFaceModule::GetFlowParams(tagZR_FaceFlowStatistic* flow) {
    if (flow == nullptr)
        return -1;
    auto reply = Ask("get_area_flow_statistic",
                     CommondAnalysis::GeneratCommonCmd("get_area_flow_statistic", kReadId));
    int read = 0;
    if (!reply || !CommondAnalysis::ParseGetFaceFlowParamsCmd(reply->text, flow, &read))
        return -1;
    PointsToPerMille(flow->point, read);
    return 0;
}

int LprFaceModule::CvbsCtrl(const tagZR_FaceCvbsParam* param) {
    if (param == nullptr)
        return -1;
    return Accepted("cvbs_ctrl", CommondAnalysis::GeneratFaceCvbsCtrlCmd(param));
}

int LprFaceModule::GetCvbsState(tagZR_FaceCvbsParam* param) {
    if (param == nullptr)
        return -1;
    auto reply =
        Ask("get_cvbs_state", CommondAnalysis::GeneratCommonCmd("get_cvbs_state", kFixedReadId));
    return reply && CommondAnalysis::ParseFaceCvbsCtrlResponse(reply->text, *param) ? 0 : -1;
}

int LprFaceModule::AudioCtrl(int audio_input) {
    return Accepted("audio_ctrl", CommondAnalysis::GeneratFaceAudioCtrlCmd(audio_input));
}

int LprFaceModule::GetAudioInputParam(int* audio_input) {
    if (audio_input == nullptr)
        return -1;
    auto reply =
        Ask("get_audio_input", CommondAnalysis::GeneratCommonCmd("get_audio_input", kFixedReadId));
    return reply && CommondAnalysis::ParseGetAudioInputResponse(reply->text, *audio_input) ? 0 : -1;
}

int LprFaceModule::SetVideoParams(int daynight_mode) {
    if (static_cast<unsigned int>(daynight_mode) > 1)
        return -1;
    return Accepted("set_video_params", CommondAnalysis::GeneratSetVideoParamsCmd(daynight_mode));
}

int LprFaceModule::GetSupDrawRect(int* support) {
    if (support == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    std::string reply;
    int status = 0;
    const bool done = session->get("/vb.htm?getlinkagecfg", reply, status);
    const size_t equals = reply.find('=');
    if (!common::CgiAccepted(done, status, reply) || equals == std::string::npos || equals == 0)
        return -1;
    Json::Value root;
    const std::string text = reply.substr(equals + 1);
    if (!common::JsonParse(text, root))
        return -1;
    common::JsonGetInt(root, "cam_sup_drawrect", *support);
    return 0;
}

int LprFaceModule::GetLEDLightStatus(int* default_level, int* max_level) {
    if (default_level == nullptr || max_level == nullptr)
        return -1;
    auto reply = Ask("avs_default_prameters",
                     CommondAnalysis::GeneratCommonCmd("avs_default_prameters", kFixedReadId));
    return reply && CommondAnalysis::ParseGetLedLightStatus(reply->text, *default_level, *max_level)
               ? 0
               : -1;
}

int LprFaceModule::SetFaceAreaCountParam(KX_FACE_AREA_COUNT_PARAM* param) {
    if (param == nullptr)
        return -1;
    KX_FACE_AREA_COUNT_PARAM wire = *param;
    if (PolygonPointsInRange(wire.polygon))
        PointsToDevice(wire.polygon.point, wire.polygon.point_num);
    return Accepted("set_area_peple_count", CommondAnalysis::GenerateSetAreaCountParamCmd(wire));
}

int LprFaceModule::GetFaceAreaCountParam(KX_FACE_AREA_COUNT_PARAM* param) {
    if (param == nullptr)
        return -1;
    auto reply = Ask("get_area_peple_count",
                     CommondAnalysis::GeneratCommonCmd("get_area_peple_count", kReadId));
    int read = 0;
    if (!reply || !CommondAnalysis::ParseFaceRuleAreaResponse(reply->text, param, &read))
        return -1;
    PointsToPerMille(param->polygon.point, read);
    return 0;
}

int LprFaceModule::SetGuideCtrl(int ctrl) {
    // The camera's own fixed texts, without an id.
    const std::string text = ctrl == 1 ? "{\"cmd\": \"set_guide_ctrl\",\"body\": { \"ctrl\": 1}}"
                                       : "{\"cmd\": \"set_guide_ctrl\",\"body\": { \"ctrl\": 0}}";
    return Ask("set_guide_ctrl", text) ? 0 : -1;
}

int LprFaceModule::GetAreaTrip(int* area1, int* area2) {
    if (area1 == nullptr || area2 == nullptr)
        return -1;
    auto reply = Ask("get_area_trip", CommondAnalysis::GeneratCommonCmd("get_area_trip", kReadId));
    return reply && CommondAnalysis::ParseFaceAreaTripResponse(reply->text, *area1, *area2) ? 0
                                                                                            : -1;
}

bool LprFaceModule::Post(const char* path, const std::string& text, bool sensitive,
                         std::string& reply) {
    std::shared_ptr<lpr_device> session = session_.lock();
    int status = 0;
    return session && !text.empty() && session->post(path, text, reply, status, sensitive) &&
           status == 200;
}

int LprFaceModule::SetWifiCfg(KX_WIFI_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    std::string reply;
    if (!Post(kWifiPage, CommondAnalysis::GeneratSetWifiCfgCmd(cfg->priority, cfg->wifi_enable),
              false, reply))
        return -1;
    // A reply that is not JSON counts as accepted; a JSON one must say 200.
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return 0;
    int state = 0;
    return common::JsonGetInt(root, "state", state) && state == 200 ? 0 : -1;
}

int LprFaceModule::GetWifiItems(KX_WIFI_SEARCH_ITMES* items) {
    if (items == nullptr)
        return -1;
    std::string reply;
    if (!Post(kWifiPage, CommondAnalysis::GeneratCommonCmd("search_wifi", "123"), false, reply))
        return -1;
    return CommondAnalysis::ParseWifiItemsResponse(reply, *items) ? 0 : -1;
}

int LprFaceModule::LinkWifi(KX_LINK_WIFI_INFO* info) {
    if (info == nullptr)
        return -1;
    std::string reply;
    if (!Post(kWifiPage, CommondAnalysis::GeneratLinkWifiCmd(info), true, reply))
        return -1;
    return CommondAnalysis::ParseLinkWifiResponse(reply, *info) ? 0 : -1;
}

int LprFaceModule::GetWifiProperty(KX_WIFI_PROPERTY* property) {
    if (property == nullptr)
        return -1;
    std::string reply;
    if (!Post(kWifiPage,
              CommondAnalysis::GeneratGetWifiPropertyCmd(property->ssid, sizeof(property->ssid)),
              false, reply))
        return -1;
    return CommondAnalysis::ParseWifiPropertyResponse(reply, *property) ? 0 : -1;
}

int LprFaceModule::SetFaceCameraLens(int mode) {
    std::string reply;
    Json::Value root;
    return Post(kLensPage, CommondAnalysis::GenerateSetCameraLensCmd(mode), false, reply) &&
                   common::JsonParse(reply, root)
               ? 0
               : -1;
}

int LprFaceModule::GetFaceCameraLens(int* mode) {
    if (mode == nullptr)
        return -1;
    std::string reply;
    Json::Value root;
    if (!Post(kLensPage, "{\"type\":\"bs_get_camera_lens\"}", false, reply) ||
        !common::JsonParse(reply, root))
        return -1;
    return common::JsonGetInt(Body(root), "mode", *mode) ? 0 : -1;
}

int LprFaceModule::PlayWavFile(const char* path, int volume) {
    if (volume < 1 || volume > 100 || path == nullptr || path[0] == '\0')
        return -1;
    // Member order fixed by the camera: written by hand ("volumn" is its key).
    const std::string text = "{\"type\":\"play_file\",\"body\":{\"path\":" +
                             common::JsonQuote(path, path + std::strlen(path)) +
                             ",\"volumn\":" + std::to_string(volume) + "}}";
    std::string reply;
    Json::Value root;
    int state = 0;
    return Post("/avsjson.php", text, false, reply) && common::JsonParse(reply, root) &&
                   common::JsonGetInt(root, "state", state) && state == 200
               ? 0
               : -1;
}

int LprFaceModule::UpdateLoadWaveFile(const char* path) {
    if (path == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    const std::string ip = session->GetDeviceIp();
    const std::string cookie = session->GetCookie();
    wave_polls_.store(0);
    return uploader_.Start(ip.c_str(), static_cast<unsigned short>(session->GetPort()),
                           "/filepost.php", cookie.c_str(), path)
               ? 0
               : -1;
}

int LprFaceModule::GetUpdateLoadWaveState() {
    switch (uploader_.GetUpdateState()) {
        case UPDATE_STATE_NOT_STARTED:
            return 0;
        case UPDATE_STATE_UPLOADING:
            return 2;
        case UPDATE_STATE_SENT:
            if (wave_polls_.fetch_add(1) + 1 > 5) {
                wave_polls_.store(0);
                return -1;
            }
            return 2;
        case UPDATE_STATE_ENDED:
            // Ended is finished only when the camera took the file.
            return uploader_.GetUpdateError() == UPDATE_ERROR_SUCCESS ? 1 : -1;
        default:
            return -1;
    }
}

bool LprFaceModule::PostTo(const char* path, int port, const std::string& text, Json::Value& root) {
    std::shared_ptr<lpr_device> session = session_.lock();
    std::string reply;
    int status = 0;
    return session && session->post(path, port, text, reply, status) && status == 200 &&
           common::JsonParse(reply, root);
}

int LprFaceModule::FaceQueryPicList(int type, int sub_type, const char* start_time,
                                    const char* end_time, int page_num, int page_size,
                                    KX_PIC_LIST_RESULT* result) {
    if (start_time == nullptr || start_time[0] == '\0' || end_time == nullptr ||
        end_time[0] == '\0' || result == nullptr)
        return -1;
    Json::Value root;
    if (!PostTo(kPicListPage, kPicListPort,
                CommondAnalysis::GenerateQueryPicListCmd(type, sub_type, start_time, end_time,
                                                         page_num, page_size),
                root))
        return -1;
    return CommondAnalysis::ParsePicListResponse(root, *result) ? 0 : -1;
}

int LprFaceModule::FaceQueryReccordData(int data_type, int page_num, int page_size,
                                        const char* start_time, const char* end_time,
                                        KX_FACE_QUERY_CONDITION* condition,
                                        KX_FACE_RECORD_RESULT* result) {
    if (start_time == nullptr || start_time[0] == '\0' || end_time == nullptr ||
        end_time[0] == '\0' || condition == nullptr || result == nullptr)
        return -1;
    Json::Value root;
    if (!PostTo(kFaceListPage, kFaceListPort,
                CommondAnalysis::GenerateQueryFaceRecordCmd(data_type, page_num, page_size,
                                                            start_time, end_time, *condition),
                root))
        return -1;
    CommondAnalysis::ParseFaceRecordResponse(root, *result);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
