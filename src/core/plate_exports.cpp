// The recognition side of an LPR camera: result callbacks, triggers, detection
// rules, recognition options, output configuration, IO results, snapshots and
// stored images. Thin entries over the plate and image modules.
#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/base_image_module.h"
#include "session/base_plate_module.h"
#include "session/lpr_device/road_site_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseImageModule;
using kxsdk::session::BasePlateModule;

namespace {

constexpr auto kPlate = &BaseDevice::GetBasePlateModule;
constexpr auto kImage = &BaseDevice::GetBaseImageModule;

}  // namespace

int KxLPRClient_SetPlateInfoCallBack(long handle, PlateInfoCallBack callback, void* user,
                                     int image_flag) {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        plate.SetPlateInfoCallBack(callback, user, image_flag);
        // A null callback only clears: the camera keeps sending, nothing is asked.
        if (callback == nullptr)
            return 0;
        return plate.RequestRecvPlate();
    });
}

int KxLPRClient_SetPlateEnterLeaveCallBack(long handle, PlateEnterLeaveCallBack callback,
                                           void* user) {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        plate.SetPlateEnterLeaveCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_ForceTrigger(long handle) {
    return Forward(handle, kPlate, &BasePlateModule::ForceTrigger);
}

int KxLPRClient_ForceTriggerEx(long handle) {
    return Forward(handle, kPlate, &BasePlateModule::ForceTriggerEx);
}

int KxLPRClient_SetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS const* loops) {
    return Forward(handle, kPlate, &BasePlateModule::SetVirtualLoop, loops);
}

int KxLPRClient_GetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS* loops) {
    return Forward(handle, kPlate, &BasePlateModule::GetVirtualLoop, loops);
}

int KxLPRClient_SetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX const* loops) {
    return Forward(handle, kPlate, &BasePlateModule::SetVirtualLoopEx, loops);
}

int KxLPRClient_GetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX* loops) {
    return Forward(handle, kPlate, &BasePlateModule::GetVirtualLoopEx, loops);
}

int KxLPRClient_SetRegionOfInterest(long handle, KX_LPRC_ROI const* roi) {
    return Forward(handle, kPlate, &BasePlateModule::SetRegionOfInterest, roi);
}

int KxLPRClient_GetRegionOfInterest(long handle, KX_LPRC_ROI* roi) {
    return Forward(handle, kPlate, &BasePlateModule::GetRegionOfInterest, roi);
}

int KxLPRClient_SetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX const* roi) {
    return Forward(handle, kPlate, &BasePlateModule::SetRegionOfInterestEx, roi);
}

int KxLPRClient_GetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX* roi) {
    return Forward(handle, kPlate, &BasePlateModule::GetRegionOfInterestEx, roi);
}

int KxLPRClient_GetSupportedProvinces(long handle, KX_LPRC_PROVINCE_INFO* info) {
    return Forward(handle, kPlate, &BasePlateModule::GetSupportedProvinces, info);
}

int KxLPRClient_PresetProvinceIndex(long handle, int index) {
    return Forward(handle, kPlate, &BasePlateModule::PresetProvinceIndex, index);
}

int KxLPRClient_SetPlateTrigType(long handle, unsigned int type) {
    return Forward(handle, kPlate, &BasePlateModule::SetPlateTrigType, type);
}

int KxLPRClient_GetPlateTrigType(long handle, unsigned int* type) {
    return Forward(handle, kPlate, &BasePlateModule::GetPlateTrigType, type);
}

int KxLPRClient_SetPlateRecType(long handle, unsigned int type) {
    return Forward(handle, kPlate, &BasePlateModule::SetPlateRecType, type);
}

int KxLPRClient_GetPlateRecType(long handle, unsigned int* type) {
    return Forward(handle, kPlate, &BasePlateModule::GetPlateRecType, type);
}

int KxLPRClient_SetIsShowPlateRect(long handle, int show) {
    return WithModule(handle, kPlate, [&](BasePlateModule& plate) {
        plate.SetIsShowPlateRect(show == 1);
        return 0;
    });
}

int KxLPRClient_SetIsOutputRealTimeResult(long handle, bool enable) {
    return Forward(handle, kPlate, &BasePlateModule::SetOutputRealTimeResult, enable);
}

int KxLPRClient_SetTriggerDelay(long handle, int delay) {
    return Forward(handle, kPlate, &BasePlateModule::SetTriggerDelay, delay);
}

