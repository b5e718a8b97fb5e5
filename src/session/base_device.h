// Every device session, whatever its kind, is a BaseDevice; every feature of a
// device is reached through one of its module references. The virtual operations
// keep their fixed order.
#pragma once

#include <memory>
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
    ISessionNotify* get_isn() const { return isn_; }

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

    // Device data, filled by the open calls and the device kinds.
    int tcp_port_ = 8131;
    int rtsp_port_ = 8557;
    int wlist_db_port_ = 5566;
    int record_db_port_ = 5567;
    std::string cloud_host_;
    int cloud_port_ = 800;
    int http_port_ = 80;
    std::string serial_number_;
    bool by_cloud_ = false;
    // 0 ordinary device, 1 camera keeping its white list and records, 2 face camera.
    int device_kind_ = 0;
    int record_bit_rate_ = 0;  // used only by the recording functions

  protected:
    ISessionNotify* isn_ = nullptr;
    int play_handle_ = -1;
    int real_play_handle_ = -1;
    int decode_play_handle_ = -1;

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
};

}  // namespace session
}  // namespace kxsdk
