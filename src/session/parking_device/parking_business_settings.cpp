// The setting families of a parking-guidance device: video, OSD and snapshot;
// push server, heartbeat and TCP server; the Bluetooth beacon; LED colours,
// external device and control mode. Each operation checks the caller's values,
// posts one command and judges the reply; nothing is kept in the module.
#include <cstring>
#include <string>

#include "common/string_helpers.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

namespace {

// A setting: 0 when the device accepted it.
int Set(const std::weak_ptr<parking_device>& weak, const char* path, const std::string& text) {
    // Locking the weak reference keeps the device alive until PostCommon returns, even if its last
    // other owner lets go meanwhile. An expired device gives -1 and nothing is sent; otherwise
    // PostCommon's own result is passed on unchanged. The callers build the text before this
    // point, so a conversion that can be refused must be judged by them.
    auto device = weak.lock();
    return device ? PostCommon(*device, path, text) : -1;
}

// A read: 0 when parse(convert, reply, error) accepted the reply.
template <typename Parse>
int Read(const std::weak_ptr<parking_device>& weak, const char* path, const std::string& text,
         Parse parse) {
    auto device = weak.lock();
    std::string reply, error;
    // An expired device and a failed exchange both end here, before the parser runs, so in either
    // case the caller's output structure is left untouched.
    if (!device || !PostFor(*device, path, text, reply))
        return -1;
    // The parser runs before Read returns, which is why the lambdas below may capture the caller's
    // output pointer by reference. Whatever text it leaves in error is dropped here: the caller
    // learns that the reply was refused, but not why.
    CJsonConvert convert;
    return parse(convert, reply, error) ? 0 : -1;
}

// The cast folds the lower bound into the upper one. With a 32-bit int, -1 becomes 4294967295 and
// fails every limit used in this module, so AtMost(3, 3) holds while AtMost(4, 3) and AtMost(-1,
// 3) do not.
bool AtMost(int value, unsigned limit) {
    return static_cast<unsigned>(value) <= limit;
}

using common::FieldText;

}  // namespace

// ---- video, OSD and snapshot -----------------------------------------------

bool ParkingBusinessModule::CheckVideoParam(const KX_VIDEO_PARAMETER* p) {
    // Reads through p at once, so the caller must have ruled out null. The gain may reach 150
    // while the other fields stop at 100, and one field out of range refuses the whole set: a
    // brightness of 101 means that no field is sent.
    return p->brightness <= 100 && p->contrast <= 100 && p->hue <= 100 && p->max_expose <= 100 &&
           p->saturation <= 100 && p->max_gain <= 150;
}

int ParkingBusinessModule::SetOsdCfg(const KX_OSD_CFG* cfg) {
    // Null is the one thing refused here; the fields themselves go to the converter without a
    // range test.
    if (cfg == nullptr)
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetOsdCfgText(cfg));
}

int ParkingBusinessModule::GetOsdCfg(KX_OSD_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    // The read goes to the same path as the setting, so the text alone tells the device which of
    // the two is meant. A query text and its parser belong together and have to be changed as a
    // pair.
    return Read(device_, kAvsPath, CJsonConvert().GetOsdCfgText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseOsdCfgText(r, cfg, e);
                });
}

int ParkingBusinessModule::SetVideoParam(const KX_VIDEO_PARAMETER* param) {
    // The null test has to come first, because CheckVideoParam dereferences its argument.
    if (param == nullptr || !CheckVideoParam(param))
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetVideoParamText(param));
}

int ParkingBusinessModule::GetVideoParam(KX_VIDEO_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    return Read(device_, kAvsPath, CJsonConvert().GetVideoParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseVideoParamText(r, param, e);
                });
}

int ParkingBusinessModule::GetDeviceVersion(KX_DEVICE_VERSION* version) {
    if (version == nullptr)
        return -1;
    // The version is asked for at kSysPath, unlike the video, OSD and snapshot operations around
    // it, which use kAvsPath.
    return Read(device_, kSysPath, CJsonConvert().GetDeviceParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseDeviceParamText(r, version, e);
                });
}

