// The operations of a parking-guidance device. Each takes a strong reference to
// its session for the length of the call (a closed session gives -1), checks the
// caller's values, posts one JSON command and judges the reply.
#pragma once

#include <atomic>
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

    // ---- settings (parking_business_settings.cpp) --------------------------
  public:
    int SetOsdCfg(const KX_OSD_CFG* cfg);
    int GetOsdCfg(KX_OSD_CFG* cfg);
    int SetVideoParam(const KX_VIDEO_PARAMETER* param);
    int GetVideoParam(KX_VIDEO_PARAMETER* param);
    int GetDeviceVersion(KX_DEVICE_VERSION* version);
    int SetSnapImageQuality(int quality);
    int GetSnapImageQuality(int* quality);
    int SetSnapImageOverlayEnable(int osd, int area);
    int GetSnapImageOverlayEnable(int* osd, int* area);
    int SetDetectOnLineEnable(int enable);
    int GetDetectOnLineEnable(int* enable);
    int SetSpecialSceneDisplay(int mode);
    int GetSpecialSceneDisplay(int* mode);
    int SetSmallImageCapMode(int mode);
    int GetSmallImageCapMode(int* mode);
    static bool CheckVideoParam(const KX_VIDEO_PARAMETER* param);

    int SetHttpParam(const KX_HTTP_SERVER_PARAMETER* param);
    int GetHttpParam(KX_HTTP_SERVER_PARAMETER* param);
    int SetHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* cfg);
    int GetHttpPlateRepeatCfg(KX_HTTP_PLATE_REPEAT_CFG* cfg);
    int SetHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* cfg);
    int GetHttpHeartBeatCfg(KX_HTTP_HEART_BEAT_CFG* cfg);
    int SetTcpServerCfg(const KX_TCP_SERVER_CFG* cfg);
    int GetTcpServerCfg(KX_TCP_SERVER_CFG* cfg);
    int GetTcpServerConnectStatus(int* status);
    static bool CheckHttpServerParam(const KX_HTTP_SERVER_PARAMETER* param);
    static bool CheckHttpPlateRepeatCfg(const KX_HTTP_PLATE_REPEAT_CFG* cfg);
    static bool CheckHttpHeartBeatCfg(const KX_HTTP_HEART_BEAT_CFG* cfg);
    static bool CheckTcpServerCfg(const KX_TCP_SERVER_CFG* cfg);

    int SetIbcParam(const KX_IBC_PARAMETER* param);
    int GetIbcParam(KX_IBC_PARAMETER* param);
    int SetIbcBroper(int time);
    int GetIbcBroper(int* time);
    int SetIbcLaunchPower(int power);
    int GetIbcLaunchPower(int* power);
    int SetIbcTestPower(int power);
    int GetIbcTestPower(int* power);

    int SetParkingColorCfg(const KX_PARKING_COLOR_CFG* cfg);
    int GetParkingColorCfg(KX_PARKING_COLOR_CFG* cfg);
    int SetParkingExtDeviceCfg(const KX_PARKING_EXT_DEVICE_CFG* cfg);
    int GetParkingExtDeviceCfg(KX_PARKING_EXT_DEVICE_CFG* cfg);
    int SetControlMode(int mode);
    int GetControlMode(int* mode);
    int SetDeviceLightColor(int colour);

    // ---- without a session (parking_business_root.cpp) ---------------------
    // Accepted by inet_addr and not 255.255.255.255 (the check of values the
    // device receives).
    static bool IsIP(const std::string& text);
    // Not 0 and not all ones.
    static bool CheckNetmask(unsigned int mask);

    static int RootGetParkingStatus(const char* ip, KX_PARKING_STATUS* status);
    static int RootSetPushAddr(const char* ip, const KX_HTTP_SERVER_PARAMETER* param);
    static int RootSetDeviceRalete(const char* ip, const KX_DEVICE_DST_NODE* nodes,
                                   unsigned int count);
    static int RootGetDeviceRalete(const char* ip, KX_DEVICE_DST_NODE* nodes, unsigned int count);
    static int RootSetDeviceStatus(const char* ip, int frame_status);
    static int RootSetDeviceIp(KX_IP_CONFIG_PARAMTER* entries, unsigned int count);
    static int RootFilterOpenLight(int colour, unsigned short value, KX_DEVICE_FILTER_CFG* filter);
    static int SearchDevice(void (*callback)(KX_DEVICE_RELATION*, void*), void* user,
                            unsigned int timeout_ms, KX_DEVICE_FILTER_CFG* filter);

    // Search numbers: stepped by every search, from any thread.
    static std::atomic<uint16_t> m_numId;
    static std::atomic<uint64_t> m_ipId;
    static std::atomic<uint64_t> m_uniqueId;
};

}  // namespace session
}  // namespace kxsdk
