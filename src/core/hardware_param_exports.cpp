// The camera's configuration functions: serial ports, video and picture
// settings, OSD, draw mode, device name, lens, LED, denoise and device
// information. Thin entries over the hardware-parameter module.
#include <cstdint>

#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/base_hardware_param_module.h"
#include "session/lpr_device/camera_access.h"
#include "session/lpr_device/lpr_face_module.h"

using kxsdk::core::FindConnected;
using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseHardwareParamModule;

namespace {

constexpr auto kHw = &BaseDevice::GetHardwareParamModule;
using Hw = BaseHardwareParamModule;

}  // namespace

extern "C" {

KX_API int KxLPRClient_SetSerialParameter(long handle, int port, const KX_SERIAL_PARAMETER* param) {
    return Forward(handle, kHw, &Hw::SetSerialParameter, port, param);
}

KX_API int KxLPRClient_GetSerialParameter(long handle, int port, KX_SERIAL_PARAMETER* param) {
    return Forward(handle, kHw, &Hw::GetSerialParameter, port, param);
}

KX_API int KxLPRClient_DoAutoFocus(long handle) {
    return Forward(handle, kHw, &Hw::DoAutoFocus);
}

KX_API int KxLPRClient_DoFastFocus(long handle) {
    return Forward(handle, kHw, &Hw::DoFastFocus);
}

// A C caller may pass any int for an enumeration: it is read as the int it is
// and handed on converted, never loaded as the enumeration type on the way.
KX_API int KxLPRClient_CtrlLens(long handle, KX_LENS_OPT operation) {
    const int32_t raw = kxsdk::session::access::EnumValue(operation);
    return WithModule(handle, kHw,
                      [raw](Hw& module) { return module.CtrlLens(static_cast<KX_LENS_OPT>(raw)); });
}

KX_API int KxLPRClient_GetLEDLightStatus(long handle, int* state, int* level) {
    const std::shared_ptr<BaseDevice> device = FindConnected(handle);
    if (!device)
        return -1;
    // Face cameras report their LED distance levels through their own module.
    if (device->GetDeviceKind() == 2) {
        const std::shared_ptr<kxsdk::session::LprFaceModule> face = device->GetLprFaceModule();
        return face ? face->GetLEDLightStatus(state, level) : -1;
    }
    const std::shared_ptr<Hw> module = device->GetHardwareParamModule();
    return module ? module->GetLEDLightStatus(state, level) : -1;
}

KX_API int KxLPRClient_SetLEDLightLevel(long handle, int level) {
    return Forward(handle, kHw, &Hw::SetLEDLightLevel, level);
}

KX_API int KxLPRClient_GetLEDLightControlMode(long handle, KX_LED_CTRL* mode) {
    return Forward(handle, kHw, &Hw::GetLEDLightControlMode, mode);
}

KX_API int KxLPRClient_SetLEDLightControlMode(long handle, KX_LED_CTRL mode) {
    const int32_t raw = kxsdk::session::access::EnumValue(mode);
    return WithModule(handle, kHw, [raw](Hw& module) {
        return module.SetLEDLightControlMode(static_cast<KX_LED_CTRL>(raw));
    });
}

KX_API int KxLPRClient_SetOsdParam(long handle, KX_LPRC_OSD_Param* param) {
    return Forward(handle, kHw, &Hw::SetOsdParam, param);
}

KX_API int KxLPRClient_GetOsdParam(long handle, KX_LPRC_OSD_Param* param) {
    return Forward(handle, kHw, &Hw::GetOsdParam, param);
}

KX_API int KxLPRClient_GetVideoFrameSizeIndex(long handle, int* index) {
    return Forward(handle, kHw, &Hw::GetVideoFrameSizeIndex, index);
}

KX_API int KxLPRClient_GetVideoFrameSize(long handle, int* width, int* height) {
    static const int kSizes[4][2] = {{704, 576}, {352, 288}, {1280, 720}, {1920, 1080}};
    return WithModule(handle, kHw, [&](Hw& module) {
        int index = -1;
        const int rc = module.GetVideoFrameSizeIndex(&index);
        if (rc != 0)
            return rc;
        if (static_cast<unsigned>(index) < 4u && width != nullptr && height != nullptr) {
            *width = kSizes[index][0];
            *height = kSizes[index][1];
        }
        return 0;
    });
}

KX_API int KxLPRClient_SetVideoFrameSizeIndex(long handle, int index) {
    return Forward(handle, kHw, &Hw::SetVideoFrameSizeIndex, index);
}

KX_API int KxLPRClient_GetVideoFrameSizeIndexEx(long handle, int* size) {
    return Forward(handle, kHw, &Hw::GetVideoFrameSizeIndexEx, size);
}

KX_API int KxLPRClient_SetVideoFrameSizeIndexEx(long handle, int size) {
    return Forward(handle, kHw, &Hw::SetVideoFrameSizeIndexEx, size);
}

KX_API int KxLPRClient_GetVideoFrameRate(long handle, int* rate) {
    return Forward(handle, kHw, &Hw::GetVideoFrameRate, rate);
}

KX_API int KxLPRClient_SetVideoFrameRate(long handle, int rate) {
    return Forward(handle, kHw, &Hw::SetVideoFrameRate, rate);
}

KX_API int KxLPRClient_GetVideoCompressMode(long handle, int* mode) {
    return Forward(handle, kHw, &Hw::GetVideoCompressMode, mode);
}

KX_API int KxLPRClient_SetVideoCompressMode(long handle, int mode) {
    return Forward(handle, kHw, &Hw::SetVideoCompressMode, mode);
}

KX_API int KxLPRClient_GetVideoCBR(long handle, int* rate, int* option) {
    return Forward(handle, kHw, &Hw::GetVideoCBR, rate, option);
}

KX_API int KxLPRClient_SetVideoCBR(long handle, int rate) {
    return Forward(handle, kHw, &Hw::SetVideoCBR, rate);
}

KX_API int KxLPRClient_SetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode) {
    return Forward(handle, kHw, &Hw::SetDrawMode, mode);
}

