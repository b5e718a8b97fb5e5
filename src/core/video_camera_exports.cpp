// The exported function of video cameras' own module (the recorded-video
// search); their voice and hardware-parameter modules are reached through the
// common camera functions.
#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/camera_device/tov_camera_param_module.h"

using kxsdk::session::BaseDevice;
using kxsdk::session::TovCameraParamModule;

int KxTovClient_QueryRecordVideo(long handle, int sub_type, const char* start_time,
                                 const char* end_time, int page_num,
                                 KX_TOV_RECORD_VIDEO_INFO* info) try {
    return kxsdk::core::Forward(handle, &BaseDevice::GetTovCameraParamModule,
                                &TovCameraParamModule::GetRecordVideo, sub_type, start_time,
                                end_time, page_num, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}
