// The exported media functions. They all go through the play registry; this
// build has no stream player, so the starts report -1 (see CPlayItem).
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "common/log.h"
#include "core/media_talk.h"
#include "core/play_manage.h"
#include "session/base_hardware_param_module.h"
#include "session/base_maintenance_module.h"
#include "session/session_manager.h"

using kxsdk::core::CPlayManage;
using kxsdk::session::BaseDevice;
using kxsdk::session::SessionManager;

namespace {

// Unknown handle and known but disconnected session both come back as null, so callers answer one
// code for both. The shared pointer keeps the device alive for the rest of the call, even if the
// session is removed meanwhile.
std::shared_ptr<BaseDevice> Connected(long handle) {
    std::shared_ptr<BaseDevice> device = SessionManager::instance()->get_session(handle);
    if (!device || !device->IsConnect())
        return nullptr;
    return device;
}

// The play registry and the record table take an int, while get_session is given the long. A
// handle has to fit in an int for both to mean the same session.
int DeviceHandle(long handle) {
    return static_cast<int>(handle);
}

// The video frame size of the camera, by its frame-size index.
int VideoFrameSize(BaseDevice& device, int* width, int* height) {
    // The row is the camera's index, so index 2 gives 1280 x 720. The bound 4 in the check below
    // must follow the number of rows.
    static const int kSizes[4][2] = {{704, 576}, {352, 288}, {1280, 720}, {1920, 1080}};
    auto module = device.GetHardwareParamModule();
    if (!module)
        return -1;
    int index = -1;
    const int rc = module->GetVideoFrameSizeIndex(&index);
    if (rc != 0)
        return rc;
    // The cast turns a negative index into a huge number (-1 becomes 4294967295), so one
    // comparison rejects both ends. For an index outside the table the function still returns 0
    // and leaves width and height as the caller set them, which is 0 x 0 for a fresh
    // RecordingParams.
    if (static_cast<unsigned int>(index) < 4) {
        *width = kSizes[index][0];
        *height = kSizes[index][1];
    }
    return 0;
}

// The module's own code is passed on; -1 is added here only for a device without that module.
int VideoEncodeType(BaseDevice& device, int* type) {
    auto module = device.GetHardwareParamModule();
    return module ? module->GetVideoEncodeType(type) : -1;
}

int VideoFrameRate(BaseDevice& device, int* rate) {
    auto module = device.GetHardwareParamModule();
    return module ? module->GetVideoFrameRate(rate) : -1;
}

// Unlike the getters above, this one asks the maintenance module, so it can fail while they
// succeed.
int HwBoardType(BaseDevice& device, int* type) {
    auto module = device.GetMaintenanceModule();
    return module ? module->GetHwBoardType(type) : -1;
}

// Common start of the two recording functions: frame size, encode type and board
// type of a connected session without a recording. False when the recording
// cannot start.
struct RecordingParams {
    // The zeros count: a value that a getter does not fill in goes to the registry as 0.
    int width = 0;
    int height = 0;
    int encode_type = 0;
    int board_type = 0;
};

// A record handle of 0 means that no recording runs. That test comes first, so a second start on
// the same session is refused before the camera is asked anything. Frame size and encode type are
// required, and params may be half filled when null is returned.
std::shared_ptr<BaseDevice> PrepareRecording(long handle, RecordingParams& params) {
    if (SessionManager::instance()->GetRecordHandle(DeviceHandle(handle)) != 0)
        return nullptr;
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return nullptr;
    if (VideoFrameSize(*device, &params.width, &params.height) != 0 ||
        VideoEncodeType(*device, &params.encode_type) != 0)
        return nullptr;
    // The result is dropped on purpose of the flow: a recording may start without a known board
    // type, which then normally stays 0.
    HwBoardType(*device, &params.board_type);
    return device;
}

// The meaning of rate depends on the caller: KxLPRClient_SaveRealData passes a bit rate with mode
// 0, KxLPRClient_StartPVFRecord passes frames per second with mode 1.
void StartRecording(long handle, BaseDevice& device, const char* file,
                    const RecordingParams& params, int rate, int mode) {
    std::string url;
    int record_handle = 0;
    if (device.GetUrl(url) == 0) {
        const int play_handle = CPlayManage::GetInstance()->Play(
            url, DeviceHandle(handle), file, params.width, params.height, params.encode_type, rate,
            params.board_type, mode);
        // A failed play must not reach the record table. The stop functions and PrepareRecording
        // test only for 0, so a stored -1 would count as a running recording.
        if (play_handle == -1)
            return;
        record_handle = play_handle;
    }
    SessionManager::instance()->PutRecordHandle(DeviceHandle(handle), record_handle);
}

}  // namespace

