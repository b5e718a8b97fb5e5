// The parking-guidance settings: video, OSD and snapshot; push server, heartbeat
// and TCP server; the Bluetooth beacon; LED colours, external device and control
// mode. Each finds the session, requires it connected and calls one operation of
// its parking-business module; and the operations without a session.
#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::Forward;
using kxsdk::session::BaseDevice;
using kxsdk::session::ParkingBusinessModule;

namespace {
// Names the getter through which Forward reaches the module. The unnamed namespace and constexpr
// keep it local to this source file, so other files can use the same name.
constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;
}  // namespace

// The try in front of the body covers all of it, including the argument passing. An exception must
// not run on into the program that uses the SDK, so each entry here turns one into a result.
int KxPGS_Sdk_SetOsdCfg(long handle, const KX_OSD_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetOsdCfg, cfg);
} catch (...) {
    // __func__ gives the name of the exported function, so the entry that failed can be told from
    // the others although the handlers look alike.
    return common::Escaped(__func__, -1);
}

// cfg is the caller's memory and receives the answer. After a result of -1 its content should not
// be relied on.
int KxPGS_Sdk_GetOsdCfg(long handle, KX_OSD_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetOsdCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// param is const: the caller's structure is only read. The getter below takes the same type, so
// settings can be read, edited and written back.
int KxPGS_Sdk_SetVideoParam(long handle, const KX_VIDEO_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetVideoParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetVideoParam(long handle, KX_VIDEO_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetVideoParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The version can only be read; there is no setter beside it.
int KxPGS_Sdk_GetDeviceVersion(long handle, KX_DEVICE_VERSION* version) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetDeviceVersion, version);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// quality is passed on unchecked by this layer, so a limit has to be looked for in the module's
// operation.
int KxPGS_Sdk_SetSnapImageQuality(long handle, int quality) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSnapImageQuality, quality);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The quality arrives through the pointer, while the return value tells only how the call went.
// The two must not be mixed up.
int KxPGS_Sdk_GetSnapImageQuality(long handle, int* quality) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSnapImageQuality, quality);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Two switches go out in one call. Both are ints, so the compiler would not notice a swap of osd
// and area.
int KxPGS_Sdk_SetSnapImageOverlayEnable(long handle, int osd, int area) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSnapImageOverlayEnable, osd, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Fills both values in one call. To change just one switch, read the pair first and send the other
// one back unchanged.
int KxPGS_Sdk_GetSnapImageOverlayEnable(long handle, int* osd, int* area) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSnapImageOverlayEnable, osd, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// enable is an int and not a bool, and its value goes on unchanged rather than being reduced to 0
// or 1.
int KxPGS_Sdk_SetDetectOnLineEnable(long handle, int enable) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetDetectOnLineEnable, enable);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetDetectOnLineEnable(long handle, int* enable) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetDetectOnLineEnable, enable);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The mode of this setting and those of the small image and control settings share the type int,
// so a number meant for one would be accepted by the others.
int KxPGS_Sdk_SetSpecialSceneDisplay(long handle, int mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSpecialSceneDisplay, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSpecialSceneDisplay(long handle, int* mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSpecialSceneDisplay, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Differs from the entries around it only in the operation it names, which is the part to check
// after copying one of them.
int KxPGS_Sdk_SetSmallImageCapMode(long handle, int mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetSmallImageCapMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetSmallImageCapMode(long handle, int* mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetSmallImageCapMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Needs an open handle. KxPGS_Sdk_RootSetPushAddr further down takes the same structure but
// addresses the device by its IP text.
int KxPGS_Sdk_SetHttpParam(long handle, const KX_HTTP_SERVER_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetHttpParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetHttpParam(long handle, KX_HTTP_SERVER_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetHttpParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Kept apart from KxPGS_Sdk_SetHttpParam with a structure of its own, so each of the two can be
// sent without the other.
int KxPGS_Sdk_SetHttpPlateRepeatCfg(long handle, const KX_HTTP_PLATE_REPEAT_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetHttpPlateRepeatCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetHttpPlateRepeatCfg(long handle, KX_HTTP_PLATE_REPEAT_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetHttpPlateRepeatCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The heartbeat has its own structure and call too; sending it does not include the server
// parameters.
int KxPGS_Sdk_SetHttpHeartBeatCfg(long handle, const KX_HTTP_HEART_BEAT_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetHttpHeartBeatCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetHttpHeartBeatCfg(long handle, KX_HTTP_HEART_BEAT_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetHttpHeartBeatCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// A result of this call speaks for the configuration only. Whether there is a connection is asked
// with KxPGS_Sdk_GetTcpServerConnectStatus.
int KxPGS_Sdk_SetTcpServerCfg(long handle, const KX_TCP_SERVER_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetTcpServerCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetTcpServerCfg(long handle, KX_TCP_SERVER_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetTcpServerCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Two levels of answer: the return value says whether the question got through, and *status holds
// what was answered.
int KxPGS_Sdk_GetTcpServerConnectStatus(long handle, int* status) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetTcpServerConnectStatus, status);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The export says Paramter and the operation SetIbcParam. Search for both spellings when following
// this call.
int KxPGS_Sdk_SetIbcParamter(long handle, const KX_IBC_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetIbcParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetIbcParamter(long handle, KX_IBC_PARAMETER* param) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetIbcParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The exported name and the operation share the spelling Broper. time is handed on without a
// conversion.
int KxPGS_Sdk_SetIbcBroper(long handle, int time) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetIbcBroper, time);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetIbcBroper(long handle, int* time) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetIbcBroper, time);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Launch power and test power are separate operations with equal signatures, so a mix-up would not
// be caught by the compiler.
int KxPGS_Sdk_SetIbcLaunchPower(long handle, int power) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetIbcLaunchPower, power);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetIbcLaunchPower(long handle, int* power) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetIbcLaunchPower, power);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Sends the test power through an operation of its own; the launch power is not part of this call.
int KxPGS_Sdk_SetIbcTestPower(long handle, int power) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetIbcTestPower, power);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetIbcTestPower(long handle, int* power) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetIbcTestPower, power);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Takes the whole colour structure. Fields that should stay as they are have to be read with the
// getter first, since a single field cannot be sent alone.
int KxPGS_Sdk_SetParkingColorCfg(long handle, const KX_PARKING_COLOR_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetParkingColorCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetParkingColorCfg(long handle, KX_PARKING_COLOR_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingColorCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The setter and getter share one structure type, which allows the same read, edit and write
// sequence.
int KxPGS_Sdk_SetParkingExtDeviceCfg(long handle, const KX_PARKING_EXT_DEVICE_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetParkingExtDeviceCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetParkingExtDeviceCfg(long handle, KX_PARKING_EXT_DEVICE_CFG* cfg) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetParkingExtDeviceCfg, cfg);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Unlike the structures above, the mode is one number and needs no reading beforehand.
int KxPGS_Sdk_SetControlMode(long handle, int mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetControlMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_GetControlMode(long handle, int* mode) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::GetControlMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Sends one colour number directly, without the colour structure, and has no getter beside it.
int KxPGS_Sdk_SetDeviceLightColor(long handle, int colour) try {
    return Forward(handle, kBusiness, &ParkingBusinessModule::SetDeviceLightColor, colour);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// ---- without a session ----------------------------------------------------

int KxPGS_Sdk_RootGetParkingStatus(const char* ip, KX_PARKING_STATUS* status) try {
    // A static operation: no handle, no session lookup and no check for a connection. The IP text
    // alone selects the device, so this works before KxPGS_Sdk_Open.
    return ParkingBusinessModule::RootGetParkingStatus(ip, status);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootSetPushAddr(const char* ip, const KX_HTTP_SERVER_PARAMETER* param) try {
    // Takes the same structure as KxPGS_Sdk_SetHttpParam but needs no open session.
    return ParkingBusinessModule::RootSetPushAddr(ip, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootSetDeviceDstNode(const char* ip, const KX_DEVICE_DST_NODE* nodes,
                                   unsigned int count) try {
    // The export speaks of DstNode while the operation is called RootSetDeviceRalete; both mean
    // this call. count must not exceed the number of entries behind nodes.
    return ParkingBusinessModule::RootSetDeviceRalete(ip, nodes, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootGetDeviceDstNode(const char* ip, KX_DEVICE_DST_NODE* nodes,
                                   unsigned int count) try {
    // count is passed by value, so the number of entries filled cannot come back through it. It
    // has to match the room the caller has provided in nodes.
    return ParkingBusinessModule::RootGetDeviceRalete(ip, nodes, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SetDeviceStatus(const char* ip, int frame_status) try {
    // The exported name lacks the Root of its neighbours, yet it belongs to them: it takes an IP
    // text and no handle.
    return ParkingBusinessModule::RootSetDeviceStatus(ip, frame_status);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootSetDeviceIp(KX_IP_CONFIG_PARAMTER* entries, unsigned int count) try {
    // There is no separate IP argument, so the entries have to carry what is needed to tell the
    // devices apart. They are not const, so the operation may write to them.
    return ParkingBusinessModule::RootSetDeviceIp(entries, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_RootOpenLight(int colour, unsigned short value) try {
    // The null filter is what sets this entry apart from KxPGS_Sdk_FilterOpenLight; both use the
    // same operation.
    return ParkingBusinessModule::RootFilterOpenLight(colour, value, nullptr);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_FilterOpenLight(int colour, unsigned short value, KX_DEVICE_FILTER_CFG* filter) try {
    // Passing a null filter here makes the same call as KxPGS_Sdk_RootOpenLight: with colour 2 and
    // value 500 both end in RootFilterOpenLight(2, 500, nullptr).
    return ParkingBusinessModule::RootFilterOpenLight(colour, value, filter);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SearchDevice(DeviceRelationCallBack callback, void* user,
                           unsigned int timeout_ms) try {
    // The search without a filter, made by passing null as the last argument. user is passed along
    // with the callback so that the caller can get back to its own data.
    return ParkingBusinessModule::SearchDevice(callback, user, timeout_ms, nullptr);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxPGS_Sdk_SearchFilterDevice(DeviceRelationCallBack callback, void* user,
                                 unsigned int timeout_ms, KX_DEVICE_FILTER_CFG* filter) try {
    // The same search with the caller's filter. A change to SearchDevice therefore affects both
    // entries, and a null filter here equals KxPGS_Sdk_SearchDevice.
    return ParkingBusinessModule::SearchDevice(callback, user, timeout_ms, filter);
} catch (...) {
    return common::Escaped(__func__, -1);
}
