#include "session/camera_device/camera_voice_moudle.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "session/camera_device/camera_device.h"

namespace kxsdk {
namespace session {

namespace {

const int kRequestSeconds = 4;
const char kTalkPush[] = "audio_talk_request";
const char kPlayServer[] = "playserver_json_request";
const char kListenRequest[] =
    "{\"type\" : \"register_listen_msg\", \"id\" : 132156, \"module\" : \"TCP_BUS_REQUEST\", "
    "\"block_flag\" : 1, \"body\" : {\"register_flag\" : 1,\"listen_msg\" "
    ":[\"AUDIO_TALK_REQUEST\"]}}";

bool Answered(const std::shared_ptr<rpc::Request::Reply>& reply) {
    return reply && reply->has_reply;
}

}  // namespace

CameraVoiceMoudleObserver::CameraVoiceMoudleObserver(CameraVoiceMoudle* module)
    : rpc::Observer(kTalkPush), module_(module) {}

void CameraVoiceMoudleObserver::on_data(const char* data, uint32_t length, void* /*context*/) {
    std::shared_ptr<camera_device> keep;  // a last session reference dies after the lock
    common::MutexGuard guard(mutex_);
    if (module_ == nullptr)
        return;
    keep = module_->LockSession();
    module_->parse(data, length);
}

void CameraVoiceMoudleObserver::Detach() {
    common::MutexGuard guard(mutex_);
    module_ = nullptr;
}

CameraVoiceMoudle::CameraVoiceMoudle(std::shared_ptr<camera_device> session) : session_(session) {
    observer_ = std::make_shared<CameraVoiceMoudleObserver>(this);
    if (session)
        session->RegsiterObserver(observer_);
}

CameraVoiceMoudle::~CameraVoiceMoudle() {
    if (observer_) {
        observer_->Detach();
        if (std::shared_ptr<camera_device> session = session_.lock())
            session->UnregsiterObserver(observer_);
    }
}

int CameraVoiceMoudle::SendPlayServer(const std::string& text) {
    std::shared_ptr<camera_device> session = session_.lock();
    if (!session || text.empty())
        return -1;
    auto request = std::make_shared<rpc::Request>(kPlayServer, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!Answered(reply))
        return -1;
    return CommondAnalysis::PraseCommomRespond(reply->text, kPlayServer) ? 0 : -1;
}

int CameraVoiceMoudle::PlayVoice(const char* text, int interval, int volume, int male) {
    // The builder checks the same ranges; checked first so nothing is encoded in vain.
    if (static_cast<unsigned>(interval) > 5000 || static_cast<unsigned>(volume) > 100 ||
        static_cast<unsigned>(male) > 1 || text == nullptr || text[0] == '\0')
        return -1;
    if (session_.expired())
        return -1;
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(text),
                                              static_cast<int>(strlen(text)));
    if (encoded == nullptr)
        return -1;
    const std::string request = CommondAnalysis::PlayVoiceRequest(encoded, interval, volume, male);
    free(encoded);
    return SendPlayServer(request);
}

int CameraVoiceMoudle::SetVoiceConfig(int interval, int volume, int male) {
    return SendPlayServer(CommondAnalysis::SetVoiceConfigRequest(interval, volume, male));
}

int CameraVoiceMoudle::GetVoiceConfig(int* /*interval*/, int* /*volume*/, int* /*male*/) {
    return -1;
}

int CameraVoiceMoudle::StartTalk(int window_size, int* status, int* encode_type, int* port,
                                 int* window_size_out) {
    if (status == nullptr || encode_type == nullptr || port == nullptr ||
        window_size_out == nullptr)
        return -1;
    std::shared_ptr<camera_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "audio_start_talk", CommondAnalysis::StartCameraTalkRequest(window_size));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!Answered(reply))
        return -1;
    return CommondAnalysis::ParseCameraStartTalkRepond(reply->text, status, encode_type, port,
                                                       window_size_out)
               ? 0
               : -1;
}

int CameraVoiceMoudle::SetRequestTalkCallBack(RequestTalkCallBack callback, void* user) {
    {
        common::MutexGuard guard(callback_mutex_);
        callback_ = callback;
        user_ = user;
    }
    RegisterListenTalkMsg();
    return 0;
}

int CameraVoiceMoudle::RegisterListenTalkMsg() {
    std::shared_ptr<camera_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>("register_listen_msg", kListenRequest);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!Answered(reply))
        return -1;
    Json::Value root;
    int state = 0;
    if (!common::JsonParse(reply->text, root) || !common::JsonGetInt(root, "state", state))
        return -1;
    return state == 200 ? 0 : -1;
}

void CameraVoiceMoudle::parse(const char* data, unsigned length) {
    if (data == nullptr || length == 0)
        return;
    Json::Value root;
    std::string type;
    if (!common::JsonParse(data, length, root) || !common::JsonGetString(root, "type", type) ||
        type != kTalkPush)
        return;
    std::shared_ptr<camera_device> session = session_.lock();
    if (!session)
        return;
    RequestTalkCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = callback_;
        user = user_;
    }
    if (callback != nullptr)
        callback(static_cast<long>(session->GetHandle()), 200, "", user);
}

}  // namespace session
}  // namespace kxsdk
