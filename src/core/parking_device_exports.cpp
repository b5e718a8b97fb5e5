// Parking-guidance snapshot camera, LED, server and beacon settings. Thin
// entries over the parking-business module.
#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/parking_device/parking_business_module.h"

using kxsdk::core::Forward;
using kxsdk::session::BaseDevice;
using Business = kxsdk::session::ParkingBusinessModule;

namespace {

// A pointer to a member function, not a module: Forward applies it to the session that belongs to
// the handle, so nothing about a session is stored here. The auto needs GetParkingBusinessModule
// to have one overload, or its type cannot be deduced.
constexpr auto kBusiness = &BaseDevice::GetParkingBusinessModule;

}  // namespace

// ---- video, OSD and snapshot ------------------------------------------------------------

int KxPGS_Sdk_SetOsdCfg(long handle, const KX_OSD_CFG* cfg) {
    // The pattern of all entries here: handle, module getter, operation, then the operation's
    // arguments in their own order. The result of Forward is returned as it is.
    return Forward(handle, kBusiness, &Business::SetOsdCfg, cfg);
}
int KxPGS_Sdk_GetOsdCfg(long handle, KX_OSD_CFG* cfg) {
    // The caller provides the structure that receives the answer, and should read it only after
    // checking the result.
    return Forward(handle, kBusiness, &Business::GetOsdCfg, cfg);
}
int KxPGS_Sdk_SetVideoParam(long handle, const KX_VIDEO_PARAMETER* param) {
    // The pointer is const on the way to the device and plain in the matching getter, so mixing up
    // the two operations would show at compile time.
    return Forward(handle, kBusiness, &Business::SetVideoParam, param);
}
int KxPGS_Sdk_GetVideoParam(long handle, KX_VIDEO_PARAMETER* param) {
    return Forward(handle, kBusiness, &Business::GetVideoParam, param);
}
int KxPGS_Sdk_GetDeviceVersion(long handle, KX_DEVICE_VERSION* version) {
    // Read only: this file has no setter for the version.
    return Forward(handle, kBusiness, &Business::GetDeviceVersion, version);
}
int KxPGS_Sdk_SetSnapImageQuality(long handle, int quality) {
    // The number is passed on as given; this layer applies no range.
    return Forward(handle, kBusiness, &Business::SetSnapImageQuality, quality);
}
int KxPGS_Sdk_GetSnapImageQuality(long handle, int* quality) {
    return Forward(handle, kBusiness, &Business::GetSnapImageQuality, quality);
}
int KxPGS_Sdk_SetSnapImageOverlayEnable(long handle, int osd, int area) {
    // osd and area have the same type, so swapping them would still compile. Their order has to
    // match that of the operation.
    return Forward(handle, kBusiness, &Business::SetSnapImageOverlayEnable, osd, area);
}
int KxPGS_Sdk_GetSnapImageOverlayEnable(long handle, int* osd, int* area) {
    // Both results come from one call, in the same order as in the setter: osd first, then area.
    return Forward(handle, kBusiness, &Business::GetSnapImageOverlayEnable, osd, area);
}
int KxPGS_Sdk_SetDetectOnLineEnable(long handle, int enable) {
    return Forward(handle, kBusiness, &Business::SetDetectOnLineEnable, enable);
}
int KxPGS_Sdk_GetDetectOnLineEnable(long handle, int* enable) {
    return Forward(handle, kBusiness, &Business::GetDetectOnLineEnable, enable);
}
int KxPGS_Sdk_SetSpecialSceneDisplay(long handle, int mode) {
    // mode is a plain int here, in the small image setting and in the control mode. Only the
    // operation named in the call keeps the three apart, so check that name when copying an entry.
    return Forward(handle, kBusiness, &Business::SetSpecialSceneDisplay, mode);
}
int KxPGS_Sdk_GetSpecialSceneDisplay(long handle, int* mode) {
    return Forward(handle, kBusiness, &Business::GetSpecialSceneDisplay, mode);
}
int KxPGS_Sdk_SetSmallImageCapMode(long handle, int mode) {
    // Takes the same kind of argument as the special scene entry above, but calls a different
    // operation.
    return Forward(handle, kBusiness, &Business::SetSmallImageCapMode, mode);
}
int KxPGS_Sdk_GetSmallImageCapMode(long handle, int* mode) {
    return Forward(handle, kBusiness, &Business::GetSmallImageCapMode, mode);
}

// ---- LED colours, external device, control mode --------------------------------------------

