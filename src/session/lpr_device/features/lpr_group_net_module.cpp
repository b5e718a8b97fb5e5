/*
 * Switches a camera's group plate results on or off, fetches the images that belong to them, and
 * passes pushed results to a callback. The callback has to be set before the switch is sent,
 * because SetDGResultEnable refuses to run without one. The accepted state is kept in
 * result_enable_, from which RequstRecvGroupNet repeats it. Pushes reach parse through the
 * observer and leave it as items queued on kNoticeWorker.
 */
#include "session/lpr_device/features/lpr_group_net_module.h"

#include <memory>
#include <string>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/plate_group_run_item.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
constexpr int kFullImage = 1;
constexpr int kClipImage = 2;

}  // namespace

void LprGroupNetObserver::Handle(LprGroupNetModule& module, const char* body, uint32_t length) {
    module.parse(body, length);
}

LprGroupNetModule::LprGroupNetModule(std::shared_ptr<lpr_device> session)
    : observer_(std::make_shared<LprGroupNetObserver>("dg_plateinfo_result", this)),
      device_(session) {
    if (session)
        session->RegsiterObserver(observer_);
}

LprGroupNetModule::~LprGroupNetModule() {
    // Detaching comes first and needs no session, since the shared observer holds a raw pointer to
    // this module.
    observer_->Detach();
    if (auto session = device_.lock())
        session->UnregsiterObserver(observer_);
}

int LprGroupNetModule::RequstRecvGroupNet() {
    return SetDGResultEnable(result_enable_.load());
}

int LprGroupNetModule::GetOkxid(KX_OKXID_RESULT* /*result*/) {
    return -1;
}

int LprGroupNetModule::EnableDevicegroup(KX_OKXID_INFO* /*info*/) {
    return -1;
}

int LprGroupNetModule::SetDGResultEnable(bool enable) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    {
        // The callback is required for switching off as well as on. The lock ends with this block
        // because the call below can wait for seconds, and parse takes the same mutex on the
        // event-loop thread.
        common::MutexGuard guard(callback_mutex_);
        if (callback_ == nullptr)
            return -1;
    }
    auto request = std::make_shared<rpc::Request>(
        "enable_dg_result", CommondAnalysis::setDGResultEnableRequest(enable));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply ||
        !CommondAnalysis::PraseCommomRespond(reply->text, "enable_dg_result"))
        return -1;
    // Reached only after the camera has accepted. If the state is true and a request to switch off
    // is refused, it stays true and RequstRecvGroupNet sends true again.
    result_enable_.store(enable);
    return 0;
}

void LprGroupNetModule::SetPlateGroupInfoCallBack(PlateGroupInfoCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    callback_ = callback;
    user_ = user;
}

// Shared by the full and clip loaders, which differ only in image_type (1 or 2). The answer parser
// receives both buffer and size, so size must hold the capacity before the call.
int LprGroupNetModule::LoadImage(int id, const char* sn, int image_type, char* buffer, int* size) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || sn == nullptr || buffer == nullptr || size == nullptr)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "dg_json_request", CommondAnalysis::GetGroupImageByIdCmdRequst(id, sn, image_type));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseGroupImageRespond(reply->text, buffer, size) ? 0 : -1;
}

int LprGroupNetModule::LoadGroupFullImageById(int id, const char* sn, char* buffer, int* size) {
    return LoadImage(id, sn, kFullImage, buffer, size);
}

int LprGroupNetModule::LoadGroupClipImageById(int id, const char* sn, char* buffer, int* size) {
    return LoadImage(id, sn, kClipImage, buffer, size);
}

bool LprGroupNetModule::parse(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, "dg_plateinfo_result"))
        return false;
    const Json::Value* body = common::JsonMember(root, "body");
    // A missing body is written out as a JSON null instead of ending the parse, so the callback
    // still hears of the result.
    const std::string text = common::JsonWriteStyled(body != nullptr ? *body : Json::Value());
    std::shared_ptr<lpr_device> session = device_.lock();
    PlateGroupInfoCallBack callback;
    void* user;
    {
        // Callback and user value are copied as a pair, and the lock is released before the item
        // is queued.
        common::MutexGuard guard(callback_mutex_);
        callback = callback_;
        user = user_;
    }
    if (session && callback != nullptr) {
        session->QueueResult(
            kNoticeWorker,
            std::make_unique<PlateGroupRunItem>(callback, session->GetHandle(), text, user),
            text.size());
    }
    return true;
}

}  // namespace session
}  // namespace kxsdk
