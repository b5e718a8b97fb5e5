// The camera's configuration functions: serial ports, video and picture
// settings, OSD, draw mode, device name, lens, LED, denoise and device
// information. Thin entries over the hardware-parameter module.
#include <cstdint>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/base_hardware_param_module.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/features/lpr_face_module.h"

using kxsdk::core::FindConnected;
using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseHardwareParamModule;

namespace {

// Selects the module for nearly all entries below. Its type, a getter returning a shared pointer
// to BaseHardwareParamModule, is what lets Forward deduce the module class, so the getter must not
// be overloaded. A session whose getter returns an empty pointer makes the entry return -1 without
// calling an operation.
constexpr auto kHw = &BaseDevice::GetHardwareParamModule;
using Hw = BaseHardwareParamModule;

}  // namespace

extern "C" {

// The entries in this block have C linkage, so their names cannot be overloaded; a variant needs a
// name of its own, as the Ex functions have. The const on param also guards the pairing: a const
// pointer would not convert to the non-const one a reading operation needs.
KX_API int KxLPRClient_SetSerialParameter(long handle, int port,
                                          const KX_SERIAL_PARAMETER* param) try {
    return Forward(handle, kHw, &Hw::SetSerialParameter, port, param);
} catch (...) {
    // The function try block covers the whole body, including the session lookup and the module
    // call. An exception ends here and does not unwind into the caller, which may be C code
    // without any handling for it.
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetSerialParameter(long handle, int port, KX_SERIAL_PARAMETER* param) try {
    return Forward(handle, kHw, &Hw::GetSerialParameter, port, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The result is whatever the module's operation returns, converted to int. Forward adds only its
// own -1 for a handle that is unknown or not connected, or a session without this module, so a
// caller cannot tell such a -1 from one returned by the operation.
KX_API int KxLPRClient_DoAutoFocus(long handle) try {
    return Forward(handle, kHw, &Hw::DoAutoFocus);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_DoFastFocus(long handle) try {
    return Forward(handle, kHw, &Hw::DoFastFocus);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// A C caller may pass any int for an enumeration: it is read as the int it is
// and handed on converted, never loaded as the enumeration type on the way.
KX_API int KxLPRClient_CtrlLens(long handle, KX_LENS_OPT operation) try {
    const int32_t raw = kxsdk::session::access::EnumValue(operation);
    // Forward would pass the enumeration object itself along and load it at the member call.
    // Capturing the int by value and casting it inside the lambda keeps the conversion at the last
    // step.
    return WithModule(handle, kHw,
                      [raw](Hw& module) { return module.CtrlLens(static_cast<KX_LENS_OPT>(raw)); });
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The module depends on the device kind, so this entry cannot use Forward with one fixed getter.
// It repeats the same steps by hand: find the connected session, take the module, call it, and
// return -1 when either is absent.
KX_API int KxLPRClient_GetLEDLightStatus(long handle, int* state, int* level) try {
    const std::shared_ptr<BaseDevice> device = FindConnected(handle);
    if (!device)
        return -1;
    // Face cameras report their LED distance levels through their own module.
    if (device->GetDeviceKind() == 2) {
        // The local shared pointer keeps the face module alive until its call returns, as
        // WithModule does for the other entries. A device of kind 2 without a face module gets -1;
        // it does not fall back to the hardware module.
        const std::shared_ptr<kxsdk::session::LprFaceModule> face = device->GetLprFaceModule();
        return face ? face->GetLEDLightStatus(state, level) : -1;
    }
    const std::shared_ptr<Hw> module = device->GetHardwareParamModule();
    return module ? module->GetLEDLightStatus(state, level) : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// There is no branch on the device kind here, unlike in GetLEDLightStatus: the level goes to the
// hardware module for every session.
KX_API int KxLPRClient_SetLEDLightLevel(long handle, int level) try {
    return Forward(handle, kHw, &Hw::SetLEDLightLevel, level);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetLEDLightControlMode(long handle, KX_LED_CTRL* mode) try {
    return Forward(handle, kHw, &Hw::GetLEDLightControlMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetLEDLightControlMode(long handle, KX_LED_CTRL mode) try {
    // Read as a plain int for the same reason as in CtrlLens, so a number that is no enumerator is
    // carried to the module unchanged; no range check is made here.
    const int32_t raw = kxsdk::session::access::EnumValue(mode);
    return WithModule(handle, kHw, [raw](Hw& module) {
        return module.SetLEDLightControlMode(static_cast<KX_LED_CTRL>(raw));
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetOsdParam(long handle, KX_LPRC_OSD_Param* param) try {
    return Forward(handle, kHw, &Hw::SetOsdParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Uses the same structure type as SetOsdParam, so exchanging the two operations would compile and
// reverse the direction of the call.
KX_API int KxLPRClient_GetOsdParam(long handle, KX_LPRC_OSD_Param* param) try {
    return Forward(handle, kHw, &Hw::GetOsdParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetVideoFrameSizeIndex(long handle, int* index) try {
    return Forward(handle, kHw, &Hw::GetVideoFrameSizeIndex, index);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Turns the frame size index into pixels with a fixed table: the module is asked for the index,
// and the matching row gives width and height. Index 2, for example, yields 1280 and 720. The
// table belongs to the index of GetVideoFrameSizeIndex; values of the Ex functions are not looked
// up in it.
KX_API int KxLPRClient_GetVideoFrameSize(long handle, int* width, int* height) try {
    static const int kSizes[4][2] = {{704, 576}, {352, 288}, {1280, 720}, {1920, 1080}};
    return WithModule(handle, kHw, [&](Hw& module) {
        // Starts outside the table, so if the module reports success without writing an index, no
        // row is chosen.
        int index = -1;
        const int rc = module.GetVideoFrameSizeIndex(&index);
        // A failed query returns the module's code as it is, and width and height keep the
        // caller's values.
        if (rc != 0)
            return rc;
        // The cast folds both bounds into one test: -1 becomes 4294967295 and fails, as does 4,
        // while 0 to 3 pass. Both pointers must be non-null for either to be written. For an index
        // outside the table, or a null pointer, the call still returns 0 and leaves the outputs
        // alone, so a caller can preset them to notice this.
        if (static_cast<unsigned>(index) < 4u && width != nullptr && height != nullptr) {
            *width = kSizes[index][0];
            *height = kSizes[index][1];
        }
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoFrameSizeIndex(long handle, int index) try {
    return Forward(handle, kHw, &Hw::SetVideoFrameSizeIndex, index);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Calls a separate module operation and hands its value on untranslated. Do not mix it with the
// plain index: nothing in this entry converts between the two.
KX_API int KxLPRClient_GetVideoFrameSizeIndexEx(long handle, int* size) try {
    return Forward(handle, kHw, &Hw::GetVideoFrameSizeIndexEx, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoFrameSizeIndexEx(long handle, int size) try {
    return Forward(handle, kHw, &Hw::SetVideoFrameSizeIndexEx, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetVideoFrameRate(long handle, int* rate) try {
    return Forward(handle, kHw, &Hw::GetVideoFrameRate, rate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoFrameRate(long handle, int rate) try {
    return Forward(handle, kHw, &Hw::SetVideoFrameRate, rate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetVideoCompressMode(long handle, int* mode) try {
    return Forward(handle, kHw, &Hw::GetVideoCompressMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoCompressMode(long handle, int mode) try {
    return Forward(handle, kHw, &Hw::SetVideoCompressMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Reads two values, while SetVideoCBR takes only the rate; the option cannot be changed through
// this pair.
KX_API int KxLPRClient_GetVideoCBR(long handle, int* rate, int* option) try {
    return Forward(handle, kHw, &Hw::GetVideoCBR, rate, option);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoCBR(long handle, int rate) try {
    return Forward(handle, kHw, &Hw::SetVideoCBR, rate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode) try {
    return Forward(handle, kHw, &Hw::SetDrawMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode) try {
    return Forward(handle, kHw, &Hw::GetDrawMode, mode);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetVideoEncodeType(long handle, int* type) try {
    return Forward(handle, kHw, &Hw::GetVideoEncodeType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoEncodeType(long handle, int type) try {
    return Forward(handle, kHw, &Hw::SetVideoEncodeType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetVideoVBR(long handle, int* quality) try {
    return Forward(handle, kHw, &Hw::GetVideoVBR, quality);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoVBR(long handle, int quality) try {
    return Forward(handle, kHw, &Hw::SetVideoVBR, quality);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// All four pointers have the same type, so the order brightness, contrast, saturation, sharpness
// is the only thing that binds each output to its meaning. SetVideoPara uses the same order, which
// lets a caller read the four values, change one and write them back.
KX_API int KxLPRClient_GetVideoPara(long handle, int* brightness, int* contrast, int* saturation,
                                    int* sharpness) try {
    return Forward(handle, kHw, &Hw::GetVideoPara, brightness, contrast, saturation, sharpness);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetVideoPara(long handle, int brightness, int contrast, int saturation,
                                    int sharpness) try {
    // Passed by position: a call with 50, 40, 30, 20 sets brightness 50, contrast 40, saturation
    // 30 and sharpness 20. A swapped pair here would compile and silently exchange two settings.
    return Forward(handle, kHw, &Hw::SetVideoPara, brightness, contrast, saturation, sharpness);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetFrequency(long handle, int* frequency) try {
    return Forward(handle, kHw, &Hw::GetFrequency, frequency);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetFrequency(long handle, int frequency) try {
    return Forward(handle, kHw, &Hw::SetFrequency, frequency);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetShutter(long handle, int shutter) try {
    return Forward(handle, kHw, &Hw::SetShutter, shutter);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetShutter(long handle, int* shutter) try {
    return Forward(handle, kHw, &Hw::GetShutter, shutter);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetFlip(long handle, int flip) try {
    return Forward(handle, kHw, &Hw::SetFlip, flip);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetFlip(long handle, int* flip) try {
    return Forward(handle, kHw, &Hw::GetFlip, flip);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The order is mode first, then strength, the same as in SetDenoise; both are ints, so the
// compiler does not catch a swap.
KX_API int KxLPRClient_GetDenoise(long handle, int* mode, int* strength) try {
    return Forward(handle, kHw, &Hw::GetDenoise, mode, strength);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetDenoise(long handle, int mode, int strength) try {
    return Forward(handle, kHw, &Hw::SetDenoise, mode, strength);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_CleanFlash(long handle) try {
    return Forward(handle, kHw, &Hw::CleanFlash);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetDeviceName(long handle, const char* name) try {
    return Forward(handle, kHw, &Hw::SetDeviceName, name);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The signature carries no buffer length, so the caller must supply room for the longest name the
// module can write, including its terminator. GetHwInfoData differs in that it passes the caller's
// size on to the module.
KX_API int KxLPRClient_GetDeviceName(long handle, char* name) try {
    return Forward(handle, kHw, &Hw::GetDeviceName, name);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetRecycleControl(long handle, int control) try {
    return Forward(handle, kHw, &Hw::SetRecycleControl, control);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetHwInfoData(long handle, char* buffer, int size) try {
    return Forward(handle, kHw, &Hw::GetHwInfoData, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The stream number selects which encoder settings are meant and goes to the module unchecked by
// this entry. The reading operation is spelled RGetEncodeParam in the module, while the writing
// one keeps the underscores of its export.
KX_API int KxLPRClient_RGet_Encode_Param(long handle, int stream,
                                         KX_LPRC_R_ENCODE_PARAM* param) try {
    return Forward(handle, kHw, &Hw::RGetEncodeParam, stream, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_RSet_Encode_Param(long handle, int stream,
                                         KX_LPRC_R_ENCODE_PARAM* param) try {
    return Forward(handle, kHw, &Hw::RSet_Encode_Param, stream, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Takes no stream number, unlike the encode parameter calls above, so the answer is asked for the
// session as a whole.
KX_API int KxLPRClient_RGet_Encode_Param_Property(long handle,
                                                  KX_LPRC_R_ENCODE_PARAM_PROPERTY* property) try {
    return Forward(handle, kHw, &Hw::RGet_Encode_Param_Property, property);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_RGet_Video_Param(long handle, KX_LPRC_R_VIDEO_PARAM* param) try {
    return Forward(handle, kHw, &Hw::RGet_Video_Param, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_RSet_Video_Param(long handle, KX_LPRC_R_VIDEO_PARAM* param) try {
    return Forward(handle, kHw, &Hw::RSet_Video_Param, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_XGet_RegistrationStatusParam(long handle, int* status) try {
    return Forward(handle, kHw, &Hw::XGet_RegistrationStatusParam, status);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_XSet_RegistrationParam(long handle, int request) try {
    return Forward(handle, kHw, &Hw::XSet_RegistrationParam, request);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Arithmetic types convert implicitly, so swapping the int with a float, or the two floats, would
// compile. Keep distance, deltax, error_ratio in the order the module expects.
KX_API int KxLPRClient_XSet_ModelCheckStatus(long handle, int distance, float deltax,
                                             float error_ratio) try {
    return Forward(handle, kHw, &Hw::XSet_ModelCheckStatus, distance, deltax, error_ratio);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_XGet_ModelCheckStatus(long handle, int* status) try {
    return Forward(handle, kHw, &Hw::XGet_ModelCheckStatus, status);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Three ints in a row: the order image_mode, small_image, deep_image must match both the operation
// and XGet_ImgModePrm, so that values read can be written back unchanged.
KX_API int KxLPRClient_XSet_ImgModePrm(long handle, int image_mode, int small_image,
                                       int deep_image) try {
    return Forward(handle, kHw, &Hw::XSet_ImgModePrm, image_mode, small_image, deep_image);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_XGet_ImgModePrm(long handle, int* image_mode, int* small_image,
                                       int* deep_image) try {
    return Forward(handle, kHw, &Hw::XGet_ImgModePrm, image_mode, small_image, deep_image);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetAlgResultParam(long handle, int* reco_dis) try {
    return Forward(handle, kHw, &Hw::GetAlgResultParam, reco_dis);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetAlgResultParam(long handle, int reco_dis) try {
    return Forward(handle, kHw, &Hw::SetAlgResultParam, reco_dis);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetLedCtrl(long handle, KX_LPRC_CTRL_PARAM* param) try {
    return Forward(handle, kHw, &Hw::GetLedCtrl, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetLedCtrl(long handle, KX_LPRC_CTRL_PARAM* param) try {
    return Forward(handle, kHw, &Hw::SetLedCtrl, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Takes the same OSD structure as SetOsdParam plus a second one. The two pointers have different
// types, so swapping them would not compile, but exchanging the XSet and XGet operations would.
KX_API int KxLPRClient_XSet_OSDParam(long handle, KX_LPRC_OSD_Param* osd,
                                     KX_LPRC_REALTIME_SHOW_PARAM* show) try {
    return Forward(handle, kHw, &Hw::XSet_OSDParam, osd, show);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_XGet_OSDParam(long handle, KX_LPRC_OSD_Param* osd,
                                     KX_LPRC_REALTIME_SHOW_PARAM* show) try {
    return Forward(handle, kHw, &Hw::XGet_OSDParam, osd, show);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetUserOsdParam(long handle, KX_LPRC_USER_OSD_PARAM* param) try {
    return Forward(handle, kHw, &Hw::SetUserOsdParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetUserOsdParam(long handle, KX_LPRC_USER_OSD_PARAM* param) try {
    return Forward(handle, kHw, &Hw::GetUserOsdParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Works on its own structure type, so a parameter block filled by GetUserOsdParam cannot be passed
// here; pair this entry with GetUserOsdParamEx.
KX_API int KxLPRClient_SetUserOsdParamEx(long handle, KX_LPRC_USER_OSD_EX_PARAM* param) try {
    return Forward(handle, kHw, &Hw::SetUserOsdParamEx, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetUserOsdParamEx(long handle, KX_LPRC_USER_OSD_EX_PARAM* param) try {
    return Forward(handle, kHw, &Hw::GetUserOsdParamEx, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetRS485PushConfig(long handle, KX_RS485_Config* config) try {
    return Forward(handle, kHw, &Hw::GetRS485PushConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetRS485PushConfig(long handle, KX_RS485_Config* config) try {
    return Forward(handle, kHw, &Hw::SetRS485PushConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// text and password are both plain character pointers, told apart by position only. They are
// passed on as given, without a copy or a null check in this entry.
KX_API int KxLPRClient_ParaExport(long handle, int level, const char* text,
                                  const char* password) try {
    return Forward(handle, kHw, &Hw::ParaExport, level, text, password);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Begins with the same level, text and password as ParaExport, followed by the parameter data. The
// length is the caller's own figure and is not compared with the data here, so it must describe
// the bytes that parameters points to.
KX_API int KxLPRClient_ParaImport(long handle, int level, const char* text, const char* password,
                                  const char* parameters, int length) try {
    return Forward(handle, kHw, &Hw::ParaImport, level, text, password, parameters, length);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetParaExportCallBack(long handle, ParaExportCallBack callback,
                                             void* user) try {
    // Forward can be used for this setter because its result converts to int, and the caller
    // receives that result. The callback setters of the face module go through WithModule and
    // return a fixed 0 instead.
    return Forward(handle, kHw, &Hw::SetParaExportCallBack, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

}  // extern "C"