int KxPGS_Sdk_SetParkingColorCfg(long handle, const KX_PARKING_COLOR_CFG* cfg) {
    // The colours travel as one structure, unlike the single number of
    // KxPGS_Sdk_SetDeviceLightColor. To change one field and keep the rest, read the structure
    // first, edit it and write it back.
    return Forward(handle, kBusiness, &Business::SetParkingColorCfg, cfg);
}
int KxPGS_Sdk_GetParkingColorCfg(long handle, KX_PARKING_COLOR_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::GetParkingColorCfg, cfg);
}
int KxPGS_Sdk_SetParkingExtDeviceCfg(long handle, const KX_PARKING_EXT_DEVICE_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::SetParkingExtDeviceCfg, cfg);
}
int KxPGS_Sdk_GetParkingExtDeviceCfg(long handle, KX_PARKING_EXT_DEVICE_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::GetParkingExtDeviceCfg, cfg);
}
int KxPGS_Sdk_SetControlMode(long handle, int mode) {
    // Set and get use the same int type, so a value read by KxPGS_Sdk_GetControlMode can be handed
    // back unchanged.
    return Forward(handle, kBusiness, &Business::SetControlMode, mode);
}
int KxPGS_Sdk_GetControlMode(long handle, int* mode) {
    return Forward(handle, kBusiness, &Business::GetControlMode, mode);
}
int KxPGS_Sdk_SetDeviceLightColor(long handle, int color) {
    // A single int is sent and there is no matching getter in this file, so a caller that needs
    // the last value has to keep it.
    return Forward(handle, kBusiness, &Business::SetDeviceLightColor, color);
}

// ---- push server, heartbeat, TCP server -------------------------------------------------

int KxPGS_Sdk_SetHttpParam(long handle, const KX_HTTP_SERVER_PARAMETER* param) {
    // The structure stays the caller's: this entry only passes its address on.
    return Forward(handle, kBusiness, &Business::SetHttpParam, param);
}
int KxPGS_Sdk_GetHttpParam(long handle, KX_HTTP_SERVER_PARAMETER* param) {
    return Forward(handle, kBusiness, &Business::GetHttpParam, param);
}
int KxPGS_Sdk_SetHttpPlateRepeatCfg(long handle, const KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    // A configuration of its own, with its own type; setting the server parameters above does not
    // go through this call.
    return Forward(handle, kBusiness, &Business::SetHttpPlateRepeatCfg, cfg);
}
int KxPGS_Sdk_GetHttpPlateRepeatCfg(long handle, KX_HTTP_PLATE_REPEAT_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::GetHttpPlateRepeatCfg, cfg);
}
int KxPGS_Sdk_SetHttpHeartBeatCfg(long handle, const KX_HTTP_HEART_BEAT_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::SetHttpHeartBeatCfg, cfg);
}
int KxPGS_Sdk_GetHttpHeartBeatCfg(long handle, KX_HTTP_HEART_BEAT_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::GetHttpHeartBeatCfg, cfg);
}
int KxPGS_Sdk_SetTcpServerCfg(long handle, const KX_TCP_SERVER_CFG* cfg) {
    // Configures the connection, while its state is read by the separate status entry below.
    return Forward(handle, kBusiness, &Business::SetTcpServerCfg, cfg);
}
int KxPGS_Sdk_GetTcpServerCfg(long handle, KX_TCP_SERVER_CFG* cfg) {
    return Forward(handle, kBusiness, &Business::GetTcpServerCfg, cfg);
}
int KxPGS_Sdk_GetTcpServerConnectStatus(long handle, int* status) {
    // The outcome of the call and the connection status are two values: the first is returned, the
    // second goes to *status.
    return Forward(handle, kBusiness, &Business::GetTcpServerConnectStatus, status);
}

// ---- Bluetooth beacon ------------------------------------------------------------------------

int KxPGS_Sdk_SetIbcParamter(long handle, const KX_IBC_PARAMETER* param) {
    // The exported name is spelled Paramter while the operation is SetIbcParam. Callers link to
    // the exported spelling, so renaming it would break them.
    return Forward(handle, kBusiness, &Business::SetIbcParam, param);
}
int KxPGS_Sdk_GetIbcParamter(long handle, KX_IBC_PARAMETER* param) {
    return Forward(handle, kBusiness, &Business::GetIbcParam, param);
}
int KxPGS_Sdk_SetIbcBroper(long handle, int time) {
    // time goes on as a plain number without a conversion of units.
    return Forward(handle, kBusiness, &Business::SetIbcBroper, time);
}
int KxPGS_Sdk_GetIbcBroper(long handle, int* time) {
    return Forward(handle, kBusiness, &Business::GetIbcBroper, time);
}
int KxPGS_Sdk_SetIbcLaunchPower(long handle, int power) {
    // The launch power and the test power below have the same signature, so crossing the two
    // operations would compile without a warning.
    return Forward(handle, kBusiness, &Business::SetIbcLaunchPower, power);
}
int KxPGS_Sdk_GetIbcLaunchPower(long handle, int* power) {
    return Forward(handle, kBusiness, &Business::GetIbcLaunchPower, power);
}
int KxPGS_Sdk_SetIbcTestPower(long handle, int power) {
    // Calls its own operation, separate from the launch power one, with the value passed on as
    // given.
    return Forward(handle, kBusiness, &Business::SetIbcTestPower, power);
}
int KxPGS_Sdk_GetIbcTestPower(long handle, int* power) {
    return Forward(handle, kBusiness, &Business::GetIbcTestPower, power);
}
