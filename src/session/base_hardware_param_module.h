// Hardware, video, OSD and device parameters.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

// Each operation is pure virtual, so a device kind can create its module only once all of them are
// implemented. BaseDevice keeps the module in a shared_ptr slot that is empty until filled, and
// GetHardwareParamModule returns a copy of it: a caller has to test for null, and its copy keeps
// the module alive during the call.
class BaseHardwareParamModule {
  public:
    // Has to be spelled out, because the deleted copy constructor below stops the compiler from
    // supplying a default one.
    BaseHardwareParamModule() = default;
    virtual ~BaseHardwareParamModule() = default;
    BaseHardwareParamModule(const BaseHardwareParamModule&) = delete;
    BaseHardwareParamModule& operator=(const BaseHardwareParamModule&) = delete;

    // Declaration order decides the vtable slot on the usual ABIs. An operation inserted between
    // two others shifts the later ones, and a caller built against the old header would then reach
    // the wrong function.
    virtual int SetSerialParameter(int port, const KX_SERIAL_PARAMETER* param) = 0;
    virtual int GetSerialParameter(int port, KX_SERIAL_PARAMETER* param) = 0;
    virtual int GetRS485PushConfig(KX_RS485_Config* config) = 0;
    // The pointer is not const, unlike the one of SetSerialParameter, so a caller cannot pass a
    // const config and the signature lets an implementation write to it.
    virtual int SetRS485PushConfig(KX_RS485_Config* config) = 0;
    virtual int DoAutoFocus() = 0;
    virtual int DoFastFocus() = 0;
    virtual int CtrlLens(KX_LENS_OPT operation) = 0;
    virtual int GetLEDLightStatus(int* state, int* level) = 0;
    virtual int SetLEDLightLevel(int level) = 0;
    virtual int GetLEDLightControlMode(KX_LED_CTRL* mode) = 0;
    virtual int SetLEDLightControlMode(KX_LED_CTRL mode) = 0;
    virtual int SetOsdParam(KX_LPRC_OSD_Param* param) = 0;
    virtual int GetOsdParam(KX_LPRC_OSD_Param* param) = 0;
    virtual int GetVideoFrameSizeIndex(int* index) = 0;
    virtual int SetVideoFrameSizeIndex(int index) = 0;
    // Same signature as GetVideoFrameSizeIndex but a separate slot, so the compiler does not
    // notice when one is called in place of the other.
    virtual int GetVideoFrameSizeIndexEx(int* index) = 0;
    virtual int SetVideoFrameSizeIndexEx(int index) = 0;
    virtual int GetVideoFrameRate(int* rate) = 0;
    virtual int SetVideoFrameRate(int rate) = 0;
    virtual int GetVideoCompressMode(int* mode) = 0;
    virtual int SetVideoCompressMode(int mode) = 0;
    // Reads two values while SetVideoCBR takes only the rate, so writing back what was read does
    // not carry the option.
    virtual int GetVideoCBR(int* rate, int* option) = 0;
    virtual int SetVideoCBR(int rate) = 0;
    virtual int SetDrawMode(_KX_LPRC_DRAWMODE* mode) = 0;
    virtual int GetDrawMode(_KX_LPRC_DRAWMODE* mode) = 0;
    virtual int GetVideoEncodeType(int* type) = 0;
    virtual int SetVideoEncodeType(int type) = 0;
    virtual int GetVideoVBR(int* quality) = 0;
    virtual int SetVideoVBR(int quality) = 0;
    virtual int GetVideoPara(int* a, int* b, int* c, int* d) = 0;
    // Takes the values in the order in which GetVideoPara returns them. All four are int, so
    // swapped arguments still compile.
    virtual int SetVideoPara(int a, int b, int c, int d) = 0;
    virtual int GetFrequency(int* frequency) = 0;
    virtual int SetFrequency(int frequency) = 0;
    virtual int SetShutter(int shutter) = 0;
    virtual int GetShutter(int* shutter) = 0;
    virtual int SetFlip(int flip) = 0;
    virtual int GetFlip(int* flip) = 0;
    virtual int GetDenoise(int* mode, int* level) = 0;
    virtual int SetDenoise(int mode, int level) = 0;
    virtual int RGetEncodeParam(int stream, KX_LPRC_R_ENCODE_PARAM* param) = 0;
    virtual int RSet_Encode_Param(int stream, KX_LPRC_R_ENCODE_PARAM* param) = 0;
    virtual int RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY* property) = 0;
    virtual int RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) = 0;
    virtual int RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) = 0;
    virtual int XGet_RegistrationStatusParam(int* status) = 0;
    virtual int XSet_RegistrationParam(int param) = 0;
    // The two floats go in only here; XGet_ModelCheckStatus hands back the status alone.
    virtual int XSet_ModelCheckStatus(int status, float a, float b) = 0;
    virtual int XGet_ModelCheckStatus(int* status) = 0;
    virtual int XSet_ImgModePrm(int a, int b, int c) = 0;
    virtual int XGet_ImgModePrm(int* a, int* b, int* c) = 0;
    virtual int CleanFlash() = 0;
    virtual int GetAlgResultParam(int* param) = 0;
    virtual int SetAlgResultParam(int param) = 0;
    virtual int GetLedCtrl(KX_LPRC_CTRL_PARAM* param) = 0;
    virtual int SetLedCtrl(KX_LPRC_CTRL_PARAM* param) = 0;
    virtual int XSet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) = 0;
    virtual int XGet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) = 0;
    virtual int SetDeviceName(const char* name) = 0;
    // No size goes with the pointer, so the implementation cannot learn the room from the call;
    // the caller must provide enough for the longest name.
    virtual int GetDeviceName(char* name) = 0;
    virtual int GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) = 0;
    virtual int SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) = 0;
    // The size goes by pointer, so a length can be written back; GetHwInfoData takes it by value
    // and cannot do that.
    virtual int GetHttpInfo(char* buffer, int* size) = 0;
    virtual int SetRecycleControl(int enable) = 0;
    virtual int SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) = 0;
    virtual int GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) = 0;
    virtual int SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) = 0;
    virtual int GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) = 0;
    virtual int ParaExport(int type, const char* a, const char* b) = 0;
    virtual int ParaImport(int type, const char* a, const char* b, const char* c, int d) = 0;
    virtual int SetParaExportCallBack(ParaExportCallBack callback, void* user) = 0;
    virtual int GetEncodeProp(KX_LPRC_ENCODE_PROP* prop) = 0;
    virtual int GetLedProp(KX_LPRC_LED_PROP* prop) = 0;
    virtual int GetDeviceCapacity(KX_DEVICE_CAPACITY* capacity) = 0;
    virtual int GetHwInfoData(char* buffer, int size) = 0;
    virtual int GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* capacity) = 0;
    // Last slot of the interface: an operation added after it leaves the positions above
    // unchanged, though each implementation still has to define it.
    virtual int SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* param) = 0;
};

}  // namespace session
}  // namespace kxsdk
