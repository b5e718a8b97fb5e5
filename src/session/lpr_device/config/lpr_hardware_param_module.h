// The hardware-parameter module of an LPR camera session: serial ports, video
// and picture settings, OSD, draw mode, device name, lens, LED, denoise, the
// JSON configuration of encoding, video, LED and OSD, and parameter export and
// import. Every operation turns one call into one device request on the
// caller's thread; the module keeps no state between requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/mutex.h"
#include "session/base_hardware_param_module.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprHardwareParamModule;

// Receives the "para_export" pushes for its module.
class LprParaExportObserver : public ModuleObserver<LprHardwareParamModule> {
  public:
    explicit LprParaExportObserver(LprHardwareParamModule* module)
        : ModuleObserver("para_export", module) {}

  protected:
    void Handle(LprHardwareParamModule& module, const char* body, uint32_t length) override;
};

class LprHardwareParamModule : public BaseHardwareParamModule {
  public:
    explicit LprHardwareParamModule(std::shared_ptr<lpr_device> session);
    ~LprHardwareParamModule() override;

    int SetSerialParameter(int port, const KX_SERIAL_PARAMETER* param) override;
    int GetSerialParameter(int port, KX_SERIAL_PARAMETER* param) override;
    int GetRS485PushConfig(KX_RS485_Config* config) override;
    int SetRS485PushConfig(KX_RS485_Config* config) override;
    // Kind 1: the camera's answer; otherwise 0 once the command is written.
    int DoAutoFocus() override;
    int DoFastFocus() override;
    int CtrlLens(KX_LENS_OPT operation) override;
    int GetLEDLightStatus(int* state, int* level) override;
    int SetLEDLightLevel(int level) override;
    int GetLEDLightControlMode(KX_LED_CTRL* mode) override;
    int SetLEDLightControlMode(KX_LED_CTRL mode) override;
    int SetOsdParam(KX_LPRC_OSD_Param* param) override;
    int GetOsdParam(KX_LPRC_OSD_Param* param) override;
    int GetVideoFrameSizeIndex(int* index) override;
    int SetVideoFrameSizeIndex(int index) override;
    int GetVideoFrameSizeIndexEx(int* index) override;
    int SetVideoFrameSizeIndexEx(int index) override;
    int GetVideoFrameRate(int* rate) override;
    int SetVideoFrameRate(int rate) override;
    int GetVideoCompressMode(int* mode) override;
    int SetVideoCompressMode(int mode) override;
    int GetVideoCBR(int* rate, int* option) override;
    int SetVideoCBR(int rate) override;
    int SetDrawMode(_KX_LPRC_DRAWMODE* mode) override;
    int GetDrawMode(_KX_LPRC_DRAWMODE* mode) override;
    int GetVideoEncodeType(int* type) override;
    int SetVideoEncodeType(int type) override;
    int GetVideoVBR(int* quality) override;
    int SetVideoVBR(int quality) override;
    int GetVideoPara(int* brightness, int* contrast, int* saturation, int* sharpness) override;
    int SetVideoPara(int brightness, int contrast, int saturation, int sharpness) override;
    int GetFrequency(int* frequency) override;
    int SetFrequency(int frequency) override;
    int SetShutter(int shutter) override;
    int GetShutter(int* shutter) override;
    int SetFlip(int flip) override;
    int GetFlip(int* flip) override;
    int GetDenoise(int* mode, int* strength) override;
    int SetDenoise(int mode, int strength) override;
    int RGetEncodeParam(int stream, KX_LPRC_R_ENCODE_PARAM* param) override;
    int RSet_Encode_Param(int stream, KX_LPRC_R_ENCODE_PARAM* param) override;
    int RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY* property) override;
    int RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) override;
    int RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* param) override;
    int XGet_RegistrationStatusParam(int* status) override;
    int XSet_RegistrationParam(int request) override;
    int XSet_ModelCheckStatus(int distance, float deltax, float error_ratio) override;
    int XGet_ModelCheckStatus(int* status) override;
    int XSet_ImgModePrm(int image_mode, int small_image, int deep_image) override;
    int XGet_ImgModePrm(int* image_mode, int* small_image, int* deep_image) override;
    // Succeeds on status 200 alone: the camera answers this one without "OK".
    int CleanFlash() override;
    int GetAlgResultParam(int* reco_dis) override;
    int SetAlgResultParam(int reco_dis) override;
    int GetLedCtrl(KX_LPRC_CTRL_PARAM* param) override;
    int SetLedCtrl(KX_LPRC_CTRL_PARAM* param) override;
    int XSet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) override;
    int XGet_OSDParam(KX_LPRC_OSD_Param* osd, KX_LPRC_REALTIME_SHOW_PARAM* show) override;
    int SetDeviceName(const char* name) override;
    // name holds 256 bytes: at most 255 bytes of the name and a NUL are written.
    int GetDeviceName(char* name) override;
    int GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) override;
    int SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* param) override;
    // No request: the session's address (at most 31 bytes and a NUL) and port.
    int GetHttpInfo(char* address, int* port) override;
    int SetRecycleControl(int control) override;
    int SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) override;
    int GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* param) override;
    int SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) override;
    int GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* param) override;
    int ParaExport(int level, const char* text, const char* password) override;
    int ParaImport(int level, const char* text, const char* password, const char* parameters,
                   int length) override;
    int SetParaExportCallBack(ParaExportCallBack callback, void* user) override;
    int GetEncodeProp(KX_LPRC_ENCODE_PROP* prop) override;
    int GetLedProp(KX_LPRC_LED_PROP* prop) override;
    int GetDeviceCapacity(KX_DEVICE_CAPACITY* capacity) override;
    // The reply's length; -2 when it does not fit with its NUL; -1.
    int GetHwInfoData(char* buffer, int size) override;
    int GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* capacity) override;
    int SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* param) override;

    // One "para_export" push (event-loop thread).
    void ParseParaExportResult(const char* body, uint32_t length);
    std::shared_ptr<lpr_device> LockSession() { return device_.lock(); }

  private:
    struct ExportCallback {
        ParaExportCallBack callback = nullptr;
        void* user = nullptr;
    };

    std::weak_ptr<lpr_device> device_;
    common::Mutex export_mutex_;  // the callback and its user value change as one pair
    ExportCallback export_;
    std::shared_ptr<LprParaExportObserver> para_export_observer_;
};

}  // namespace session
}  // namespace kxsdk
