// Every device session, whatever its kind, is a BaseDevice; every feature of a
// device is reached through one of its module references. The virtual operations
// keep their fixed order.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "KxLPRSDK.h"
#include "rpc/observer.h"

namespace kxsdk {
namespace session {

class BaseEncryptModule;
class BaseGpioModule;
class BaseGroupNetModule;
class BaseMaintenanceModule;
class BaseHardwareParamModule;
class BasePlateModule;
class BaseTtransmissionModule;
class BaseStoreModule;
class BaseVoiceMoudle;
class BaseImageModule;
class BaseWhiteListMoudle;
class ParkingBusinessModule;
class LprFaceModule;
class LprRoadSiteModule;
class TovCameraParamModule;

// The notification sink, held by the caller's side; a device keeps a plain
// pointer to it and does not own it.
struct ISessionNotify {
    void (*func)(long handle, KX_LPRC_COMMON_NOTIFY code, void* user) = nullptr;
    void* user = nullptr;
};

class BaseDevice : public rpc::Observer {
  public:
    BaseDevice() : rpc::Observer("unkown") {}
    ~BaseDevice() override = default;
    BaseDevice(const BaseDevice&) = delete;
    BaseDevice& operator=(const BaseDevice&) = delete;

    // The session handle, 0 on failure.
    virtual int Login(const char* ip, int port, const char* user, const char* password) = 0;
    virtual int Unlogin() = 0;
    virtual bool IsConnect() { return false; }
    virtual bool IsIp(const char* /*ip*/) { return false; }
    virtual std::string GetDeviceIp() { return std::string(); }
    virtual int GetHandle() { return 0; }  // 0 before login
    virtual void GeneratorModule(int kind) = 0;
    virtual int GetSesID(char* buffer, int size) = 0;
    virtual void SetIsLoginAuth(bool auth) = 0;
    virtual int GetUrl(std::string& url) = 0;
    virtual int GetDeviceRtspPort(int& port) = 0;
    virtual int GetSubStreamUrl(std::string& url) = 0;
    virtual int GetPlayHandle() { return play_handle_; }
    virtual void SetPlayHandle(int handle) { play_handle_ = handle; }
    virtual int GetRealPlayHandle() { return real_play_handle_; }
    virtual void SetRealPlayHandle(int handle) { real_play_handle_ = handle; }
    virtual int GetDecodePlayHandle() { return decode_play_handle_; }
    virtual void SetDecodePlayHandle(int handle) { decode_play_handle_ = handle; }
    virtual std::string SendMessage(int /*type*/, const char* /*a*/, const char* /*b*/,
                                    bool /*c*/) {
        return std::string();
    }

    void on_data(const char* /*data*/, uint32_t /*length*/, void* /*context*/) override {}

    void set_isn(ISessionNotify* isn) { isn_ = isn; }
    ISessionNotify* get_isn() const { return isn_.load(); }

    std::shared_ptr<BaseEncryptModule> GetBaseEncryptModule() { return encrypt_module_; }
    std::shared_ptr<BaseGpioModule> GetBaseGpioModule() { return gpio_module_; }
    std::shared_ptr<BaseGroupNetModule> GetBaseGroupNetModule() { return group_net_module_; }
    std::shared_ptr<BaseMaintenanceModule> GetMaintenanceModule() { return maintenance_module_; }
    std::shared_ptr<BaseHardwareParamModule> GetHardwareParamModule() {
        return hardware_param_module_;
    }
    std::shared_ptr<BasePlateModule> GetBasePlateModule() { return plate_module_; }
    std::shared_ptr<BaseTtransmissionModule> GetBaseTtransmissionModule() {
        return ttransmission_module_;
    }
    std::shared_ptr<BaseStoreModule> GetBaseStoreModule() { return store_module_; }
    std::shared_ptr<BaseVoiceMoudle> GetBaseVoiceMoudle() { return voice_moudle_; }
    std::shared_ptr<BaseImageModule> GetBaseImageModule() { return image_module_; }
    std::shared_ptr<BaseWhiteListMoudle> GetBaseWhiteListMoudle() { return white_list_moudle_; }
    std::shared_ptr<ParkingBusinessModule> GetParkingBusinessModule() {
        return parking_business_module_;
    }
    std::shared_ptr<LprFaceModule> GetLprFaceModule() { return face_module_; }
    std::shared_ptr<LprRoadSiteModule> GetLprRoadSietModule() { return road_site_module_; }
    std::shared_ptr<TovCameraParamModule> GetTovCameraParamModule() {
        return tov_camera_param_module_;
    }

