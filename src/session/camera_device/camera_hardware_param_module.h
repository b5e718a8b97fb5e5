// The hardware-parameter module of a video camera. The camera offers none of
// these settings over its channel: nothing is ever sent. A few reads give the
// fixed description of its video stream; everything else is "not supported".
#pragma once

#include <memory>

#include "session/base_hardware_param_module.h"

namespace kxsdk {
namespace session {

class camera_device;

// Lets a session supply the whole hardware interface although it has no such settings.
// GeneratorModule makes the module and stores it in the session's hardware_param_module_. The
// object has no state besides session_, so two calls with the same arguments give the same result,
// and calls from several threads do not affect one another as long as their output pointers
// differ.
class CameraHardwareParamModule : public BaseHardwareParamModule {
  public:
    // explicit keeps a session pointer from turning into a module unnoticed. The session must
    // already be owned by a shared_ptr, which GeneratorModule obtains with shared_from_this().
    explicit CameraHardwareParamModule(std::shared_ptr<camera_device> session);
    ~CameraHardwareParamModule() override = default;

    // Fixed answers: frame-size index 3, 25 frames per second, encode type 1; the
    // compress mode reads and writes as 0 without a value. All others: -1.
    int SetSerialParameter(int port, const KX_SERIAL_PARAMETER* param) override;
    // On -1 param is left as it was, so a caller that displays the settings needs its own
    // defaults.
    int GetSerialParameter(int port, KX_SERIAL_PARAMETER* param) override;
    int GetRS485PushConfig(KX_RS485_Config* config) override;
    int SetRS485PushConfig(KX_RS485_Config* config) override;
    int DoAutoFocus() override;
    int DoFastFocus() override;
    int CtrlLens(KX_LENS_OPT operation) override;
    int GetLEDLightStatus(int* state, int* level) override;
    int SetLEDLightLevel(int level) override;
    int GetLEDLightControlMode(KX_LED_CTRL* mode) override;
    int SetLEDLightControlMode(KX_LED_CTRL mode) override;
    int SetOsdParam(KX_LPRC_OSD_Param* param) override;
    int GetOsdParam(KX_LPRC_OSD_Param* param) override;
    // index must not be null, or the result is -1. With int i = 0, a call on &i returns 0 and
    // leaves i at 3.
    int GetVideoFrameSizeIndex(int* index) override;
    int SetVideoFrameSizeIndex(int index) override;
    int GetVideoFrameSizeIndexEx(int* index) override;
    int SetVideoFrameSizeIndexEx(int index) override;
    int GetVideoFrameRate(int* rate) override;
    int SetVideoFrameRate(int rate) override;
    // A result of 0 does not show that mode was filled: initialise it first.
    int GetVideoCompressMode(int* mode) override;
    // Returns 0 for any value, negative ones included, and has no effect.
    int SetVideoCompressMode(int mode) override;
    int GetVideoCBR(int* rate, int* option) override;
    int SetVideoCBR(int rate) override;
    int SetDrawMode(_KX_LPRC_DRAWMODE* mode) override;
    int GetDrawMode(_KX_LPRC_DRAWMODE* mode) override;
    // One of the three reads that fill their output; a valid pointer receives 1.
    int GetVideoEncodeType(int* type) override;
    int SetVideoEncodeType(int type) override;
    int GetVideoVBR(int* quality) override;
    int SetVideoVBR(int quality) override;
    int GetVideoPara(int* a, int* b, int* c, int* d) override;
    int SetVideoPara(int a, int b, int c, int d) override;
    int GetFrequency(int* frequency) override;
    int SetFrequency(int frequency) override;
    int SetShutter(int shutter) override;
    int GetShutter(int* shutter) override;
    int SetFlip(int flip) override;
    int GetFlip(int* flip) override;
    int GetDenoise(int* mode, int* level) override;
    int SetDenoise(int mode, int level) override;
    int RGetEncodeParam(int stream, KX_LPRC_R_ENCODE_PARAM* param) override;
    int RSet_Encode_Param(int stream, KX_LPRC_R_ENCODE_PARAM* param) override;
    int RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY* property) override;
    int RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) override;
    int RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) override;
    int XGet_RegistrationStatusParam(int* status) override;
    int XSet_RegistrationParam(int param) override;
    int XSet_ModelCheckStatus(int status, float a, float b) override;
    int XGet_ModelCheckStatus(int* status) override;
    int XSet_ImgModePrm(int a, int b, int c) override;
    int XGet_ImgModePrm(int* a, int* b, int* c) override;
    int CleanFlash() override;
    int GetAlgResultParam(int* param) override;
    int SetAlgResultParam(int param) override;
    int GetLedCtrl(KX_LPRC_CTRL_PARAM* param) override;
    int SetLedCtrl(KX_LPRC_CTRL_PARAM* param) override;
    int XSet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) override;
    int XGet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) override;
    int SetDeviceName(const char* name) override;
    // There is no size argument, and none is needed here because name is not written.
    int GetDeviceName(char* name) override;
    int GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) override;
    int SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) override;
    int GetHttpInfo(char* buffer, int* size) override;
    int SetRecycleControl(int enable) override;
    int SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) override;
    int GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) override;
    int SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) override;
    int GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) override;
    int ParaExport(int type, const char* a, const char* b) override;
    int ParaImport(int type, const char* a, const char* b, const char* c, int d) override;
    // The callback is not stored, so this class never runs it.
    int SetParaExportCallBack(ParaExportCallBack callback, void* user) override;
    int GetEncodeProp(KX_LPRC_ENCODE_PROP* prop) override;
    int GetLedProp(KX_LPRC_LED_PROP* prop) override;
    // A result of -1 means that nothing was reported, not that the camera has zero capacity.
    int GetDeviceCapacity(KX_DEVICE_CAPACITY* capacity) override;
    int GetHwInfoData(char* buffer, int size) override;
    int GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* capacity) override;
    int SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* param) override;
    // This device kind has no parameter-export push.
    bool ParseParaExportResult(const char* /*data*/, unsigned /*length*/) { return true; }

  private:
    // Weak because the session holds this module through hardware_param_module_: a shared_ptr here
    // would close a cycle, so that neither object is destroyed and the session's destructor never
    // releases its handle.
    std::weak_ptr<camera_device> session_;
};

}  // namespace session
}  // namespace kxsdk
