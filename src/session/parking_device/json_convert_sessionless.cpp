// Texts of the operations without a session and of the device search.
#include <cstdio>
#include <cstring>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Gives the text of a JSON null, which the operations with ignored arguments below return in place
// of a command.
std::string NullText() {
    return common::JsonWriteStyled(Json::Value());
}

}  // namespace

std::string CJsonConvert::GetParkingStatusText() {
    return pj::Command("get_net_status");
}

// Each count is written to *status as soon as it is read, and the chain stops at the first
// failure. A reply without "l_totles" returns false with the four counts before it already
// replaced, so *status is complete only when the result is true.
bool CJsonConvert::praseParkingStatusText(std::string reply, KX_PARKING_STATUS* status,
                                          std::string& error) {
    static const char* const kMessages[4] = {
        "返回的设备参数数据不符合协议", "返回的数据不是停车位状态信息",
        "返回的停车位状态数据没有状态信息", "返回的停车位状态数据状态不为200"};
    Json::Value root, body;
    // The last two counts are read from the right-hand members again.
    return pj::CheckTyped(reply, "get_net_status", kMessages, error, root) &&
           pj::Object(root, "body", body) && pj::Int(body, "totle", status->totle) &&
           pj::Int(body, "free", status->free) && pj::Int(body, "n_totles", status->n_totles) &&
           pj::Int(body, "n_frees", status->n_frees) &&
           pj::Int(body, "l_totles", status->l_totles) &&
           pj::Int(body, "l_frees", status->l_frees) &&
           pj::Int(body, "r_totles", status->r_totles) &&
           pj::Int(body, "r_frees", status->r_frees) &&
           pj::Int(body, "r_totles", status->r_totles_again) &&
           pj::Int(body, "r_frees", status->r_frees_again);
}

// The arguments are not looked at, so null pointers and a zero count give the same null text as
// real nodes.
std::string CJsonConvert::SetDeviceRaleteText(const KX_DEVICE_DST_NODE* /*nodes*/,
                                              unsigned int /*count*/, int /*number*/) {
    return NullText();
}

std::string CJsonConvert::GetDeviceRaleteText() {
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
    return NullText();
}

std::string CJsonConvert::OpenLightText(int /*colour*/, unsigned short /*value*/,
                                        const KX_DEVICE_FILTER_CFG* /*filter*/) {
    return NullText();
}

std::string CJsonConvert::SearchDeviceText() {
    return pj::Command("srch_dev");
}

// There is no result to test: a datagram of another type, or one without a name or sn, just leaves
// *relation untouched. The caller can learn of a match only from the changed fields.
void CJsonConvert::praseSearchDeviceText(const std::string& datagram, KX_DEVICE_RELATION* relation,
                                         uint64_t /*search_id*/) {
    Json::Value root, body;
    std::string type, name, sn;
    if (!pj::ParseObject(datagram, root) || !pj::Text(root, "type", type) || type != "dev_bro" ||
        !pj::Object(root, "body", body) || !pj::Text(body, "name", name) ||
        !pj::Text(body, "sn", sn))
        return;
    // At most size - 1 bytes are copied and no terminator is written. The struct is not cleared
    // here either, so the caller must pass it zeroed for the name to end properly.
    memcpy(relation->name, name.data(),
           name.size() < sizeof(relation->name) - 1 ? name.size() : sizeof(relation->name) - 1);
    unsigned int high = 0, low = 0;
    // Expects two hexadecimal halves joined by a dash: "1a2b-3c" gives 6699 and 60. Unless both
    // halves are read, the two serial fields keep their old values, although the name has already
    // been stored.
    if (sscanf(sn.c_str(), "%x-%x", &high, &low) == 2) {
        relation->sn_high = high;
        relation->sn_low = low;
    }
}

}  // namespace session
}  // namespace kxsdk
