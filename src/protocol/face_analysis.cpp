// Commands and pushes of face-capture and people-counting cameras.
#include <jsoncpp/json/json.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/string_helpers.h"
#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/command_names.h"
#include "protocol/commond_analysis.h"

namespace {

using kxsdk::protocol::kRequestId;

constexpr int kFaceEntries = 108;  // arrays of this size or more are not read
constexpr int kMaxPolygonPoints = 10;
constexpr int kMaxFlowPoints = 8;
// Serves both directions: the most polygons written to a shield area and the most accepted from
// one.
constexpr int kShieldPolygons = 4;

// Copies at most size - 1 bytes and a NUL.
void CopyText(char* field, size_t size, const std::string& text) {
    // Size must be at least 1, since size - 1 would wrap around at 0. A 12-byte field takes up to
    // 11 characters; the bytes behind the NUL keep their old content, unlike with FillText.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Reads the member as an int and converts it to the field's own type, so a value too wide for the
// field loses its upper bits: 300 stored in a uint8_t becomes 44. When the member cannot be read
// the field keeps its value, which is why the readers need a prepared record.
template <typename T>
void GetLow(const Json::Value& object, const char* name, T& field) {
    int value = 0;
    if (common::JsonGetInt(object, name, value))
        field = static_cast<T>(value);
}

// The counterpart of GetLow for members that use the full unsigned 32-bit range; a value such as
// 3000000000 would not fit the int that GetLow goes through.
template <typename T>
void GetUnsigned(const Json::Value& object, const char* name, T& field) {
    uint32_t value = 0;
    if (common::JsonGetUInt32(object, name, value))
        field = static_cast<T>(value);
}

// Leaves the field alone when the text is missing and cuts a text that is too long, so the result
// is NUL-terminated whenever something was written.
void GetText(const Json::Value& object, const char* name, char* field, size_t size) {
    std::string text;
    if (common::JsonGetString(object, name, text))
        CopyText(field, size, text);
}

// Walks one or two object levels down and gives null as soon as a level is missing. The pointer
// refers into root, so it is valid only while root lives and is not changed.
const Json::Value* Path(const Json::Value& root, const char* a, const char* b = nullptr) {
    const Json::Value* v = common::JsonGetObject(root, a);
    if (v != nullptr && b != nullptr)
        v = common::JsonGetObject(*v, b);
    return v;
}

// A null value with static lifetime, used where a reply has no "body": code that needs a reference
// gets a valid one and the member readers have nothing to pick up.
const Json::Value kNone;

// A count outside 1..max yields a JSON null and not an empty array, so "point" is still present in
// the request. With max 10, both 0 and 11 give null.
Json::Value Points(const tagZR_FacePoint* points, int count, int max) {
    if (count < 1 || count > max)
        return Json::Value();
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value p(Json::objectValue);
        p["x"] = points[i].x;
        p["y"] = points[i].y;
        list.append(p);
    }
    return list;
}

Json::Value Polygon(const tagZR_FacePolygon& polygon) {
    Json::Value v(Json::objectValue);
    v["id"] = polygon.id;
    // The record holds a number but the wire wants a boolean; only 1 becomes true, so 2 is sent as
    // false.
    v["enable"] = polygon.enable == 1;
    // Sent as the record holds it, even when the count is out of range and "point" therefore goes
    // out as null.
    v["point_num"] = polygon.point_num;
    v["point"] = Points(polygon.point, polygon.point_num, kMaxPolygonPoints);
    return v;
}

// The count is sent unchanged while the polygons stop at capacity, which guards the read of the
// record's array: polygon_num 6 with capacity 4 sends 6 and four entries. With polygon_num 0 the
// "polygon" member is not created at all, because the first append is what turns it into an array.
Json::Value Area(const tagZR_FacePolygon* polygons, int polygon_num, int capacity) {
    Json::Value area(Json::objectValue);
    area["polygon_num"] = polygon_num;
    for (int i = 0; i < polygon_num && i < capacity; ++i)
        area["polygon"].append(Polygon(polygons[i]));
    return area;
}

// Reads up to max points of a "point" array of 1..max entries; the number read.
int ReadPoints(const Json::Value& object, tagZR_FacePoint* points, int max, bool allow_empty) {
    // The result separates two cases: -1 means the list was missing or refused and no point was
    // touched, 0 means an empty list was accepted, which happens only with allow_empty.
    const Json::Value* list = common::JsonGetArray(object, "point");
    // The size is tested before anything is written, so an oversized list is dropped whole instead
    // of being cut to max.
    if (list == nullptr || static_cast<int>(list->size()) > max || (list->empty() && !allow_empty))
        return -1;
    for (Json::ArrayIndex j = 0; j < list->size(); ++j) {
        // A point lacking "x" or "y" keeps the coordinate the record had and still counts as read.
        GetLow((*list)[j], "x", points[j].x);
        GetLow((*list)[j], "y", points[j].y);
    }
    return static_cast<int>(list->size());
}

// Reads an area's polygons when "polygon" has min_size..max_size entries.
void ReadArea(const Json::Value& area, uint8_t& polygon_num, tagZR_FacePolygon* polygons,
              unsigned int min_size, unsigned int max_size, int* points_read) {
    // Stored before the list is checked, so polygon_num may be updated although the polygons are
    // then refused. It is what the camera reported, not how many entries were filled.
    GetLow(area, "polygon_num", polygon_num);
    const Json::Value* list = common::JsonGetArray(area, "polygon");
    // max_size must not exceed the length of the caller's polygons array; this test is the only
    // bound on the index below.
    if (list == nullptr || list->size() < min_size || list->size() > max_size)
        return;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& entry = (*list)[i];
        tagZR_FacePolygon& polygon = polygons[i];
        GetLow(entry, "id", polygon.id);
        // Read through a local so that a missing "enable" leaves the record's flag alone instead
        // of forcing it to 0.
        bool enable = false;
        if (common::JsonGetBool(entry, "enable", enable))
            polygon.enable = enable ? 1 : 0;
        GetLow(entry, "point_num", polygon.point_num);
        // The polygon's point_num comes from its own member and may differ from the points
        // actually present; points_read carries the real number.
        const int n = ReadPoints(entry, polygon.point, kMaxPolygonPoints, false);
        // Only a positive number is written. A caller who wants 0 for a polygon without points
        // must zero the array first, and it needs one element for each polygon the area may hold.
        if (points_read != nullptr && n > 0)
            points_read[i] = n;
    }
}

