// Talk and sound functions, exported under their C++ names. This build has no
// audio path: they answer fixed results and never call the data callbacks.
#pragma once

#include "KxLPRSDK.h"

// The user value is an unsigned int, too narrow for a pointer on 64-bit platforms; it suits an
// index or id.
typedef void (*KxTalkDataCallBack)(int channel, const void* data, unsigned int length,
                                   unsigned char kind, unsigned int user);
// Takes the user value as a pointer, so a caller can pass an object's address at full width.
typedef void (*KxTalkDataCallBackV2)(int channel, const void* data, unsigned int length,
                                     unsigned char kind, void* user);

// With C++ names the parameter types are part of the linked symbol. Changing one breaks programs
// that are already built against the library.
KX_API int KxLPRClient_TalkStartByWaveFile(long handle, const char* file);
KX_API int KxLPRClient_TalkStop(int talk_handle);
KX_API int KxLPRClient_TalkStart(long handle, KxTalkDataCallBack callback, unsigned int user);
KX_API int KxLPRClient_OpenSound(long handle);
KX_API int KxLPRClient_CloseSound(int sound_handle);
KX_API int KxLPRClient_OpenSoundData(long handle, int channel, KxTalkDataCallBack callback,
                                     unsigned int user);
// Together with KxLPRClient_AudioEnable the only one here that answers 0.
KX_API int KxLPRClient_CloseSoundData(int sound_handle);
KX_API int KxLPRClient_AudioEnable(long handle, int enable);
KX_API int KxLPRClient_TalkStop_V2(int talk_handle);
KX_API int KxLPRClient_TalkStart_V2(long handle, KxTalkDataCallBackV2 callback, void* user);
KX_API int KxLPRClient_OpenSoundData_V2(long handle, int channel, KxTalkDataCallBackV2 callback,
                                        void* user);
KX_API int KxLPRClient_CloseSoundData_V2(int sound_handle);
