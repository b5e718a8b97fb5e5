// The operations of a parking-guidance device. Each takes a strong reference to
// its session for the length of the call (a closed session gives -1), checks the
// caller's values, posts one JSON command and judges the reply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    // ---- plate results (parking_plate_poll.cpp)
    // One poll; the caller holds the poll lock. The cursor moves to the device's
    // index once the whole poll succeeded, or after three failed polls at one
    // cursor, so one lost download does not lose a result and a bad one does not
    // stall the session.
    int PollPlateResult(KX_PARKING_INFO* info, std::vector<std::string>& images);
    int GetPlateImageData(std::string name, std::string& bytes);
    // Polls every 50 ms until a result or the time-out (at least once). The
    // images stay in the module until the next result or the session's close.
    int GetPlateResult(KX_PARKING_INFO* info, unsigned int timeout_ms);
    // The same into a record of its own, handed to the callback (when set) on
    // the caller's thread.
    int SearchPlateResult(long handle, ParkingResultCallBack callback, unsigned int timeout_ms,
                          void* user);

    // ---- serial ports (parking_serial.cpp)
    int SetSerialPortParam(const KX_SERIAL_PARAMETER* param);
    int GetSerialPortParam(KX_SERIAL_PARAMETER* param);
    int SendSerialData(const char* bytes, unsigned int count);
    int SetSerialExtParam(const KX_SERIAL_EXT_PARAMETER* param);
    int GetSerialExtParam(KX_SERIAL_EXT_PARAMETER* param);
    int SetSerialProtocolCfg(const KX_SERIAL_PROTOCOL_CFG* cfg);
    int GetSerialProtocolCfg(KX_SERIAL_PROTOCOL_CFG* cfg);
    int SetHaltOrginSerialOutput(int halt);
    static bool CheckSerialParam(const KX_SERIAL_PARAMETER* param);

    // ---- time, name, network, account and reset (parking_settings.cpp)
    int SetDeviceTime(const KX_DEVICE_TIME* time);
    int SetDeviceName(const char* name, unsigned int length);
    int GetDeviceName(char* buffer, unsigned int size);
    int SetDeviceNetCfg(const KX_PARKING_DEVICE_NET_CFG* cfg);
    int GetDeviceNetCfg(KX_PARKING_DEVICE_NET_CFG* cfg);
    int SetUserNamePassword(std::string user, std::string password, std::string new_user,
                            std::string new_pass);
    int GetUserNamePassword(std::string& user, std::string& password);
    int ResetCfg(int level);

  private:
    // One image download under "/html/img/"; -1 for a refused name, a failed
    // exchange or a reply that asks for a new login.
    int DownloadImage(parking_device& device, const std::string& name, std::string& bytes);
    int ReadFrames(parking_device& device, KX_PARKING_AREA_CFG* frames, unsigned short* count);

    // Polls until a result or the time-out into info and images.
    int PollUntil(KX_PARKING_INFO* info, unsigned int timeout_ms, std::vector<std::string>& images);

    std::weak_ptr<parking_device> device_;

    // Polls of one session run one at a time: they share the cursor and the images.
    std::mutex poll_mutex_;
    int plate_cursor_ = 0;
    int failures_at_cursor_ = 0;
    std::vector<std::string> images_;  // of the last result handed out

    // Frame writes are serialised; the count is also read by the plate poll.
    std::mutex frames_mutex_;
    KX_PARKING_AREA_CFG device_frames_[kMaxParkingFrames];
    KX_PARKING_AREA_CFG working_frames_[kMaxParkingFrames];
    unsigned short parking_count_ = kMaxParkingFrames;
};

}  // namespace session
}  // namespace kxsdk
