/*
 * Runs one device search at a time for the process and reports each serial pair once per search. A
 * start stores the caller's callback under mutex_, empties seen_, then starts lpr_finder_ with a
 * static handler and this object as its context. The handler turns the two serial words into a
 * key, asks IsExist whether it is new, and only then calls the user. The plain and Ex variants
 * keep separate callbacks but share started_ and seen_, so one running search blocks both starts
 * until StopFindDevice.
 */
#include "core/device_finder_manage.h"
#include "common/exception_guard.h"

#include <cstdio>

namespace kxsdk {
namespace core {

namespace {
DeviceFinderManage finder;
}  // namespace

DeviceFinderManage* DeviceFinderManage::GetInstance() {
    return &finder;
}

DeviceFinderManage::~DeviceFinderManage() {
    // Members are destroyed in reverse order, mutex_ before lpr_finder_, so the search is stopped
    // here while everything its handlers use still exists.
    StopFindDevice();
}

bool DeviceFinderManage::StartFindDevice(FindDeviceCallBack callback, void* user) {
    if (started_)
        return false;
    {
        // Set before the finder starts, because a report may arrive before its start call returns;
        // the block releases the lock first.
        common::MutexGuard g(mutex_);
        callback_ = callback;
        user_ = user;
        seen_.clear();
    }
    if (!lpr_finder_.StartFindDevice(&DeviceFinderManage::OnFindDeviceCallback, this))
        return false;
    started_ = true;
    return true;
}

bool DeviceFinderManage::StartFindDeviceEx(FindDeviceCallBackEx callback, void* user) {
    if (started_)
        return false;
    {
        common::MutexGuard g(mutex_);
        callback_ex_ = callback;
        user_ex_ = user;
        seen_.clear();
    }
    if (!lpr_finder_.StartFindDevice(&DeviceFinderManage::OnFindDeviceCallbackEx, this))
        return false;
    started_ = true;
    return true;
}

void DeviceFinderManage::StopFindDevice() {
    if (!started_)
        return;
    started_ = false;
    park_finder_.StopFindDevice();
    lpr_finder_.StopFindDevice();
    // Taken only after the finders are stopped, so a handler waiting for mutex_ can still finish
    // meanwhile.
    common::MutexGuard g(mutex_);
    callback_ = nullptr;
    user_ = nullptr;
    callback_ex_ = nullptr;
    user_ex_ = nullptr;
}

bool DeviceFinderManage::IsExist(const std::string& key) {
    for (const std::string& seen : seen_) {
        if (seen.size() == key.size() && seen.compare(key) == 0)
            return true;
    }
    // A miss changes state: asking twice for "1.23" gives false, then true.
    seen_.push_back(key);
    return false;
}

std::string DeviceFinderManage::SerialKey(unsigned int serial_high, unsigned int serial_low) {
    char key[32];
    // The dot keeps the pairs (1, 23) and (12, 3) apart as "1.23" and "12.3". Words above
    // 0x7FFFFFFF print as negative numbers, at most 23 characters in all, which fits the buffer.
    std::snprintf(key, sizeof key, "%d.%d", static_cast<int>(serial_high),
                  static_cast<int>(serial_low));
    return key;
}

void DeviceFinderManage::OnFindDeviceCallback(const char* text, const char* sender,
                                              unsigned short port, unsigned short second_port,
                                              unsigned int serial_high, unsigned int serial_low,
                                              void* front) {
    auto* self = static_cast<DeviceFinderManage*>(front);
    common::MutexGuard g(self->mutex_);
    // A report that arrives after the callback was cleared is dropped here, before its key is
    // recorded.
    if (self->callback_ == nullptr)
        return;
    if (!self->IsExist(SerialKey(serial_high, serial_low)))
        self->callback_(text, sender, port, second_port, serial_high, serial_low, self->user_);
}

void DeviceFinderManage::OnFindDeviceCallbackEx(const char* text, const char* sender,
                                                unsigned short port, unsigned short second_port,
                                                unsigned int serial_high, unsigned int serial_low,
                                                char* first_address, char* second_address,
                                                void* front) {
    auto* self = static_cast<DeviceFinderManage*>(front);
    common::MutexGuard g(self->mutex_);
    if (self->callback_ex_ == nullptr)
        return;
    if (!self->IsExist(SerialKey(serial_high, serial_low)))
        self->callback_ex_(text, sender, port, second_port, serial_high, serial_low, first_address,
                           second_address, self->user_ex_);
}

}  // namespace core
}  // namespace kxsdk

using kxsdk::core::DeviceFinderManage;

extern "C" {

KX_API int KXLPRClient_StartFindDevice(FindDeviceCallBack callback, void* user) try {
    return DeviceFinderManage::GetInstance()->StartFindDevice(callback, user) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KXLPRClient_StartFindDeviceEx(FindDeviceCallBackEx callback, void* user) try {
    return DeviceFinderManage::GetInstance()->StartFindDeviceEx(callback, user) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API void KXLPRClient_StopFindDevice(void) try {
    DeviceFinderManage::GetInstance()->StopFindDevice();
} catch (...) {
    common::Escaped(__func__);
}

}  // extern "C"
