// Device groups: the camera's group plate results, switched on and off here,
// handed to the caller on worker 0 and switched again after a reconnect; and
// the images of a group result by image id and device serial.
#pragma once

#include <atomic>
#include <memory>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "session/base_group_net_module.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprGroupNetModule;

class LprGroupNetObserver : public ModuleObserver<LprGroupNetModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprGroupNetModule& module, const char* body, uint32_t length) override;
};

class LprGroupNetModule : public BaseGroupNetModule {
  public:
    explicit LprGroupNetModule(std::shared_ptr<lpr_device> session);
    ~LprGroupNetModule() override;

    // Sends the last accepted switch again (false when never switched).
    int RequstRecvGroupNet() override;
    // Not offered by the camera: always -1, nothing sent.
    int GetOkxid(KX_OKXID_RESULT* result) override;
    int EnableDevicegroup(KX_OKXID_INFO* info) override;
    // Needs a group callback; the switch is kept once the camera accepts it.
    int SetDGResultEnable(bool enable) override;
    void SetPlateGroupInfoCallBack(PlateGroupInfoCallBack callback, void* user) override;
    // *size: the buffer's capacity on entry, the image's byte count on success.
    int LoadGroupFullImageById(int id, const char* sn, char* buffer, int* size) override;
    int LoadGroupClipImageById(int id, const char* sn, char* buffer, int* size) override;

    // A "dg_plateinfo_result" push, on the event-loop thread.
    bool parse(const char* data, unsigned int length);

    std::shared_ptr<lpr_device> LockSession() { return device_.lock(); }

  private:
    int LoadImage(int id, const char* sn, int image_type, char* buffer, int* size);

    common::Mutex callback_mutex_;
    PlateGroupInfoCallBack callback_ = nullptr;
    void* user_ = nullptr;
    std::shared_ptr<LprGroupNetObserver> observer_;
    std::atomic<bool> result_enable_{false};
    std::weak_ptr<lpr_device> device_;
};

}  // namespace session
}  // namespace kxsdk
