// The IO lines, the serial pass-through and the device push channel of an LPR
// camera. Thin entries over the GPIO and transmission modules; the serial
// functions keep serial records in the session registry so that a serial
// handle alone names a channel.
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "common/settings.h"
#include "core/forward.h"
#include "session/base_gpio_module.h"
#include "session/base_ttransmission_module.h"
#include "session/session_manager.h"

using kxsdk::core::FindConnected;
using kxsdk::core::FindSession;
using kxsdk::core::Forward;
using kxsdk::core::WithModule;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseGpioModule;
using kxsdk::session::BaseTtransmissionModule;
using kxsdk::session::SerialSessionMap;
using kxsdk::session::SessionManager;

namespace {

constexpr auto kGpio = &BaseDevice::GetBaseGpioModule;
constexpr auto kTransmission = &BaseDevice::GetBaseTtransmissionModule;

// The serial handle table: the registry's records plus the channels whose
// start or stop is talking to the device right now, and the handles those
// starts hold. The lock guards only the table; the device exchange runs
// outside it, so a camera that does not answer holds up its own channel only.
struct SerialTable {
    std::mutex mutex;
    std::condition_variable changed;     // a channel's start or stop ended
    std::set<std::pair<int, int>> busy;  // (session handle, channel)
    std::set<int> reserved;              // serial handles of starts in flight
};

SerialTable& Serials() {
    static SerialTable table;
    return table;
}

// One start or stop of one channel at a time: a record and the channel it
// names are made and dropped together. Taken under the table lock; given back
// (the lock taken again if needed) when it goes out of scope.
class ChannelClaim {
  public:
    ChannelClaim(std::unique_lock<std::mutex>& lock, std::pair<int, int> channel,
                 int reserved_handle = 0)
        : lock_(lock), channel_(channel), reserved_handle_(reserved_handle) {
        Serials().busy.insert(channel_);
        if (reserved_handle_ != 0)
            Serials().reserved.insert(reserved_handle_);
    }
    ~ChannelClaim() {
        if (!lock_.owns_lock())
            lock_.lock();
        Serials().busy.erase(channel_);
        Serials().reserved.erase(reserved_handle_);
        Serials().changed.notify_all();
    }
    ChannelClaim(const ChannelClaim&) = delete;
    ChannelClaim& operator=(const ChannelClaim&) = delete;

  private:
    std::unique_lock<std::mutex>& lock_;
    std::pair<int, int> channel_;
    int reserved_handle_;
};

bool Busy(const std::pair<int, int>& channel) {
    return Serials().busy.count(channel) != 0;
}

// The next serial handle: non-zero, positive, not held by a live record or a
// start in flight. Table lock held.
int NextSerialHandle() {
    static int last = 0;
    SessionManager* registry = SessionManager::instance();
    for (;;) {
        last = last == INT_MAX ? 1 : last + 1;
        if (Serials().reserved.count(last) == 0 && !registry->GetSessionIdFromSerialHandle(last))
            return last;
    }
}

// The session and transmission module of a live serial record.
std::shared_ptr<BaseTtransmissionModule> SerialModule(int serial_handle,
                                                      std::shared_ptr<SerialSessionMap>& record,
                                                      std::shared_ptr<BaseDevice>& device) {
    record = SessionManager::instance()->GetSessionIdFromSerialHandle(serial_handle);
    if (!record)
        return nullptr;
    device = FindSession(static_cast<long>(record->session_handle));
    if (!device)
        return nullptr;
    return device->GetBaseTtransmissionModule();
}

}  // namespace

