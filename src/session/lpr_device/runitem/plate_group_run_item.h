// Run item of a device-group push ("dg_plateinfo_result"): the plate results of
// an input and, for an output record, of an output device of the group.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstddef>
#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"

namespace kxsdk {
namespace session {

// One plate result of a group push: the plate record's layout, then the paths
// of its images on the camera.
struct IVS_RESULT_PARAM {
    ZR_PlateResult plate;
    char image_path[128];
    char image_sd_path[128];
    char fragment_path[128];
};
static_assert(sizeof(IVS_RESULT_PARAM) == 552, "IVS_RESULT_PARAM size");
static_assert(offsetof(IVS_RESULT_PARAM, image_path) == 168, "IVS_RESULT_PARAM.image_path");
static_assert(offsetof(IVS_RESULT_PARAM, image_sd_path) == 296, "IVS_RESULT_PARAM.image_sd_path");
static_assert(offsetof(IVS_RESULT_PARAM, fragment_path) == 424, "IVS_RESULT_PARAM.fragment_path");

// Fill a zeroed record from an "ivs_result_param" / "device_name" object. Never throw.
void jsonTranseStru(IVS_RESULT_PARAM& result, Json::Value& param);
void ParseDGDeviceInfo(IVS_DG_DEVICE_INFO& device, Json::Value& info);

// Worker 0: callback(handle, user, 0 for an input record else 1, output result,
// input result, output device, input device).
class PlateGroupRunItem : public CBaseRunItem {
  public:
    PlateGroupRunItem(PlateGroupInfoCallBack callback, int handle, std::string body, void* user)
        : callback_(callback), handle_(handle), body_(std::move(body)), user_(user) {}
    void operator()() override;

  private:
    PlateGroupInfoCallBack callback_;
    int handle_;
    std::string body_;  // the push's "body" object as JSON text
    void* user_;
};

}  // namespace session
}  // namespace kxsdk