int ParkingBusinessModule::SetSnapImageQuality(int quality) {
    // Accepts 10, 20 and so on up to 100. 55 fails on the remainder, 0 on the lower bound. A
    // negative value such as -10 wraps to a huge unsigned number, passes the first test and is
    // caught by AtMost, so both bounds are needed.
    if (static_cast<unsigned>(quality) < 10 || !AtMost(quality, 100) || quality % 10 != 0)
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetSnapImageQualityText(quality));
}

int ParkingBusinessModule::GetSnapImageQuality(int* quality) {
    if (quality == nullptr)
        return -1;
    // The snapshot quality has no query of its own: GetResultParamText is also sent for the
    // overlay switches and the line-detection switch. Each reader picks its own values out of the
    // reply with its own parser, so a change to this query text affects all three.
    return Read(device_, kAvsPath, CJsonConvert().GetResultParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseSnapImageQualityText(r, quality, e);
                });
}

int ParkingBusinessModule::SetSnapImageOverlayEnable(int osd, int area) {
    // Both switches travel in one command. To change one and keep the other, a caller first reads
    // the pair with GetSnapImageOverlayEnable and passes the unchanged value back.
    if (!AtMost(osd, 1) || !AtMost(area, 1))
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetSnapImageOverlappSwitchText(osd, area));
}

int ParkingBusinessModule::GetSnapImageOverlayEnable(int* osd, int* area) {
    // Both outputs are required, even when the caller wants only one of them, since a single
    // parser call fills the two.
    if (osd == nullptr || area == nullptr)
        return -1;
    return Read(device_, kAvsPath, CJsonConvert().GetResultParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseSnapImageOverlappSwitchText(r, osd, area, e);
                });
}

int ParkingBusinessModule::SetDetectOnLineEnable(int enable) {
    if (!AtMost(enable, 1))
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetDetectOnLineSwitchText(enable));
}

int ParkingBusinessModule::GetDetectOnLineEnable(int* enable) {
    if (enable == nullptr)
        return -1;
    // Uses the shared result query again; only the parser tells this read from the quality and
    // overlay reads.
    return Read(device_, kAvsPath, CJsonConvert().GetResultParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseDetectOnLineSwitchText(r, enable, e);
                });
}

int ParkingBusinessModule::SetSpecialSceneDisplay(int mode) {
    // Four modes, 0 to 3, are let through; 4 or -1 returns -1 without a request.
    if (!AtMost(mode, 3))
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetSpecialSceneDisplayText(mode));
}

int ParkingBusinessModule::GetSpecialSceneDisplay(int* mode) {
    if (mode == nullptr)
        return -1;
    // Unlike the three switches above, the scene mode has its own query text, so it does not
    // depend on the shared result query.
    return Read(device_, kAvsPath, CJsonConvert().GetSpecialSceneDisplayText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseSpecialSceneDisplayText(r, mode, e);
                });
}

int ParkingBusinessModule::SetSmallImageCapMode(int mode) {
    if (!AtMost(mode, 1))
        return -1;
    return Set(device_, kAvsPath, CJsonConvert().SetSmallImageCapModeText(mode));
}

int ParkingBusinessModule::GetSmallImageCapMode(int* mode) {
    if (mode == nullptr)
        return -1;
    return Read(device_, kAvsPath, CJsonConvert().GetSmallImageCapModeText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseSmallImageCapModeText(r, mode, e);
                });
}

// ---- push server, heartbeat and TCP server ---------------------------------

bool ParkingBusinessModule::CheckHttpServerParam(const KX_HTTP_SERVER_PARAMETER* p) {
    // The null test leads the chain, so the later operands may read through p. The timeout must be
    // 1, 2 or 3, and the push path may not be empty. The address and path are tested whatever
    // push_enable holds, so switching the push off still takes a complete structure.
    return p != nullptr && IsIP(FieldText(p->server_addr)) && p->bigimage_enable <= 1 &&
           p->push_enable <= 1 && p->smallimage_enable <= 1 && p->timeout >= 1 && p->timeout <= 3 &&
           p->push_addr[0] != '\0';
}

bool ParkingBusinessModule::CheckHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* c) {
    // The casts make a negative value large instead of small: -1 becomes 65535 and fails the upper
    // bounds. The repeat time must lie between 60 and 600 inclusive, so 59 and 601 are refused,
    // and it is tested even when enable is 0. The caller rules out null.
    const auto enable = static_cast<uint16_t>(c->enable);
    const auto repeat = static_cast<uint16_t>(c->RepeatTime);
    return enable <= 1 && repeat >= 60 && repeat <= 600;
}

