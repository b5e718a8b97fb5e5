// A non-blocking TCP client connection on the process event loop. It never
// reconnects and tells nobody when it drops: owners poll is_connect().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <event2/util.h>

#include "common/buffer.h"
#include "common/cond.h"
#include "common/mutex.h"
#include "kx_event/event_service.h"
#include "kx_event/tcp_observer.h"

struct bufferevent;
struct event;
struct event_base;

namespace kxsdk {
namespace kxev {

class Connection {
  public:
    // The largest frame the channel takes (8-byte header, body of 2 MiB less one
    // byte): reading stops at nothing smaller.
    static constexpr size_t kMaxRead = 8 + 2 * 1024 * 1024 - 1;

    explicit Connection(EventService* service);
    // Frees the buffer event and closes the socket; no callback runs afterwards.
    // May run inside this connection's own read function (the owner was released there).
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void set_observer(const TcpObserver& observer);
    // Dotted IPv4 address only. Blocks up to the connect wait for the outcome;
    // never call it on the event-loop thread. Ask is_connect() afterwards.
    void Connect(const std::string& address, uint16_t port);
    // A peer that stops reading must not make us queue without end.
    static constexpr size_t kOutputHighWater = 1024 * 1024;

    // 0 written, 2 not connected, 3 refused by the buffer event (counts as dropped),
    // 4 not written because the output already holds kOutputHighWater bytes or more.
    int Write(const char* data, uint16_t length);

    // Stops taking bytes from the socket: the peer's own buffers hold the rest,
    // and what the read function left in the read buffer waits for the resume.
    // Event-loop thread only (a read function).
    void PauseReading();
    // Reads again, on the loop thread, once may_resume (when set) agrees there:
    // the read function first gets what the read buffer holds. Any thread.
    void ResumeReading();
    bool reading_paused() const { return paused_.load(); }
    // How many times reading has stopped: a waiter compares it across its wait.
    uint64_t pause_count() const { return pauses_.load(); }
    // Whether the reader is behind the peer: reading is paused, or bytes have
    // waited for more than window_ms (the reads since then never took and went
    // through all the socket held). A reader that keeps up with a stream, or
    // an idle one that bytes have just reached, is not behind. Any thread.
    bool ReadingBehind(int64_t window_ms) const;
    void set_may_resume(std::function<bool()> may_resume);

    bool is_connect() const { return connected_.load(); }
    const common::BufferPtr& get_read_buf() const { return read_buf_; }
    const std::string& address() const { return address_; }
    void WakeUp();

  private:
    static void on_read(bufferevent* bev, void* self);
    static void OnWrite(bufferevent* bev, void* self);
    static void event_cb(bufferevent* bev, short what, void* self);
    static void OnResume(evutil_socket_t, short, void* self);
    // The read function with the locked user data, if it still lives; what it
    // throws is logged under where.
    // drained: the read took all the socket held.
    static void RunRead(Connection& self, const TcpObserver& observer, const common::BufferPtr& buf,
                        const char* where, bool drained = false);
    // True when the socket holds nothing more.
    static bool ReadRest(bufferevent* bev, size_t just_read, const common::BufferPtr& into);
    void WaitConn();

    EventService* service_;
    event_base* base_;
    bufferevent* bev_ = nullptr;
    std::string address_;
    common::BufferPtr read_buf_;
    common::Mutex observer_mutex_;  // guards observer_ (set by one thread, read on the loop)
    TcpObserver observer_;
    common::WaitCond connect_wait_;
    bool outcome_ = false;  // under connect_wait_.mutex()
    std::atomic<bool> connected_{false};
    std::atomic<bool> waiting_{false};
    event* resume_ev_ = nullptr;
    std::atomic<bool> paused_{false};
    std::atomic<uint64_t> pauses_{0};
    // What the read function leaves behind it, kept past this connection
    // (which the read function may end).
    struct ReadMark {
        std::atomic<bool> in_read{false};  // the read function runs
        std::atomic<bool> gone{false};     // the connection is being destroyed
        // The last read took all the socket held and went through it.
        std::atomic<bool> caught_up{true};
        // When the first read after the last caught-up one began: bytes have
        // waited since about then.
        std::atomic<int64_t> behind_since_ms{0};
    };
    std::shared_ptr<ReadMark> mark_;
    std::atomic<int> fd_{-1};           // the connected socket, for ReadingBehind
    std::function<bool()> may_resume_;  // under observer_mutex_
};

}  // namespace kxev
}  // namespace kxsdk