// Wraps a body in the "cmd", "id" and "body" envelope with the fixed request id. The Wi-Fi, lens
// and query builders further down do not use it, since their requests name themselves by "type" or
// carry no envelope.
std::string WriteForm(const char* name, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["cmd"] = name;
    root["id"] = kRequestId;
    root["body"] = body;
    return common::JsonWriteStyled(root);
}

}  // namespace

// Has no return value: a text that does not parse leaves the record exactly as it came, so the
// caller can tell only by what it put there beforehand.
void CommondAnalysis::ParseFaceResultResponse(std::string& text, tagZR_FaceResult& record) {
    Json::Value root;
    if (!common::JsonParse(text, root))
        return;
    const Json::Value& body = Path(root, "body") != nullptr ? *Path(root, "body") : kNone;
    // Has to be read before the attributes at the end of this method, which depend on it.
    GetUnsigned(body, "trigger", record.trigger);
    if (const Json::Value* stamp = Path(body, "timestamp")) {
        GetText(*stamp, "datetime", record.datetime, sizeof(record.datetime));
        GetUnsigned(*stamp, "msec", record.msec);
    }
    // The local keeps the full value for the test below, while the record gets only the low 8
    // bits. A missing "num" leaves it 0, and then neither faces nor pictures are read.
    int num = 0;
    if (common::JsonGetInt(body, "num", num))
        record.num = static_cast<uint8_t>(num);
    const Json::Value* faces = common::JsonGetArray(body, "face");
    if (num > 0 && faces != nullptr) {
        // The strict comparison admits at most 107 entries, so the highest index is 106; a longer
        // list is skipped entirely. record.num is not adjusted to the list, so the two can differ.
        if (!faces->empty() && faces->size() < kFaceEntries) {
            for (Json::ArrayIndex i = 0; i < faces->size(); ++i) {
                const Json::Value& f = (*faces)[i];
                tagZR_FaceItem& item = record.face[i];
                GetUnsigned(f, "face_id", item.face_id);
                GetLow(f, "confidence", item.confidence);
                GetLow(f, "eye_dist", item.eye_dist);
                GetLow(f, "yaw", item.yaw);
                GetLow(f, "pitch", item.pitch);
                GetLow(f, "roll", item.roll);
                GetLow(f, "data_type", item.data_type);
                if (const Json::Value* rect = Path(f, "rect")) {
                    GetLow(*rect, "left", item.rect.left);
                    GetLow(*rect, "top", item.rect.top);
                    GetLow(*rect, "right", item.rect.right);
                    GetLow(*rect, "bottom", item.rect.bottom);
                }
            }
        }
        // Checked on its own: a face list that was refused does not stop the pictures from being
        // read.
        const Json::Value* pictures = common::JsonGetArray(body, "picture");
        if (pictures != nullptr && !pictures->empty() && pictures->size() < kFaceEntries) {
            for (Json::ArrayIndex i = 0; i < pictures->size(); ++i) {
                // The 12 bytes include the NUL, so a type name is cut after 11 characters.
                GetText((*pictures)[i], "type", record.picture[i].type, 12);
                GetUnsigned((*pictures)[i], "length", record.picture[i].length);
            }
        }
    }
    if (const Json::Value* snapshot = Path(body, "snapshot")) {
        GetText(*snapshot, "type", record.snapshot.type, 12);
        GetUnsigned(*snapshot, "length", record.snapshot.length);
    }
    GetText(body, "serialno", record.serialno, sizeof(record.serialno));
    // Taken from the top level of the push, not from "body" like the fields around it.
    GetLow(root, "person_num", record.person_num);
    // The attributes are read only for trigger 1; for other values the record keeps what it had,
    // even if the push carries them. If "trigger" was missing, the value already in the record
    // decides.
    if (record.trigger == 1) {
        GetLow(body, "sex", record.sex);
        GetLow(body, "age", record.age);
        GetLow(body, "have_hat", record.have_hat);
        GetLow(body, "have_glasses", record.have_glasses);
        GetLow(body, "have_mask", record.have_mask);
    }
}

