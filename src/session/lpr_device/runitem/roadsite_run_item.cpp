#include "session/lpr_device/runitem/roadsite_run_item.h"

#include <cstring>

#include "common/buffer_pool.h"

namespace kxsdk {
namespace session {

RoadsiteRunItem::RoadsiteRunItem(RoadSiteResultCallBack callback, int handle, std::string record,
                                 void* image, unsigned int image_size, void* user)
    : callback_(callback),
      handle_(handle),
      record_(std::move(record)),
      image_(image),
      image_size_(image_size),
      user_(user) {}

RoadsiteRunItem::~RoadsiteRunItem() {
    ReleaseBuffer();
}

void RoadsiteRunItem::ReleaseBuffer() {
    if (image_ != nullptr) {
        BufferMemAllocator::Instance()->FreeBuf(image_);
        image_ = nullptr;
    }
}

void RoadsiteRunItem::operator()() {
    if (callback_ != nullptr && record_.size() == sizeof(ZR_RoadSiteResult)) {
        ZR_RoadSiteResult record;
        std::memcpy(&record, record_.data(), sizeof(record));
        callback_(static_cast<long>(handle_), &record, user_);
    }
    ReleaseBuffer();
}

}  // namespace session
}  // namespace kxsdk
