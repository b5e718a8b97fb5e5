#include "session/camera_device/tov_camera_param_module.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/json_util.h"
#include "rpc/request.h"
#include "session/camera_device/camera_device.h"

namespace kxsdk {
namespace session {

namespace {

const char kSearch[] = "sas_record_search";
const int kRequestSeconds = 4;
const size_t kRequestBuffer = 1024;
const int kPageSize = 100;

// "state" as a number, or as a decimal text read the strtol way.
bool StatusIs200(const Json::Value& root) {
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr)
        return false;
    int number = 0;
    std::string text;
    if (common::JsonAsInt(*state, number))
        return number == 200;
    if (common::JsonAsString(*state, text))
        return strtol(text.c_str(), nullptr, 10) == 200;
    return false;
}

// An object of the given type whose status is 200.
bool CommonAnswer(const Json::Value& root, const std::string& type) {
    std::string name;
    if (common::JsonMember(root, "type") == nullptr || common::JsonMember(root, "state") == nullptr)
        return false;
    return common::JsonGetString(root, "type", name) && name == type && StatusIs200(root);
}

void CopyText(char* field, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

// A member that is present must have the kind that is read.
bool ReadInt(const Json::Value& object, const char* name, int32_t& field) {
    if (common::JsonMember(object, name) == nullptr)
        return true;
    int value = 0;
    if (!common::JsonGetInt(object, name, value))
        return false;
    field = value;
    return true;
}

bool ReadText(const Json::Value& object, const char* name, char* field, size_t size) {
    if (common::JsonMember(object, name) == nullptr)
        return true;
    std::string value;
    if (!common::JsonGetString(object, name, value))
        return false;
    CopyText(field, size, value);
    return true;
}

bool ReadRow(const Json::Value& row, KX_TOV_RECORD_VIDEO_ROW& entry) {
    if (!row.isObject())
        return false;
    return ReadText(row, "file_name", entry.file_name, sizeof(entry.file_name)) &&
           ReadInt(row, "event_type", entry.event_type) &&
           ReadInt(row, "sub_type", entry.sub_type) &&
           ReadText(row, "time", entry.time, sizeof(entry.time));
}

bool ReadBody(const Json::Value& body, KX_TOV_RECORD_VIDEO_INFO& page) {
    if (!body.isObject())
        return false;
    if (!ReadInt(body, "total", page.total) || !ReadInt(body, "res_size", page.count))
        return false;
    // The page holds 100 entries, whatever the camera counts (an empty "rows"
    // keeps the count).
    if (page.count > KX_TOV_RECORD_VIDEO_MAX)
        page.count = KX_TOV_RECORD_VIDEO_MAX;
    const Json::Value* rows = common::JsonMember(body, "rows");
    if (rows == nullptr) {
        page.total = 0;
        page.count = 0;
        return true;
    }
    if (rows->isArray()) {
        if (page.count > 0 && rows->size() < static_cast<Json::ArrayIndex>(page.count))
            page.count = static_cast<int32_t>(rows->size());
        for (int i = 0; i < page.count; ++i) {
            if (!ReadRow((*rows)[static_cast<Json::ArrayIndex>(i)], page.rows[i]))
                return false;
        }
        return true;
    }
    if (rows->empty())  // null or an empty object
        return true;
    page.count = 1;
    return ReadRow(*rows, page.rows[0]);
}

}  // namespace

TovCameraParamModule::TovCameraParamModule(std::shared_ptr<camera_device> session)
    : session_(session) {}

std::string TovCameraParamModule::RecordSearchRequest(int sub_type, const char* start_time,
                                                      const char* end_time, int page_num) {
    if (start_time == nullptr || end_time == nullptr)
        return std::string();
    // Built by hand: the camera reads the members in this order.
    std::string text =
        "{\"type\":\"sas_record_search\",\"id\":43,\"module\":\"SAS_CACHE_REQUEST\","
        "\"block_flag\":1,\"body\":{\"sub_type\":";
    text += std::to_string(sub_type);
    text += ",\"start_time\":";
    text += common::JsonQuote(start_time, start_time + strlen(start_time));
    text += ",\"end_time\":";
    text += common::JsonQuote(end_time, end_time + strlen(end_time));
    text += ",\"page_num\":";
    text += std::to_string(page_num);
    text += ",\"page_size\":" + std::to_string(kPageSize) + "}}";
    if (text.size() >= kRequestBuffer)
        return std::string();
    return text;
}

int TovCameraParamModule::GetRecordVideo(int sub_type, const char* start_time, const char* end_time,
                                         int page_num, KX_TOV_RECORD_VIDEO_INFO* info) {
    const std::string text = RecordSearchRequest(sub_type, start_time, end_time, page_num);
    if (text.empty() || info == nullptr)
        return -1;
    std::shared_ptr<camera_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>(kSearch, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return ParseRecordVideo(reply->text, info) ? 0 : -1;
}

bool TovCameraParamModule::ParseRecordVideo(std::string text, KX_TOV_RECORD_VIDEO_INFO* info) {
    if (info == nullptr)
        return false;
    Json::Value root;
    if (!common::JsonParse(text, root) || !CommonAnswer(root, kSearch))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    if (body == nullptr)
        return false;
    // Read into a copy: an answer that fails half-way leaves the caller's page
    // as it was, and fields without a member keep the caller's values.
    std::vector<KX_TOV_RECORD_VIDEO_INFO> page(1, *info);
    if (!ReadBody(*body, page[0]))
        return false;
    *info = page[0];
    return true;
}

bool TovCameraParamModule::ParseCommon(std::string text, std::string type) {
    Json::Value root;
    return common::JsonParse(text, root) && CommonAnswer(root, type);
}

bool TovCameraParamModule::Parse(const char* /*data*/, unsigned /*length*/) {
    return !session_.expired();
}

}  // namespace session
}  // namespace kxsdk
