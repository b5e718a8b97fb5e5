// The camera's input and output lines: switching outputs, reading lines, the
// IO-control-result switch, a raw HTTP post, and the pushed input changes,
// alarm messages and IO-control results handed to the caller on worker 0.
#pragma once

#include <memory>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "session/base_gpio_module.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprGpioModule;

class LprGpioObserver : public ModuleObserver<LprGpioModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprGpioModule& module, const char* body, uint32_t length) override;
};

class LprAlarmPushObserver : public ModuleObserver<LprGpioModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprGpioModule& module, const char* body, uint32_t length) override;
};

class LprIoCtrlResultObserver : public ModuleObserver<LprGpioModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprGpioModule& module, const char* body, uint32_t length) override;
};

class LprGpioModule : public BaseGpioModule {
  public:
    explicit LprGpioModule(std::shared_ptr<lpr_device> session);
    ~LprGpioModule() override;

    // Outputs 0..15 only: the line value carries the number in four bits.
    int SetIOOutput(unsigned int io, int state) override;
    // -1 when the frame was not written; the camera's answer is not awaited.
    int SetIOOutputAuto(unsigned int io, int delay) override;
    int GetIOOutput(unsigned int io, int* state) override;
    int SetIOOutputAutoResp(unsigned int io, int delay) override;
    int GetGpioValue(int gpio, int* value) override;
    int SetGPIORecvCallBack(GPIORecvCallBack callback, void* user) override;
    void SetAlarmPushCallBack(AlarmPushCallBack callback, void* user) override;
    int EnableIoCtrlResult(int enable) override;
    int SetIoCtrlRecvCallBack(IoCtrlRecvCallBack callback, void* user) override;
    // Reporting counts as wanted exactly while a result callback is set.
    int GetIsEnableCtrlResult() override;
    // path: an absolute path on the camera ("/..."), nothing that could name
    // another host or break the request line.
    int HttpTransSend(const char* path, const char* body, char* reply, int reply_size) override;

    // Pushes, on the event-loop thread.
    bool Parse(const char* data, unsigned int length);
    bool ParseAlarmPush(const char* data, unsigned int length);
    bool ParseIoCtrlResult(const char* data, unsigned int length);

    std::shared_ptr<lpr_device> LockSession() { return session_.lock(); }

  private:
    std::weak_ptr<lpr_device> session_;
    std::shared_ptr<LprGpioObserver> gpio_observer_;
    std::shared_ptr<LprAlarmPushObserver> alarm_observer_;
    std::shared_ptr<LprIoCtrlResultObserver> io_result_observer_;

    common::Mutex callback_mutex_;  // each callback with its user value
    GPIORecvCallBack gpio_callback_ = nullptr;
    void* gpio_user_ = nullptr;
    AlarmPushCallBack alarm_callback_ = nullptr;
    void* alarm_user_ = nullptr;
    IoCtrlRecvCallBack io_result_callback_ = nullptr;
    void* io_result_user_ = nullptr;
};

}  // namespace session
}  // namespace kxsdk