std::string CommondAnalysis::GeneratSetIrcutParamsCmd(int ircut) {
    Json::Value body(Json::objectValue);
    body["ircut"] = ircut;
    return WriteForm("set_ircut_params", body);
}

// True means the reply parsed, not that a value came: without "ircut" the variable is unchanged,
// so the caller should set it beforehand.
bool CommondAnalysis::ParseGetIrcutParamsCmd(std::string& reply, int& ircut) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* body = Path(root, "body"))
        common::JsonGetInt(*body, "ircut", ircut);
    return true;
}

// Sends the complete set of picture and day/night settings. Numbers go out without a range check,
// so a caller wanting to change one of them has to fill in the others first, for example from
// ParseFaceVideoDaynightResponse.
std::string CommondAnalysis::GeneratFaceVideoDaynightCmd(const tagZR_FaceVideoDaynightParam* p) {
    if (p == nullptr)
        return std::string();
    Json::Value body(Json::objectValue);
    Json::Value& video = body["video_param"];
    video["brightness"] = p->brightness;
    video["contrast"] = p->contrast;
    video["saturation"] = p->saturation;
    video["sharpness"] = p->sharpness;
    video["max_gain"] = p->max_gain;
    video["max_exposure"] = p->max_exposure;
    video["flip"] = p->flip;
    Json::Value& daynight = body["daynight_param"];
    daynight["daynight_type"] = p->daynight_type;
    daynight["distance_level"] = p->distance_level;
    daynight["auto"]["sensitivity"] = p->sensitivity;
    daynight["auto"]["filter_time"] = p->filter_time;
    // strnlen stops after 16 bytes, so a time that fills its field without a NUL does not run on
    // into the memory behind it.
    daynight["timing"]["begin_time"] = std::string(p->begin_time, strnlen(p->begin_time, 16));
    daynight["timing"]["end_time"] = std::string(p->end_time, strnlen(p->end_time, 16));
    daynight["alarm"]["status"] = p->alarm_status;
    return WriteForm("set_video_params", body);
}

// Reads the same nested groups that GeneratFaceVideoDaynightCmd writes. Each group is optional and
// independent: a reply without "daynight_param" still updates the picture settings, and the other
// fields keep their values.
bool CommondAnalysis::ParseFaceVideoDaynightResponse(std::string& reply,
                                                     tagZR_FaceVideoDaynightParam& p) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* video = Path(root, "body", "video_param")) {
        GetLow(*video, "brightness", p.brightness);
        GetLow(*video, "contrast", p.contrast);
        GetLow(*video, "saturation", p.saturation);
        GetLow(*video, "sharpness", p.sharpness);
        GetLow(*video, "max_gain", p.max_gain);
        GetLow(*video, "max_exposure", p.max_exposure);
        GetLow(*video, "flip", p.flip);
    }
    if (const Json::Value* daynight = Path(root, "body", "daynight_param")) {
        GetLow(*daynight, "daynight_type", p.daynight_type);
        GetLow(*daynight, "distance_level", p.distance_level);
        if (const Json::Value* automatic = Path(*daynight, "auto")) {
            GetLow(*automatic, "sensitivity", p.sensitivity);
            GetLow(*automatic, "filter_time", p.filter_time);
        }
        if (const Json::Value* timing = Path(*daynight, "timing")) {
            std::string text;
            // A time of 16 or more characters is ignored instead of cut, so the record keeps its
            // previous time and not a shortened one. The longest accepted text is 15 characters
            // plus the NUL.
            if (common::JsonGetString(*timing, "begin_time", text) && text.size() < 16)
                CopyText(p.begin_time, sizeof(p.begin_time), text);
            // The same string is reused, but the copy runs only if this second read succeeds, so
            // the begin time cannot slip into end_time.
            if (common::JsonGetString(*timing, "end_time", text) && text.size() < 16)
                CopyText(p.end_time, sizeof(p.end_time), text);
        }
        if (const Json::Value* alarm = Path(*daynight, "alarm"))
            GetLow(*alarm, "status", p.alarm_status);
    }
    return true;
}

