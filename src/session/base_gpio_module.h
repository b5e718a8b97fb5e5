// IO outputs, inputs, alarms and IO results of a camera.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseGpioModule {
  public:
    BaseGpioModule() = default;
    virtual ~BaseGpioModule() = default;
    BaseGpioModule(const BaseGpioModule&) = delete;
    BaseGpioModule& operator=(const BaseGpioModule&) = delete;

    virtual int SetIOOutput(unsigned int io, int state) = 0;
    virtual int SetIOOutputAuto(unsigned int io, int duration) = 0;
    virtual int GetIOOutput(unsigned int io, int* state) = 0;
    virtual int SetIOOutputAutoResp(unsigned int io, int duration) = 0;
    virtual int GetGpioValue(int gpio, int* value) = 0;
    virtual int SetGPIORecvCallBack(GPIORecvCallBack callback, void* user) = 0;
    virtual void SetAlarmPushCallBack(AlarmPushCallBack callback, void* user) = 0;
    virtual int EnableIoCtrlResult(int enable) = 0;
    virtual int SetIoCtrlRecvCallBack(IoCtrlRecvCallBack callback, void* user) = 0;
    virtual int GetIsEnableCtrlResult() = 0;
    virtual int HttpTransSend(const char* path, const char* data, char* reply, int reply_size) = 0;
};

}  // namespace session
}  // namespace kxsdk
