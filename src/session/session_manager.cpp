/*
 * Keeps devices in a map under their own handles, with serial channels and recordings stored
 * beside it and tied to those handles. One registry lock guards all of them; a second lock keeps
 * Setup and CleanUp apart and is taken first where both are needed. Lookups hand out shared
 * pointers, so a device in use outlives a concurrent Close. Removal moves the pointer out under
 * the lock and lets go of it afterwards, so the registry's own reference is not dropped while the
 * lock is held.
 */
#include "session/session_manager.h"

#include <vector>

#include "common/log.h"

namespace kxsdk {
namespace session {

// The service exists from the start, so get_rpc_service has something to return before Setup; its
// loop runs only after Setup.
SessionManager::SessionManager() : service_(std::make_shared<rpc::Service>()) {}

SessionManager::~SessionManager() {
    CleanUp();
    // CleanUp has emptied both already; this pass removes records added after it released the
    // lock.
    common::MutexGuard g(mutex_);
    serials_.clear();
    records_.clear();
}

SessionManager* SessionManager::instance() {
    // Built on the first call, once even with several threads, and destroyed at program exit.
    // Callers must not delete the pointer.
    static SessionManager manager;
    return &manager;
}

int SessionManager::Setup() {
    common::MutexGuard s(service_mutex_);
    KXLOG_GLOBAL << "SessionManager::Setup.";
    return service_->Run() ? 0 : -1;
}

void SessionManager::CleanUp() {
    // Held until the service has stopped, so a Setup on another thread cannot start the loop
    // halfway through.
    common::MutexGuard s(service_mutex_);
    std::map<int64_t, std::shared_ptr<BaseDevice>> dropped;
    {
        common::MutexGuard g(mutex_);
        // The swap empties the registry without destroying a device while the lock is held.
        dropped.swap(sessions_);
        serials_.clear();
        records_.clear();
    }
    // Devices are released outside the registry lock, before the loop that
    // carries their channels stops.
    dropped.clear();
    // Stopped outside the registry lock: the loop thread is joined, and nothing
    // it runs may wait for the registry meanwhile.
    service_->Stop();
}

bool SessionManager::put_session(long /*handle*/, std::shared_ptr<BaseDevice> device) {
    if (!device)
        return false;
    const int64_t key = static_cast<int64_t>(device->GetHandle());
    if (key == 0)
        return false;
    common::MutexGuard g(mutex_);
    // emplace does not overwrite, so a handle already present yields false.
    return sessions_.emplace(key, std::move(device)).second;
}

std::shared_ptr<BaseDevice> SessionManager::get_session(long handle) {
    common::MutexGuard g(mutex_);
    auto it = sessions_.find(static_cast<int64_t>(handle));
    return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<BaseDevice> SessionManager::get_session(const std::string& address) {
    common::MutexGuard g(mutex_);
    for (const auto& entry : sessions_) {
        // IsIp runs on each device in turn with the registry lock held.
        if (entry.second->IsIp(address.c_str()))
            return entry.second;
    }
    return nullptr;
}

std::shared_ptr<BaseDevice> SessionManager::TakeLocked(
    std::map<int64_t, std::shared_ptr<BaseDevice>>::iterator it) {
    // Copied first, because the iterator is invalid once erased and the key is still needed to
    // find the records.
    const int64_t key = it->first;
    std::shared_ptr<BaseDevice> device = std::move(it->second);
    sessions_.erase(it);
    // Goes through the whole list, since one session may own several serial channels.
    for (auto s = serials_.begin(); s != serials_.end();) {
        if (static_cast<int64_t>((*s)->session_handle) == key)
            s = serials_.erase(s);
        else
            ++s;
    }
    records_.erase(static_cast<int>(key));
    return device;
}

void SessionManager::Close(long handle) {
    std::shared_ptr<BaseDevice> device;
    {
        common::MutexGuard g(mutex_);
        auto it = sessions_.find(static_cast<int64_t>(handle));
        // For an unknown handle nothing is taken out and the call has no effect.
        if (it != sessions_.end())
            device = TakeLocked(it);
    }
    // The device may be destroyed here, outside the lock.
}

void SessionManager::Close(const std::string& address) {
    std::shared_ptr<BaseDevice> device;
    {
        common::MutexGuard g(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if (it->second->IsIp(address.c_str())) {
                device = TakeLocked(it);
                // Only the first match is closed. The loop must end here, as TakeLocked has erased
                // the element the iterator pointed to.
                break;
            }
        }
    }
}

std::shared_ptr<rpc::Service> SessionManager::get_rpc_service() {
    common::MutexGuard g(mutex_);
    return service_;
}

bool SessionManager::PutSerialHandle(std::shared_ptr<SerialSessionMap> record,
                                     const std::shared_ptr<BaseDevice>& owner) {
    if (!record || !owner)
        return false;
    common::MutexGuard g(mutex_);
    auto it = sessions_.find(static_cast<int64_t>(record->session_handle));
    // Comparing the pointer as well as the handle also catches a handle that now belongs to a
    // different device.
    if (it == sessions_.end() || it->second != owner)
        return false;
    for (const auto& s : serials_) {
        if (s->serial_handle == record->serial_handle)
            return false;
    }
    serials_.push_back(std::move(record));
    return true;
}

// The shared record stays valid for the caller even if PopSerialHandle removes it from the list
// meanwhile.
std::shared_ptr<SerialSessionMap> SessionManager::GetSessionIdFromSerialHandle(int serial_handle) {
    common::MutexGuard g(mutex_);
    for (const auto& s : serials_) {
        if (s->serial_handle == serial_handle)
            return s;
    }
    return nullptr;
}

std::shared_ptr<SerialSessionMap> SessionManager::GetSessionIdFromChannel(long session_handle,
                                                                          int channel) {
    common::MutexGuard g(mutex_);
    for (const auto& s : serials_) {
        if (static_cast<long>(s->session_handle) == session_handle && s->channel == channel)
            return s;
    }
    return nullptr;
}

void SessionManager::PopSerialHandle(int serial_handle) {
    common::MutexGuard g(mutex_);
    for (auto it = serials_.begin(); it != serials_.end(); ++it) {
        if ((*it)->serial_handle == serial_handle) {
            serials_.erase(it);
            // The iterator is invalid after the erase; returning at once is enough because
            // PutSerialHandle keeps serial handles unique.
            return;
        }
    }
}

void SessionManager::PutRecordHandle(int session_handle, int record_handle) {
    common::MutexGuard g(mutex_);
    // The first entry stays: after putting 7 and then 9 for the same session, GetRecordHandle
    // gives 7 until PopRecordHandle clears it.
    records_.emplace(session_handle, record_handle);
}

int SessionManager::GetRecordHandle(int session_handle) {
    common::MutexGuard g(mutex_);
    auto it = records_.find(session_handle);
    return it == records_.end() ? 0 : it->second;
}

void SessionManager::PopRecordHandle(int session_handle) {
    common::MutexGuard g(mutex_);
    // Erasing a session with no entry does nothing, so a repeated call does no harm.
    records_.erase(session_handle);
}

}  // namespace session
}  // namespace kxsdk