std::string CommondAnalysis::GeneratFaceFormatSD(const char* dev_name) {
    Json::Value body(Json::objectValue);
    // A null name is sent as an empty text, because a Json::Value cannot be built from a null
    // pointer.
    body["dev_name"] = dev_name != nullptr ? dev_name : "";
    return WriteForm("ctrl_format_sd", body);
}

std::string CommondAnalysis::GeneratFaceGetSDInfo(const char* dev_name) {
    Json::Value body(Json::objectValue);
    body["dev_name"] = dev_name != nullptr ? dev_name : "";
    return WriteForm("get_sd_info", body);
}

bool CommondAnalysis::ParseFaceSDInfoResponse(std::string& reply, tagZR_FaceSDInfo& info) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* body = Path(root, "body")) {
        // Pairs each member name with the field it fills. make_pair turns the literals into plain
        // pointers, so names of different length share one type; both fields must also have the
        // same type for the list to compile.
        for (auto field :
             {std::make_pair("used", &info.used), std::make_pair("total_size", &info.total_size)}) {
            const Json::Value* v = common::JsonMember(*body, field.first);
            // The two sizes are read as 64-bit values because a card's capacity can exceed 32
            // bits. asInt64 throws on a value it cannot represent, so the type is tested first and
            // an unsuitable member is skipped.
            if (v != nullptr && v->isInt64())
                *field.second = v->asInt64();
        }
        common::JsonGetInt(*body, "state", info.state);
    }
    return true;
}

// Writes up to four polygons; the count beside them is the record's own, as described at Area.
std::string CommondAnalysis::GeneratSetFaceShieldAreaCmd(const tagZR_FaceShieldArea& area) {
    Json::Value body(Json::objectValue);
    body["shield_area"] = Area(area.polygon, area.polygon_num, kShieldPolygons);
    return WriteForm("set_shield_area", body);
}

// Succeeds for any reply that parses. Without a "shield_area", or with an empty or oversized
// polygon list, the polygons in the record stay as they were.
bool CommondAnalysis::ParseFaceShieldAreaResponse(std::string& reply, tagZR_FaceShieldArea& area,
                                                  int* points_read) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* shield = Path(root, "body", "shield_area"))
        ReadArea(*shield, area.polygon_num, area.polygon, 1, kShieldPolygons, points_read);
    return true;
}

std::string CommondAnalysis::GeneratSetFaceRuleAreaCmd(const tagZR_FaceRuleArea& area) {
    Json::Value body(Json::objectValue);
    // A rule area has a single polygon, so capacity 1 sends just the first one whatever
    // polygon_num says.
    body["rule_area"] = Area(area.polygon, area.polygon_num, 1);
    return WriteForm("set_rule_area", body);
}

// One of two overloads, chosen by the type of the second argument: this one takes a record by
// reference and reads a nested "rule_area", the other takes a pointer and reads the members
// directly from "body".
bool CommondAnalysis::ParseFaceRuleAreaResponse(std::string& reply, tagZR_FaceRuleArea& area,
                                                int* points_read) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* rule = Path(root, "body", "rule_area"))
        ReadArea(*rule, area.polygon_num, area.polygon, 1, 1, points_read);
    return true;
}

std::string CommondAnalysis::GeneratSetFaceFlowParamsCmd(const tagZR_FaceFlowStatistic* flow) {
    if (flow == nullptr)
        return std::string();
    Json::Value body(Json::objectValue);
    body["is_open"] = flow->is_open == 1;
    body["is_area1"] = flow->is_area1 == 1;
    body["is_area2"] = flow->is_area2 == 1;
    // The record's count goes out uncapped, so it can be larger than the number of points that
    // follow.
    body["point_num"] = flow->point_num;
    // A larger count still sends the points the record holds.
    const int sent = flow->point_num < kMaxFlowPoints ? flow->point_num : kMaxFlowPoints;
    // Points answers null for a count above its maximum, hence the capped value: a held count of
    // 12 sends eight points, while a count of 0 still gives null.
    body["point"] = Points(flow->point, sent, kMaxFlowPoints);
    return WriteForm("set_area_flow_statistic", body);
}

