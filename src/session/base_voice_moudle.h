// Voice playback and talk.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseVoiceMoudle {
  public:
    BaseVoiceMoudle() = default;
    virtual ~BaseVoiceMoudle() = default;
    BaseVoiceMoudle(const BaseVoiceMoudle&) = delete;
    BaseVoiceMoudle& operator=(const BaseVoiceMoudle&) = delete;

    virtual int PlayVoice(const char* text, int interval, int volume, int male) = 0;
    virtual int SetVoiceConfig(int interval, int volume, int male) = 0;
    virtual int GetVoiceConfig(int* interval, int* volume, int* male) = 0;
    virtual int StartTalk(int window_size, int* status, int* encode_type, int* port,
                          int* window_size_out) = 0;
    virtual int SetRequestTalkCallBack(RequestTalkCallBack callback, void* user) = 0;
};

}  // namespace session
}  // namespace kxsdk
