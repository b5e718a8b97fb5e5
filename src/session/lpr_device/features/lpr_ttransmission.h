// RS-485 pass-through: up to eight port channels of the camera, opened, fed and
// closed on the TCP channel, with the bytes the ports receive handed to the
// caller on worker 0; and the camera's free push channel.
#pragma once

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "session/base_ttransmission_module.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprTtransmission;

class LprTtransmissionObserver : public ModuleObserver<LprTtransmission> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprTtransmission& module, const char* body, uint32_t length) override;
};

class LprTcpServerObserver : public ModuleObserver<LprTtransmission> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprTtransmission& module, const char* body, uint32_t length) override;
};

// The "ttransmission" texts of channel 0..7 (port "rs485-<channel + 1>"), and
// the check of the camera's answer to an open or close.
std::string OpenLprTtransmissionChanelText(short channel);
std::string SendLprTtransmissionChanelText(short channel, const std::string& data);
std::string CloseLprTtransmissionChanelText(short channel);
bool ParseTransmissionRepondText(const std::string& answer);

class LprTtransmission : public BaseTtransmissionModule {
  public:
    static constexpr int kChannels = 8;

    explicit LprTtransmission(std::shared_ptr<lpr_device> session);
    ~LprTtransmission() override;

    int SerialStart(int channel, int serial_handle, SerialRecvCallBack callback,
                    void* user) override;
    // -1 when the frame was not written (channel down, text over the frame limit).
    int SerialSend(int channel, std::string data) override;
    int SerialStop(int channel) override;
    int RegisterTcpServerChannal() override;
    int SetTcpServerRecvCallBack(TcpServerRecvCallBack callback, void* user) override;
    int SendTcpServerData(char* data, int length) override;

    // Pushes, on the event-loop thread.
    virtual bool PraseSerial(const char* data, unsigned int length);
    virtual bool PraseTcpServer(const char* data, unsigned int length);

    std::shared_ptr<lpr_device> LockSession() { return session_.lock(); }

  private:
    struct Slot {
        bool open = false;
        int serial_handle = 0;
        SerialRecvCallBack callback = nullptr;
        void* user = nullptr;
    };

    bool IsOpen(int channel);
    // The camera's answer to an open or close text, judged.
    bool Exchange(lpr_device& session, const std::string& text);

    std::shared_ptr<LprTtransmissionObserver> serial_observer_;
    std::shared_ptr<LprTcpServerObserver> push_observer_;
    common::Mutex mutex_;  // the slots and the push-channel pair
    Slot slots_[kChannels];
    std::weak_ptr<lpr_device> session_;
    TcpServerRecvCallBack push_callback_ = nullptr;
    void* push_user_ = nullptr;
};

}  // namespace session
}  // namespace kxsdk
