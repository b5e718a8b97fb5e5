// The snapshot camera's overlay, picture, versions, result parameters and
// display modes; the LED colours, the external device, the control mode and the
// light colour.
#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_module_requests.h"

namespace kxsdk {
namespace session {

namespace {

// Unsigned comparisons: a negative value is out of range.
bool AtMost(int value, unsigned int max) {
    // The cast lets one test cover both ends: with max 3, the value 3 passes, 4 fails, and -1
    // becomes 4294967295 and fails too.
    return static_cast<unsigned int>(value) <= max;
}

}  // namespace

// Common path of the setters in this file. The locked pointer keeps the device alive until
// PostCommon returns; a device that is already gone gives -1 with nothing sent. The caller has
// built the text by then, so range checks belong in the setter, ahead of this call.
int ParkingBusinessModule::Set(const char* path, const std::string& text) {
    auto device = device_.lock();
    if (!device)
        return -1;
    return PostCommon(*device, path, text);
}

// Upper limits are inclusive: 100 passes and 101 fails, while max_gain alone may reach 150. The
// null test stands first because the && chain then stops before any field is read.
bool ParkingBusinessModule::CheckVideoParam(const KX_VIDEO_PARAMETER* param) {
    return param != nullptr && param->brightness <= 100 && param->contrast <= 100 &&
           param->hue <= 100 && param->max_expose <= 100 && param->saturation <= 100 &&
           param->max_gain <= 150;
}

int ParkingBusinessModule::SetOsdCfg(const KX_OSD_CFG* cfg) {
    // Only a null pointer is refused here; the field values go to the converter as they are.
    if (cfg == nullptr)
        return -1;
    return Set(kAvsPath, CJsonConvert().SetOsdCfgText(cfg));
}

int ParkingBusinessModule::GetOsdCfg(KX_OSD_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    // Get runs the lambda before it returns, so capturing the bare pointer is enough and cfg need
    // only live for this call. If the device is gone or the post fails, the lambda never runs and
    // cfg keeps its contents.
    return Get(kAvsPath, CJsonConvert().GetOsdCfgText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseOsdCfgText(r, cfg, e);
               });
}

int ParkingBusinessModule::SetVideoParam(const KX_VIDEO_PARAMETER* param) {
    // CheckVideoParam also rejects null, so no separate pointer test is needed before the
    // converter uses param.
    if (!CheckVideoParam(param))
        return -1;
    return Set(kAvsPath, CJsonConvert().SetVideoParamText(param));
}

int ParkingBusinessModule::GetVideoParam(KX_VIDEO_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    // Reading applies no range check, unlike SetVideoParam: whatever the parser accepts reaches
    // the caller.
    return Get(kAvsPath, CJsonConvert().GetVideoParamText(),
               [param](const std::string& r, std::string& e) {
                   return CJsonConvert().praseVideoParamText(r, param, e);
               });
}

int ParkingBusinessModule::GetDeviceVersion(KX_DEVICE_VERSION* version) {
    if (version == nullptr)
        return -1;
    // Versions are read through kSysPath, not the kAvsPath of the picture settings around it.
    return Get(kSysPath, CJsonConvert().GetDeviceParamText(),
               [version](const std::string& r, std::string& e) {
                   return CJsonConvert().praseDeviceParamText(r, version, e);
               });
}

int ParkingBusinessModule::SetSnapImageQuality(int quality) {
    // Accepts the ten values 10, 20 and so on up to 100. For example 0 fails the first test, 110
    // the second, and 85 the third because 85 % 10 is 5.
    if (quality < 10 || !AtMost(quality, 100) || quality % 10 != 0)
        return -1;
    return Set(kAvsPath, CJsonConvert().SetSnapImageQualityText(quality));
}

int ParkingBusinessModule::GetSnapImageQuality(int* quality) {
    if (quality == nullptr)
        return -1;
    // GetSnapImageOverlayEnable and GetDetectOnLineEnable send this same query; only the parser
    // chosen in the lambda decides which value is taken from the reply.
    return Get(kAvsPath, CJsonConvert().GetResultParamText(),
               [quality](const std::string& r, std::string& e) {
                   return CJsonConvert().praseSnapImageQualityText(r, quality, e);
               });
}

int ParkingBusinessModule::SetSnapImageOverlayEnable(int osd, int area) {
    // Both switches travel in one request, so a caller who wants to change one must also supply
    // the value the other should have. Each must be 0 or 1, and one bad value stops both.
    if (!AtMost(osd, 1) || !AtMost(area, 1))
        return -1;
    return Set(kAvsPath, CJsonConvert().SetSnapImageOverlappSwitchText(osd, area));
}

int ParkingBusinessModule::GetSnapImageOverlayEnable(int* osd, int* area) {
    // Both outputs are required, even when the caller wants one of them, because the parser
    // receives both pointers.
    if (osd == nullptr || area == nullptr)
        return -1;
    return Get(kAvsPath, CJsonConvert().GetResultParamText(),
               [osd, area](const std::string& r, std::string& e) {
                   return CJsonConvert().praseSnapImageOverlappSwitchText(r, osd, area, e);
               });
}

int ParkingBusinessModule::SetDetectOnLineEnable(int enable) {
    // 0 and 1 pass; 2 or -1 returns -1 before a request is built.
    if (!AtMost(enable, 1))
        return -1;
    return Set(kAvsPath, CJsonConvert().SetDetectOnLineSwitchText(enable));
}

int ParkingBusinessModule::GetDetectOnLineEnable(int* enable) {
    if (enable == nullptr)
        return -1;
    return Get(kAvsPath, CJsonConvert().GetResultParamText(),
               [enable](const std::string& r, std::string& e) {
                   return CJsonConvert().praseDetectOnLineSwitchText(r, enable, e);
               });
}

int ParkingBusinessModule::SetSpecialSceneDisplay(int mode) {
    // Four modes are accepted, 0 to 3. This setting has its own query text, unlike the values read
    // with GetResultParamText.
    if (!AtMost(mode, 3))
        return -1;
    return Set(kAvsPath, CJsonConvert().SetSpecialSceneDisplayText(mode));
}

int ParkingBusinessModule::GetSpecialSceneDisplay(int* mode) {
    if (mode == nullptr)
        return -1;
    return Get(kAvsPath, CJsonConvert().GetSpecialSceneDisplayText(),
               [mode](const std::string& r, std::string& e) {
                   return CJsonConvert().praseSpecialSceneDisplayText(r, mode, e);
               });
}

int ParkingBusinessModule::SetSmallImageCapMode(int mode) {
    // Only modes 0 and 1 go out; the getter below does not repeat this limit on what the device
    // reports.
    if (!AtMost(mode, 1))
        return -1;
    return Set(kAvsPath, CJsonConvert().SetSmallImageCapModeText(mode));
}

int ParkingBusinessModule::GetSmallImageCapMode(int* mode) {
    if (mode == nullptr)
        return -1;
    return Get(kAvsPath, CJsonConvert().GetSmallImageCapModeText(),
               [mode](const std::string& r, std::string& e) {
                   return CJsonConvert().praseSmallImageCapModeText(r, mode, e);
               });
}

// ---- LED colours, external device, control mode, light colour -----------------------------

int ParkingBusinessModule::SetParkingColorCfg(const KX_PARKING_COLOR_CFG* cfg) {
    // The null test must come first, since || stops there and the later tests read through cfg.
    // The enable flag may be 0 or 1 and each colour 0 to 3; one value out of range refuses the
    // whole configuration, so nothing is partly applied from here.
    if (cfg == nullptr || cfg->externalcontrol_enable > 1 || cfg->parkingfreeledcolor > 3 ||
        cfg->parkingoccupyledcolor > 3)
        return -1;
    return Set(kBusPath, CJsonConvert().SetParkingColorCfgText(cfg));
}

int ParkingBusinessModule::GetParkingColorCfg(KX_PARKING_COLOR_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetParkingColorCfgText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseParkingColorCfgText(r, cfg, e);
               });
}