KX_API int KxLPRClient_GetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode) {
    return Forward(handle, kHw, &Hw::GetDrawMode, mode);
}

KX_API int KxLPRClient_GetVideoEncodeType(long handle, int* type) {
    return Forward(handle, kHw, &Hw::GetVideoEncodeType, type);
}

KX_API int KxLPRClient_SetVideoEncodeType(long handle, int type) {
    return Forward(handle, kHw, &Hw::SetVideoEncodeType, type);
}

KX_API int KxLPRClient_GetVideoVBR(long handle, int* quality) {
    return Forward(handle, kHw, &Hw::GetVideoVBR, quality);
}

KX_API int KxLPRClient_SetVideoVBR(long handle, int quality) {
    return Forward(handle, kHw, &Hw::SetVideoVBR, quality);
}

KX_API int KxLPRClient_GetVideoPara(long handle, int* brightness, int* contrast, int* saturation,
                                    int* sharpness) {
    return Forward(handle, kHw, &Hw::GetVideoPara, brightness, contrast, saturation, sharpness);
}

KX_API int KxLPRClient_SetVideoPara(long handle, int brightness, int contrast, int saturation,
                                    int sharpness) {
    return Forward(handle, kHw, &Hw::SetVideoPara, brightness, contrast, saturation, sharpness);
}

KX_API int KxLPRClient_GetFrequency(long handle, int* frequency) {
    return Forward(handle, kHw, &Hw::GetFrequency, frequency);
}

KX_API int KxLPRClient_SetFrequency(long handle, int frequency) {
    return Forward(handle, kHw, &Hw::SetFrequency, frequency);
}

KX_API int KxLPRClient_SetShutter(long handle, int shutter) {
    return Forward(handle, kHw, &Hw::SetShutter, shutter);
}

KX_API int KxLPRClient_GetShutter(long handle, int* shutter) {
    return Forward(handle, kHw, &Hw::GetShutter, shutter);
}

KX_API int KxLPRClient_SetFlip(long handle, int flip) {
    return Forward(handle, kHw, &Hw::SetFlip, flip);
}

KX_API int KxLPRClient_GetFlip(long handle, int* flip) {
    return Forward(handle, kHw, &Hw::GetFlip, flip);
}

KX_API int KxLPRClient_GetDenoise(long handle, int* mode, int* strength) {
    return Forward(handle, kHw, &Hw::GetDenoise, mode, strength);
}

KX_API int KxLPRClient_SetDenoise(long handle, int mode, int strength) {
    return Forward(handle, kHw, &Hw::SetDenoise, mode, strength);
}

KX_API int KxLPRClient_CleanFlash(long handle) {
    return Forward(handle, kHw, &Hw::CleanFlash);
}

KX_API int KxLPRClient_SetDeviceName(long handle, const char* name) {
    return Forward(handle, kHw, &Hw::SetDeviceName, name);
}

KX_API int KxLPRClient_GetDeviceName(long handle, char* name) {
    return Forward(handle, kHw, &Hw::GetDeviceName, name);
}

KX_API int KxLPRClient_SetRecycleControl(long handle, int control) {
    return Forward(handle, kHw, &Hw::SetRecycleControl, control);
}

KX_API int KxLPRClient_GetHwInfoData(long handle, char* buffer, int size) {
    return Forward(handle, kHw, &Hw::GetHwInfoData, buffer, size);
}

}  // extern "C"
