#include "session/lpr_device/runitem/roadsite_run_item.h"

#include <cstring>

namespace kxsdk {
namespace session {

RoadsiteRunItem::RoadsiteRunItem(RoadSiteResultCallBack callback, int handle, std::string record,
                                 PoolBuffer images, void* user)
    : callback_(callback),
      handle_(handle),
      record_(std::move(record)),
      images_(std::move(images)),
      user_(user) {}

void RoadsiteRunItem::operator()() {
    if (callback_ != nullptr && record_.size() == sizeof(ZR_RoadSiteResult)) {
        ZR_RoadSiteResult record;
        std::memcpy(&record, record_.data(), sizeof(record));
        callback_(static_cast<long>(handle_), &record, user_);
    }
    images_.Reset();
}

}  // namespace session
}  // namespace kxsdk
