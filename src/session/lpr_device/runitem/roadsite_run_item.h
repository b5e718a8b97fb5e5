// Run item of a road-site result.
#pragma once

#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/pool_buffer.h"

namespace kxsdk {
namespace session {

// Worker 2: callback(handle, record, user). The record's image pointers point
// into the item's pool buffer, which goes back when the item goes, run or dropped.
class RoadsiteRunItem : public CBaseRunItem {
  public:
    RoadsiteRunItem(RoadSiteResultCallBack callback, int handle, std::string record,
                    PoolBuffer images, void* user);
    void operator()() override;
    bool GoesWithItsSession() const override { return true; }

  private:
    RoadSiteResultCallBack callback_;
    int handle_;
    std::string record_;
    PoolBuffer images_;
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
