// A device's framed TCP channel: blocking calls matched to replies by packet
// name, push frames routed to observers by name, and a heartbeat whose second
// unanswered tick reports the link lost to the connect observer.
//
// A channel must be owned by a std::shared_ptr (std::make_shared): its
// connection and its heartbeat timer hold weak references to it, locked for
// the length of one callback.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/backlog.h"
#include "common/buffer.h"
#include "common/mutex.h"
#include "kx_event/connection.h"
#include "kx_event/time_wheel.h"
#include "rpc/heartbeat.h"
#include "rpc/observer.h"
#include "rpc/request.h"
#include "rpc/serialize.h"
#include "rpc/service.h"

class FileSink;

namespace kxsdk {
namespace rpc {

class Channel : public std::enable_shared_from_this<Channel> {
  public:
    Channel(Service* service, std::shared_ptr<Serialize> serialize);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void set_heartbeat(std::shared_ptr<Heartbeat> heartbeat);
    // The connect observer, told of RpcEvent 0/1. The plain pointer must stay
    // valid until disable_observer() or the channel's end; the weak form is
    // locked for the length of one report.
    void enable_observer(Observer* observer);
    void enable_observer(const std::weak_ptr<Observer>& observer);
    void disable_observer();

    // Connects (up to the connect wait) and starts the heartbeat. False on a
    // null address, port 0, a channel already up, or no connection.
    bool Construction(const char* address, uint16_t port);
    // Stops the heartbeat, drops the connection and ends every pending call.
    void Disconstruction();
    // Disconstruction then Construction; reports RpcEvent 0 or 1 accordingly.
    bool ReConstruct(const char* address, uint16_t port);
    bool IsConnect();
    bool is_ip(const std::string& address);

    bool RegsiterObserver(const std::shared_ptr<Observer>& observer);
    void UnregsiterObserver(const std::shared_ptr<Observer>& observer);
    std::shared_ptr<Observer> GetObserver(const std::string& name);

    // Sends the request and, when it needs a reply, waits up to seconds for the
    // frame named by its reply name. Returns the reply as it stood when the wait
    // ended (has_reply false: no answer; sent: the frame was written); null only
    // without a codec. Returns at once, unanswered, when the channel is down, the
    // text is too long for a frame, or when called on the event-loop thread.
    ReplyPtr Call(const RequestPtr& request, int seconds);

    // Backpressure on the device's pushes. Before each frame the channel looks
    // at the pressure (the backlog its observers fill) and stops reading at the
    // ceiling, or at the bound unless a call waits for a reply it has not yet
    // matched; the frames behind stay buffered. It reads again (ResumeReading,
    // any thread, done on the loop) once the backlog has halved, or for such a
    // call below the ceiling. Missed heartbeats do not count while paused.
    void set_pressure(std::function<common::BacklogLevel()> pressure);
    void ResumeReading();

    void AddRequst(const RequestPtr& request);
    // The oldest pending request waiting for name; with take, it no longer matches.
    RequestPtr GetRequst(const std::string& name, bool take);
    // The same, skipping requests that decline this body.
    RequestPtr GetRequst(const std::string& name, bool take, std::string_view body);

    // Heartbeat tick and read function (event-loop thread), given the locked channel.
    static bool time_observer(const std::shared_ptr<void>& channel);
    static void on_read(kxev::Connection& connection, const common::BufferPtr& buf,
                        const std::shared_ptr<void>& channel);
    void UploadEvent(RpcEvent event);

  private:
    std::shared_ptr<kxev::Connection> CurrentConnection();
    struct Pending {
        pthread_t thread;
        RequestPtr request;  // null once a frame took it
        bool holding;        // its call waits and no frame has matched it yet
    };

    void InitTimer();
    void RemoveRequest(pthread_t thread, const RequestPtr& request);
    // The call of thread no longer waits: its request lets no more frames in.
    void EndHold(pthread_t thread, const RequestPtr& request);
    // Before a frame (loop thread): whether reading stops here.
    bool MustPause(common::BacklogLevel level) const;
    bool MayResume();
    // Ends every pending call: each returns unanswered.
    void ClearRequests();
    void Read(kxev::Connection& connection, const common::BufferPtr& buf);
    bool Tick();
    std::string Address();
    // The sink of the peer's log for the per-frame records, kept between frames
    // (loop thread only).
    FileSink* FrameSink();

    std::list<Pending> requests_;
    std::atomic<int> holds_{0};  // entries of requests_ holding; changed under mutex_
    common::Mutex mutex_;
    // Held from a waiting call's entry into requests_ to its frame's write (never
    // on the loop thread, which sends only calls that wait for nothing).
    common::Mutex send_mutex_;
    std::map<std::string, std::shared_ptr<Observer>> observers_;
    Service* service_;
    std::shared_ptr<kxev::Connection> connection_;
    Observer* connect_observer_ = nullptr;
    std::weak_ptr<Observer> connect_observer_weak_;
    std::shared_ptr<Serialize> serialize_;
    std::shared_ptr<Heartbeat> heartbeat_;
    std::shared_ptr<kxev::TimeWheel> wheel_;
    std::string address_;
    std::atomic<uint64_t> address_version_{0};  // changes with address_
    FileSink* frame_sink_ = nullptr;
    uint64_t frame_sink_version_ = 0;
    uint64_t frame_sink_generation_ = 0;
    uint16_t port_ = 0;
    std::atomic<int> missed_heartbeats_{0};
    std::function<common::BacklogLevel()> pressure_;  // under mutex_
};

}  // namespace rpc
}  // namespace kxsdk
