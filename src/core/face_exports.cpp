// Face-capture and people-counting cameras: thin entries over the face module,
// which has no interface class and is reached through its own getter. Four of
// them keep C++ names.
#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/lpr_device/features/lpr_face_module.h"

using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::LprFaceModule;

namespace {

// The pointer's type fixes the Module parameter of WithModule and Forward, so an entry names the
// module only through this constant. Forward also deduces Module from the operation, and both must
// agree: an operation passed with kFace has to be a non-const, non-overloaded member declared in
// LprFaceModule itself.
constexpr auto kFace = &BaseDevice::GetLprFaceModule;

}  // namespace

// WithModule is used here, not Forward, because Forward casts the operation's result to int and
// this entry reports its own 0. That 0 means the module was found and the setter was called; a
// missing or disconnected session, or one without a face module, gives -1 and the callback is not
// registered.
int KxLPRClient_SetFaceResultCallBack(long handle, FaceResultCallBack callback, void* user) try {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceResultCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetFaceCountStatCallBack(long handle, FaceCountStatCallBack callback,
                                         void* user) try {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceCountStatCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetFaceAreaCountCallBack(long handle, FaceAreaCountCallBack callback,
                                         void* user) try {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetFaceAreaCountCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetGuideDataCallBack(long handle, GuideDataCallBack callback, void* user) try {
    return WithModule(handle, kFace, [&](LprFaceModule& face) {
        face.SetGuideDataCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Get and Set take the same pointer type, so naming the wrong operation here would still compile;
// the two entries differ only in that argument. The same holds for the shield area and video
// parameter pairs.
int KxLPRClient_GetFaceRuleArea(long handle, tagZR_FaceRuleArea* area) try {
    return Forward(handle, kFace, &LprFaceModule::GetRuleArea, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetFaceRuleArea(long handle, tagZR_FaceRuleArea* area) try {
    return Forward(handle, kFace, &LprFaceModule::SetRuleArea, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetFaceShieldArea(long handle, tagZR_FaceShieldArea* area) try {
    return Forward(handle, kFace, &LprFaceModule::GetShieldArea, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetFaceShieldArea(long handle, tagZR_FaceShieldArea* area) try {
    return Forward(handle, kFace, &LprFaceModule::SetShieldArea, area);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The value is passed by copy here and through a pointer in the getter, so exchanging these two
// operations would not compile.
int KxLPRClient_SetFaceIrcutParams(long handle, int ircut) try {
    return Forward(handle, kFace, &LprFaceModule::SetIrcutParams, ircut);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetFaceIrcutParams(long handle, int* ircut) try {
    return Forward(handle, kFace, &LprFaceModule::GetIrcutParams, ircut);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// With no arguments both parameter packs of Forward are empty, and the operation is called on the
// module alone.
int KxLPRClient_FaceResetCounter(long handle) try {
    return Forward(handle, kFace, &LprFaceModule::ResetCounter);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_FaceFormatSd(long handle) try {
    return Forward(handle, kFace, &LprFaceModule::FormatSd);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetFaceSDInfo(long handle, tagZR_FaceSDInfo* info) try {
    return Forward(handle, kFace, &LprFaceModule::GetSDInfo, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_SetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param) try {
    return Forward(handle, kFace, &LprFaceModule::SetVideoParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_GetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param) try {
    return Forward(handle, kFace, &LprFaceModule::GetVideoParam, param);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Both pointers have the same type, so only their order ties area1_count to the first result and
// area2_count to the second.
int KxLPRClient_FaceGetAreaTrip(long handle, int* area1_count, int* area2_count) try {
    return Forward(handle, kFace, &LprFaceModule::GetAreaTrip, area1_count, area2_count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_FaceGetAreaPeopleNum(long handle) try {
    return WithModule(handle, kFace, [](LprFaceModule&) { return 0; });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_LinkWifi(long handle, KX_LINK_WIFI_INFO* info) try {
    return Forward(handle, kFace, &LprFaceModule::LinkWifi, info);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The path is handed on as the caller's pointer, with no copy made in this entry; it must stay
// valid for the whole call.
int KxLPRClient_PlayWavFile(long handle, const char* path, int volume) try {
    return Forward(handle, kFace, &LprFaceModule::PlayWavFile, path, volume);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_UpdateLoadWaveFile(long handle, const char* path) try {
    return Forward(handle, kFace, &LprFaceModule::UpdateLoadWaveFile, path);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// There is no output pointer: the module's answer is the return value itself. A -1 can therefore
// also mean that no connected session with a face module was found.
int KxLPRClient_GetUpdateLoadWaveState(long handle) try {
    return Forward(handle, kFace, &LprFaceModule::GetUpdateLoadWaveState);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// The time range comes before the paging values here, while FaceQueryReccordData takes paging
// first. The adjacent int arguments and the two time strings can be swapped without a compile
// error, so keep the order of this list equal to the operation's.
int KxLPRClient_FaceQueryPicList(long handle, int type, int sub_type, const char* start_time,
                                 const char* end_time, int page_num, int page_size,
                                 KX_PIC_LIST_RESULT* result) try {
    return Forward(handle, kFace, &LprFaceModule::FaceQueryPicList, type, sub_type, start_time,
                   end_time, page_num, page_size, result);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_FaceQueryReccordData(long handle, int data_type, int page_num, int page_size,
                                     const char* start_time, const char* end_time,
                                     KX_FACE_QUERY_CONDITION* condition,
                                     KX_FACE_RECORD_RESULT* result) try {
    // The order differs from the picture query: data_type, page_num and page_size come first, then
    // the time range, then the condition and the result.
    return Forward(handle, kFace, &LprFaceModule::FaceQueryReccordData, data_type, page_num,
                   page_size, start_time, end_time, condition, result);
} catch (...) {
    return common::Escaped(__func__, -1);
}
