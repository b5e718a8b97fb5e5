/*
 * Sends voice requests to the camera through its session and turns the camera's talk requests into
 * calls of the caller's callback. PlayVoice and SetVoiceConfig both end in Play, which sends one
 * text and judges the answer, while StartTalk reads its answer into output values. The session is
 * held weakly and locked anew for each use, so the module does not keep a camera alive and its
 * requests give -1 once the session is gone. Pushes go from the observer to parse, which copies
 * the callback and its user pointer under their own mutex before calling out.
 */
#include "session/lpr_device/features/lpr_voice_moudle.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/base_run_item.h"
#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/session_release_run_item.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
constexpr char kPlayCmd[] = "playserver_json_request";

// "state_code" of a talk request: a number, the leading decimal number of a
// text (0 without digits), else -1.
int TalkState(const Json::Value& root) {
    const Json::Value* member = common::JsonMember(root, "state_code");
    if (member == nullptr)
        return -1;
    int state = 0;
    if (common::JsonAsInt(*member, state))
        return state;
    std::string text;
    if (!common::JsonAsString(*member, text))
        return -1;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would turn a good number into -1.
    errno = 0;
    // Parsing stops at the first character that is no digit: "12ab" gives 12, and "busy" gives 0,
    // the same as a real state 0.
    const long value = strtol(text.c_str(), nullptr, 10);
    return errno == ERANGE ? -1 : static_cast<int>(value);
}

}  // namespace

void LprVoiceMoudleObserver::on_data(const char* text, uint32_t length, void* /*context*/) {
    // Held until parse returns, so the module cannot be detached while a push is still inside it.
    common::MutexGuard guard(mutex_);
    if (module_ != nullptr)
        module_->parse(text, length);
}

// Waits for a push in progress; after it returns, later pushes find a null module and are dropped.
void LprVoiceMoudleObserver::Detach() {
    common::MutexGuard guard(mutex_);
    module_ = nullptr;
}

LprVoiceMoudle::LprVoiceMoudle(std::shared_ptr<lpr_device> session)
    : device_(session), observer_(std::make_shared<LprVoiceMoudleObserver>("request_talk", this)) {
    // Without a session nothing is registered, and the requests of such a module return -1.
    if (session)
        session->RegsiterObserver(observer_);
}

LprVoiceMoudle::~LprVoiceMoudle() {
    // Detach comes first because the observer is shared and may outlive this module; a push that
    // arrives before the unregistering is then ignored.
    observer_->Detach();
    if (auto session = device_.lock())
        session->UnregsiterObserver(observer_);
}

int LprVoiceMoudle::Play(lpr_device& session, const std::string& text) {
    if (text.empty())
        return -1;
    // kPlayCmd both names the request and is the command the answer is checked against.
    auto request = std::make_shared<rpc::Request>(kPlayCmd, text);
    std::shared_ptr<rpc::Request::Reply> reply = session.Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseCommomRespond(reply->text, kPlayCmd) ? 0 : -1;
}

int LprVoiceMoudle::PlayVoice(const char* text, int interval, int volume, int male) {
    // The configuration text is built only to see whether it comes out empty, so PlayVoice refuses
    // the same parameter values as SetVoiceConfig.
    if (CommondAnalysis::SetVoiceConfigRequest(interval, volume, male).empty() || text == nullptr ||
        text[0] == '\0')
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The caller's bytes as they are: no character-set conversion.
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(text),
                                              static_cast<int>(std::strlen(text)));
    if (encoded == nullptr)
        return -1;
    const std::string request = CommondAnalysis::PlayVoiceRequest(encoded, interval, volume, male);
    // The request string owns its bytes, so the C buffer can be released before the call to the
    // camera.
    free(encoded);
    return Play(*session, request);
}

int LprVoiceMoudle::SetVoiceConfig(int interval, int volume, int male) {
    const std::string request = CommondAnalysis::SetVoiceConfigRequest(interval, volume, male);
    if (request.empty())
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return Play(*session, request);
}

int LprVoiceMoudle::GetVoiceConfig(int* /*interval*/, int* /*volume*/, int* /*male*/) {
    return -1;
}

int LprVoiceMoudle::StartTalk(int window_size, int* status, int* encode_type, int* port,
                              int* window_size_out) {
    // All four outputs are required, and this is checked before anything is sent, so a bad call
    // starts no talk on the camera.
    if (status == nullptr || encode_type == nullptr || port == nullptr ||
        window_size_out == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>("start_talk",
                                                  CommondAnalysis::StartTalkRequest(window_size));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseStartTalkRepond(reply->text, status, encode_type, port,
                                                 window_size_out)
               ? 0
               : -1;
}

int LprVoiceMoudle::SetRequestTalkCallBack(RequestTalkCallBack callback, void* user) {
    // Both values change under one lock, so parse cannot pair a new callback with an old user
    // pointer. A null callback turns the reports off.
    common::MutexGuard guard(callback_mutex_);
    callback_ = callback;
    user_ = user;
    return 0;
}

// False means the data was not a talk request; true means it was one, even if no session or
// callback was there to receive it.
bool LprVoiceMoudle::parse(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || length == 0 || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, "request_talk"))
        return false;
    const int state = TalkState(root);
    const std::string text = common::JsonStringOr(root, "error_msg", "");
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return true;
    RequestTalkCallBack callback;
    void* user;
    {
        // The pair is copied and the lock dropped before the call, so a callback may itself call
        // SetRequestTalkCallBack without waiting on this mutex.
        common::MutexGuard guard(callback_mutex_);
        callback = callback_;
        user = user_;
    }
    if (callback != nullptr) {
        // The message text belongs to a local string, so the callback must copy it if it wants to
        // keep it.
        callback(static_cast<long>(session->GetHandle()), state, text.c_str(), user);
        // This may be the last reference if the callback closed the session, so it is handed over
        // instead of being dropped here on the event-loop thread.
        ReleaseOnWorker(std::move(session));
    }
    return true;
}

}  // namespace session
}  // namespace kxsdk