int ParkingBusinessModule::SetParkingExtDeviceCfg(const KX_PARKING_EXT_DEVICE_CFG* cfg) {
    // The address is checked even when ext_device_enable is 0, so switching the external device
    // off still needs a valid IP in the structure. strnlen limits the read to the field's size, so
    // an address that fills the field without a terminating NUL does not run into the following
    // member.
    if (cfg == nullptr || cfg->ext_device_enable > 1 ||
        !IsIP(std::string(cfg->ext_device_ip,
                          strnlen(cfg->ext_device_ip, sizeof(cfg->ext_device_ip)))))
        return -1;
    return Set("/http_request_message.php", CJsonConvert().SetParkingExtDeviceCfgText(cfg));
}

int ParkingBusinessModule::GetParkingExtDeviceCfg(KX_PARKING_EXT_DEVICE_CFG* cfg) {
    if (cfg == nullptr)
        return -1;
    // Must stay the same path as in SetParkingExtDeviceCfg; this pair does not go through the
    // kBusPath used by its neighbours.
    return Get("/http_request_message.php", CJsonConvert().GetParkingExtDeviceCfgText(),
               [cfg](const std::string& r, std::string& e) {
                   return CJsonConvert().praseParkingExtDeviceCfgText(r, cfg, e);
               });
}

int ParkingBusinessModule::SetControlMode(int mode) {
    // Control mode is 0 or 1; other values return -1 without contacting the device.
    if (!AtMost(mode, 1))
        return -1;
    return Set(kBusPath, CJsonConvert().SetControlModeText(mode));
}

int ParkingBusinessModule::GetControlMode(int* mode) {
    if (mode == nullptr)
        return -1;
    return Get(kBusPath, CJsonConvert().GetControlModeText(),
               [mode](const std::string& r, std::string& e) {
                   return CJsonConvert().praseControlModeText(r, mode, e);
               });
}

int ParkingBusinessModule::SetDeviceLightColor(int color) {
    // Eight colour values are accepted, 0 to 7, a wider range than the 0 to 3 of the LED colours
    // in SetParkingColorCfg.
    if (!AtMost(color, 7))
        return -1;
    return Set(kBusPath, CJsonConvert().SetDeviceLightColorText(color));
}

}  // namespace session
}  // namespace kxsdk
