#include "kx_event/connection.h"

#include <arpa/inet.h>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "common/cond.h"
#include "common/exception_guard.h"
#include "common/log.h"
#include "common/settings.h"

namespace kxsdk {
namespace kxev {

namespace {
// libevent 2.1 reads at most this much per call, whatever the per-read limit.
constexpr size_t kLibeventReadCap = 4096;
}  // namespace

Connection::Connection(EventService* service)
    : service_(service),
      base_(service ? service->get_event_base() : nullptr),
      read_buf_(std::make_shared<common::Buffer>()),
      mark_(std::make_shared<ReadMark>()) {}

Connection::~Connection() {
    mark_->gone.store(true);
    connected_.store(false);
    if (resume_ev_) {
        event_free(resume_ev_);  // waits for a resume running on the loop thread
        resume_ev_ = nullptr;
    }
    if (bev_) {
        // Takes the buffer event's lock: waits for a callback running on the
        // loop thread, then clears the callbacks so none runs afterwards.
        bufferevent_free(bev_);
        bev_ = nullptr;
    }
}

void Connection::set_observer(const TcpObserver& observer) {
    common::MutexGuard g(observer_mutex_);
    observer_ = observer;
}

void Connection::Connect(const std::string& address, uint16_t port) {
    if (connected_.load())
        return;
    if (!base_) {
        KXLOG(address) << "ev_base_ == NULL.";
        return;
    }
    // The loop thread delivers the outcome: waiting there would only time out.
    if (service_ && service_->InLoopThread())
        return;
    if (bev_)  // a connection is used for one connect only
        return;
    address_ = address;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    if (inet_aton(address.c_str(), &sin.sin_addr) == 0)
        return;

    bufferevent* bev =
        bufferevent_socket_new(base_, -1, BEV_OPT_CLOSE_ON_FREE | BEV_OPT_THREADSAFE);
    if (!bev) {
        KXLOG(address_) << "bufferevent_socket_new is NULL.";
        return;
    }
    {
        common::MutexGuard g(connect_wait_.mutex());
        outcome_ = false;
    }
    resume_ev_ = event_new(base_, -1, 0, &Connection::OnResume, this);
    bufferevent_lock(bev);
    bev_ = bev;
    bufferevent_setcb(bev, &Connection::on_read, &Connection::OnWrite, &Connection::event_cb, this);
    bufferevent_set_max_single_read(bev, kMaxRead);
    bufferevent_enable(bev, EV_READ | EV_WRITE);
    int res = bufferevent_socket_connect(bev, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    bufferevent_unlock(bev);
    if (res != 0) {
        KXLOG(address_) << "bufferevent_socket_connect res:" << res;
        bev_ = nullptr;
        bufferevent_free(bev);
        return;
    }
    WaitConn();
}

void Connection::WaitConn() {
    waiting_.store(true);
    connect_wait_.WaitFor(common::timings().connect_wait_ms.load(), [this] { return outcome_; });
    waiting_.store(false);
}

void Connection::WakeUp() {
    connect_wait_.WakeUp();
}

void Connection::event_cb(bufferevent* bev, short what, void* arg) try {
    auto* self = static_cast<Connection*>(arg);
    int fd = static_cast<int>(bufferevent_getfd(bev));
    int err = errno;
    char line[256];
    if (what & BEV_EVENT_CONNECTED) {
        snprintf(line, sizeof line, "Connection::event_cb connect:%d,error:%d\n", fd, err);
        KXLOG(self->address_) << line;
        self->fd_.store(fd);
        self->connected_.store(true);
    } else if (what & (BEV_EVENT_ERROR | BEV_EVENT_EOF)) {
        int sock_err = err;
        if (what & BEV_EVENT_ERROR) {
            snprintf(line, sizeof line, "Connection::event_cb error disconnect:%d,error:%d,%s\n",
                     fd, sock_err, evutil_socket_error_to_string(sock_err));
        } else {
            snprintf(line, sizeof line, "Connection::event_cb eof disconnect:%d,error:%d,%s\n", fd,
                     sock_err, evutil_socket_error_to_string(sock_err));
        }
        KXLOG(self->address_) << line;
        self->connected_.store(false);
        // Nothing more to hear from a dead socket.
        bufferevent_disable(bev, EV_READ | EV_WRITE);
    } else {
        return;
    }
    {
        // Set under the mutex the waiter checks it with: an outcome that comes
        // before the wait begins is not lost.
        common::MutexGuard g(self->connect_wait_.mutex());
        self->outcome_ = true;
    }
    if (self->waiting_.load())
        self->connect_wait_.WakeUp();
} catch (...) {
    common::Escaped(__func__);
}

void Connection::OnWrite(bufferevent*, void*) {}

void Connection::set_may_resume(std::function<bool()> may_resume) {
    common::MutexGuard g(observer_mutex_);
    may_resume_ = std::move(may_resume);
}

void Connection::PauseReading() {
    if (!bev_ || paused_.load())
        return;
    paused_.store(true);
    pauses_.fetch_add(1);
    bufferevent_disable(bev_, EV_READ);
}

void Connection::ResumeReading() {
    // Enabling from here could meet the loop thread inside a read function
    // that holds the buffer event's lock: the loop thread does it.
    if (resume_ev_ && paused_.load())
        event_active(resume_ev_, EV_TIMEOUT, 0);
}

void Connection::OnResume(evutil_socket_t, short, void* arg) {
    auto* self = static_cast<Connection*>(arg);
    bufferevent* bev = self->bev_;
    if (!bev || !self->paused_.load())
        return;
    std::function<bool()> may_resume;
    TcpObserver observer;
    {
        common::MutexGuard g(self->observer_mutex_);
        may_resume = self->may_resume_;
        observer = self->observer_;
    }
    if (may_resume && !may_resume())
        return;  // a later drain or call asks anew
    // A test counts the resumes here.
    common::FaultPoint("connection.resume");
    common::BufferPtr buf = self->read_buf_;
    // Kept past the read function, which may end this connection (its owner
    // released there): nothing of self is used after it.
    bufferevent_incref(bev);
    bufferevent_lock(bev);
    self->paused_.store(false);
    if (self->connected_.load())
        bufferevent_enable(bev, EV_READ);
    // What was read before the pause goes first: the socket may hold nothing more.
    if (buf->Length() > 0)
        RunRead(*self, observer, buf, "Connection::OnResume");
    bufferevent_unlock(bev);
    bufferevent_decref(bev);
}

void Connection::RunRead(Connection& self, const TcpObserver& observer,
                         const common::BufferPtr& buf, const char* where, bool drained) {
    if (!observer.read)
        return;
    std::shared_ptr<void> user = observer.user.lock();
    if (!user)
        return;
    // The read function may end this connection: the mark outlives it.
    std::shared_ptr<ReadMark> mark = self.mark_;
    // Coming after a read that was through, these bytes have just arrived.
    if (mark->caught_up.load())
        mark->behind_since_ms.store(common::MonotonicMs());
    mark->in_read.store(true);
    // Nothing may unwind through libevent (and past the buffer event's lock).
    try {
        observer.read(self, buf, user);
    } catch (...) {
        common::Escaped(where);
    }
    mark->in_read.store(false);
    // Unless the read function stopped short (or ended the connection).
    if (!mark->gone.load())
        mark->caught_up.store(drained && !self.paused_.load());
}

bool Connection::ReadingBehind(int64_t window_ms) const {
    if (paused_.load())
        return true;
    if (!mark_->in_read.load()) {
        if (mark_->caught_up.load())
            return false;  // what waits in the socket, if anything, has just come
        const int fd = fd_.load();
        int queued = 0;
        if (fd < 0 || !connected_.load() || ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0)
            return false;
    }
    return common::MonotonicMs() - mark_->behind_since_ms.load() > window_ms;
}

bool Connection::ReadRest(bufferevent* bev, size_t just_read, const common::BufferPtr& into) {
    // Less than the cap means the socket held no more when libevent looked.
    if (just_read < kLibeventReadCap)
        return true;
    const evutil_socket_t fd = bufferevent_getfd(bev);
    int queued = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &queued) != 0)
        return false;
    if (queued <= 0)
        return true;
    evbuffer_iovec vec[2];
    const auto want = static_cast<ev_ssize_t>(std::min<size_t>(queued, kMaxRead));
    const int n = evbuffer_reserve_space(into->get(), want, vec, 2);
    if (n <= 0)
        return false;
    iovec iov[2];
    for (int i = 0; i < n; ++i) {
        iov[i].iov_base = vec[i].iov_base;
        iov[i].iov_len = vec[i].iov_len;
    }
    // No more than is queued: a pending error or end of file stays for libevent
    // to report on its next read.
    const ssize_t got = readv(fd, iov, n);
    if (got <= 0)
        return false;
    size_t left = static_cast<size_t>(got);
    int used = 0;
    for (; used < n && left > 0; ++used) {
        vec[used].iov_len = std::min(vec[used].iov_len, left);
        left -= vec[used].iov_len;
    }
    evbuffer_commit_space(into->get(), vec, used);
    return got == static_cast<ssize_t>(queued);
}

void Connection::on_read(bufferevent* bev, void* arg) {
    auto* self = static_cast<Connection*>(arg);
    // Everything needed after the observer returns is taken now: the owner may
    // be released inside the observer and this connection with it.
    common::BufferPtr buf = self->read_buf_;
    TcpObserver observer;
    {
        common::MutexGuard g(self->observer_mutex_);
        observer = self->observer_;
    }
    bufferevent_lock(bev);
    evbuffer* input = bufferevent_get_input(bev);
    const size_t just_read = evbuffer_get_length(input);
    bool moved = evbuffer_add_buffer(buf->get(), input) == 0;
    // As much as the socket holds in one more read, not 4 KiB per loop turn.
    const bool drained = moved && ReadRest(bev, just_read, buf);
    if (moved)
        RunRead(*self, observer, buf, "Connection::on_read", drained);
    bufferevent_unlock(bev);
}

int Connection::Write(const char* data, uint16_t length) {
    if (!connected_.load() || !bev_)
        return 2;
    bufferevent_lock(bev_);
    if (evbuffer_get_length(bufferevent_get_output(bev_)) + length > kOutputHighWater) {
        bufferevent_unlock(bev_);
        return 4;
    }
    int res = bufferevent_write(bev_, data, length);
    bufferevent_unlock(bev_);
    if (res != 0) {
        connected_.store(false);
        return 3;
    }
    return 0;
}

}  // namespace kxev
}  // namespace kxsdk
