// The process-wide registry of open device sessions: handle -> device, lookups by
// device address, records of open serial channels and running recordings, and the
// one rpc service whose event loop carries every device channel.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "common/mutex.h"
#include "rpc/service.h"
#include "session/base_device.h"

namespace kxsdk {
namespace session {

// One open serial pass-through channel.
struct SerialSessionMap {
    int session_handle = 0;
    int serial_handle = 0;  // the value the caller uses in later serial calls
    int channel = 0;
};

class SessionManager {
  public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    static SessionManager* instance();

    // Starts the event loop: 0, or -1 when it did not start (already running, ...).
    int Setup();
    // Drops every session with its serial records and recording handle, then
    // stops the event loop.
    void CleanUp();

    // Registers device under its own GetHandle() (the handle argument is not
    // used). False for an empty device, handle 0 or a handle already registered
    // (the earlier session stays).
    bool put_session(long handle, std::shared_ptr<BaseDevice> device);
    std::shared_ptr<BaseDevice> get_session(long handle);
    // The first session in handle order whose IsIp(address) holds.
    std::shared_ptr<BaseDevice> get_session(const std::string& address);
    // Remove the session together with its serial records and recording handle.
    void Close(long handle);
    void Close(const std::string& address);
    std::shared_ptr<rpc::Service> get_rpc_service();

    // Adds a serial channel's record; false when its serial handle is taken, or
    // unless owner is still the session registered under the record's session
    // handle. Checked and added under the lock Close takes the session's
    // records out under: a start that lost to a close leaves none.
    bool PutSerialHandle(std::shared_ptr<SerialSessionMap> record,
                         const std::shared_ptr<BaseDevice>& owner);
    std::shared_ptr<SerialSessionMap> GetSessionIdFromSerialHandle(int serial_handle);
    std::shared_ptr<SerialSessionMap> GetSessionIdFromChannel(long session_handle, int channel);
    void PopSerialHandle(int serial_handle);

    void PutRecordHandle(int session_handle, int record_handle);
    int GetRecordHandle(int session_handle);  // 0 when none
    void PopRecordHandle(int session_handle);

  private:
    // Takes the session out with its records; lock held. The caller releases the
    // returned reference after unlocking, so no device dies under the lock.
    std::shared_ptr<BaseDevice> TakeLocked(
        std::map<int64_t, std::shared_ptr<BaseDevice>>::iterator it);

    common::Mutex mutex_;
    std::map<int64_t, std::shared_ptr<BaseDevice>> sessions_;
    std::shared_ptr<rpc::Service> service_;
    std::list<std::shared_ptr<SerialSessionMap>> serials_;
    std::map<int, int> records_;
    common::Mutex service_mutex_;  // serialises Setup and CleanUp
};

}  // namespace session
}  // namespace kxsdk