bool CommondAnalysis::ParseGetFaceFlowParamsCmd(std::string& reply, tagZR_FaceFlowStatistic* flow,
                                                int* points_read) {
    Json::Value root;
    // The null test stands first, so nothing is parsed when there is no record to fill.
    if (flow == nullptr || !common::JsonParse(reply, root))
        return false;
    const Json::Value* body = Path(root, "body");
    // A reply without "body" counts as read, with the record unchanged.
    if (body == nullptr)
        return true;
    // The flags arrive as booleans and are stored as 1 or 0, the reverse of the == 1 tests in
    // GeneratSetFaceFlowParamsCmd. A missing flag keeps its value.
    for (auto field :
         {std::make_pair("is_open", &flow->is_open), std::make_pair("is_area1", &flow->is_area1),
          std::make_pair("is_area2", &flow->is_area2)}) {
        bool on = false;
        if (common::JsonGetBool(*body, field.first, on))
            *field.second = on ? 1 : 0;
    }
    // An empty list is allowed here, unlike for polygons: it sets the count to 0. A missing list
    // or one of more than eight points gives -1 and leaves both points and count alone.
    const int n = ReadPoints(*body, flow->point, kMaxFlowPoints, true);
    if (n >= 0) {
        // The count is taken from the list itself and not from the reply's "point_num", so it
        // matches the points just stored.
        flow->point_num = static_cast<uint8_t>(n);
        if (points_read != nullptr)
            *points_read = n;
    }
    return true;
}

std::string CommondAnalysis::GeneratFaceCvbsCtrlCmd(const tagZR_FaceCvbsParam* param) {
    if (param == nullptr)
        return std::string();
    Json::Value body(Json::objectValue);
    // Only the value 1 switches the output on; the reader below maps the boolean back to 1 or 0.
    body["cvbs"] = param->cvbs == 1;
    body["cvbs_signal_sys"] = param->cvbs_signal_sys;
    return WriteForm("cvbs_ctrl", body);
}

// Both members are optional. A reply without them succeeds and leaves the record as the caller
// prepared it.
bool CommondAnalysis::ParseFaceCvbsCtrlResponse(std::string& reply, tagZR_FaceCvbsParam& param) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* body = Path(root, "body")) {
        bool on = false;
        if (common::JsonGetBool(*body, "cvbs", on))
            param.cvbs = on ? 1 : 0;
        common::JsonGetInt(*body, "cvbs_signal_sys", param.cvbs_signal_sys);
    }
    return true;
}

std::string CommondAnalysis::GeneratFaceAudioCtrlCmd(int audio_input) {
    Json::Value body(Json::objectValue);
    body["audio_input"] = audio_input;
    return WriteForm("audio_ctrl", body);
}

// As with the ircut reader, success does not prove that "audio_input" was present; the variable
// may still hold the caller's value.
bool CommondAnalysis::ParseGetAudioInputResponse(std::string& reply, int& audio_input) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* body = Path(root, "body"))
        common::JsonGetInt(*body, "audio_input", audio_input);
    return true;
}

// Uses the same command name as GeneratFaceVideoDaynightCmd, but the body holds nothing except
// "daynight_mode", a different member from the "daynight_type" sent there.
std::string CommondAnalysis::GeneratSetVideoParamsCmd(int daynight_mode) {
    Json::Value body(Json::objectValue);
    body["daynight_param"]["daynight_mode"] = daynight_mode;
    return WriteForm("set_video_params", body);
}

bool CommondAnalysis::ParseGetLedLightStatus(std::string& reply, int& default_level,
                                             int& max_level) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    const Json::Value* levels = Path(root, "body", "distance_level");
    // Stricter than the neighbouring readers: a missing "distance_level" is a failure even though
    // the reply parsed.
    if (levels == nullptr)
        return false;
    // Its outcome is ignored, so default_level can already be changed when a missing "max" makes
    // the method return false.
    common::JsonGetInt(*levels, "default", default_level);
    return common::JsonGetInt(*levels, "max", max_level);
}

std::string CommondAnalysis::GenerateSetAreaCountParamCmd(const KX_FACE_AREA_COUNT_PARAM& p) {
    Json::Value body(Json::objectValue);
    // The switches go out as the numbers the record holds, unlike in the flow command, where they
    // become booleans.
    body["is_open"] = p.is_open;
    body["is_osd"] = p.is_osd;
    body["is_alarm"] = p.is_alarm;
    body["is_save_pic"] = p.is_save_pic;
    body["alarm_peple_cnt"] = p.alarm_peple_cnt;
    body["alarm_internal"] = p.alarm_internal;
    body["point_num"] = p.polygon.point_num;
    // A point_num outside 1..10 sends null for the points, while the line above still sends the
    // number itself.
    body["point"] = Points(p.polygon.point, p.polygon.point_num, kMaxPolygonPoints);
    return WriteForm("set_area_peple_count", body);
}

