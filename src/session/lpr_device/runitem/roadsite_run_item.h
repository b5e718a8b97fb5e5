// Run item of a road-site result.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"

namespace kxsdk {
namespace session {

// Worker 2: callback(handle, record, user), then the pool buffer that the
// record's image pointers point into goes back, exactly once, run or dropped.
class RoadsiteRunItem : public CBaseRunItem {
  public:
    RoadsiteRunItem(RoadSiteResultCallBack callback, int handle, std::string record, void* image,
                    unsigned int image_size, void* user);
    ~RoadsiteRunItem() override;
    void operator()() override;

  private:
    void ReleaseBuffer();

    RoadSiteResultCallBack callback_;
    int handle_;
    std::string record_;
    void* image_;
    unsigned int image_size_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
