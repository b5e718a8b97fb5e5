// Plate results: the poll request and its reply, one scene with its spaces.
#include <cstdlib>
#include <cstring>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Asks the device for plate results from a cursor and unpacks the reply into the caller's spaces
// and a list of image names. The cursor travels as "plate_index" both ways. The reply parser takes
// the new cursor first, then the scene image, then hands each requested space to GetSignalInfo,
// which reads the numbers and decodes the texts. Image paths are reduced to their file names on
// the way into the list.
constexpr unsigned short kMaxSpaces = 6;

// What follows the last '/' of a device path (all of it when it has none).
std::string BaseName(const std::string& path) {
    // "a/b/c.jpg" gives "c.jpg", and a path that ends in '/' gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Clears the field and copies at most width - 1 bytes of text into it.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    memset(field, 0, N);
    // The last byte stays zero, so the text is terminated: with N at 16, a text of 20 bytes is cut
    // to 15.
    memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// The licence travels as base64 of its UTF-8 text.
std::string LicenseText(const std::string& base64) {
    int length = 0;
    char* decoded = kx_encrypt::base64_decode(base64.c_str(), &length);
    if (decoded == nullptr)
        return std::string();
    // The bytes are copied before the decoder's buffer is released; this function owns that buffer
    // and must free it. A negative length counts as empty.
    const std::string utf8(decoded, static_cast<size_t>(length > 0 ? length : 0));
    free(decoded);
    return pj::FromDeviceText(utf8);
}

}  // namespace

std::string CJsonConvert::GetPollPlateResultText(int cursor) {
    // The poll is a bare object, without the command name and body of the other requests.
    Json::Value root(Json::objectValue);
    root["plate_index"] = cursor;
    return common::JsonWriteStyled(root);
}

bool CJsonConvert::GetSignalInfo(const Json::Value& element, KX_SINGLE_PARKING_INFO* space,
                                 std::string& image_name) {
    if (!element.isObject() && !element.isNull())
        return false;
    // A null element is read as an object with no members, so a space the reply lacks takes the
    // same path as a real one.
    const Json::Value object = element.isNull() ? Json::Value(Json::objectValue) : element;
    KX_SINGLE_PARKING_INFO& s = *space;
    Json::Value location, rect, timestamp, timeval;
    std::string name, license, small;
    // Numbers go directly into the space and the chain stops at the first failure, so a false
    // return can leave the space partly updated. The texts wait in local variables until the whole
    // chain has passed.
    const bool ok =
        pj::Int(object, "ischange", s.ischange) && pj::Int(object, "isparkingin", s.isparkingin) &&
        pj::Int(object, "triggertype", s.triggertype) &&
        pj::Int(object, "occupysplitline", s.occupysplitline) &&
        pj::Text(object, "parkingframename", name) &&
        pj::Int(object, "parkingstatus", s.parkingstatus) && pj::Int(object, "bright", s.bright) &&
        pj::Int(object, "carBright", s.carBright) && pj::Int(object, "carColor", s.carColor) &&
        pj::Int(object, "colorType", s.colorType) && pj::Int(object, "colorValue", s.colorValue) &&
        pj::Int(object, "confidence", s.confidence) && pj::Int(object, "direction", s.direction) &&
        pj::Text(object, "license", license) && pj::Int(object, "type", s.type) &&
        pj::Object(object, "location", location) && pj::Object(location, "RECT", rect) &&
        pj::Int(rect, "left", s.left) && pj::Int(rect, "top", s.top) &&
        pj::Int(rect, "right", s.right) && pj::Int(rect, "bottom", s.bottom) &&
        pj::Object(object, "timestamp", timestamp) && pj::Object(timestamp, "Timeval", timeval) &&
        pj::Int(timeval, "dyear", s.dyear) && pj::Int(timeval, "dmon", s.dmon) &&
        pj::Int(timeval, "dday", s.dday) && pj::Int(timeval, "dhour", s.dhour) &&
        pj::Int(timeval, "dmin", s.dmin) && pj::Int(timeval, "dsec", s.dsec) &&
        pj::UInt(timeval, "sec", s.sec) && pj::UInt(timeval, "usec", s.usec) &&
        pj::Text(object, "imageSmallPath", small);
    if (!ok)
        return false;
    // Derived here, not read from the reply: a triggertype of 2 gives 1, while 0 or -1 gives 0.
    s.triggerflag = s.triggertype > 0 ? 1 : 0;
    PutText(s.parkingframename, pj::FromDeviceText(name));
    PutText(s.license, LicenseText(license));
    image_name = small;
    return true;
}

bool CJsonConvert::prasePollPlateResultText(std::string reply, unsigned short count,
                                            KX_PARKING_INFO* info, int& cursor,
                                            std::vector<std::string>& images, std::string& error) {
    Json::Value root;
    int index = 0;
    if (!pj::ParseObject(reply, root) || !pj::Int(root, "plate_index", index)) {
        error += "返回的车牌结果数据不符合协议";
        return false;
    }
    // Set before the results are checked, so the cursor moves on even when the rest of the reply
    // is rejected.
    cursor = index;
    Json::Value result, list;
    std::string scene;
    if (common::JsonMember(root, "parkingresult") == nullptr ||
        !pj::Object(root, "parkingresult", result) || !pj::Text(result, "imagePath", scene) ||
        !pj::Array(result, "plateresult", list)) {
        error += "返回的车牌结果数据不符合协议";
        return false;
    }
    // Drops whatever names the caller's list held and puts the scene in slot 0.
    images.assign(1, scene.empty() ? std::string() : BaseName(scene));
    const unsigned short spaces = count < kMaxSpaces ? count : kMaxSpaces;
    for (unsigned short i = 0; i < kMaxSpaces; ++i) {
        std::string name;
        if (i < spaces) {
            // With count 4 and a list of 2, the last two spaces are given a null element.
            const Json::Value element = i < list.size() ? list[Json::ArrayIndex(i)] : Json::Value();
            if (!GetSignalInfo(element, &info->parkinginfo[i], name)) {
                error += "返回的车牌结果数据不符合协议";
                return false;
            }
        }
        // Runs for the unrequested spaces too, so a successful parse leaves seven entries and slot
        // i + 1 belongs to space i.
        images.push_back(name.empty() ? std::string() : BaseName(name));
    }
    // The number of spaces filled, which can exceed the number of elements in the reply.
    info->parkingnum = spaces;
    return true;
}

}  // namespace session
}  // namespace kxsdk
