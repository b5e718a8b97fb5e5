// A hardware-parameter module for tests of the exported functions: answers -1
// to everything except the few reads that tests script.
#pragma once

#include <cstring>
#include <string>

#include "session/base_hardware_param_module.h"

namespace kxtest {

class StubHardwareParamModule : public kxsdk::session::BaseHardwareParamModule {
  public:
    // Scripted reads: result, and the value written on 0.
    int frame_size_result = 0;
    int frame_size_index = 0;
    int frame_rate_result = 0;
    int frame_rate = 25;
    int encode_type_result = 0;
    int encode_type = 1;
    int http_info_result = 0;
    std::string http_address = "127.0.0.1";
    int http_port = 80;
    int http_info_calls = 0;

    int GetVideoFrameSizeIndex(int* index) override {
        if (frame_size_result == 0)
            *index = frame_size_index;
        return frame_size_result;
    }
    int GetVideoFrameRate(int* rate) override {
        if (frame_rate_result == 0)
            *rate = frame_rate;
        return frame_rate_result;
    }
    int GetVideoEncodeType(int* type) override {
        if (encode_type_result == 0)
            *type = encode_type;
        return encode_type_result;
    }
    // Copies the whole address, as the camera's module does.
    int GetHttpInfo(char* buffer, int* port) override {
        ++http_info_calls;
        if (http_info_result != 0)
            return http_info_result;
        std::memcpy(buffer, http_address.c_str(), http_address.size() + 1);
        *port = http_port;
        return 0;
    }

