// Operations of the hardware-parameter module that this camera build does not
// offer yet: each answers -1 without a request.
#include "session/lpr_device/lpr_hardware_param_module.h"

namespace kxsdk {
namespace session {

// The parameter has no name because it is not read: the struct stays as the caller left it. Look
// at the return value before using its fields.
int LprHardwareParamModule::GetRS485PushConfig(KX_RS485_Config*) {
    return -1;
}
int LprHardwareParamModule::SetRS485PushConfig(KX_RS485_Config*) {
    return -1;
}
int LprHardwareParamModule::RGetEncodeParam(int, KX_LPRC_R_ENCODE_PARAM*) {
    return -1;
}
int LprHardwareParamModule::RSet_Encode_Param(int, KX_LPRC_R_ENCODE_PARAM*) {
    return -1;
}
int LprHardwareParamModule::RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY*) {
    return -1;
}
int LprHardwareParamModule::RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM*) {
    return -1;
}
int LprHardwareParamModule::RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM*) {
    return -1;
}
// The int behind the pointer is not written, so a variable the caller did not initialise is still
// uninitialised after the call.
int LprHardwareParamModule::XGet_RegistrationStatusParam(int*) {
    return -1;
}
int LprHardwareParamModule::XSet_RegistrationParam(int) {
    return -1;
}
int LprHardwareParamModule::XSet_ModelCheckStatus(int, float, float) {
    return -1;
}
int LprHardwareParamModule::XGet_ModelCheckStatus(int*) {
    return -1;
}
int LprHardwareParamModule::XSet_ImgModePrm(int, int, int) {
    return -1;
}
// None of the three values is written; -1 is the whole answer.
int LprHardwareParamModule::XGet_ImgModePrm(int*, int*, int*) {
    return -1;
}
int LprHardwareParamModule::GetAlgResultParam(int*) {
    return -1;
}
int LprHardwareParamModule::SetAlgResultParam(int) {
    return -1;
}
int LprHardwareParamModule::GetLedCtrl(KX_LPRC_CTRL_PARAM*) {
    return -1;
}
int LprHardwareParamModule::SetLedCtrl(KX_LPRC_CTRL_PARAM*) {
    return -1;
}
int LprHardwareParamModule::XSet_OSDParam(KX_LPRC_OSD_Param*, KX_LPRC_REALTIME_SHOW_PARAM*) {
    return -1;
}
int LprHardwareParamModule::XGet_OSDParam(KX_LPRC_OSD_Param*, KX_LPRC_REALTIME_SHOW_PARAM*) {
    return -1;
}
int LprHardwareParamModule::GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT*) {
    return -1;
}
int LprHardwareParamModule::SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT*) {
    return -1;
}
int LprHardwareParamModule::SetUserOsdParam(KX_LPRC_USER_OSD_PARAM*) {
    return -1;
}
int LprHardwareParamModule::GetUserOsdParam(KX_LPRC_USER_OSD_PARAM*) {
    return -1;
}
int LprHardwareParamModule::SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM*) {
    return -1;
}
int LprHardwareParamModule::GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM*) {
    return -1;
}
// Neither path is opened and the callback kept by SetParaExportCallBack is not called; the caller
// learns the outcome from -1 alone.
int LprHardwareParamModule::ParaExport(int, const char*, const char*) {
    return -1;
}
int LprHardwareParamModule::ParaImport(int, const char*, const char*, const char*, int) {
    return -1;
}
// Unlike its neighbours this one does its work and answers 0. Callback and user pointer are stored
// as a pair under export_mutex_, so code that takes the same mutex cannot see a new callback with
// the previous user pointer. A null callback is stored like any other and replaces the earlier
// one. Only the pointer to the user data is kept, so the object behind it stays the caller's.
int LprHardwareParamModule::SetParaExportCallBack(ParaExportCallBack callback, void* user) {
    common::MutexGuard guard(export_mutex_);
    export_.callback = callback;
    export_.user = user;
    return 0;
}
// Returns without reading the text, so export_ keeps its contents and no callback runs from here.
void LprHardwareParamModule::ParseParaExportResult(const char*, uint32_t) {}
int LprHardwareParamModule::GetEncodeProp(KX_LPRC_ENCODE_PROP*) {
    return -1;
}
int LprHardwareParamModule::GetLedProp(KX_LPRC_LED_PROP*) {
    return -1;
}
// The capacity struct is not filled in, not even with zeros.
int LprHardwareParamModule::GetDeviceCapacity(KX_DEVICE_CAPACITY*) {
    return -1;
}
int LprHardwareParamModule::GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY*) {
    return -1;
}
int LprHardwareParamModule::SetCheckCleanParam(KX_CHECK_CLEAN_PARAM*) {
    return -1;
}

}  // namespace session
}  // namespace kxsdk
