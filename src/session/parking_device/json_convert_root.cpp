// Texts of the operations without a session and of the multicast exchange.
#include <cstring>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// A default-constructed Json::Value is JSON null, so this yields the text of a bare null, not an
// empty object. The operations below that have no text of their own return it.
std::string Null() {
    return common::JsonWriteStyled(Json::Value());
}

// Copies at most N - 1 bytes and writes no terminator, so the field must be zeroed beforehand. A
// 20-byte text put into a 16-byte field leaves 15 bytes and the zero that was already there.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

}  // namespace

std::string CJsonConvert::GetParkingStatusText() {
    return pj::Command("get_net_status");
}

bool CJsonConvert::praseParkingStatusText(std::string reply, KX_PARKING_STATUS* status,
                                          std::string& error) {
    Json::Value root;
    const Json::Value* type = nullptr;
    // The pointer stays null both when the reply is no JSON object and when it has no "type", so
    // both cases end in the same message. Messages are appended, so text already in error is kept.
    if (pj::ParseObject(reply, root))
        type = common::JsonMember(root, "type");
    if (type == nullptr) {
        error += "返回的设备参数数据不符合协议";
        return false;
    }
    std::string name;
    if (!pj::ToText(*type, name) || name != "get_net_status") {
        error += "返回的数据不是停车位状态信息";
        return false;
    }
    const Json::Value* state = common::JsonMember(root, "state");
    if (state == nullptr) {
        error += "返回的停车位状态数据没有状态信息";
        return false;
    }
    // The comparison is by JSON type as well as value: a state sent as the string "200" is refused
    // like any other wrong state.
    if (!(*state == Json::Value(200))) {
        error += "返回的停车位状态数据状态不为200";
        return false;
    }
    Json::Value body;
    // The counts go into a local copy first, so *status changes only when all eight were read.
    // Zeroing it means that a field not read below reaches the caller as 0.
    KX_PARKING_STATUS read;
    memset(&read, 0, sizeof(read));
    // A missing body or an unreadable count returns false without adding a message; only the
    // checks above append to error.
    if (!pj::Object(root, "body", body) || !pj::Int(body, "totle", read.totle) ||
        !pj::Int(body, "free", read.free) || !pj::Int(body, "n_totles", read.n_totles) ||
        !pj::Int(body, "n_frees", read.n_frees) || !pj::Int(body, "l_totles", read.l_totles) ||
        !pj::Int(body, "l_frees", read.l_frees) || !pj::Int(body, "r_totles", read.r_totles) ||
        !pj::Int(body, "r_frees", read.r_frees))
        return false;
    *status = read;
    return true;
}

// The arguments are ignored and the null text is returned whatever they hold, so nodes is never
// dereferenced.
std::string CJsonConvert::SetDeviceRelateText(const KX_DEVICE_DST_NODE* /*nodes*/,
                                              unsigned int /*count*/, int /*number*/) {
    return Null();
}

std::string CJsonConvert::GetDeviceRelateText() {
    return pj::Command("get_server");
}

std::string CJsonConvert::SetDeviceStatusText(const std::string& local_ip, int frame_status) {
    Json::Value body(Json::objectValue);
    body["ip"] = local_ip;
    body["frame_status"] = frame_status;
    return pj::Command("external_control_framestatus", body);
}

std::string CJsonConvert::SetDeviceIpText(const KX_IP_CONFIG_PARAMTER* /*entries*/,
                                          unsigned int /*count*/) {
    return Null();
}

std::string CJsonConvert::OpenLightText(int /*colour*/, unsigned short /*value*/,
                                        const KX_DEVICE_FILTER_CFG* /*filter*/) {
    return Null();
}

std::string CJsonConvert::SearchDeviceText() {
    return pj::Command("srch_dev");
}

// The checks all come before the first write, so a datagram of another type, or one without a name
// or sn, leaves *relation as it was.
bool CJsonConvert::praseDeviceRelateText(const std::string& datagram, const std::string& sender,
                                         KX_DEVICE_RELATION* relation) {
    Json::Value root, body;
    std::string type, name, sn;
    if (!pj::ParseObject(datagram, root) || !pj::Text(root, "type", type) || type != "dev_bro" ||
        !pj::Object(root, "body", body) || !pj::Text(body, "name", name) ||
        !pj::Text(body, "sn", sn))
        return false;
    // This must precede the copies: PutText relies on the zeros for its terminators, and no tail
    // of an earlier device survives.
    memset(relation, 0, sizeof(*relation));
    // The address is that of the sender as the caller saw it; nothing in the datagram is consulted
    // for it.
    PutText(relation->device_ip, sender);
    // Conversion comes before the cut, so the field's limit applies to the converted bytes.
    PutText(relation->name, pj::FromDeviceText(name));
    PutText(relation->sn, sn);
    return true;
}

}  // namespace session
}  // namespace kxsdk
