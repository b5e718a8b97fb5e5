// Run items of the face module's pushes: snapshots (worker 2), flow counts and
// area people counts (worker 0). A record's image pointers point into the
// item's pool buffer, which goes back exactly once when the item goes, run or
// dropped.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/pool_buffer.h"
#include "session/lpr_device/runitem/record_bytes.h"

namespace kxsdk {
namespace session {

// callback(handle, the item's copy of a tagZR_FaceResult, user).
class FaceResultRunItem : public CBaseRunItem {
  public:
    FaceResultRunItem(FaceResultCallBack callback, int handle, const std::string& record,
                      PoolBuffer images, void* user)
        : callback_(callback),
          handle_(handle),
          record_(record),
          images_(std::move(images)),
          user_(user) {}
    void operator()() override {
        if (callback_ != nullptr && record_.size() == sizeof(tagZR_FaceResult))
            callback_(static_cast<long>(handle_), static_cast<tagZR_FaceResult*>(record_.data()),
                      user_);
        images_.Reset();
    }

  private:
    FaceResultCallBack callback_;
    int handle_;
    RecordBytes record_;
    PoolBuffer images_;
    void* user_;
};

// callback(handle, area 1 count, area 2 count, user).
class FaceCountRunItem : public CBaseRunItem {
  public:
    FaceCountRunItem(FaceCountStatCallBack callback, int handle, int area1, int area2, void* user)
        : callback_(callback), handle_(handle), area1_(area1), area2_(area2), user_(user) {}
    void operator()() override {
        if (callback_ != nullptr)
            callback_(static_cast<long>(handle_), area1_, area2_, user_);
    }

  private:
    FaceCountStatCallBack callback_;
    int handle_;
    int area1_;
    int area2_;
    void* user_;
};

// callback(handle, the item's copy of a ZR_AreaCountResult, user).
class FaceAreaCountRunItem : public CBaseRunItem {
  public:
    FaceAreaCountRunItem(FaceAreaCountCallBack callback, int handle, const std::string& record,
                         PoolBuffer image, void* user)
        : callback_(callback),
          handle_(handle),
          record_(record),
          image_(std::move(image)),
          user_(user) {}
    void operator()() override {
        if (callback_ != nullptr && record_.size() == sizeof(ZR_AreaCountResult))
            callback_(static_cast<long>(handle_), static_cast<ZR_AreaCountResult*>(record_.data()),
                      user_);
        image_.Reset();
    }

  private:
    FaceAreaCountCallBack callback_;
    int handle_;
    RecordBytes record_;
    PoolBuffer image_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
