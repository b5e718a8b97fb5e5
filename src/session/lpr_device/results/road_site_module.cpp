/*
 * Subscribes to road-site results and turns each push into a queued callback. The observer hands a
 * push to the module, which parses the JSON text, copies the images into a pool buffer and queues
 * a run item holding record, buffer and callback. The session is held weakly, so each use locks it
 * first and gives up when it is gone. The callback and its user pointer are shared between setter
 * and push handling under one mutex.
 */
#include "session/lpr_device/results/road_site_module.h"

#include <cstring>

#include "common/pool_buffer.h"
#include "common/multi_dispatch.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "protocol/result_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results/plate_result_layout.h"
#include "session/lpr_device/results/result_subscription.h"
#include "session/lpr_device/runitem/roadsite_run_item.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;

}  // namespace

void LprRoadSiteResultObserver::Handle(LprRoadSiteModule& module, const char* body,
                                       uint32_t length) {
    module.PraseResult(body, length);
}

LprRoadSiteModule::LprRoadSiteModule(std::shared_ptr<lpr_device> session)
    : session_(session),
      observer_(std::make_shared<LprRoadSiteResultObserver>("roadsite_result", this)) {
    // Registering waits for the constructor body because a push may use the callback mutex and
    // fields, which are initialised after the observer.
    if (session)
        session->RegsiterObserver(observer_);
}

LprRoadSiteModule::~LprRoadSiteModule() {
    // The observer was given a plain pointer to this module, so it is detached even when the
    // session has already gone.
    observer_->Detach();
    if (auto session = session_.lock())
        session->UnregsiterObserver(observer_);
}

void LprRoadSiteModule::SetRoadSiteResultCallBack(RoadSiteResultCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    callback_ = callback;
    user_ = user;
}

int LprRoadSiteModule::RequestRecvPlate() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>("ivsresult", GetRequestRecvRoadSiteText());
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    // Only the arrival of a reply counts; its state code is not looked at.
    return reply && reply->has_reply ? 0 : -1;
}

void LprRoadSiteModule::PraseResult(const char* body, unsigned int length) {
    if (body == nullptr)
        return;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return;
    RoadSiteResultCallBack callback;
    void* user;
    {
        // Both values are copied under one lock, so a callback is never paired with another call's
        // user pointer. An item already queued keeps the pair it was given.
        common::MutexGuard guard(callback_mutex_);
        callback = callback_;
        user = user_;
    }
    if (callback == nullptr)
        return;

    const size_t text_length = JsonTextLength(body, length);
    Json::Value push;
    if (!protocol::ParseResultJson(body, body + text_length, push) ||
        !protocol::CmdIs(push, "roadsite_result"))
        return;

    ZR_RoadSiteResult record;
    std::memset(&record, 0, sizeof(record));
    std::string text(body, text_length);
    CommondAnalysis::ParseRoadSiteResultResponse(text, record);
    const int64_t sizes[4] = {record.photograph1Size, record.photograph2Size,
                              record.photograph3Size, record.clipImgSize};
    // A result without images never reaches the caller.
    if (sizes[0] + sizes[1] + sizes[2] + sizes[3] <= 0)
        return;

    const char* images = nullptr;
    uint64_t total = 0;
    PoolBuffer buffer;
    // The run item outlives this call, so it needs its own copy of the images rather than pointers
    // into body.
    if (LocateRoadSiteImages(body, length, sizes, &images, &total) && total > 0)
        buffer = PoolBuffer::CopyOf(images, total);
    if (!buffer.empty()) {
        uint8_t* start = buffer.data();
        record.photograph1 = start;
        // Sizes of 100, 50, 0 and 30 give offsets 0, 100, 150 and 150: an empty image shares its
        // address with the next, and only its size tells them apart.
        record.photograph2 = start + sizes[0];
        record.photograph3 = start + sizes[0] + sizes[1];
        record.clipImg = start + sizes[0] + sizes[1] + sizes[2];
    }
    // Taken before the call below, whose arguments move the buffer away.
    const size_t bytes = sizeof(record) + buffer.size();
    session->QueueResult(kResultWorker,
                         std::make_unique<RoadsiteRunItem>(
                             callback, session->GetHandle(),
                             std::string(reinterpret_cast<const char*>(&record), sizeof(record)),
                             std::move(buffer), user),
                         bytes);
}

}  // namespace session
}  // namespace kxsdk
