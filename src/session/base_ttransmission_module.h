// Serial pass-through channels and the device push channel.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseTtransmissionModule {
  public:
    BaseTtransmissionModule() = default;
    virtual ~BaseTtransmissionModule() = default;
    BaseTtransmissionModule(const BaseTtransmissionModule&) = delete;
    BaseTtransmissionModule& operator=(const BaseTtransmissionModule&) = delete;

    virtual int SerialStart(int channel, int serial_handle, SerialRecvCallBack callback,
                            void* user) = 0;
    virtual int SerialSend(int serial_handle, std::string data) = 0;
    virtual int SerialStop(int serial_handle) = 0;
    virtual int RegisterTcpServerChannal() = 0;
    virtual int SetTcpServerRecvCallBack(TcpServerRecvCallBack callback, void* user) = 0;
    virtual int SendTcpServerData(char* data, int length) = 0;
};

}  // namespace session
}  // namespace kxsdk
