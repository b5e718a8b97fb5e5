// Road-site results: a camera watching parking berths pushes one
// "roadsite_result" per event, with up to four images behind the JSON text.
#pragma once

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "rpc/observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprRoadSiteModule;

class LprRoadSiteResultObserver : public rpc::Observer {
  public:
    LprRoadSiteResultObserver(const std::string& type, LprRoadSiteModule* module)
        : rpc::Observer(type), module_(module) {}
    void on_data(const char* body, uint32_t length, void* context) override;
    void on_event(rpc::RpcEvent) override {}
    void Detach();

  private:
    common::Mutex mutex_;
    LprRoadSiteModule* module_;
};

class LprRoadSiteModule {
  public:
    explicit LprRoadSiteModule(std::shared_ptr<lpr_device> session);
    ~LprRoadSiteModule();
    LprRoadSiteModule(const LprRoadSiteModule&) = delete;
    LprRoadSiteModule& operator=(const LprRoadSiteModule&) = delete;

    void SetRoadSiteResultCallBack(RoadSiteResultCallBack callback, void* user);
    // Asks the camera for road-site results; 0 when any reply arrived.
    int RequestRecvPlate();
    // One "roadsite_result" push.
    void PraseResult(const char* body, unsigned int length);

    std::shared_ptr<lpr_device> LockSession() { return session_.lock(); }

  private:
    std::weak_ptr<lpr_device> session_;
    std::shared_ptr<LprRoadSiteResultObserver> observer_;
    common::Mutex callback_mutex_;
    RoadSiteResultCallBack callback_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace session
}  // namespace kxsdk