    int SetSerialParameter(int /*port*/, const KX_SERIAL_PARAMETER* /*param*/) override {
        return -1;
    }
    int GetSerialParameter(int /*port*/, KX_SERIAL_PARAMETER* /*param*/) override { return -1; }
    int GetRS485PushConfig(KX_RS485_Config* /*config*/) override { return -1; }
    int SetRS485PushConfig(KX_RS485_Config* /*config*/) override { return -1; }
    int DoAutoFocus() override { return -1; }
    int DoFastFocus() override { return -1; }
    int CtrlLens(KX_LENS_OPT /*operation*/) override { return -1; }
    int GetLEDLightStatus(int* /*state*/, int* /*level*/) override { return -1; }
    int SetLEDLightLevel(int /*level*/) override { return -1; }
    int GetLEDLightControlMode(KX_LED_CTRL* /*mode*/) override { return -1; }
    int SetLEDLightControlMode(KX_LED_CTRL /*mode*/) override { return -1; }
    int SetOsdParam(KX_LPRC_OSD_Param* /*param*/) override { return -1; }
    int GetOsdParam(KX_LPRC_OSD_Param* /*param*/) override { return -1; }
    int SetVideoFrameSizeIndex(int /*index*/) override { return -1; }
    int GetVideoFrameSizeIndexEx(int* /*index*/) override { return -1; }
    int SetVideoFrameSizeIndexEx(int /*index*/) override { return -1; }
    int SetVideoFrameRate(int /*rate*/) override { return -1; }
    int GetVideoCompressMode(int* /*mode*/) override { return -1; }
    int SetVideoCompressMode(int /*mode*/) override { return -1; }
    int GetVideoCBR(int* /*rate*/, int* /*option*/) override { return -1; }
    int SetVideoCBR(int /*rate*/) override { return -1; }
    int SetDrawMode(_KX_LPRC_DRAWMODE* /*mode*/) override { return -1; }
    int GetDrawMode(_KX_LPRC_DRAWMODE* /*mode*/) override { return -1; }
    int SetVideoEncodeType(int /*type*/) override { return -1; }
    int GetVideoVBR(int* /*quality*/) override { return -1; }
    int SetVideoVBR(int /*quality*/) override { return -1; }
    int GetVideoPara(int* /*a*/, int* /*b*/, int* /*c*/, int* /*d*/) override { return -1; }
    int SetVideoPara(int /*a*/, int /*b*/, int /*c*/, int /*d*/) override { return -1; }
    int GetFrequency(int* /*frequency*/) override { return -1; }
    int SetFrequency(int /*frequency*/) override { return -1; }
    int SetShutter(int /*shutter*/) override { return -1; }
    int GetShutter(int* /*shutter*/) override { return -1; }
    int SetFlip(int /*flip*/) override { return -1; }
    int GetFlip(int* /*flip*/) override { return -1; }
    int GetDenoise(int* /*mode*/, int* /*level*/) override { return -1; }
    int SetDenoise(int /*mode*/, int /*level*/) override { return -1; }
    int RGetEncodeParam(int /*stream*/, KX_LPRC_R_ENCODE_PARAM* /*param*/) override { return -1; }
    int RSet_Encode_Param(int /*stream*/, KX_LPRC_R_ENCODE_PARAM* /*param*/) override { return -1; }
    int RGet_Encode_Param_Property(KX_LPRC_R_ENCODE_PARAM_PROPERTY* /*property*/) override {
        return -1;
    }
    int RGet_Video_Param(KX_LPRC_R_VIDEO_PARAM* /*param*/) override { return -1; }
    int RSet_Video_Param(KX_LPRC_R_VIDEO_PARAM* /*param*/) override { return -1; }
    int XGet_RegistrationStatusParam(int* /*status*/) override { return -1; }
    int XSet_RegistrationParam(int /*param*/) override { return -1; }
    int XSet_ModelCheckStatus(int /*status*/, float /*a*/, float /*b*/) override { return -1; }
    int XGet_ModelCheckStatus(int* /*status*/) override { return -1; }
    int XSet_ImgModePrm(int /*a*/, int /*b*/, int /*c*/) override { return -1; }
    int XGet_ImgModePrm(int* /*a*/, int* /*b*/, int* /*c*/) override { return -1; }
    int CleanFlash() override { return -1; }
    int GetAlgResultParam(int* /*param*/) override { return -1; }
    int SetAlgResultParam(int /*param*/) override { return -1; }
    int GetLedCtrl(KX_LPRC_CTRL_PARAM* /*param*/) override { return -1; }
    int SetLedCtrl(KX_LPRC_CTRL_PARAM* /*param*/) override { return -1; }
    int XSet_OSDParam(KX_LPRC_OSD_Param* /*osd*/, KX_LPRC_REALTIME_SHOW_PARAM* /*show*/) override {
        return -1;
    }
    int XGet_OSDParam(KX_LPRC_OSD_Param* /*osd*/, KX_LPRC_REALTIME_SHOW_PARAM* /*show*/) override {
        return -1;
    }
    int SetDeviceName(const char* /*name*/) override { return -1; }
    int GetDeviceName(char* /*name*/) override { return -1; }
    int GetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* /*param*/) override { return -1; }
    int SetManuResultParam(tagKX_LPRC_MANU_PLATE_RESULT* /*param*/) override { return -1; }
    int SetRecycleControl(int /*enable*/) override { return -1; }
    int SetUserOsdParam(KX_LPRC_USER_OSD_PARAM* /*param*/) override { return -1; }
    int GetUserOsdParam(KX_LPRC_USER_OSD_PARAM* /*param*/) override { return -1; }
    int SetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* /*param*/) override { return -1; }
    int GetUserOsdParamEx(KX_LPRC_USER_OSD_EX_PARAM* /*param*/) override { return -1; }
    int ParaExport(int /*type*/, const char* /*a*/, const char* /*b*/) override { return -1; }
    int ParaImport(int /*type*/, const char* /*a*/, const char* /*b*/, const char* /*c*/,
                   int /*d*/) override {
        return -1;
    }
    int SetParaExportCallBack(ParaExportCallBack /*callback*/, void* /*user*/) override {
        return -1;
    }
    int GetEncodeProp(KX_LPRC_ENCODE_PROP* /*prop*/) override { return -1; }
    int GetLedProp(KX_LPRC_LED_PROP* /*prop*/) override { return -1; }
    int GetDeviceCapacity(KX_DEVICE_CAPACITY* /*capacity*/) override { return -1; }
    int GetHwInfoData(char* /*buffer*/, int /*size*/) override { return -1; }
    int GetFaceDeviceCapacity(KX_FACE_DEVICE_CAPACITY* /*capacity*/) override { return -1; }
    int SetCheckCleanParam(KX_CHECK_CLEAN_PARAM* /*param*/) override { return -1; }
};

}  // namespace kxtest
