// Device groups of cameras.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseGroupNetModule {
  public:
    BaseGroupNetModule() = default;
    virtual ~BaseGroupNetModule() = default;
    BaseGroupNetModule(const BaseGroupNetModule&) = delete;
    BaseGroupNetModule& operator=(const BaseGroupNetModule&) = delete;

    virtual int RequstRecvGroupNet() = 0;
    virtual int GetOkxid(KX_OKXID_RESULT* result) = 0;
    virtual int EnableDevicegroup(KX_OKXID_INFO* info) = 0;
    virtual int SetDGResultEnable(bool enable) = 0;
    virtual void SetPlateGroupInfoCallBack(PlateGroupInfoCallBack callback, void* user) = 0;
    virtual int LoadGroupFullImageById(int id, const char* sn, char* buffer, int* size) = 0;
    virtual int LoadGroupClipImageById(int id, const char* sn, char* buffer, int* size) = 0;
};

}  // namespace session
}  // namespace kxsdk