    // Device data, filled by the open calls and the device kinds. The cloud
    // relogin rewrites the ports while reconnects, stream addresses and exported
    // functions read them on other threads: each is read and stored whole.
    int GetTcpPort() const { return tcp_port_.load(); }
    int GetRtspPort() const { return rtsp_port_.load(); }
    int GetWlistPort() const { return wlist_db_port_.load(); }
    int GetRecordPort() const { return record_db_port_.load(); }
    void SetTcpPort(int port) { tcp_port_.store(port); }
    void SetRtspPort(int port) { rtsp_port_.store(port); }
    void SetWlistPort(int port) { wlist_db_port_.store(port); }
    void SetRecordPort(int port) { record_db_port_.store(port); }
    // Cloud data, set by the cloud open call: the locating service, the
    // camera's own HTTP port (the one the cloud maps) and its serial number.
    bool IsByCloud() const { return by_cloud_.load(); }
    void SetByCloud(bool by_cloud) { by_cloud_.store(by_cloud); }
    int GetCloudPort() const { return cloud_port_.load(); }
    void SetCloudPort(int port) { cloud_port_.store(port); }
    int GetDeviceHttpPort() const { return device_http_port_.load(); }
    void SetDeviceHttpPort(int port) { device_http_port_.store(port); }
    std::string GetCloudHost() const {
        std::lock_guard<std::mutex> guard(text_mutex_);
        return cloud_host_;
    }
    void SetCloudHost(const std::string& host) {
        std::lock_guard<std::mutex> guard(text_mutex_);
        cloud_host_ = host;
    }
    std::string GetSerialNumber() const {
        std::lock_guard<std::mutex> guard(text_mutex_);
        return serial_number_;
    }
    void SetSerialNumber(const std::string& serial) {
        std::lock_guard<std::mutex> guard(text_mutex_);
        serial_number_ = serial;
    }
    // 0 ordinary device, 1 camera keeping its white list and records, 2 face camera.
    int GetDeviceKind() const { return device_kind_.load(); }
    void SetDeviceKind(int kind) { device_kind_.store(kind); }
    // Used only by the recording functions.
    int GetRecordBitRate() const { return record_bit_rate_.load(); }
    void SetRecordBitRate(int rate) { record_bit_rate_.store(rate); }

  protected:
    // The module slots, filled by the device kind's GeneratorModule.
    std::shared_ptr<BaseEncryptModule> encrypt_module_;
    std::shared_ptr<BaseGpioModule> gpio_module_;
    std::shared_ptr<BaseGroupNetModule> group_net_module_;
    std::shared_ptr<BaseMaintenanceModule> maintenance_module_;
    std::shared_ptr<BaseHardwareParamModule> hardware_param_module_;
    std::shared_ptr<BasePlateModule> plate_module_;
    std::shared_ptr<BaseTtransmissionModule> ttransmission_module_;
    std::shared_ptr<BaseStoreModule> store_module_;
    std::shared_ptr<BaseVoiceMoudle> voice_moudle_;
    std::shared_ptr<BaseImageModule> image_module_;
    std::shared_ptr<BaseWhiteListMoudle> white_list_moudle_;
    std::shared_ptr<ParkingBusinessModule> parking_business_module_;
    std::shared_ptr<LprFaceModule> face_module_;
    std::shared_ptr<LprRoadSiteModule> road_site_module_;
    std::shared_ptr<TovCameraParamModule> tov_camera_param_module_;

  private:
    std::atomic<ISessionNotify*> isn_{nullptr};
    std::atomic<int> play_handle_{-1};
    std::atomic<int> real_play_handle_{-1};
    std::atomic<int> decode_play_handle_{-1};

    std::atomic<int> tcp_port_{8131};
    std::atomic<int> rtsp_port_{8557};
    std::atomic<int> wlist_db_port_{5566};
    std::atomic<int> record_db_port_{5567};
    std::atomic<bool> by_cloud_{false};
    std::atomic<int> cloud_port_{800};
    std::atomic<int> device_http_port_{80};
    mutable std::mutex text_mutex_;
    std::string cloud_host_;
    std::string serial_number_;
    std::atomic<int> device_kind_{0};
    std::atomic<int> record_bit_rate_{0};
};

}  // namespace session
}  // namespace kxsdk
