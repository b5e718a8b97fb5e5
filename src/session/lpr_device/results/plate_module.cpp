// Results side of the plate module: callbacks, the result subscription and the
// handling of "ivsresult" and "trigger_video_record" pushes.
#include "session/lpr_device/results/plate_module.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "protocol/result_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results/result_subscription.h"
#include "session/lpr_device/runitem/plate_enter_leave_run_item.h"
#include "session/lpr_device/runitem/plate_run_item.h"

namespace kxsdk {
namespace session {

namespace {

// Turns plate results and enter/leave notices pushed by the camera into application callbacks. Two
// observers registered with the session feed raw frames to parse and ParseEnterLeaveMsg, which
// decode them, copy the callback with its user value under callback_mutex_ and queue a run item on
// a session worker. RequestRecvPlate subscribes to the results and needs a callback from
// SetPlateInfoCallBack first. The session is held weakly and locked for each use, so once it is
// gone pushes are dropped and requests fail.
constexpr int kRequestSeconds = 4;

using protocol::CmdIs;

// True when a frame named like the subscription's reply is really a result push.
bool IsResultPush(const char* body, size_t length) {
    size_t n = JsonTextLength(body, length);
    Json::Value root;
    if (!protocol::ParseResultJson(body, body + n, root))
        return LooksLikeBinIVSResult(body, length);
    return CmdIs(root, "ivs_result");
}

// Accept filter for the pending subscription request. A frame that is neither result JSON nor a
// binary record passes, even if it is unreadable; ParseRecvPlateText then decides whether it
// counts as success.
bool IsSubscriptionReply(const char* body, size_t length) {
    return !IsResultPush(body, length);
}

}  // namespace

void LprPlateModuleObserver::Handle(LprPlateModule& module, const char* body, uint32_t length) {
    module.parse(body, length);
}

void LprPlateEnterLeaveModuleObserver::Handle(LprPlateModule& module, const char* body,
                                              uint32_t length) {
    module.ParseEnterLeaveMsg(body, length);
}

// Registration waits for the constructor body because the observers carry this, and a push may
// need members that are initialised only by then. With a null session nothing is registered and
// RequestRecvPlate returns -1.
LprPlateModule::LprPlateModule(std::shared_ptr<lpr_device> session)
    : session_(session),
      plate_observer_(std::make_shared<LprPlateModuleObserver>("ivsresult", this)),
      enter_leave_observer_(
          std::make_shared<LprPlateEnterLeaveModuleObserver>("trigger_video_record", this)) {
    if (session) {
        session->RegsiterObserver(plate_observer_);
        session->RegsiterObserver(enter_leave_observer_);
    }
}

LprPlateModule::~LprPlateModule() {
    // Detaching does not depend on the session: it is also done when the session is gone and
    // unregistering is skipped.
    plate_observer_->Detach();
    enter_leave_observer_->Detach();
    if (auto session = session_.lock()) {
        session->UnregsiterObserver(plate_observer_);
        session->UnregsiterObserver(enter_leave_observer_);
    }
}

// The image flag is used twice: by the next RequestRecvPlate for the subscription text, and by
// Deliver for each later result. Changing it here does not renew the subscription.
void LprPlateModule::SetPlateInfoCallBack(PlateInfoCallBack callback, void* user, int image_flag) {
    {
        common::MutexGuard guard(callback_mutex_);
        plate_callback_ = callback;
        plate_user_ = user;
        image_flag_ = image_flag;
    }
    SetOutputRealTimeResult(true);
}

void LprPlateModule::SetPlateEnterLeaveCallBack(PlateEnterLeaveCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    enter_leave_callback_ = callback;
    enter_leave_user_ = user;
}

void LprPlateModule::SetRecvPlateIdCallback(RecvPlateIdCallback callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    plate_id_callback_ = callback;
    plate_id_user_ = user;
}

// Deliver reads the flag when it builds a run item, so results already queued keep the earlier
// value.
void LprPlateModule::SetIsShowPlateRect(bool show) {
    show_plate_rect_.store(show);
}

int LprPlateModule::SetOutputRealTimeResult(bool) {
    return -1;
}

int LprPlateModule::RequestRecvPlate() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    int image_flag = 0;
    {
        common::MutexGuard guard(callback_mutex_);
        if (plate_callback_ == nullptr)
            return -1;
        // Copied out so that the mutex is free during the blocking call below; Deliver needs it
        // for results arriving meanwhile.
        image_flag = image_flag_;
    }
    // Only the exact value 1 gives true here: 0 and 2 both give false, though Deliver passes the
    // raw number on.
    const std::string text = GetRequestRecvPlateText(image_flag == 1);
    // Results share the acknowledgement's name. A result pushed while we wait
    // goes to the observer alone and the wait goes on: taking it as the reply
    // and asking again would send one subscription per streamed result.
    auto request = std::make_shared<rpc::Request>("ivsresult", text);
    request->set_accept(&IsSubscriptionReply);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return ParseRecvPlateText(reply->text) ? 0 : -1;
}

bool LprPlateModule::parseBinIVSResult(const char* body, int length, IVS_REUSLT_DATA& view) {
    if (length < 0)
        return false;
    return CheckBinIVSResult(body, static_cast<size_t>(length), view);
}

bool LprPlateModule::parse(const char* body, unsigned int length) {
    if (body == nullptr)
        return false;
    const size_t text_length = JsonTextLength(body, length);
    Json::Value push;
    if (!protocol::ParseResultJson(body, body + text_length, push))
        return ParseBinary(body, length);
    if (!CmdIs(push, "ivs_result"))
        return false;

    ZR_PlateResult record;
    // Zeroed first so that a field the parser leaves alone reads as 0 and not as leftover stack
    // bytes.
    std::memset(&record, 0, sizeof(record));
    int full_size = 0;
    int clip_size = 0;
    CommondAnalysis::ParsePlateResultResponse(push, record, full_size, clip_size);
    // The sizes come from the JSON but the images are looked up in the whole frame, hence length
    // and not text_length.
    PlateImages images = LocatePlateImages(body, length, full_size, clip_size);
    std::shared_ptr<lpr_device> session = session_.lock();
    Deliver(session, record, images.full, images.full_length, images.clip, images.clip_length);
    return true;
}

bool LprPlateModule::ParseBinary(const char* body, unsigned int length) {
    if (!LooksLikeBinIVSResult(body, length))
        return false;
    IVS_REUSLT_DATA view;
    if (!CheckBinIVSResult(body, length, view))
        return false;
    ZR_PlateResult record;
    std::memcpy(&record, view.record, sizeof(record));
    std::shared_ptr<lpr_device> session = session_.lock();
    Deliver(session, record, view.image, view.image_length, nullptr, 0);
    return true;
}

void LprPlateModule::Deliver(const std::shared_ptr<lpr_device>& session,
                             const ZR_PlateResult& record, const char* full, uint32_t full_length,
                             const char* clip, uint32_t clip_length) {
    // Results of a closed session are dropped, and so is their id.
    if (!session)
        return;
    PlateInfoCallBack callback;
    void* user;
    int image_flag;
    RecvPlateIdCallback id_callback;
    void* id_user;
    {
        // One snapshot under the lock keeps a concurrent setter from pairing an old callback with
        // a new user value. The lock ends before id_callback runs, so that callback may call the
        // setters.
        common::MutexGuard guard(callback_mutex_);
        callback = plate_callback_;
        user = plate_user_;
        image_flag = image_flag_;
        id_callback = plate_id_callback_;
        id_user = plate_id_user_;
    }
    if (callback != nullptr) {
        // The record belongs to the caller's stack, so its bytes are copied into a string for the
        // queued item. The last argument is the payload size: a 50000-byte full image without a
        // clip counts as sizeof(record) + 50000.
        session->QueueResult(
            kResultWorker,
            std::make_unique<PlateRunItem>(
                callback, session->GetHandle(), session->GetDeviceIp(),
                std::string(reinterpret_cast<const char*>(&record), sizeof(record)),
                PoolBuffer::CopyOf(full, full_length), PoolBuffer::CopyOf(clip, clip_length), user,
                image_flag, show_plate_rect_.load()),
            sizeof(record) + size_t{full_length} + clip_length);
    }
    // Called directly on the delivering thread, not queued, and also when no plate callback is
    // set. The id may therefore be reported before the plate callback has run for the same record.
    if (id_callback != nullptr)
        id_callback(record.uId, id_user);
}

// Returns 1 only when a notice was queued; a foreign or unreadable push, a closed session or an
// unset callback gives 0.
int LprPlateModule::ParseEnterLeaveMsg(const char* body, unsigned int length) {
    if (body == nullptr)
        return 0;
    Json::Value push;
    if (!protocol::ParseResultJson(body, body + JsonTextLength(body, length), push))
        return 0;
    if (!CmdIs(push, "trigger_video_record"))
        return 0;
    int state = 0;
    std::string plate;
    // Without a body object the notice still goes out, with state 0 and an empty plate.
    if (const Json::Value* content = common::JsonGetObject(push, "body")) {
        common::JsonGetInt(*content, "trigger_state", state);
        common::JsonGetString(*content, "license", plate);
    }
    std::shared_ptr<lpr_device> session = session_.lock();
    PlateEnterLeaveCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = enter_leave_callback_;
        user = enter_leave_user_;
    }
    if (!session || callback == nullptr)
        return 0;
    const size_t bytes = sizeof(state) + plate.size();
    session->QueueResult(kNoticeWorker,
                         std::make_unique<PlateEnterLeaveRunitem>(callback, session->GetHandle(),
                                                                  state, plate, user),
                         bytes);
    return 1;
}

}  // namespace session
}  // namespace kxsdk