int KxLPRClient_SetIOOutput(long handle, unsigned int output, int state) try {
    return Forward(handle, kGpio, &BaseGpioModule::SetIOOutput, output, state);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetIOOutput(long handle, unsigned int output, int* state) try {
    return Forward(handle, kGpio, &BaseGpioModule::GetIOOutput, output, state);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetIOOutputAuto(long handle, unsigned int output, int delay) try {
    return Forward(handle, kGpio, &BaseGpioModule::SetIOOutputAuto, output, delay);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetIOOutputAutoResp(long handle, unsigned int output, int delay) try {
    return Forward(handle, kGpio, &BaseGpioModule::SetIOOutputAutoResp, output, delay);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetGPIOValue(long handle, int input, int* value) try {
    return Forward(handle, kGpio, &BaseGpioModule::GetGpioValue, input, value);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetGPIORecvCallBack(long handle, GPIORecvCallBack callback, void* user) try {
    return Forward(handle, kGpio, &BaseGpioModule::SetGPIORecvCallBack, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetAlarmPushCallBack(long handle, AlarmPushCallBack callback, void* user) try {
    return WithModule(handle, kGpio, [&](BaseGpioModule& gpio) {
        gpio.SetAlarmPushCallBack(callback, user);
        return 0;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetIoCtrlRecvCallBack(long handle, IoCtrlRecvCallBack callback, void* user) try {
    return WithModule(handle, kGpio, [&](BaseGpioModule& gpio) {
        const int result = gpio.EnableIoCtrlResult(callback != nullptr ? 1 : 0);
        // Stored even when the camera refused: the renewal after a reconnect
        // asks again while a callback is set.
        gpio.SetIoCtrlRecvCallBack(callback, user);
        return result;
    });
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_HttpTransSend(long handle, const char* path, const char* body, char* reply,
                              int reply_size) try {
    return Forward(handle, kGpio, &BaseGpioModule::HttpTransSend, path, body, reply, reply_size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SerialStart(long handle, int channel, SerialRecvCallBack callback, void* user) try {
    const std::shared_ptr<BaseDevice> device = FindConnected(handle);
    if (!device)
        return 0;
    const std::shared_ptr<BaseTtransmissionModule> module = device->GetBaseTtransmissionModule();
    if (!module)
        return 0;
    SessionManager* registry = SessionManager::instance();
    const std::pair<int, int> key(static_cast<int>(handle), channel);
    std::unique_lock<std::mutex> lock(Serials().mutex);
    Serials().changed.wait(lock, [&] { return !Busy(key); });
    if (auto record = registry->GetSessionIdFromChannel(handle, channel))
        return record->serial_handle;
    auto record = std::make_shared<SerialSessionMap>();
    record->session_handle = key.first;
    record->serial_handle = NextSerialHandle();
    record->channel = channel;
    ChannelClaim claim(lock, key, record->serial_handle);
    lock.unlock();
    const bool opened = module->SerialStart(channel, record->serial_handle, callback, user) == 0;
    common::FaultPoint("serial_start.after_open");
    lock.lock();
    if (!opened)
        return 0;
    // A close that ran meanwhile took the session's records out already; this
    // one would outlive it. Nothing is sent to undo the open: the session's
    // link goes with its close.
    if (!registry->PutSerialHandle(record, device))
        return 0;
    return record->serial_handle;
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SerialSend(int serial_handle, const void* data, unsigned int length) try {
    if (data == nullptr && length > 0)
        return -1;
    std::shared_ptr<SerialSessionMap> record;
    std::shared_ptr<BaseDevice> device;
    const std::shared_ptr<BaseTtransmissionModule> module =
        SerialModule(serial_handle, record, device);
    if (!module)
        return -1;
    std::string bytes;
    if (length > 0)
        bytes.assign(static_cast<const char*>(data), length);
    return module->SerialSend(record->channel, std::move(bytes));
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SerialStop(int serial_handle) try {
    std::shared_ptr<SerialSessionMap> record;
    std::shared_ptr<BaseDevice> device;
    std::shared_ptr<BaseTtransmissionModule> module;
    std::unique_lock<std::mutex> lock(Serials().mutex);
    // A start or stop of the same channel in flight ends first; the record may
    // be gone by then.
    for (;;) {
        record = SessionManager::instance()->GetSessionIdFromSerialHandle(serial_handle);
        if (!record)
            return -1;
        if (!Busy({record->session_handle, record->channel}))
            break;
        Serials().changed.wait(lock);
    }
    module = SerialModule(serial_handle, record, device);
    if (!module)
        return -1;
    ChannelClaim claim(lock, {record->session_handle, record->channel});
    lock.unlock();
    const int result = module->SerialStop(record->channel);
    lock.lock();
    if (result == 0)
        SessionManager::instance()->PopSerialHandle(serial_handle);
    return result;
} catch (...) {
    return common::Escaped(__func__, -1);
}

long KxLPRClient_SerialStart_V2(long handle, int channel, SerialRecvCallBack callback,
                                void* user) try {
    return static_cast<long>(KxLPRClient_SerialStart(handle, channel, callback, user));
} catch (...) {
    return common::Escaped(__func__, 0);
}

int KxLPRClient_SerialSend_V2(int serial_handle, const void* data, unsigned int length) try {
    return KxLPRClient_SerialSend(serial_handle, data, length);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SerialStop_V2(int serial_handle) try {
    return KxLPRClient_SerialStop(serial_handle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_RegisterTcpServerChannal(long handle) try {
    return Forward(handle, kTransmission, &BaseTtransmissionModule::RegisterTcpServerChannal);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetTcpServerRecvCallBack(long handle, TcpServerRecvCallBack callback,
                                         void* user) try {
    return Forward(handle, kTransmission, &BaseTtransmissionModule::SetTcpServerRecvCallBack,
                   callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SendTcpServerData(long handle, void* data, int length) try {
    return Forward(handle, kTransmission, &BaseTtransmissionModule::SendTcpServerData,
                   static_cast<char*>(data), length);
} catch (...) {
    return common::Escaped(__func__, -1);
}
