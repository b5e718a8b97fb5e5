// Run items that hand one plate record to the caller's PlateInfoCallBack.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/pool_buffer.h"

namespace kxsdk {
namespace session {

// Worker 2: a pushed (or stored) plate record with its images. Owns both image
// buffers; they go back to the pool when the item goes, run or dropped.
class PlateRunItem : public CBaseRunItem {
  public:
    PlateRunItem(PlateInfoCallBack callback, int handle, std::string device_ip, std::string record,
                 PoolBuffer full_image, PoolBuffer clip_image, void* user, int image_flag,
                 bool show_plate_rect);
    void operator()() override;
    bool GoesWithItsSession() const override { return true; }

    // GB2312 colour text of a plate colour index.
    static const char* GetColorByIndex(int index);

  private:
    void Deliver(bool full_only);

    PlateInfoCallBack callback_;
    int handle_;
    std::string device_ip_;
    std::string record_;
    PoolBuffer full_image_;
    PoolBuffer clip_image_;
    void* user_;
    int image_flag_;
    bool show_plate_rect_;  // carried; the item draws nothing
};

// Worker 0: a stored record queried from the camera, without images.
class PlateQueryRunItem : public CBaseRunItem {
  public:
    PlateQueryRunItem(long handle, PlateInfoCallBack callback, std::string record, void* user);
    void operator()() override;

  private:
    long handle_;
    PlateInfoCallBack callback_;
    std::string record_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
