// Voice of the LPR camera: a text spoken by the camera, its voice parameters,
// the talk start, and the camera's talk requests, which reach the caller's
// callback directly on the event-loop thread.
#pragma once

#include <memory>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "rpc/observer.h"
#include "session/base_voice_moudle.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprVoiceMoudle;

class LprVoiceMoudleObserver : public rpc::Observer {
  public:
    LprVoiceMoudleObserver(const std::string& type, LprVoiceMoudle* module)
        : rpc::Observer(type), module_(module) {}
    void on_data(const char* text, uint32_t length, void* context) override;
    void on_event(rpc::RpcEvent) override {}
    void Detach();

  private:
    common::Mutex mutex_;
    LprVoiceMoudle* module_;
};

class LprVoiceMoudle : public BaseVoiceMoudle {
  public:
    explicit LprVoiceMoudle(std::shared_ptr<lpr_device> session);
    ~LprVoiceMoudle() override;

    int PlayVoice(const char* text, int interval, int volume, int male) override;
    int SetVoiceConfig(int interval, int volume, int male) override;
    // The camera keeps no readable voice parameters: always -1.
    int GetVoiceConfig(int* interval, int* volume, int* male) override;
    int StartTalk(int window_size, int* status, int* encode_type, int* port,
                  int* window_size_out) override;
    int SetRequestTalkCallBack(RequestTalkCallBack callback, void* user) override;

    // A "request_talk" push, on the event-loop thread.
    bool parse(const char* data, unsigned int length);

  private:
    int Play(lpr_device& session, const std::string& text);

    std::weak_ptr<lpr_device> device_;
    common::Mutex callback_mutex_;
    RequestTalkCallBack callback_ = nullptr;
    void* user_ = nullptr;
    std::shared_ptr<LprVoiceMoudleObserver> observer_;
};

}  // namespace session
}  // namespace kxsdk
