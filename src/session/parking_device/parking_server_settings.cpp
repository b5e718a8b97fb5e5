// The servers a device talks to on its own, and its Bluetooth beacon.
#include <arpa/inet.h>

#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_module_requests.h"

namespace kxsdk {
namespace session {

namespace {

constexpr char kHttpPath[] = "/http_request_message.php";
constexpr char kTcpPath[] = "/tcp_request_message.php";

// Reads a fixed-size field up to its first zero byte, or whole when it has none, so a completely
// filled field is never read past its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

bool ParkingBusinessModule::IsIP(const std::string& text) {
    return inet_addr(text.c_str()) != INADDR_NONE;
}

// The null test must stay first, since the rest dereferences param. The three switches may be 0 or
// 1, the timeout 1 to 3, and the push address must not be empty. RootSetPushAddr applies this same
// check to its sessionless request.
bool ParkingBusinessModule::CheckHttpServerParam(const KX_HTTP_SERVER_PARAMETER* param) {
    return param != nullptr && IsIP(FieldText(param->server_addr)) && param->bigimage_enable <= 1 &&
           param->push_enable <= 1 && param->smallimage_enable <= 1 && param->timeout >= 1 &&
           param->timeout <= 3 && param->push_addr[0] != '\0';
}

// Both ends are included: 60 and 600 pass, 59 and 601 do not. The range applies even when enable
// is 0, so switching the feature off still needs a valid RepeatTime.
bool ParkingBusinessModule::CheckHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    return cfg != nullptr && cfg->enable <= 1 && cfg->RepeatTime >= 60 && cfg->RepeatTime <= 600;
}

// Allows types 0 to 2 and a cycle from 30 to 120, both ends included. The push address is required
// whatever the type.
bool ParkingBusinessModule::CheckHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* cfg) {
    return cfg != nullptr && cfg->type <= 2 && cfg->cycle >= 30 && cfg->cycle <= 120 &&
           cfg->push_addr[0] != '\0';
}

// The server address must parse even when connect_enable is 0.
bool ParkingBusinessModule::CheckTcpServerCfg(const KX_TCP_SERVER_CFG* cfg) {
    return cfg != nullptr && IsIP(FieldText(cfg->server_ip)) && cfg->connect_enable <= 1;
}

// Validation comes before the text is built, so a refused structure causes no traffic.
int ParkingBusinessModule::SetHttpParam(const KX_HTTP_SERVER_PARAMETER* param) {
    if (!CheckHttpServerParam(param))
        return -1;
    return Set(kHttpPath, CJsonConvert().SetHttpParamText(param));
}

int ParkingBusinessModule::GetHttpParam(KX_HTTP_SERVER_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    // Get is given the request text and a parser for the reply. The lambda holds only the caller's
    // pointer, so the structure must stay valid until the parser has run.
    return Get(kHttpPath, CJsonConvert().GetHttpParamText(),
               [param](const std::string& r, std::string& e) {
                   return CJsonConvert().praseHttpParamText(r, param, e);
               });
}

// The range check also covers null, which is why no separate pointer test stands here.
int ParkingBusinessModule::SetHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    if (!CheckHttpPlateRepeatCfg(cfg))
        return -1;
    return Set(kHttpPath, CJsonConvert().SetHttpPlateRepeatCfgText(cfg));
}

int ParkingBusinessModule::GetHttpPlateRepeatCfg(KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Get(kHttpPath, CJsonConvert().GetHttpPlateRepeatCfgText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseHttpPlateRepeatCfgText(r, cfg, e);
               });
}

int ParkingBusinessModule::SetHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* cfg) {
    if (!CheckHttpHeartBeatCfg(cfg))
        return -1;
    return Set(kHttpPath, CJsonConvert().SetHeartBeatCfgText(cfg));
}

// The pointer is tested before the request goes out, so nothing is asked of the device when there
// is nowhere to put the answer.
int ParkingBusinessModule::GetHttpHeartBeatCfg(KX_HTTP_HEART_BEAT_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Get(kHttpPath, CJsonConvert().GetHeartBeatCfgText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseGetHeartBeatCfgText(r, cfg, e);
               });
}

int ParkingBusinessModule::SetTcpServerCfg(const KX_TCP_SERVER_CFG* cfg) {
    if (!CheckTcpServerCfg(cfg))
        return -1;
    return Set(kTcpPath, CJsonConvert().SetTcpServerText(cfg));
}

int ParkingBusinessModule::GetTcpServerCfg(KX_TCP_SERVER_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    // The TCP settings have their own path; sending this text to the HTTP one would address a
    // different command family.
    return Get(kTcpPath, CJsonConvert().GetTcpServerText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseTcpServerReplyText(r, cfg, e);
               });
}

// Reads the state of the connection, not its settings: the request and the parser differ from
// those of GetTcpServerCfg, and the result is a single int.
int ParkingBusinessModule::GetTcpServerConnectStatus(int* status) {
    if (status == nullptr)
        return -1;
    return Get(kTcpPath, CJsonConvert().GetTcpServerStatusText(),
               [status](const std::string& r, std::string& e) {
                   return CJsonConvert().praseTcpServerStatusReplyText(r, status, e);
               });
}

// ---- beacon -------------------------------------------------------------------------------

int ParkingBusinessModule::SetIbcParam(const KX_IBC_PARAMETER* param) {
    // This encoder can refuse its input, so it reports by bool and fills text through a parameter.
    // The null test runs first, and nothing is sent when either fails.
    std::string text;
    if (param == nullptr || !CJsonConvert().SetIbcParamText(param, text))
        return -1;
    return Set(kBusPath, text);
}

int ParkingBusinessModule::GetIbcParam(KX_IBC_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetIbcParamText(),
               [param](const std::string& r, std::string& e) {
                   return CJsonConvert().praseIbcParamText(r, param, e);
               });
}

// The value goes to the encoder without a range check here; the same holds for the two power
// setters below.
int ParkingBusinessModule::SetIbcBroper(int time) {
    return Set(kBusPath, CJsonConvert().SetIbcBroperText(time));
}

int ParkingBusinessModule::GetIbcBroper(int* time) {
    if (time == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetIbcBroperText(),
               [time](const std::string& r, std::string& e) {
                   return CJsonConvert().praseIbcBroperText(r, time, e);
               });
}

int ParkingBusinessModule::SetIbcLaunchPower(int power) {
    return Set(kBusPath, CJsonConvert().SetIbcPowText(power));
}

// Launch power and test power are read through separate request and parser pairs, so the two must
// not be mixed.
int ParkingBusinessModule::GetIbcLaunchPower(int* power) {
    if (power == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetIbcPowText(),
               [power](const std::string& r, std::string& e) {
                   return CJsonConvert().praseIbcPowText(r, power, e);
               });
}

int ParkingBusinessModule::SetIbcTestPower(int power) {
    return Set(kBusPath, CJsonConvert().SetIbcTestPowText(power));
}

int ParkingBusinessModule::GetIbcTestPower(int* power) {
    if (power == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetIbcTestPowText(),
               [power](const std::string& r, std::string& e) {
                   return CJsonConvert().praseIbcTestPowText(r, power, e);
               });
}

}  // namespace session
}  // namespace kxsdk
