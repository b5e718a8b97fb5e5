// The operations of a parking-guidance device. Each takes a strong reference to
// its session for the length of the call (a closed session gives -1), checks the
// caller's values, posts one JSON command and judges the reply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class parking_device;

class ParkingBusinessModule {
  public:
    static constexpr unsigned short kMaxParkingFrames = 3;

    explicit ParkingBusinessModule(const std::shared_ptr<parking_device>& device);
    virtual ~ParkingBusinessModule();
    ParkingBusinessModule(const ParkingBusinessModule&) = delete;
    ParkingBusinessModule& operator=(const ParkingBusinessModule&) = delete;

    // At open: the device's frames and with them the parking-space count (3 when
    // the read fails).
    void InitLoginData();
    int ForceTrigger();
    // The name of the current snapshot; -1 with the name untouched on failure.
    int GetSnapImagePath(std::string& name);
    int GetSnapImageData(std::string name, char* buffer, unsigned int size, unsigned int* length);
    int RebootDevice();

    // ---- parking frames and space count
    int SetParkingAreaCfg(const KX_PARKING_AREA_CFG* frames, unsigned short count);
    int GetParkingAreaCfg(KX_PARKING_AREA_CFG* frames, unsigned short* count);
    int GetParkingNum(int* num);
    // All eight coordinates in min..max, corners going round 1, 2, 3, 4.
    static bool IsValidRect(KX_RECT_POINT rect, int min, int max);
    static bool CheckParkingAreaCfg(const KX_PARKING_AREA_CFG* frames, unsigned short count);
    // The number of meaningful device frames (0..3).
    unsigned short ParkingCount();

  private:
    // One image download under "/html/img/"; -1 for a refused name, a failed
    // exchange or a reply that asks for a new login.
    int DownloadImage(parking_device& device, const std::string& name, std::string& bytes);
    int ReadFrames(parking_device& device, KX_PARKING_AREA_CFG* frames, unsigned short* count);

    std::weak_ptr<parking_device> device_;

    // Frame writes are serialised; the count is also read by the plate poll.
    std::mutex frames_mutex_;
    KX_PARKING_AREA_CFG device_frames_[kMaxParkingFrames];
    KX_PARKING_AREA_CFG working_frames_[kMaxParkingFrames];
    unsigned short parking_count_ = kMaxParkingFrames;
};

}  // namespace session
}  // namespace kxsdk
