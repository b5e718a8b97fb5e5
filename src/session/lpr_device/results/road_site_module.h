// Road-site results: a camera watching parking berths pushes one
// "roadsite_result" per event, with up to four images behind the JSON text.
#pragma once

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "rpc/observer.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprRoadSiteModule;

class LprRoadSiteResultObserver : public ModuleObserver<LprRoadSiteModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprRoadSiteModule& module, const char* body, uint32_t length) override;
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
