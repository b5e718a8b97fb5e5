/*
 * Answers the hardware-parameter interface for a plain camera from constants, without contacting
 * the device. Three reads (frame-size index, frame rate and encode type) check their pointer and
 * write a fixed value; the two compress-mode calls return 0 and do nothing else; the remaining
 * methods return -1 and leave their arguments untouched. No method changes state or depends on an
 * earlier call, so calls may come in any order. A result of 0 from a read means its output was
 * filled, except for the compress mode.
 */
#include "session/camera_device/camera_hardware_param_module.h"

#include "session/camera_device/camera_device.h"

namespace kxsdk {
namespace session {

// The shared_ptr parameter is converted to a weak reference, so once the constructor returns the
// module adds nothing to the session's owner count.
CameraHardwareParamModule::CameraHardwareParamModule(std::shared_ptr<camera_device> session)
    : session_(session) {}

int CameraHardwareParamModule::SetSerialParameter(int /*port*/,
                                                  const KX_SERIAL_PARAMETER* /*param*/) {
    return -1;
}

// As with the other refused reads, the output keeps what the caller had in it; test the result
// before reading param.
int CameraHardwareParamModule::GetSerialParameter(int /*port*/, KX_SERIAL_PARAMETER* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::GetRS485PushConfig(KX_RS485_Config* /*config*/) {
    return -1;
}

int CameraHardwareParamModule::SetRS485PushConfig(KX_RS485_Config* /*config*/) {
    return -1;
}

int CameraHardwareParamModule::DoAutoFocus() {
    return -1;
}

int CameraHardwareParamModule::DoFastFocus() {
    return -1;
}

int CameraHardwareParamModule::CtrlLens(KX_LENS_OPT /*operation*/) {
    return -1;
}

int CameraHardwareParamModule::GetLEDLightStatus(int* /*state*/, int* /*level*/) {
    return -1;
}

int CameraHardwareParamModule::SetLEDLightLevel(int /*level*/) {
    return -1;
}

int CameraHardwareParamModule::GetLEDLightControlMode(KX_LED_CTRL* /*mode*/) {
    return -1;
}

int CameraHardwareParamModule::SetLEDLightControlMode(KX_LED_CTRL /*mode*/) {
    return -1;
}

int CameraHardwareParamModule::SetOsdParam(KX_LPRC_OSD_Param* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::GetOsdParam(KX_LPRC_OSD_Param* /*param*/) {
    return -1;
}

// A null pointer gives -1 and is not written through. Otherwise an index holding 0 becomes 3 and
// the result is 0.
int CameraHardwareParamModule::GetVideoFrameSizeIndex(int* index) {
    if (index == nullptr)
        return -1;
    *index = 3;
    return 0;
}

// Refusing the write keeps it in step with the read above, which would go on giving 3 whatever was
// set.
int CameraHardwareParamModule::SetVideoFrameSizeIndex(int /*index*/) {
    return -1;
}

// The Ex pair has no fixed answer: where GetVideoFrameSizeIndex gives 3, this returns -1 and
// writes nothing.
int CameraHardwareParamModule::GetVideoFrameSizeIndexEx(int* /*index*/) {
    return -1;
}

int CameraHardwareParamModule::SetVideoFrameSizeIndexEx(int /*index*/) {
    return -1;
}

// The rate is a constant, not a measurement: a valid pointer receives 25 even while the camera is
// disconnected.
int CameraHardwareParamModule::GetVideoFrameRate(int* rate) {
    if (rate == nullptr)
        return -1;
    *rate = 25;
    return 0;
}

int CameraHardwareParamModule::SetVideoFrameRate(int /*rate*/) {
    return -1;
}

// Reports 0 without writing mode, so a caller that starts with mode at 7 still reads 7 afterwards;
// set it before the call.
int CameraHardwareParamModule::GetVideoCompressMode(int* /*mode*/) {
    return 0;
}

// The 0 means accepted, not stored: the value is dropped, and no later read gives it back.
int CameraHardwareParamModule::SetVideoCompressMode(int /*mode*/) {
    return 0;
}

// Unlike the compress-mode pair, this read and its setter return -1, so a caller can tell that
// rate and option were not filled.
int CameraHardwareParamModule::GetVideoCBR(int* /*rate*/, int* /*option*/) {
    return -1;
}

int CameraHardwareParamModule::SetVideoCBR(int /*rate*/) {
    return -1;
}

int CameraHardwareParamModule::SetDrawMode(_KX_LPRC_DRAWMODE* /*mode*/) {
    return -1;
}

int CameraHardwareParamModule::GetDrawMode(_KX_LPRC_DRAWMODE* /*mode*/) {
    return -1;
}

// Same pattern as the frame rate: null gives -1, otherwise 1 is written. SetVideoEncodeType
// refuses its value, so the 1 cannot change at run time.
int CameraHardwareParamModule::GetVideoEncodeType(int* type) {
    if (type == nullptr)
        return -1;
    *type = 1;
    return 0;
}

int CameraHardwareParamModule::SetVideoEncodeType(int /*type*/) {
    return -1;
}

int CameraHardwareParamModule::GetVideoVBR(int* /*quality*/) {
    return -1;
}

int CameraHardwareParamModule::SetVideoVBR(int /*quality*/) {
    return -1;
}

int CameraHardwareParamModule::GetVideoPara(int* /*a*/, int* /*b*/, int* /*c*/, int* /*d*/) {
    return -1;
}

int CameraHardwareParamModule::SetVideoPara(int /*a*/, int /*b*/, int /*c*/, int /*d*/) {
    return -1;
}

int CameraHardwareParamModule::GetFrequency(int* /*frequency*/) {
    return -1;
}

int CameraHardwareParamModule::SetFrequency(int /*frequency*/) {
    return -1;
}

int CameraHardwareParamModule::SetShutter(int /*shutter*/) {
    return -1;
}

int CameraHardwareParamModule::GetShutter(int* /*shutter*/) {
    return -1;
}

int CameraHardwareParamModule::SetFlip(int /*flip*/) {
    return -1;
}

int CameraHardwareParamModule::GetFlip(int* /*flip*/) {
    return -1;
}

int CameraHardwareParamModule::GetDenoise(int* /*mode*/, int* /*level*/) {
    return -1;
}

int CameraHardwareParamModule::SetDenoise(int /*mode*/, int /*level*/) {
    return -1;
}

int CameraHardwareParamModule::RGetEncodeParam(int /*stream*/, KX_LPRC_R_ENCODE_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::RSet_Encode_Param(int /*stream*/,
                                                 KX_LPRC_R_ENCODE_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::RGet_Encode_Param_Property(
    KX_LPRC_R_ENCODE_PARAM_PROPERTY* /*property*/) {
    return -1;
}

int CameraHardwareParamModule::RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::XGet_RegistrationStatusParam(int* /*status*/) {
    return -1;
}

int CameraHardwareParamModule::XSet_RegistrationParam(int /*param*/) {
    return -1;
}

int CameraHardwareParamModule::XSet_ModelCheckStatus(int /*status*/, float /*a*/, float /*b*/) {
    return -1;
}

int CameraHardwareParamModule::XGet_ModelCheckStatus(int* /*status*/) {
    return -1;
}

int CameraHardwareParamModule::XSet_ImgModePrm(int /*a*/, int /*b*/, int /*c*/) {
    return -1;
}

int CameraHardwareParamModule::XGet_ImgModePrm(int* /*a*/, int* /*b*/, int* /*c*/) {
    return -1;
}

int CameraHardwareParamModule::CleanFlash() {
    return -1;
}

int CameraHardwareParamModule::GetAlgResultParam(int* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::SetAlgResultParam(int /*param*/) {
    return -1;
}

int CameraHardwareParamModule::GetLedCtrl(KX_LPRC_CTRL_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::SetLedCtrl(KX_LPRC_CTRL_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::XSet_OSDParam(KX_LPRC_OSD_Param* /*osd*/,
                                             KX_LPRC_REALTIME_SHOW_PARAM* /*show*/) {
    return -1;
}

int CameraHardwareParamModule::XGet_OSDParam(KX_LPRC_OSD_Param* /*osd*/,
                                             KX_LPRC_REALTIME_SHOW_PARAM* /*show*/) {
    return -1;
}

int CameraHardwareParamModule::SetDeviceName(const char* /*name*/) {
    return -1;
}

// Not even a terminating NUL is written, so name must not be read as a string after the -1 unless
// the caller filled it.
int CameraHardwareParamModule::GetDeviceName(char* /*name*/) {
    return -1;
}

int CameraHardwareParamModule::GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* /*param*/) {
    return -1;
}

// size is left as passed in, so after the -1 it does not give a length of data in buffer.
int CameraHardwareParamModule::GetHttpInfo(char* /*buffer*/, int* /*size*/) {
    return -1;
}

int CameraHardwareParamModule::SetRecycleControl(int /*enable*/) {
    return -1;
}

int CameraHardwareParamModule::SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* /*param*/) {
    return -1;
}

int CameraHardwareParamModule::GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* /*param*/) {
    return -1;
}

// The -1 is final: nothing is started here that could report a result later.
int CameraHardwareParamModule::ParaExport(int /*type*/, const char* /*a*/, const char* /*b*/) {
    return -1;
}

int CameraHardwareParamModule::ParaImport(int /*type*/, const char* /*a*/, const char* /*b*/,
                                          const char* /*c*/, int /*d*/) {
    return -1;
}

// The callback and the user pointer are not kept, so the caller need not keep user alive for this
// module.
int CameraHardwareParamModule::SetParaExportCallBack(ParaExportCallBack /*callback*/,
                                                     void* /*user*/) {
    return -1;
}

int CameraHardwareParamModule::GetEncodeProp(KX_LPRC_ENCODE_PROP* /*prop*/) {
    return -1;
}

int CameraHardwareParamModule::GetLedProp(KX_LPRC_LED_PROP* /*prop*/) {
    return -1;
}

// capacity is not cleared: a caller that goes by its fields without testing the result acts on
// leftover values.
int CameraHardwareParamModule::GetDeviceCapacity(KX_DEVICE_CAPACITY* /*capacity*/) {
    return -1;
}

int CameraHardwareParamModule::GetHwInfoData(char* /*buffer*/, int /*size*/) {
    return -1;
}

int CameraHardwareParamModule::GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* /*capacity*/) {
    return -1;
}

// A null param gives the same -1, since the pointer is not followed.
int CameraHardwareParamModule::SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* /*param*/) {
    return -1;
}
}  // namespace session
}  // namespace kxsdk
