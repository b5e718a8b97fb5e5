// The voice module of a video camera: spoken texts, voice settings, the talk
// port request, and the camera's own talk requests, which reach the caller's
// callback straight from the event-loop thread.
#pragma once

#include <memory>

#include "common/mutex.h"
#include "rpc/observer.h"
#include "session/base_voice_moudle.h"

namespace kxsdk {
namespace session {

class camera_device;
class CameraVoiceMoudle;

// Hands the "audio_talk_request" pushes to its module while the module lives.
// The module detaches in its destructor; a push in progress finishes first.
class CameraVoiceMoudleObserver : public rpc::Observer {
  public:
    explicit CameraVoiceMoudleObserver(CameraVoiceMoudle* module);
    void on_data(const char* data, uint32_t length, void* context) override;
    void on_event(rpc::RpcEvent) override {}
    void Detach();

  private:
    common::Mutex mutex_;
    CameraVoiceMoudle* module_;  // under mutex_
};

class CameraVoiceMoudle : public BaseVoiceMoudle {
  public:
    explicit CameraVoiceMoudle(std::shared_ptr<camera_device> session);
    ~CameraVoiceMoudle() override;

    int PlayVoice(const char* text, int interval, int volume, int male) override;
    int SetVoiceConfig(int interval, int volume, int male) override;
    // Not supported: -1, nothing sent or written.
    int GetVoiceConfig(int* interval, int* volume, int* male) override;
    int StartTalk(int window_size, int* status, int* encode_type, int* port,
                  int* window_size_out) override;
    // Always 0: a subscription the camera refuses only means that no talk
    // request will arrive.
    int SetRequestTalkCallBack(RequestTalkCallBack callback, void* user) override;

    int RegisterListenTalkMsg();
    // One talk-request push (event-loop thread).
    void parse(const char* data, unsigned length);
    std::shared_ptr<camera_device> LockSession() { return session_.lock(); }

  private:
    // Sends a "playserver_json_request" text; 0 when the camera accepted it.
    int SendPlayServer(const std::string& text);

    std::weak_ptr<camera_device> session_;
    common::Mutex callback_mutex_;  // the callback and its user value, as one pair
    RequestTalkCallBack callback_ = nullptr;
    void* user_ = nullptr;
    std::shared_ptr<CameraVoiceMoudleObserver> observer_;
};

}  // namespace session
}  // namespace kxsdk
