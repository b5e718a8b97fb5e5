// Configuration blocks by code: one door to the blocks that have no exported
// function of their own. Each code names one record of an exact size (a few
// take "at least") and reaches one operation.
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/exception_guard.h"
#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/base_hardware_param_module.h"
#include "session/base_store_module.h"
#include "session/lpr_device/features/lpr_face_module.h"

using kxsdk::core::FindConnected;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseHardwareParamModule;
using kxsdk::session::BaseStoreModule;
using kxsdk::session::LprFaceModule;

namespace {

using Run = int (*)(BaseDevice& device, void* buffer, int size);

// One supported code with its size rule and the function that serves it. Dispatch applies the size
// rule before calling run, so a run function may rely on the size its row states.
struct Row {
    int code;
    int size;
    bool at_least;  // the size may be larger
    Run run;
};

// Folds every nonzero module result into -1, so a result of 5 reaches the caller as -1.
int Reduced(int result) {
    return result == 0 ? 0 : -1;
}

// The operation is a template argument, so each instance is a plain function that fits Run. The
// buffer is cast, not copied: the module works directly on the caller's memory, and Record must
// match the size in the row. The module's result passes through unchanged.
template <typename Record, int (BaseHardwareParamModule::*Operation)(Record*)>
int Hw(BaseDevice& device, void* buffer, int /*size*/) {
    // The shared pointer keeps the module alive until the operation returns.
    const std::shared_ptr<BaseHardwareParamModule> module = device.GetHardwareParamModule();
    return module ? ((*module).*Operation)(static_cast<Record*>(buffer)) : -1;
}

// For operations whose own result codes are not passed on; a missing module and a failed operation
// both give -1.
template <typename Record, int (BaseHardwareParamModule::*Operation)(Record*)>
int HwReduced(BaseDevice& device, void* buffer, int size) {
    return Reduced(Hw<Record, Operation>(device, buffer, size));
}

// A face block handed to the face module as its record.
template <typename Arg, int (LprFaceModule::*Operation)(Arg)>
int Face(BaseDevice& device, void* buffer, int /*size*/) {
    const std::shared_ptr<LprFaceModule> module = device.GetLprFaceModule();
    return module ? ((*module).*Operation)(static_cast<Arg>(buffer)) : -1;
}

// A face block that carries one int32 value.
template <int (LprFaceModule::*Operation)(int)>
int FaceValue(BaseDevice& device, void* buffer, int /*size*/) {
    const std::shared_ptr<LprFaceModule> module = device.GetLprFaceModule();
    int32_t value = 0;
    // Copied bytewise because the caller's buffer need not be aligned for an int32. The rows that
    // use this function ask for at least 4 bytes, so the read stays inside the buffer.
    std::memcpy(&value, buffer, sizeof value);
    return module ? ((*module).*Operation)(value) : -1;
}

// Writes exactly 4 bytes, the size its row demands.
int DeviceKind(BaseDevice& device, void* buffer, int /*size*/) {
    const int32_t kind = device.GetDeviceKind();
    std::memcpy(buffer, &kind, sizeof kind);
    return 0;
}

// The device's language name, copied only when it fits the caller's size.
int SysLanguage(BaseDevice& device, void* buffer, int size) {
    const std::shared_ptr<BaseStoreModule> module = device.GetBaseStoreModule();
    if (!module)
        return -1;
    char name[256] = {};
    if (module->GetSysLanguage(name) != 0)
        return -1;
    // Forces a terminator, so strlen stops inside the array even when the module filled all of it.
    name[sizeof name - 1] = '\0';
    const size_t length = std::strlen(name);
    if (length == 0)
        return 0;  // the camera named none: the caller's text stays
    // The terminator counts: a 7-character name needs 8 bytes, so a size of 6 passes the row's
    // minimum but fails here, with the caller's buffer untouched.
    if (length + 1 > static_cast<size_t>(size))
        return -1;
    std::memcpy(buffer, name, length + 1);
    return 0;
}

// The block is input only: it is copied to a local record and never written back. The module
// receives the record's buffer and length as the caller set them.
int LanguageContent(BaseDevice& device, void* buffer, int /*size*/) {
    const std::shared_ptr<BaseStoreModule> module = device.GetBaseStoreModule();
    if (!module)
        return -1;
    KX_LANGUAGE_CONTENT_PARAM record;
    std::memcpy(&record, buffer, sizeof record);
    // The name field may fill its 32 bytes without a NUL.
    char language[sizeof record.language + 1] = {};
    std::memcpy(language, record.language, strnlen(record.language, sizeof record.language));
    return Reduced(module->GetLanguageContent(language, record.buffer, record.length));
}

// The port goes through an int32 so that 4 bytes are written whatever the width of int; on failure
// the buffer is left alone.
int RtspPort(BaseDevice& device, void* buffer, int /*size*/) {
    int port = 0;
    if (device.GetDeviceRtspPort(port) != 0)
        return -1;
    const int32_t value = port;
    std::memcpy(buffer, &value, sizeof value);
    return 0;
}

using Manu = tagKX_LPRC_MANU_PLATE_RESULT;
using HwModule = BaseHardwareParamModule;

// Codes that read from the device. The first row with a matching code decides, so a code must
// appear once per table. Code 1003 with size 4 runs DeviceKind and with size 8 gives -1, while
// 1004 accepts 6 or more. A code listed only in the other table, such as 1002, is unknown here.
constexpr Row kGetRows[] = {
    {1001, 2704, false, Hw<Manu, &HwModule::GetManuResultParam>},
    {1003, 4, false, DeviceKind},
    {1004, 6, true, SysLanguage},
    {1005, 48, false, LanguageContent},
    {1006, 4, false, RtspPort},
    {1007, 6524, false, HwReduced<KX_LPRC_ENCODE_PROP, &HwModule::GetEncodeProp>},
    {1008, 540, false, HwReduced<KX_LPRC_LED_PROP, &HwModule::GetLedProp>},
    {1009, 40, false, HwReduced<KX_DEVICE_CAPACITY, &HwModule::GetDeviceCapacity>},
    {1011, 144, false, Face<KX_WIFI_PROPERTY*, &LprFaceModule::GetWifiProperty>},
    {1012, 5124, false, Face<KX_WIFI_SEARCH_ITMES*, &LprFaceModule::GetWifiItems>},
    {3001, 56, false, Face<tagZR_FaceVideoDaynightParam*, &LprFaceModule::GetVideoParam>},
    {3003, 24, false, Face<tagZR_FaceSDInfo*, &LprFaceModule::GetSDInfo>},
    {3004, 36, false, Face<tagZR_FaceFlowStatistic*, &LprFaceModule::GetFlowParams>},
    {3007, 8, false, Face<tagZR_FaceCvbsParam*, &LprFaceModule::GetCvbsState>},
    {3009, 4, false, Face<int*, &LprFaceModule::GetAudioInputParam>},
    {3011, 4, false, Face<int*, &LprFaceModule::GetSupDrawRect>},
    {3012, 44, false, Hw<KX_FACE_DEVICE_CAPACITY, &HwModule::GetFaceDeviceCapacity>},
    {3014, 68, false, Face<KX_FACE_AREA_COUNT_PARAM*, &LprFaceModule::GetFaceAreaCountParam>},
    {3016, 4, false, Face<int*, &LprFaceModule::GetFaceCameraLens>},
};

// Codes that change the device. Code 3010 accepts a larger block, but FaceValue reads only its
// first 4 bytes.
constexpr Row kSetRows[] = {
    {1002, 2704, false, Hw<Manu, &HwModule::SetManuResultParam>},
    {1010, 8, false, Face<KX_WIFI_CFG*, &LprFaceModule::SetWifiCfg>},
    {1013, 12, false, Hw<KX_CHECK_CLEAN_PARAM, &HwModule::SetCheckCleanParam>},
    {3002, 56, false, Face<tagZR_FaceVideoDaynightParam*, &LprFaceModule::SetVideoParam>},
    {3005, 36, false, Face<tagZR_FaceFlowStatistic*, &LprFaceModule::SetFlowParams>},
    {3006, 8, false, Face<const tagZR_FaceCvbsParam*, &LprFaceModule::CvbsCtrl>},
    {3008, 4, false, FaceValue<&LprFaceModule::AudioCtrl>},
    {3010, 4, true, FaceValue<&LprFaceModule::SetVideoParams>},
    {3013, 68, false, Face<KX_FACE_AREA_COUNT_PARAM*, &LprFaceModule::SetFaceAreaCountParam>},
    {3015, 4, false, FaceValue<&LprFaceModule::SetFaceCameraLens>},
    {3017, 4, false, FaceValue<&LprFaceModule::SetGuideCtrl>},
};

// LanguageContent copies sizeof record bytes after Dispatch has checked for the literal 48 in the
// row. If the struct grew without the row, that copy would read past the caller's block.
static_assert(sizeof(KX_LANGUAGE_CONTENT_PARAM) == 48, "code 1005 record");

// Carries the caller's arguments to Dispatch unchecked.
struct Call {
    long handle;
    int code;
    void* buffer;
    int size;
};

// The checks in their order: buffer and size, session, connected, code, the
// code's size rule; then the code's operation.
template <size_t N>
int Dispatch(const Row (&rows)[N], const Call& call) {
    if (call.buffer == nullptr || call.size < 1)
        return -1;
    // Holding the shared pointer keeps the device alive while the operation runs, even if the
    // session is closed meanwhile.
    const std::shared_ptr<BaseDevice> device = FindConnected(call.handle);
    if (!device)
        return -1;
    for (const Row& row : rows) {
        if (row.code != call.code)
            continue;
        // A wrong size ends the call at once; no later row is tried and the operation never sees
        // the buffer.
        if (row.at_least ? call.size < row.size : call.size != row.size)
            return -1;
        return row.run(*device, call.buffer, call.size);
    }
    return -1;
}

}  // namespace

extern "C" {

// The function-level try keeps C++ exceptions from crossing the C interface; the handler returns a
// result instead.
KX_API int KxLPRClient_GetCameraConfig(long handle, int code, void* /*reserved*/, void* buffer,
                                       int size) try {
    return Dispatch(kGetRows, Call{handle, code, buffer, size});
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Same path as the Get call with the other table, so the two accept different codes.
KX_API int KxLPRClient_SetCameraConfig(long handle, int code, void* /*reserved*/, void* buffer,
                                       int size) try {
    return Dispatch(kSetRows, Call{handle, code, buffer, size});
} catch (...) {
    return common::Escaped(__func__, -1);
}

}  // extern "C"
