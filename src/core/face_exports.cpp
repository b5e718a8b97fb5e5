// Face-capture and people-counting cameras: thin entries over the face module,
// which has no interface class and is reached through its own getter. Four of
// them keep C++ names.
#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/lpr_device/lpr_face_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::LprFaceModule;

namespace {

constexpr auto kFace = &BaseDevice::GetLprFaceModule;

}  // namespace

int KxLPRClient_SetFaceResultCallBack(long handle, FaceResultCallBack callback, void* user) {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceResultCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_SetFaceCountStatCallBack(long handle, FaceCountStatCallBack callback, void* user) {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceCountStatCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_SetFaceAreaCountCallBack(long handle, FaceAreaCountCallBack callback, void* user) {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceAreaCountCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_SetGuideDataCallBack(long handle, GuideDataCallBack callback, void* user) {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetGuideDataCallBack(callback, user);
        return 0;
    });
}

int KxLPRClient_GetFaceRuleArea(long handle, tagZR_FaceRuleArea* area) {
    return Forward(handle, kFace, &LprFaceModule::GetRuleArea, area);
}

int KxLPRClient_SetFaceRuleArea(long handle, tagZR_FaceRuleArea* area) {
    return Forward(handle, kFace, &LprFaceModule::SetRuleArea, area);
}

int KxLPRClient_GetFaceShieldArea(long handle, tagZR_FaceShieldArea* area) {
    return Forward(handle, kFace, &LprFaceModule::GetShieldArea, area);
}

int KxLPRClient_SetFaceShieldArea(long handle, tagZR_FaceShieldArea* area) {
    return Forward(handle, kFace, &LprFaceModule::SetShieldArea, area);
}

int KxLPRClient_SetFaceIrcutParams(long handle, int ircut) {
    return Forward(handle, kFace, &LprFaceModule::SetIrcutParams, ircut);
}

int KxLPRClient_GetFaceIrcutParams(long handle, int* ircut) {
    return Forward(handle, kFace, &LprFaceModule::GetIrcutParams, ircut);
}

int KxLPRClient_FaceResetCounter(long handle) {
    return Forward(handle, kFace, &LprFaceModule::ResetCounter);
}

KX_API int KxLPRClient_FaceFormatSd(long handle) {
    return Forward(handle, kFace, &LprFaceModule::FormatSd);
}

KX_API int KxLPRClient_GetFaceSDInfo(long handle, tagZR_FaceSDInfo* info) {
    return Forward(handle, kFace, &LprFaceModule::GetSDInfo, info);
}

KX_API int KxLPRClient_SetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param) {
    return Forward(handle, kFace, &LprFaceModule::SetVideoParam, param);
}

KX_API int KxLPRClient_GetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param) {
    return Forward(handle, kFace, &LprFaceModule::GetVideoParam, param);
}
