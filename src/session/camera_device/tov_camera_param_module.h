// The recorded-video search of a video camera: one page of at most 100
// recordings per "sas_record_search" query.
#pragma once

#include <memory>
#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class camera_device;

class TovCameraParamModule {
  public:
    explicit TovCameraParamModule(std::shared_ptr<camera_device> session);
    TovCameraParamModule(const TovCameraParamModule&) = delete;
    TovCameraParamModule& operator=(const TovCameraParamModule&) = delete;

    // 0 when the camera answered and the answer was read into info; else -1 and
    // info unchanged. Time texts that make the request longer than 1023 bytes
    // are refused before anything is sent.
    int GetRecordVideo(int sub_type, const char* start_time, const char* end_time, int page_num,
                       KX_TOV_RECORD_VIDEO_INFO* info);
    // Reads a search answer into info: true, or false with info unchanged (a
    // member of an unexpected kind fails the whole answer).
    static bool ParseRecordVideo(std::string text, KX_TOV_RECORD_VIDEO_INFO* info);
    // The answer is of this type and its status is 200.
    static bool ParseCommon(std::string text, std::string type);
    // True while the session lives.
    bool Parse(const char* data, unsigned length);

    // The request text; empty when it would not fit in 1024 bytes with its NUL.
    static std::string RecordSearchRequest(int sub_type, const char* start_time,
                                           const char* end_time, int page_num);

  private:
    std::weak_ptr<camera_device> session_;
};

}  // namespace session
}  // namespace kxsdk