bool CommondAnalysis::ParseFaceRuleAreaResponse(std::string& reply, KX_FACE_AREA_COUNT_PARAM* p,
                                                int* points_read) {
    Json::Value root;
    if (p == nullptr || !common::JsonParse(reply, root))
        return false;
    const Json::Value* body = Path(root, "body");
    if (body == nullptr)
        return true;
    common::JsonGetInt(*body, "is_open", p->is_open);
    common::JsonGetInt(*body, "is_osd", p->is_osd);
    common::JsonGetInt(*body, "is_alarm", p->is_alarm);
    common::JsonGetInt(*body, "is_save_pic", p->is_save_pic);
    common::JsonGetInt(*body, "alarm_peple_cnt", p->alarm_peple_cnt);
    common::JsonGetInt(*body, "alarm_internal", p->alarm_internal);
    // The camera's own count is stored even if the point list is then refused; points_read is the
    // way to learn how many points were really taken.
    GetLow(*body, "point_num", p->polygon.point_num);
    const int n = ReadPoints(*body, p->polygon.point, kMaxPolygonPoints, false);
    // Left untouched when no points came, so the caller should start it at 0.
    if (points_read != nullptr && n > 0)
        *points_read = n;
    return true;
}

// Either count may be missing without failing the call, so both variables need a starting value to
// make an absent one recognisable.
bool CommondAnalysis::ParseFaceAreaTripResponse(std::string& reply, int& area1, int& area2) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    if (const Json::Value* body = Path(root, "body")) {
        common::JsonGetInt(*body, "area1_num", area1);
        common::JsonGetInt(*body, "area2_num", area2);
    }
    return true;
}

namespace {

// A received text fills its field: NUL bytes after a shorter text, none after
// one of the full width or longer.
void FillText(const Json::Value& object, const char* name, char* field, size_t width) {
    std::string text;
    if (!common::JsonGetString(object, name, text))
        return;
    // Runs over the full width, so a short text also wipes the remains of a longer one. With a
    // width of 4, "ab" gives two characters and two NULs, and "abcd" gives no NUL at all; such
    // fields must be read with their width.
    for (size_t i = 0; i < width; ++i)
        field[i] = i < text.size() ? text[i] : '\0';
}

using common::FieldText;

// The reference points into root or to kNone, so root has to outlive its use.
const Json::Value& Body(const Json::Value& root) {
    const Json::Value* body = common::JsonGetObject(root, "body");
    return body != nullptr ? *body : kNone;
}

// These replies report success in "state", not in "state_code"; a reply without it counts as
// failed.
bool State200(const Json::Value& root) {
    int state = 0;
    return common::JsonGetInt(root, "state", state) && state == 200;
}

}  // namespace

// Wi-Fi requests name their operation in "type" and carry no "cmd" or request id, so WriteForm is
// not used.
std::string CommondAnalysis::GeneratSetWifiCfgCmd(int priority, int wifi_enable) {
    Json::Value root(Json::objectValue);
    root["type"] = "set_wificfg";
    root["body"]["priority"] = priority;
    root["body"]["wifi_enable"] = wifi_enable;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratLinkWifiCmd(const KX_LINK_WIFI_INFO* info) {
    if (info == nullptr)
        return std::string();
    Json::Value root(Json::objectValue);
    root["type"] = "link_wifi";
    Json::Value& body = root["body"];
    body["mode"] = info->mode;
    // FieldText gets the field's width because a record filled by FillText may have no NUL at the
    // end of a full field.
    const std::string ssid = FieldText(info->ssid, sizeof(info->ssid));
    // The network name is the one text sent as base64. If it is empty, or encoding yields null,
    // the "ssid" member is left out of the request altogether.
    if (!ssid.empty()) {
        char* encoded = kx_encrypt::base64_encode(
            reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()));
        if (encoded != nullptr)
            body["ssid"] = encoded;
        // jsoncpp copied the characters in the assignment, so the buffer can be released here;
        // free accepts null as well.
        free(encoded);
    }
    body["pwd"] = FieldText(info->pwd, sizeof(info->pwd));
    body["encry_type"] = info->encry_type;
    body["encry_mode"] = info->encry_mode;
    body["apmac"] = FieldText(info->apmac, sizeof(info->apmac));
    body["ip_way"] = info->ip_way;
    body["ip"] = FieldText(info->ip, sizeof(info->ip));
    body["mask"] = FieldText(info->mask, sizeof(info->mask));
    body["gateway"] = FieldText(info->gateway, sizeof(info->gateway));
    body["dns"] = FieldText(info->dns, sizeof(info->dns));
    return common::JsonWriteStyled(root);
}