bool ParkingBusinessModule::CheckHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* c) {
    // As with the repeat time, a negative cycle wraps high and is refused. Cycles of 30 to 120
    // pass, both ends included, so 29 fails and 30 does not. The push path must hold at least one
    // character, whichever of the types 0 to 2 is chosen.
    const auto cycle = static_cast<uint16_t>(c->cycle);
    return c->type <= 2 && cycle >= 30 && cycle <= 120 && c->push_addr[0] != '\0';
}

bool ParkingBusinessModule::CheckTcpServerCfg(const KX_TCP_SERVER_CFG* c) {
    // This check tests for null itself, before it reads a field. The server address must pass IsIP
    // even when connect_enable is 0, so a caller that switches the connection off still supplies
    // one.
    return c != nullptr && IsIP(FieldText(c->server_ip)) && c->connect_enable <= 1;
}

int ParkingBusinessModule::SetHttpParam(const KX_HTTP_SERVER_PARAMETER* param) {
    if (param == nullptr || !CheckHttpServerParam(param))
        return -1;
    return Set(device_, kHttpPath, CJsonConvert().SetHttpParamText(param));
}

int ParkingBusinessModule::GetHttpParam(KX_HTTP_SERVER_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    return Read(device_, kHttpPath, CJsonConvert().GetHttpParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseHttpParamText(r, param, e);
                });
}

int ParkingBusinessModule::SetHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    // CheckHttpPlateRepeatCfg has no null test of its own, so the order of these two operands
    // matters.
    if (cfg == nullptr || !CheckHttpPlateRepeatCfg(cfg))
        return -1;
    // The push server, the plate repeat and the heartbeat settings share kHttpPath; the command
    // text alone keeps them apart.
    return Set(device_, kHttpPath, CJsonConvert().SetHttpPlateRepeatCfgText(cfg));
}

int ParkingBusinessModule::GetHttpPlateRepeatCfg(KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Read(device_, kHttpPath, CJsonConvert().GetHttpPlateRepeatCfgText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseHttpPlateRepeatCfgText(r, cfg, e);
                });
}

int ParkingBusinessModule::SetHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* cfg) {
    if (cfg == nullptr || !CheckHttpHeartBeatCfg(cfg))
        return -1;
    return Set(device_, kHttpPath, CJsonConvert().SetHeartBeatCfgText(cfg));
}

int ParkingBusinessModule::GetHttpHeartBeatCfg(KX_HTTP_HEART_BEAT_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Read(device_, kHttpPath, CJsonConvert().GetHeartBeatCfgText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseGetHeartBeatCfgText(r, cfg, e);
                });
}

int ParkingBusinessModule::SetTcpServerCfg(const KX_TCP_SERVER_CFG* cfg) {
    // No separate null test is needed, because CheckTcpServerCfg begins with one.
    if (!CheckTcpServerCfg(cfg))
        return -1;
    return Set(device_, kTcpPath, CJsonConvert().SetTcpServerText(cfg));
}

int ParkingBusinessModule::GetTcpServerCfg(KX_TCP_SERVER_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Read(device_, kTcpPath, CJsonConvert().GetTcpServerText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseTcpServerReplyText(r, cfg, e);
                });
}

int ParkingBusinessModule::GetTcpServerConnectStatus(int* status) {
    if (status == nullptr)
        return -1;
    // Asks for the state of the connection, not its configuration, on the same path as
    // GetTcpServerCfg. The two differ in query and parser, so a successful configuration read says
    // nothing about whether the server is connected.
    return Read(device_, kTcpPath, CJsonConvert().GetTcpServerStatusText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseTcpServerStatusReplyText(r, status, e);
                });
}

// ---- Bluetooth beacon -------------------------------------------------------

int ParkingBusinessModule::SetIbcParam(const KX_IBC_PARAMETER* param) {
    std::string text;
    // This converter can refuse its input, unlike the others here, which return the text directly.
    // It therefore reports through its result and fills text on the side. Its verdict has to be
    // tested before Set, or a refused structure would still lead to a post.
    if (param == nullptr || !CJsonConvert().SetIbcParamText(param, text))
        return -1;
    // The beacon operations go to kBusPath, as do the LED colour and control mode commands further
    // down.
    return Set(device_, kBusPath, text);
}

