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
#include "common/cond.h"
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
    // While the backlog is at its ceiling a call that needs a reply is not sent:
    // on a library thread (a callback of this very backlog, maybe) it returns
    // unanswered at once, elsewhere it waits within its time-out for the
    // backlog to fall below the ceiling.
    ReplyPtr Call(const RequestPtr& request, int seconds);

    // Backpressure on the device's pushes. Before each frame the channel looks
    // at the pressure (the backlog its observers fill) and stops reading at the
    // bound unless a call already sent waits for a reply not yet matched (it
    // reads on to that reply, past the ceiling too), and at the limit for
    // everyone (a call there on a library thread gives up at once); the frames
    // behind stay buffered. It reads again
    // (ResumeReading, any thread, done on the loop) once the backlog has
    // halved, or below the limit for such a call. Missed heartbeats do not
    // count while paused.
    void set_pressure(std::function<common::BacklogLevel()> pressure);
    // Also lets a call held back at the ceiling look again.
    void ResumeReading();

    // Joins the pending list; the number names the entry, in send order.
    uint64_t AddRequst(const RequestPtr& request);
    // The oldest request still waiting for name; with take, it no longer matches.
    RequestPtr GetRequst(const std::string& name, bool take);
    // The same, skipping requests that decline this body. With take, a frame
    // whose oldest match is a call given up with its reply maybe on the way is
    // that call's late reply: it answers nobody (null).
    RequestPtr GetRequst(const std::string& name, bool take, std::string_view body);

    // Heartbeat tick and read function (event-loop thread), given the locked channel.
    static bool time_observer(const std::shared_ptr<void>& channel);
    static void on_read(kxev::Connection& connection, const common::BufferPtr& buf,
                        const std::shared_ptr<void>& channel);
    void UploadEvent(RpcEvent event);

  private:
    std::shared_ptr<kxev::Connection> CurrentConnection();
    enum class PendingState {
        kWaiting,    // its call waits and no frame has matched it yet: holds the reader
        kAnswered,   // a frame took it; its call removes it
        kAbandoned,  // its call gave up with its reply maybe on the way: takes that reply
    };
    struct Pending {
        uint64_t seq;
        RequestPtr request;
        PendingState state;
        bool library_thread;  // its call runs on a library thread
    };
    // Abandoned entries kept at most; the oldest go first.
    static constexpr size_t kMaxAbandoned = 64;
    // A reader counts as behind a call's reply once bytes have waited a
    // quarter of the call's wait, and never for less than this.
    static constexpr int64_t kBehindFloorMs = 200;

    void InitTimer();
    // The call no longer waits: its entry lets no more frames in. One given up
    // with its reply maybe on the way stays, to take that reply.
    void EndHold(uint64_t seq, bool reply_may_be_on_its_way);
    // Erases abandoned entries sent before seq (under mutex_): replies come in
    // the order their requests went out, so theirs will not come now.
    void DropAbandonedBefore(uint64_t seq);
    // Reading stopped at the limit (loop thread): a call on a library thread
    // may be the one the backlog waits for (a callback calling its own
    // session), so it waits no more for a reply that lies beyond.
    void GiveUpLibraryCalls();
    std::list<Pending>::iterator Erase(std::list<Pending>::iterator it);
    common::BacklogLevel Level();
    // At the ceiling: whether the call may go out, by the deadline.
    bool Admit(const std::shared_ptr<kxev::Connection>& conn, const timespec& deadline);
    void WakeHeldCalls();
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

    std::list<Pending> requests_;  // in send order
    uint64_t next_seq_ = 0;        // under mutex_
    std::atomic<int> holds_{0};    // entries of requests_ waiting; changed under mutex_
    common::Mutex mutex_;
    // Calls held back at the ceiling wait here (taken before mutex_, never after).
    common::Mutex room_mutex_;
    common::Cond room_;
    std::atomic<int> room_waiters_{0};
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
