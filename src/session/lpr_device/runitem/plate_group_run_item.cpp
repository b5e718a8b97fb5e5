/*
 * Turns the JSON body of a device-group push into fixed-size records and passes them to the user's
 * callback. The run item parses the body, zeroes two result and two device records, and fills them
 * through the two converters, which read members with the small helpers below. Those helpers
 * accept a null object and missing members, so an incomplete push still gives a callback, with
 * zeros in the gaps. Only a body that does not parse is dropped.
 */
#include "session/lpr_device/runitem/plate_group_run_item.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/json_util.h"

namespace kxsdk {
namespace session {

namespace {

const Json::Value* Member(const Json::Value* object, const char* name) {
    // Passing null through lets a caller read members of a nested object without first testing
    // that the object exists.
    return object == nullptr ? nullptr : common::JsonMember(*object, name);
}

// A member read as a number and cut to an integer: true is 1; missing, texts,
// other types and numbers outside the 32-bit range are 0.
int32_t NumberOrZero(const Json::Value* value) {
    if (value == nullptr)
        return 0;
    if (value->isBool())
        return value->asBool() ? 1 : 0;
    if (value->isInt())
        return value->asInt();
    if (value->isDouble()) {
        // Cutting before the range test lets 2147483647.9 through as 2147483647, while 3000000000
        // becomes 0. The test is needed because casting a double that does not fit is undefined;
        // 12.9 gives 12.
        double d = std::trunc(value->asDouble());
        if (std::isfinite(d) && d >= static_cast<double>(INT32_MIN) &&
            d <= static_cast<double>(INT32_MAX))
            return static_cast<int32_t>(d);
    }
    return 0;
}

int32_t Number(const Json::Value* object, const char* name) {
    return NumberOrZero(Member(object, name));
}

// Whole numbers in range only; otherwise the field stays zero.
int32_t IntegerOrZero(const Json::Value* object, const char* name) {
    const Json::Value* value = Member(object, name);
    // Stricter than Number: true gives 0 here but 1 there, and 12.9 gives 0 rather than 12.
    return value != nullptr && value->isInt() ? value->asInt() : 0;
}

// At most capacity - 1 bytes of a text member and a NUL; nothing for a non-text.
void Text(const Json::Value* object, const char* name, char* field, size_t capacity) {
    std::string text;
    const Json::Value* value = Member(object, name);
    // The field is left as it was, which is why the records must be zeroed beforehand.
    if (value == nullptr || !common::JsonAsString(*value, text))
        return;
    // Capacity must be at least 1, or the subtraction wraps. A 200-byte path in a 128-byte field
    // keeps 127 bytes; the cut is by bytes and may split a multi-byte character.
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

void jsonTranseStru(IVS_RESULT_PARAM& result, Json::Value& param) {
    const Json::Value* p = &param;
    ZR_PlateResult& r = result.plate;
    Text(p, "plate", r.license, sizeof(r.license));
    r.nColor = Number(p, "plate_color");
    r.nType = Number(p, "plate_type");
    r.nConfidence = Number(p, "confidence");
    r.nBright = Number(p, "bright");
    r.nDirection = Number(p, "direction");
    // A missing location gives a null pointer here, and all four edges become 0.
    const Json::Value* location = Member(p, "location");
    r.rcLocation.left = Number(location, "left");
    r.rcLocation.top = Number(location, "top");
    r.rcLocation.right = Number(location, "right");
    r.rcLocation.bottom = Number(location, "bottom");
    r.nTime = Number(p, "n_time");
    const Json::Value* timeval = Member(p, "timeval");
    r.tvSec = Number(timeval, "tv_sec");
    r.tvUsec = Number(timeval, "tv_usec");
    r.uBitsTrigType = Number(p, "trig_type");
    // The cast keeps the low 8 bits, so 300 would be stored as 44.
    r.nCarBright = static_cast<uint8_t>(Number(p, "car_bright"));
    r.nCarColor = static_cast<uint8_t>(Number(p, "car_color"));
    r.uId = Number(p, "id");
    r.sec = static_cast<uint8_t>(IntegerOrZero(timeval, "decsec"));
    r.min = static_cast<uint8_t>(IntegerOrZero(timeval, "decmin"));
    r.hour = static_cast<uint8_t>(IntegerOrZero(timeval, "dechour"));
    r.day = static_cast<uint8_t>(IntegerOrZero(timeval, "decday"));
    r.month = static_cast<uint8_t>(IntegerOrZero(timeval, "decmon"));
    r.year = IntegerOrZero(timeval, "decyear");
    Text(p, "image_path", result.image_path, sizeof(result.image_path));
    Text(p, "image_sd_path", result.image_sd_path, sizeof(result.image_sd_path));
    Text(p, "fragment_path", result.fragment_path, sizeof(result.fragment_path));
}

void ParseDGDeviceInfo(IVS_DG_DEVICE_INFO& device, Json::Value& info) {
    const Json::Value* p = &info;
    Text(p, "name", device.name, sizeof(device.name));
    Text(p, "ip_addr", device.ip_addr, sizeof(device.ip_addr));
    Text(p, "sn", device.sn, sizeof(device.sn));
    std::string type;
    const Json::Value* value = Member(p, "type");
    // Anything but the exact text "input", a missing type included, gives 1.
    device.type = value != nullptr && common::JsonAsString(*value, type) && type == "input" ? 0 : 1;
}

void PlateGroupRunItem::operator()() {
    Json::Value body;
    if (!common::JsonParse(body_, body))
        return;
    std::string record_type = common::JsonStringOr(body, "record_type", std::string());
    // An absent or unknown record type also gives 1, although the output record is filled only for
    // the exact text "output".
    const int flag = record_type == "input" ? 0 : 1;

    IVS_RESULT_PARAM output_result;
    IVS_RESULT_PARAM input_result;
    IVS_DG_DEVICE_INFO output_device;
    IVS_DG_DEVICE_INFO input_device;
    std::memset(&output_result, 0, sizeof(output_result));
    std::memset(&input_result, 0, sizeof(input_result));
    std::memset(&output_device, 0, sizeof(output_device));
    std::memset(&input_device, 0, sizeof(input_device));

    auto fill = [&body](const char* name, IVS_RESULT_PARAM& result, IVS_DG_DEVICE_INFO& device) {
        const Json::Value* record = common::JsonGetObject(body, name);
        if (record == nullptr)
            return;
        // A missing member yields a null value, which fails the object test and leaves the zeroed
        // record alone.
        Json::Value param = record->get("ivs_result_param", Json::Value());
        if (param.isObject())
            jsonTranseStru(result, param);
        Json::Value info = record->get("device_name", Json::Value());
        if (info.isObject())
            ParseDGDeviceInfo(device, info);
    };
    // The input side is read for every record type, since an output push can carry the matching
    // input record too.
    fill("input_record", input_result, input_device);
    if (record_type == "output")
        fill("output_record", output_result, output_device);

    // The four pointers are never null, but they refer to locals of this call, so the callback
    // must copy what it wants to keep.
    if (callback_ != nullptr)
        callback_(static_cast<long>(handle_), user_, flag, &output_result.plate,
                  &input_result.plate, &output_device, &input_device);
}

}  // namespace session
}  // namespace kxsdk