int KxLPRClient_GetTriggerDelay(long handle, int* delay) {
    return Forward(handle, kPlate, &BasePlateModule::GetTriggerDelay, delay);
}

int KxLPRClient_SetOutputConfig(long handle, KX_OutputConfigInfo* config) {
    return Forward(handle, kPlate, &BasePlateModule::SetOutputConfig, config);
}

int KxLPRClient_GetOutputConfig(long handle, KX_OutputConfigInfo* config) {
    return Forward(handle, kPlate, &BasePlateModule::GetOutputConfig, config);
}

int KxLPRClient_GetNtpConfig(long handle, char* server, int size, bool* enable, int* interval) {
    return Forward(handle, kPlate, &BasePlateModule::GetNtpConfig, server, size, enable, interval);
}

int KxLPRClient_SetNtpConfig(long handle, const char* server, bool enable, int interval) {
    return Forward(handle, kPlate, &BasePlateModule::SetNtpConfig, server, enable, interval);
}

int KxLPRClient_GetSpecialPlatesCfg(long handle, char* switches, int size) {
    return Forward(handle, kPlate, &BasePlateModule::GetSpecialPlatesCfg, switches, size);
}

int KxLPRClient_SetSpecialPlatesCfg(long handle, char* switches, int count) {
    return Forward(handle, kPlate, &BasePlateModule::SetSpecialPlatesCfg, switches, count);
}

int KxLPRClient_GetLedComplensating(long handle, bool* enable, int* ivt_time, int* delay_time,
                                    int* delay_out_time, char* inputs, int input_count,
                                    char* outputs, int output_count) {
    return Forward(handle, kPlate, &BasePlateModule::GetLedComplensating, enable, ivt_time,
                   delay_time, delay_out_time, inputs, input_count, outputs, output_count);
}

int KxLPRClient_SetLedComplensating(long handle, bool enable, int ivt_time, int delay_time,
                                    int delay_out_time, char* inputs, int input_count,
                                    char* outputs, int output_count) {
    return Forward(handle, kPlate, &BasePlateModule::SetLedComplensating, enable, ivt_time,
                   delay_time, delay_out_time, inputs, input_count, outputs, output_count);
}

int KxLPRClient_QueryPlateIoResultByIDs(long handle, int* ids, KX_PLATE_IO_RESULT* results,
                                        int count) {
    return Forward(handle, kPlate, &BasePlateModule::QueryPlateIoResultByIDs, ids, results, count);
}

int KxLPRClient_ReloadDrawRules(long handle) {
    return kxsdk::core::FindConnected(handle) ? 0 : -1;
}

int KxLPRClient_SaveSnapImageToJpeg(long handle, const char* path) {
    return Forward(handle, kImage, &BaseImageModule::SaveSnapImageToJpeg, path);
}

int KxLPRClient_GetSnapImage(long handle, void* buffer, int size) {
    return Forward(handle, kImage, &BaseImageModule::GetSnapImage, static_cast<char*>(buffer),
                   size);
}

int KxLPRClient_GetSnapImageToBuf(long handle, void* buffer, int size) {
    return KxLPRClient_GetSnapImage(handle, buffer, size);
}

int KxLPRClient_LoadImageById(long handle, int id, void* buffer, int* length) {
    return Forward(handle, kImage, &BaseImageModule::LoadImageById, id, static_cast<char*>(buffer),
                   length);
}

int KxLPRClient_LoadImageByPath(long handle, const char* path, void* buffer, int* length) {
    return Forward(handle, kImage, &BaseImageModule::LoadImageByPath, path,
                   static_cast<char*>(buffer), length);
}

int KxLPRClient_SetOutputImageSize(long handle, int quality, int resolution) {
    return Forward(handle, kImage, &BaseImageModule::SetOutputImageSize, quality, resolution);
}

int KxLPRClient_SetRoadSiteResultCallBack(long handle, RoadSiteResultCallBack callback,
                                          void* user) {
    return WithModule(handle, &BaseDevice::GetLprRoadSietModule,
                      [&](kxsdk::session::LprRoadSiteModule& road_site) {
                          road_site.SetRoadSiteResultCallBack(callback, user);
                          // Sent also for a null callback; its answer is not the result.
                          road_site.RequestRecvPlate();
                          return 0;
                      });
}
