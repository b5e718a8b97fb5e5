// The recognition side of an LPR camera: result callbacks, triggers, detection
// rules, recognition options, output configuration, IO results, snapshots and
// stored images. Thin entries over the plate and image modules.
#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/base_image_module.h"
#include "session/base_plate_module.h"
#include "session/lpr_device/results/road_site_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseImageModule;
using kxsdk::session::BasePlateModule;

namespace {

// Exported calls that reach a camera session by its handle and work on its plate, image or
// road-site module. Plain settings and queries go through Forward and return its result, while
// registering a callback takes a lambda, because it needs a second step or a fixed 0 as its
// result. For plate and road-site results the callback is stored first and the camera is asked to
// send afterwards, within the same call. An exception thrown in a body ends in the function's
// catch-all, which returns what Escaped gives for -1.
constexpr auto kPlate = &BaseDevice::GetBasePlateModule;
constexpr auto kImage = &BaseDevice::GetBaseImageModule;

}  // namespace

int KxLPRClient_SetPlateInfoCallBack(long handle, PlateInfoCallBack callback, void* user,
                                     int image_flag) try {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        // Set before the request below, so that the callback is in place when the first result
        // arrives. A failed request does not undo the registration here.
        plate.SetPlateInfoCallBack(callback, user, image_flag);
        // A null callback only clears: the camera keeps sending, nothing is asked.
        if (callback == nullptr)
            return 0;
        // The answer to the request becomes the result of the whole call, so a caller that
        // registers a callback has to check it.
        return plate.RequestRecvPlate();
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetPlateEnterLeaveCallBack(long handle, PlateEnterLeaveCallBack callback,
                                           void* user) try {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        // Registers and nothing more: unlike the plate-info entry, no request follows from here.
        // The 0 says that the module was reached, not that events are on their way.
        plate.SetPlateEnterLeaveCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_ForceTrigger(long handle) try {
    return Forward(handle, kPlate, &BasePlateModule::ForceTrigger);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_ForceTriggerEx(long handle) try {
    return Forward(handle, kPlate, &BasePlateModule::ForceTriggerEx);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS const* loops) try {
    // loops is handed on untested, so a null pointer is not turned away in this function. The
    // other forwarded settings in this file are treated alike.
    return Forward(handle, kPlate, &BasePlateModule::SetVirtualLoop, loops);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS* loops) try {
    return Forward(handle, kPlate, &BasePlateModule::GetVirtualLoop, loops);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The Ex pair has its own struct type, so loops read with GetVirtualLoopEx are written back with
// this call and not with SetVirtualLoop.
int KxLPRClient_SetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX const* loops) try {
    return Forward(handle, kPlate, &BasePlateModule::SetVirtualLoopEx, loops);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX* loops) try {
    return Forward(handle, kPlate, &BasePlateModule::GetVirtualLoopEx, loops);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetRegionOfInterest(long handle, KX_LPRC_ROI const* roi) try {
    return Forward(handle, kPlate, &BasePlateModule::SetRegionOfInterest, roi);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetRegionOfInterest(long handle, KX_LPRC_ROI* roi) try {
    return Forward(handle, kPlate, &BasePlateModule::GetRegionOfInterest, roi);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Regions follow the same pattern as the loops: a KX_LPRC_ROI_EX belongs to the Ex pair, a
// KX_LPRC_ROI to the plain one.
int KxLPRClient_SetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX const* roi) try {
    return Forward(handle, kPlate, &BasePlateModule::SetRegionOfInterestEx, roi);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX* roi) try {
    return Forward(handle, kPlate, &BasePlateModule::GetRegionOfInterestEx, roi);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSupportedProvinces(long handle, KX_LPRC_PROVINCE_INFO* info) try {
    return Forward(handle, kPlate, &BasePlateModule::GetSupportedProvinces, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_PresetProvinceIndex(long handle, int index) try {
    return Forward(handle, kPlate, &BasePlateModule::PresetProvinceIndex, index);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// type is passed on whole; which values or bits are valid is not checked here.
int KxLPRClient_SetPlateTrigType(long handle, unsigned int type) try {
    return Forward(handle, kPlate, &BasePlateModule::SetPlateTrigType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetPlateTrigType(long handle, unsigned int* type) try {
    return Forward(handle, kPlate, &BasePlateModule::GetPlateTrigType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetPlateRecType(long handle, unsigned int type) try {
    return Forward(handle, kPlate, &BasePlateModule::SetPlateRecType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetPlateRecType(long handle, unsigned int* type) try {
    return Forward(handle, kPlate, &BasePlateModule::GetPlateRecType, type);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetIsShowPlateRect(long handle, int show) try {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        // Only 1 gives true. 0, 2 and -1 all compare unequal and give false, so a caller with
        // another non-zero value for yes switches the rectangle off.
        plate.SetIsShowPlateRect(show == 1);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetIsOutputRealTimeResult(long handle, bool enable) try {
    // enable is a bool already, so no comparison is needed, and the caller gets the result of
    // Forward instead of a fixed 0.
    return Forward(handle, kPlate, &BasePlateModule::SetOutputRealTimeResult, enable);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetTriggerDelay(long handle, int delay) try {
    return Forward(handle, kPlate, &BasePlateModule::SetTriggerDelay, delay);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The delay comes back through the pointer, which keeps it apart from the -1 used for failures.
int KxLPRClient_GetTriggerDelay(long handle, int* delay) try {
    return Forward(handle, kPlate, &BasePlateModule::GetTriggerDelay, delay);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// config is a non-const pointer in the setter too, so the signature does not promise that the
// struct stays unchanged.
int KxLPRClient_SetOutputConfig(long handle, KX_OutputConfigInfo* config) try {
    return Forward(handle, kPlate, &BasePlateModule::SetOutputConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetOutputConfig(long handle, KX_OutputConfigInfo* config) try {
    return Forward(handle, kPlate, &BasePlateModule::GetOutputConfig, config);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// size goes with server; enable and interval each point to a single value.
int KxLPRClient_GetNtpConfig(long handle, char* server, int size, bool* enable, int* interval) try {
    return Forward(handle, kPlate, &BasePlateModule::GetNtpConfig, server, size, enable, interval);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// No length is passed, so server has to be a terminated string.
int KxLPRClient_SetNtpConfig(long handle, const char* server, bool enable, int interval) try {
    return Forward(handle, kPlate, &BasePlateModule::SetNtpConfig, server, enable, interval);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSpecialPlatesCfg(long handle, char* switches, int size) try {
    return Forward(handle, kPlate, &BasePlateModule::GetSpecialPlatesCfg, switches, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// count travels with switches because the pointer alone does not tell how many entries there are.
int KxLPRClient_SetSpecialPlatesCfg(long handle, char* switches, int count) try {
    return Forward(handle, kPlate, &BasePlateModule::SetSpecialPlatesCfg, switches, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetLedComplensating(long handle, bool* enable, int* ivt_time, int* delay_time,
                                    int* delay_out_time, char* inputs, int input_count,
                                    char* outputs, int output_count) try {
    // The arguments must stay in the order of the method: several neighbours share the types int*
    // and char*, so a swap would still compile. inputs and outputs each have a count of their own,
    // and the two may differ.
    return Forward(handle, kPlate, &BasePlateModule::GetLedComplensating, enable, ivt_time,
                   delay_time, delay_out_time, inputs, input_count, outputs, output_count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetLedComplensating(long handle, bool enable, int ivt_time, int delay_time,
                                    int delay_out_time, char* inputs, int input_count,
                                    char* outputs, int output_count) try {
    // Same order as in the getter, with the first four passed by value. Swapping ivt_time and
    // delay_time would go unnoticed by the compiler.
    return Forward(handle, kPlate, &BasePlateModule::SetLedComplensating, enable, ivt_time,
                   delay_time, delay_out_time, inputs, input_count, outputs, output_count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryPlateIoResultByIDs(long handle, int* ids, KX_PLATE_IO_RESULT* results,
                                        int count) try {
    // One count covers both arrays: with a count of 3, ids and results must each hold at least 3
    // entries.
    return Forward(handle, kPlate, &BasePlateModule::QueryPlateIoResultByIDs, ids, results, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_ReloadDrawRules(long handle) try {
    // The answer comes from the session lookup alone: 0 when FindConnected finds the handle,
    // otherwise -1. No module is called from here.
    return kxsdk::core::FindConnected(handle) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SaveSnapImageToJpeg(long handle, const char* path) try {
    return Forward(handle, kImage, &BaseImageModule::SaveSnapImageToJpeg, path);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSnapImage(long handle, void* buffer, int size) try {
    // C++ does not convert void* to char* by itself, hence the cast. It changes the type only; the
    // address and size stay the caller's.
    return Forward(handle, kImage, &BaseImageModule::GetSnapImage, static_cast<char*>(buffer),
                   size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSnapImageToBuf(long handle, void* buffer, int size) try {
    // Both names share one path, so a change to KxLPRClient_GetSnapImage applies here too.
    // Failures arrive as its return value, because it catches the exceptions of its own body.
    return KxLPRClient_GetSnapImage(handle, buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LoadImageById(long handle, int id, void* buffer, int* length) try {
    // length is a pointer here, where the snapshot entry takes its size by value, so the module is
    // able to report a length back.
    return Forward(handle, kImage, &BaseImageModule::LoadImageById, id, static_cast<char*>(buffer),
                   length);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LoadImageByPath(long handle, const char* path, void* buffer, int* length) try {
    return Forward(handle, kImage, &BaseImageModule::LoadImageByPath, path,
                   static_cast<char*>(buffer), length);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetOutputImageSize(long handle, int quality, int resolution) try {
    // Both values are int and go on without a range check; quality has to stay first.
    return Forward(handle, kImage, &BaseImageModule::SetOutputImageSize, quality, resolution);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetRoadSiteResultCallBack(long handle, RoadSiteResultCallBack callback,
                                          void* user) try {
    // The getter is named in place because this is the one entry here that uses the road-site
    // module.
    return WithModule(handle, &BaseDevice::GetLprRoadSietModule,
                      [&](kxsdk::session::LprRoadSiteModule& road_site) {
                          // Stored before the request, so that results which follow at once
                          // already find the callback.
                          road_site.SetRoadSiteResultCallBack(callback, user);
                          // Sent also for a null callback; its answer is not the result.
                          road_site.RequestRecvPlate();
                          return 0;
                      });
} catch (...) {
    return common::Escaped(__func__, -1);
}