int ParkingBusinessModule::GetIbcParam(KX_IBC_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetIbcParamText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseIbcParamText(r, param, e);
                });
}

int ParkingBusinessModule::SetIbcBroper(int time) {
    return Set(device_, kBusPath, CJsonConvert().SetIbcBroperText(time));
}

int ParkingBusinessModule::GetIbcBroper(int* time) {
    if (time == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetIbcBroperText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseIbcBroperText(r, time, e);
                });
}

int ParkingBusinessModule::SetIbcLaunchPower(int power) {
    return Set(device_, kBusPath, CJsonConvert().SetIbcPowText(power));
}

int ParkingBusinessModule::GetIbcLaunchPower(int* power) {
    if (power == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetIbcPowText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseIbcPowText(r, power, e);
                });
}

int ParkingBusinessModule::SetIbcTestPower(int power) {
    // Test power and launch power are separate settings with their own command, query and parser;
    // writing or reading one does not stand in for the other.
    return Set(device_, kBusPath, CJsonConvert().SetIbcTestPowText(power));
}

int ParkingBusinessModule::GetIbcTestPower(int* power) {
    if (power == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetIbcTestPowText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseIbcTestPowText(r, power, e);
                });
}

// ---- LED colours, external device and control mode -------------------------

int ParkingBusinessModule::SetParkingColorCfg(const KX_PARKING_COLOR_CFG* cfg) {
    // Each LED colour is a number from 0 to 3 and the external control switch is 0 or 1. A colour
    // of 4 in either field refuses the whole structure, so the free and occupied colours are never
    // half applied from here.
    if (cfg == nullptr || cfg->externalcontrol_enable > 1 || cfg->parkingfreeledcolor > 3 ||
        cfg->parkingoccupyledcolor > 3)
        return -1;
    return Set(device_, kBusPath, CJsonConvert().SetParkingColorCfgText(cfg));
}

int ParkingBusinessModule::GetParkingColorCfg(KX_PARKING_COLOR_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetParkingColorCfgText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseParkingColorCfgText(r, cfg, e);
                });
}

int ParkingBusinessModule::SetParkingExtDeviceCfg(const KX_PARKING_EXT_DEVICE_CFG* cfg) {
    // The address is tested even when ext_device_enable is 0, so switching the external device off
    // still needs an address that passes IsIP.
    if (cfg == nullptr || cfg->ext_device_enable > 1 || !IsIP(FieldText(cfg->ext_device_ip)))
        return -1;
    // Posted to kHttpPath, although the rest of this section uses kBusPath. GetParkingExtDeviceCfg
    // must keep to the same path to read back what was set here.
    return Set(device_, kHttpPath, CJsonConvert().SetParkingExtDeviceCfgText(cfg));
}

int ParkingBusinessModule::GetParkingExtDeviceCfg(KX_PARKING_EXT_DEVICE_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Read(device_, kHttpPath, CJsonConvert().GetParkingExtDeviceCfgText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseParkingExtDeviceCfgText(r, cfg, e);
                });
}

int ParkingBusinessModule::SetControlMode(int mode) {
    // Two control modes exist here, 0 and 1; a value such as 2 is refused before the command text
    // is built.
    if (!AtMost(mode, 1))
        return -1;
    return Set(device_, kBusPath, CJsonConvert().SetControlModeText(mode));
}

int ParkingBusinessModule::GetControlMode(int* mode) {
    if (mode == nullptr)
        return -1;
    return Read(device_, kBusPath, CJsonConvert().GetControlModeText(),
                [&](CJsonConvert& c, const std::string& r, std::string& e) {
                    return c.praseControlModeText(r, mode, e);
                });
}

int ParkingBusinessModule::SetDeviceLightColor(int colour) {
    // Eight values, 0 to 7, are allowed, a wider range than the 0 to 3 of the colours in
    // SetParkingColorCfg. The two limits are independent and should not be merged into one
    // constant.
    if (!AtMost(colour, 7))
        return -1;
    return Set(device_, kBusPath, CJsonConvert().SetDeviceLightColorText(colour));
}

}  // namespace session
}  // namespace kxsdk