extern "C" {

// The result is kept in the device as well as returned, because
// KxLPRClient_FaceSetIsDrawTargetRect looks it up there. A failed start stores -1, which that
// function reads as no play.
KX_API int KxLPRClient_StartRealPlay(long handle, void* window) try {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    std::string url;
    int result = -1;
    // Both conditions are needed: a getter that succeeds with an empty URL must not start a play,
    // and result then stays -1.
    if (device->GetUrl(url) == 0 && !url.empty())
        result = CPlayManage::GetInstance()->Play(url, DeviceHandle(handle), window);
    device->SetRealPlayHandle(result);
    return result;
} catch (...) {
    // A C caller cannot handle a C++ exception, so the function-level try catches whatever the
    // body throws. Escaped receives the function name and -1 as the failure answer.
    return common::Escaped(__func__, -1);
}

// The play handle is only returned, not stored in the device. The caller has to keep it for
// KxLPRClient_StopRealPlay, and the draw-target switch does not reach this play.
KX_API int KxLPRClient_StartSubStreamRealPlay(long handle, void* window) try {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    std::string url;
    device->GetSubStreamUrl(url);
    return CPlayManage::GetInstance()->Play(url, DeviceHandle(handle), window);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Here a failing GetUrl ends the call before the registry is touched. As with the sub stream, the
// device does not remember the play handle.
KX_API int KxLPRClient_StartRealPlayFrameCallBack(long handle, void* window,
                                                  RealPlayFrameCallBack callback, void* user) try {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    std::string url;
    if (device->GetUrl(url) != 0)
        return -1;
    return CPlayManage::GetInstance()->Play(url, DeviceHandle(handle), window, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Takes the play handle from a start function, not the session handle, and turns the registry's
// true or false into 0 or -1. No session is looked up, so it also works after the camera has
// disconnected.
KX_API int KxLPRClient_StopRealPlay(int play_handle) try {
    return CPlayManage::GetInstance()->StopFromPlayHandle(play_handle) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Main and sub stream share one decode play per device, so setting either callback replaces the
// other. A null callback only stops. The answer is 0 when an old play was stopped or a new one
// started: null with a stored handle gives 0, null without one gives -1. There is no try block
// here because both exported callers catch.
static int SetFrameCallBack(long handle, VideoFrameCallBack callback, void* user, bool sub) {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    CPlayManage* registry = CPlayManage::GetInstance();
    int result = -1;
    if (device->GetDecodePlayHandle() != -1) {
        registry->StopFromPlayHandle(device->GetDecodePlayHandle());
        // Cleared before the new start, so that a failing Play does not leave the device pointing
        // at a stopped play.
        device->SetDecodePlayHandle(-1);
        result = 0;
    }
    if (callback != nullptr) {
        std::string url;
        if (sub)
            device->GetSubStreamUrl(url);
        else
            device->GetUrl(url);
        const int play_handle = registry->Play(url, DeviceHandle(handle), callback, user);
        if (play_handle != -1) {
            device->SetDecodePlayHandle(play_handle);
            result = 0;
        }
    }
    return result;
}

KX_API int KxLPRClient_SetVideoFrameCallBack(long handle, VideoFrameCallBack callback,
                                             void* user) try {
    return SetFrameCallBack(handle, callback, user, false);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetSubStreamVideoFrameCallBack(long handle, VideoFrameCallBack callback,
                                                      void* user) try {
    return SetFrameCallBack(handle, callback, user, true);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Looks the session up without requiring a connection, so an existing play can still be stopped
// after the camera is gone. Only the new start below asks for IsConnect. The result follows the
// same rule as in SetFrameCallBack, but the handle is kept in a separate slot of the device.
KX_API int KxLPRClient_SetRealDataCallBack(long handle, RealDataCallBack callback, void* user) try {
    std::shared_ptr<BaseDevice> device = SessionManager::instance()->get_session(handle);
    if (!device)
        return -1;
    CPlayManage* registry = CPlayManage::GetInstance();
    int result = -1;
    if (device->GetPlayHandle() != -1) {
        registry->StopFromPlayHandle(device->GetPlayHandle());
        device->SetPlayHandle(-1);
        result = 0;
    }
    if (callback != nullptr && device->IsConnect()) {
        std::string url;
        device->GetUrl(url);
        // The null window starts a play without display. The callback is not part of this Play
        // call, so it is attached afterwards through the play handle.
        const int play_handle = registry->Play(url, DeviceHandle(handle), nullptr);
        if (play_handle != -1) {
            registry->SetRealDataCallBack(play_handle, callback, user, "");
            // Stored so that the next call can find and stop this play.
            device->SetPlayHandle(play_handle);
            result = 0;
        }
    }
    return result;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The play handle is not handed out; the answer is -1 whatever Play returns. The matching stop and
// JPEG functions therefore find the play by the session handle.
KX_API int KxLPRClient_StartRealPlayDecData(long handle) try {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    std::string url;
    if (device->GetUrl(url) != 0)
        return -1;
    CPlayManage::GetInstance()->Play(url, DeviceHandle(handle), nullptr, nullptr, nullptr);
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StopRealPlayDecData(long handle) try {
    if (!Connected(handle))
        return -1;
    // Addresses plays by device instead of by play handle. Its outcome is not looked at, so a
    // connected session gets 0 even if nothing was playing.
    CPlayManage::GetInstance()->StopFromDeviceHandle(DeviceHandle(handle));
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Buffer, size and option go to the registry unchecked, and its result is returned as it is.
KX_API int KxLPRClient_GetJpegStreamFromRealPlayDec(long handle, void* buffer, int size,
                                                    int option) try {
    if (!Connected(handle))
        return -1;
    return CPlayManage::GetInstance()->GetJpegStreamFromRealPlayDec(DeviceHandle(handle), buffer,
                                                                    size, option);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Works on a play handle alone; neither a session nor its connection is checked here.
KX_API int KxLPRClient_GetSnapShootToJpeg2(int play_handle, const char* file) try {
    return CPlayManage::GetInstance()->CapImage(play_handle, file);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The bit rate comes from the first source that has one: the registry's value for this device,
// then the rate remembered by KxLPRClient_StopSaveRealData, then an estimate from the frame rate.
KX_API int KxLPRClient_SaveRealData(long handle, const char* file) try {
    RecordingParams params;
    std::shared_ptr<BaseDevice> device = PrepareRecording(handle, params);
    if (!device)
        return -1;
    int rate = CPlayManage::GetInstance()->GetRateBit(DeviceHandle(handle));
    if (rate == 0)
        rate = device->GetRecordBitRate();
    // Also catches a negative value, which the test for 0 above lets through.
    if (rate < 1) {
        int frame_rate = 0;
        VideoFrameRate(*device, &frame_rate);
        // At 25 frames per second the estimate is 25 * 1024 / 10 = 2560. Multiplying first matters
        // in integer arithmetic: 25 / 10 * 1024 would give 2048. An unknown frame rate gives 0.
        rate = frame_rate < 1 ? 0 : frame_rate * 1024 / 10;
    }
    KXLOG_GLOBAL << "frame rate:" << rate;
    StartRecording(handle, *device, file, params, rate, 0);
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StartPVFRecord(long handle, const char* file) try {
    RecordingParams params;
    std::shared_ptr<BaseDevice> device = PrepareRecording(handle, params);
    if (!device)
        return -1;
    int frame_rate = 0;
    // A failed query and a reported 0 are treated alike, so the recording gets 25 frames per
    // second instead of 0.
    if (VideoFrameRate(*device, &frame_rate) != 0 || frame_rate == 0)
        frame_rate = 25;
    KXLOG_GLOBAL << "frame rate:" << frame_rate;
    StartRecording(handle, *device, file, params, frame_rate, 1);
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The record table is asked before the session, so a recording can be stopped after the connection
// is lost. The connected device is needed only to remember the bit rate.
KX_API int KxLPRClient_StopSaveRealData(long handle) try {
    SessionManager* sessions = SessionManager::instance();
    const int record_handle = sessions->GetRecordHandle(DeviceHandle(handle));
    if (record_handle == 0)
        return -1;
    CPlayManage* registry = CPlayManage::GetInstance();
    if (std::shared_ptr<BaseDevice> device = Connected(handle)) {
        // Read before the stop below, while the play is still there to be asked.
        const int rate = registry->GetRateBitByPlayHandle(record_handle);
        // A rate of 0 or less is not stored, so it cannot overwrite a usable one from an earlier
        // recording.
        if (rate > 0)
            device->SetRecordBitRate(rate);
    }
    registry->StopFromPlayHandle(record_handle);
    // Until the entry is popped, PrepareRecording refuses a new recording on this session.
    sessions->PopRecordHandle(DeviceHandle(handle));
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Remembers no bit rate, since the matching start works from the frame rate. Both kinds of
// recording share one table entry per session, so this also ends one started by
// KxLPRClient_SaveRealData.
KX_API int KxLPRClient_StopPVFRecord(long handle) try {
    SessionManager* sessions = SessionManager::instance();
    const int record_handle = sessions->GetRecordHandle(DeviceHandle(handle));
    if (record_handle == 0)
        return -1;
    CPlayManage::GetInstance()->StopFromPlayHandle(record_handle);
    sessions->PopRecordHandle(DeviceHandle(handle));
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Like the stop function below, it takes a play handle and turns the registry's true or false into
// 0 or -1.
KX_API int KxLPRClient_StartPlayAudio(int play_handle) try {
    return CPlayManage::GetInstance()->StartPlayAudio(play_handle) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StopPlayAudio(int play_handle) try {
    return CPlayManage::GetInstance()->StopPlayAudio(play_handle) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Sets the flag on the decode play and on the window play, as far as the device has them. One of
// them is enough for 0; -1 means that neither was stored or that the session is not connected.
KX_API int KxLPRClient_FaceSetIsDrawTargetRect(long handle, int flag) try {
    std::shared_ptr<BaseDevice> device = Connected(handle);
    if (!device)
        return -1;
    CPlayManage* registry = CPlayManage::GetInstance();
    int result = -1;
    if (device->GetDecodePlayHandle() != -1) {
        registry->SetIsDrawTarget(device->GetDecodePlayHandle(), flag);
        result = 0;
    }
    if (device->GetRealPlayHandle() != -1) {
        registry->SetIsDrawTarget(device->GetRealPlayHandle(), flag);
        result = 0;
    }
    return result;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StartTalk(long /*handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StopTalk(long /*handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StartRecordAudio(long /*handle*/, const char* file) try {
    // A null char pointer must not be streamed, so it is logged as empty text.
    KXLOG_GLOBAL << "KxLPRClient_StartRecordAudio " << (file != nullptr ? file : "");
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_StopRecordAudio(long /*handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}

// The buffer is left untouched, so a caller must not read it after the -1.
KX_API int KxLPRClient_GetMjpegURL(long /*handle*/, char* /*buffer*/, int /*size*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// No player, no snapshot: a 0 would send the caller to a file never written.
KX_API int KxLPRClient_GetSnapShootToJpeg(long /*handle*/, const char* /*file*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

}  // extern "C"

// From here on the functions stand outside the extern "C" block. Their parameter types must match
// media_talk.h exactly; a difference would define another overload and leave the declared one
// undefined.
KX_API int KxLPRClient_TalkStartByWaveFile(long /*handle*/, const char* /*file*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_TalkStop(int /*talk_handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_TalkStart(long /*handle*/, KxTalkDataCallBack /*callback*/,
                                 unsigned int /*user*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_OpenSound(long /*handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_CloseSound(int /*sound_handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_OpenSoundData(long /*handle*/, int /*channel*/,
                                     KxTalkDataCallBack /*callback*/, unsigned int /*user*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
// Answers 0 although nothing was open, whereas KxLPRClient_CloseSoundData_V2 answers -1.
KX_API int KxLPRClient_CloseSoundData(int /*sound_handle*/) try { return 0; } catch (...) {
    return common::Escaped(__func__, -1);
}
// The 0 says only that the call was accepted; nothing is switched.
KX_API int KxLPRClient_AudioEnable(long /*handle*/, int /*enable*/) try { return 0; } catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_TalkStop_V2(int /*talk_handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}
// Differs from KxLPRClient_TalkStart in the user value, which is a pointer here and an unsigned
// int there.
KX_API int KxLPRClient_TalkStart_V2(long /*handle*/, KxTalkDataCallBackV2 /*callback*/,
                                    void* /*user*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_OpenSoundData_V2(long /*handle*/, int /*channel*/,
                                        KxTalkDataCallBackV2 /*callback*/, void* /*user*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
KX_API int KxLPRClient_CloseSoundData_V2(int /*sound_handle*/) try { return -1; } catch (...) {
    return common::Escaped(__func__, -1);
}