// A bare pointer does not carry the field's size, so the caller passes it as width. It must be the
// real size of the memory behind ssid.
std::string CommondAnalysis::GeneratGetWifiPropertyCmd(const char* ssid, size_t width) {
    Json::Value root(Json::objectValue);
    root["type"] = "get_wificfg";
    root["body"]["ssid"] = ssid != nullptr ? FieldText(ssid, width) : std::string();
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GenerateSetCameraLensCmd(int mode) {
    Json::Value root(Json::objectValue);
    root["type"] = "bs_set_camera_lens";
    root["body"]["mode"] = mode;
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::ParseWifiItemsResponse(std::string& reply, KX_WIFI_SEARCH_ITMES& items) {
    Json::Value root;
    // Both checks run before the first write, so a failed search leaves the caller's list intact.
    if (!common::JsonParse(reply, root) || !State200(root))
        return false;
    const Json::Value* wifis = common::JsonGetArray(Body(root), "wifis");
    // At most 63 entries, though the record has room for 64.
    if (wifis == nullptr || wifis->empty() || wifis->size() > 63)
        return false;
    // No number of entries is stored. In a record zeroed beforehand the unused entries stay zero,
    // and with the limit of 63 at least the last one does, so a caller can find the end that way.
    for (Json::ArrayIndex i = 0; i < wifis->size(); ++i) {
        const Json::Value& w = (*wifis)[i];
        KX_WIFI_ITEM& item = items.item[i];
        FillText(w, "ssid", item.ssid, sizeof(item.ssid));
        FillText(w, "apmac", item.apmac, sizeof(item.apmac));
        common::JsonGetInt(w, "quality", item.quality);
        common::JsonGetInt(w, "channel", item.channel);
        common::JsonGetInt(w, "maxbitrate", item.maxbitrate);
        common::JsonGetInt(w, "encry_mode", item.encry_mode);
    }
    return true;
}

// Updates only the connection state and addresses. Members such as the mode, password and
// encryption settings keep what the record held, so a record used for the link request can be
// passed in again.
bool CommondAnalysis::ParseLinkWifiResponse(std::string& reply, KX_LINK_WIFI_INFO& info) {
    Json::Value root;
    if (!common::JsonParse(reply, root) || !State200(root))
        return false;
    // With state 200 but no "body" the call still succeeds and changes nothing.
    const Json::Value& body = Body(root);
    common::JsonGetInt(body, "status", info.status);
    FillText(body, "ssid", info.ssid, sizeof(info.ssid));
    common::JsonGetInt(body, "ip_way", info.ip_way);
    FillText(body, "ip", info.ip, sizeof(info.ip));
    FillText(body, "mask", info.mask, sizeof(info.mask));
    FillText(body, "gateway", info.gateway, sizeof(info.gateway));
    FillText(body, "dns", info.dns, sizeof(info.dns));
    return true;
}

// Unlike the two readers above, it does not look at "state": any reply that parses is accepted,
// and missing members keep their values.
bool CommondAnalysis::ParseWifiPropertyResponse(std::string& reply, KX_WIFI_PROPERTY& p) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    const Json::Value& body = Body(root);
    common::JsonGetInt(body, "wifi_enable", p.wifi_enable);
    common::JsonGetInt(body, "priority", p.priority);
    common::JsonGetInt(body, "status", p.status);
    FillText(body, "ssid", p.ssid, sizeof(p.ssid));
    // The member is spelled "apmc" here, while the search list and the link request use "apmac";
    // the two names are not interchangeable.
    FillText(body, "apmc", p.apmc, sizeof(p.apmc));
    common::JsonGetInt(body, "ip_way", p.ip_way);
    FillText(body, "ip", p.ip, sizeof(p.ip));
    FillText(body, "mask", p.mask, sizeof(p.mask));
    FillText(body, "gateway", p.gateway, sizeof(p.gateway));
    FillText(body, "dns", p.dns, sizeof(p.dns));
    return true;
}

// A flat request: paging and time range sit at the top level, there is no "body" or "cmd", and
// "type" is a number instead of an operation name. Null times are sent as empty texts.
std::string CommondAnalysis::GenerateQueryPicListCmd(int type, int sub_type, const char* start_time,
                                                     const char* end_time, int page_num,
                                                     int page_size) {
    Json::Value root(Json::objectValue);
    root["type"] = type;
    root["sub_type"] = sub_type;
    root["page_num"] = page_num;
    root["page_size"] = page_size;
    root["start_time"] = start_time != nullptr ? start_time : "";
    root["end_time"] = end_time != nullptr ? end_time : "";
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GenerateQueryFaceRecordCmd(int data_type, int page_num, int page_size,
                                                        const char* start_time,
                                                        const char* end_time,
                                                        const KX_FACE_QUERY_CONDITION& condition) {
    Json::Value root(Json::objectValue);
    root["type"] = "qry_recg_data";
    Json::Value& body = root["body"];
    // With -1 the member is omitted, so the request does not restrict the data type; any other
    // value, 0 included, is sent.
    if (data_type != -1)
        body["data_type"] = data_type;
    body["page_size"] = page_size;
    body["page_num"] = page_num;
    // A reference into body, so the members added below land directly in the request. Since the
    // two times are set in any case, "condition" is present even when no filter applies.
    Json::Value& filter = body["condition"];
    // -1: no filter on that member.
    const std::pair<const char*, int> members[] = {{"sex", condition.sex},
                                                   {"age", condition.age},
                                                   {"have_hat", condition.have_hat},
                                                   {"have_glasses", condition.have_glasses},
                                                   {"have_mask", condition.have_mask}};
    for (const auto& m : members)
        if (m.second != -1)
            filter[m.first] = m.second;
    filter["start_time"] = start_time != nullptr ? start_time : "";
    filter["end_time"] = end_time != nullptr ? end_time : "";
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::ParsePicListResponse(const Json::Value& root, KX_PIC_LIST_RESULT& result) {
    int total = 0;
    if (!common::JsonGetInt(root, "total", total) || total <= 0)
        return false;
    // Written before the rows are examined, so total can be set although the method returns false
    // in the end. With a total of 0 or less the record is not touched.
    result.total = total;
    const Json::Value* rows = common::JsonGetArray(Body(root), "rows");
    if (rows == nullptr)
        return false;
    // Stored whatever its size: the caller learns how many the camera had.
    result.count = static_cast<int32_t>(rows->size() > 0x7fffffffu ? 0x7fffffffu : rows->size());
    // With 101 rows the result is false, count is 101 and no item is filled. After a failure count
    // must therefore not be used to walk the items.
    if (rows->empty() || rows->size() > 100)
        return false;
    for (Json::ArrayIndex i = 0; i < rows->size(); ++i) {
        const Json::Value& row = (*rows)[i];
        KX_PIC_LIST_ITEM& item = result.item[i];
        FillText(row, "file_name", item.file_name, sizeof(item.file_name));
        common::JsonGetInt(row, "event_type", item.event_type);
        common::JsonGetInt(row, "pic_type", item.pic_type);
        FillText(row, "time", item.time, sizeof(item.time));
    }
    return true;
}

// Gives no verdict of its own; the caller has to judge by the fields, on a record it zeroed before
// the call.
void CommondAnalysis::ParseFaceRecordResponse(const Json::Value& root,
                                              KX_FACE_RECORD_RESULT& result) {
    const Json::Value& body = Body(root);
    // Overwritten with 0 when the member is missing, whereas records_total keeps its old value in
    // that case.
    result.total = common::JsonIntOr(body, "total", 0);
    common::JsonGetInt(body, "records_total", result.records_total);
    const Json::Value* rows = common::JsonGetArray(body, "rows");
    // The upper limit protects the item array. The number of rows is not stored, so a total of 500
    // with 20 rows fills items 0 to 19 and leaves the rest as they were.
    if (result.total <= 0 || rows == nullptr || rows->empty() || rows->size() > 100)
        return;
    for (Json::ArrayIndex i = 0; i < rows->size(); ++i) {
        const Json::Value& row = (*rows)[i];
        KX_FACE_RECORD_ITEM& item = result.item[i];
        // The pointers refer to the current item, so the table has to be rebuilt for each row. A
        // new integer member needs only one more pair here, provided its field is an int32_t.
        const std::pair<const char*, int32_t*> ints[] = {{"id", &item.id},
                                                         {"trigger", &item.trigger},
                                                         {"have_mask", &item.have_mask},
                                                         {"depend_id", &item.depend_id},
                                                         {"index", &item.index},
                                                         {"feature_type", &item.feature_type},
                                                         {"confidence", &item.confidence},
                                                         {"eye_dist", &item.eye_dist},
                                                         {"sex", &item.sex},
                                                         {"age", &item.age},
                                                         {"have_hat", &item.have_hat},
                                                         {"have_glasses", &item.have_glasses}};
        for (const auto& m : ints)
            common::JsonGetInt(row, m.first, *m.second);
        // A text that fills the field exactly has no NUL behind it, so this time has to be read
        // with the field's size in mind.
        FillText(row, "recg_time", item.recg_time, sizeof(item.recg_time));
    }
}
