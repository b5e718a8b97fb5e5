// The device clock read (the clock is set by the settings family).
#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

std::string CJsonConvert::GetDeviceTimeText() {
    return pj::Command("get_device_time");
}

// The checks run from the outside in: JSON object, type, state, body, then the clock fields. A
// text that does not parse and an object without "type" both leave name null, so they share the
// first message. Messages are appended to error, and earlier text in it stays.
bool CJsonConvert::praseDeviceTimeText(std::string reply, KX_DEVICE_TIME* time,
                                       std::string& error) {
    Json::Value root;
    const Json::Value* name = nullptr;
    if (pj::ParseObject(reply, root))
        name = common::JsonMember(root, "type");
    if (name == nullptr) {
        error += "返回的设备时间数据不符合协议";
        return false;
    }
    std::string type;
    if (!pj::ToText(*name, type) || type != "get_device_time") {
        error += "返回的数据不是设备时间信息";
        return false;
    }
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr) {
        error += "返回的数据没有状态信息";
        return false;
    }
    // The state must equal the JSON number 200; jsoncpp compares the kind of value as well, so a
    // text "200" does not pass.
    if (!(*state == Json::Value(200))) {
        error += "执行出错";
        return false;
    }
    // From here on a failure returns false without adding a message.
    if (common::JsonMember(root, "body") == nullptr)
        return false;
    Json::Value body, clock;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "devicetime", clock))
        return false;
    // The fields are read in order and the first failure ends the chain, so the contents of time
    // count only when the result is true.
    return pj::Int(clock, "d_year", time->d_year) && pj::Int(clock, "d_mon", time->d_mon) &&
           pj::Int(clock, "d_day", time->d_day) && pj::Int(clock, "d_hour", time->d_hour) &&
           pj::Int(clock, "d_min", time->d_min) && pj::Int(clock, "d_sec", time->d_sec);
}

}  // namespace session
}  // namespace kxsdk
