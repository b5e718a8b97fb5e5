#include "rpc/channel.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/settings.h"
#include "common/thread.h"

namespace kxsdk {
namespace rpc {

Channel::Channel(Service* service, std::shared_ptr<Serialize> serialize)
    : service_(service), serialize_(std::move(serialize)) {}

Channel::~Channel() {
    Disconstruction();
    std::shared_ptr<kxev::TimeWheel> wheel;
    {
        common::MutexGuard g(mutex_);
        observers_.clear();
        requests_.clear();
        heartbeat_.reset();
        wheel.swap(wheel_);
    }
}

void Channel::InitTimer() {
    if (wheel_)
        return;
    kxev::TimeWheel::Ctx ctx;
    ctx.func = &Channel::time_observer;
    ctx.user = weak_from_this();
    wheel_ = std::make_shared<kxev::TimeWheel>(ctx);
}

void Channel::set_heartbeat(std::shared_ptr<Heartbeat> heartbeat) {
    common::MutexGuard g(mutex_);
    heartbeat_ = std::move(heartbeat);
}

void Channel::enable_observer(Observer* observer) {
    common::MutexGuard g(mutex_);
    if (!serialize_ || !observer)
        return;
    connect_observer_ = observer;
    connect_observer_weak_.reset();
}

void Channel::enable_observer(const std::weak_ptr<Observer>& observer) {
    common::MutexGuard g(mutex_);
    if (!serialize_ || observer.expired())
        return;
    connect_observer_weak_ = observer;
    connect_observer_ = nullptr;
}

void Channel::disable_observer() {
    common::MutexGuard g(mutex_);
    connect_observer_ = nullptr;
    connect_observer_weak_.reset();
}

std::string Channel::Address() {
    common::MutexGuard g(mutex_);
    return address_;
}

bool Channel::Construction(const char* address, uint16_t port) {
    if (!address || port == 0) {
        KXLOG(address ? address : "global") << "invalid parameter.";
        return false;
    }
    std::shared_ptr<kxev::Connection> current;
    {
        common::MutexGuard g(mutex_);
        current = connection_;
    }
    if (current && current->is_connect()) {
        KXLOG(address) << "have channel connected.";
        return false;
    }
    // Calls waiting on the old connection can never be answered now.
    ClearRequests();

    kxev::EventService* ev = service_ ? service_->get_service() : nullptr;
    std::shared_ptr<void> self = weak_from_this().lock();
    auto conn = std::make_shared<kxev::Connection>(ev);
    // Without an owner there is nobody to hand frames to; on the loop thread the
    // connect outcome could never be delivered.
    if (self && ev && !ev->InLoopThread()) {
        kxev::TcpObserver observer;
        observer.read = &Channel::on_read;
        observer.user = self;
        conn->set_observer(observer);
        std::weak_ptr<Channel> weak = weak_from_this();
        conn->set_may_resume([weak] {
            std::shared_ptr<Channel> channel = weak.lock();
            return !channel || channel->MayResume();
        });
        conn->Connect(address, port);
    }
    self.reset();
    if (!conn->is_connect()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        KXLOG(address) << "create channel failed.";
        return false;
    }

    std::shared_ptr<kxev::TimeWheel> wheel;
    {
        common::MutexGuard g(mutex_);
        address_ = address;
        address_version_.fetch_add(1);
        port_ = port;
        missed_heartbeats_.store(0);
        current.swap(connection_);
        connection_ = conn;
        InitTimer();
        wheel = wheel_;
    }
    const int64_t period = common::timings().heartbeat_period_ms.load();
    wheel->Start(ev->get_event_base(), static_cast<uint32_t>(period / 1000),
                 static_cast<uint32_t>((period % 1000) * 1000));
    current.reset();  // the earlier connection, outside the lock
    return true;
}

void Channel::Disconstruction() {
    std::shared_ptr<kxev::TimeWheel> wheel;
    std::shared_ptr<kxev::Connection> conn;
    {
        common::MutexGuard g(mutex_);
        wheel = wheel_;
        conn.swap(connection_);
    }
    if (wheel)
        wheel->Stop();
    ClearRequests();
    // Freed outside the lock: it waits for a read callback that may be running.
    conn.reset();
}

bool Channel::ReConstruct(const char* address, uint16_t port) {
    Disconstruction();
    if (Construction(address, port)) {
        {
            common::MutexGuard g(mutex_);
            address_ = address;
            address_version_.fetch_add(1);
            port_ = port;
        }
        UploadEvent(RPC_CONNECTED);
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    UploadEvent(RPC_DISCONNECTED);
    return false;
}

bool Channel::IsConnect() {
    common::MutexGuard g(mutex_);
    return connection_ && connection_->is_connect();
}

bool Channel::is_ip(const std::string& address) {
    common::MutexGuard g(mutex_);
    return address_ == address;
}

bool Channel::RegsiterObserver(const std::shared_ptr<Observer>& observer) {
    if (!observer)
        return false;
    common::MutexGuard g(mutex_);
    if (observers_.count(observer->GetType())) {
        perror("Resend common request.");
        return false;
    }
    observers_[observer->GetType()] = observer;
    return true;
}

void Channel::UnregsiterObserver(const std::shared_ptr<Observer>& observer) {
    if (!observer)
        return;
    common::MutexGuard g(mutex_);
    observers_.erase(observer->GetType());
}

std::shared_ptr<Observer> Channel::GetObserver(const std::string& name) {
    common::MutexGuard g(mutex_);
    auto it = observers_.find(name);
    return it == observers_.end() ? nullptr : it->second;
}

uint64_t Channel::AddRequst(const RequestPtr& request) {
    const bool library = common::OnLibraryThread();
    common::MutexGuard g(mutex_);
    const uint64_t seq = ++next_seq_;
    requests_.push_back(Pending{seq, request, PendingState::kWaiting, library});
    holds_.fetch_add(1);
    return seq;
}

std::list<Channel::Pending>::iterator Channel::Erase(std::list<Pending>::iterator it) {
    if (it->state == PendingState::kWaiting)
        holds_.fetch_sub(1);
    return requests_.erase(it);
}

RequestPtr Channel::GetRequst(const std::string& name, bool take) {
    return GetRequst(name, take, std::string_view());
}

RequestPtr Channel::GetRequst(const std::string& name, bool take, std::string_view body) {
    common::MutexGuard g(mutex_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->state == PendingState::kAnswered || (!take && it->state != PendingState::kWaiting))
            continue;
        if (it->request->get_serial_num() != name ||
            (body.data() != nullptr && !it->request->accepts(body.data(), body.size())))
            continue;
        if (!take)
            return it->request;
        const uint64_t seq = it->seq;
        RequestPtr found;
        if (it->state == PendingState::kAbandoned) {
            Erase(it);  // its own late reply, which nobody waits for now
        } else {
            found = it->request;
            // Matched: its call needs no more frames, awake or not.
            holds_.fetch_sub(1);
            it->state = PendingState::kAnswered;
        }
        DropAbandonedBefore(seq);
        return found;
    }
    return nullptr;
}

void Channel::GiveUpLibraryCalls() {
    std::vector<RequestPtr> woken;
    {
        common::MutexGuard g(mutex_);
        for (const Pending& p : requests_)
            if (p.state == PendingState::kWaiting && p.library_thread)
                woken.push_back(p.request);
    }
    // Each ends as given up with its reading held: its place takes the reply.
    for (const RequestPtr& request : woken)
        request->WakeUp();
}

void Channel::DropAbandonedBefore(uint64_t seq) {
    for (auto it = requests_.begin(); it != requests_.end() && it->seq < seq;) {
        if (it->state == PendingState::kAbandoned)
            it = Erase(it);
        else
            ++it;
    }
}

void Channel::EndHold(uint64_t seq, bool reply_may_be_on_its_way) {
    common::MutexGuard g(mutex_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->seq != seq)
            continue;
        // A reply that may lie in what is still to be read stays this call's:
        // left pending, the entry takes it when it comes, and no later call
        // does. A device that simply did not answer leaves nothing behind, or
        // every later call of the name would get the answer of the one before.
        if (it->state == PendingState::kWaiting && reply_may_be_on_its_way) {
            holds_.fetch_sub(1);
            it->state = PendingState::kAbandoned;
            const auto abandoned = [](const Pending& p) {
                return p.state == PendingState::kAbandoned;
            };
            if (static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), abandoned)) >
                kMaxAbandoned)
                requests_.erase(std::find_if(requests_.begin(), requests_.end(), abandoned));
            return;
        }
        Erase(it);
        return;
    }
}

void Channel::ClearRequests() {
    std::list<Pending> ended;
    {
        common::MutexGuard g(mutex_);
        ended.swap(requests_);
        holds_.store(0);
    }
    for (auto& entry : ended) {
        if (entry.state == PendingState::kWaiting)
            entry.request->WakeUp();
    }
    WakeHeldCalls();
}

common::BacklogLevel Channel::Level() {
    std::function<common::BacklogLevel()> pressure;
    {
        common::MutexGuard g(mutex_);
        pressure = pressure_;
    }
    return pressure ? pressure() : common::BacklogLevel::kHalved;
}

bool Channel::Admit(const std::shared_ptr<kxev::Connection>& conn, const timespec& deadline) {
    if (Level() < common::BacklogLevel::kCeiling)
        return true;
    // Its reply would lie past the ceiling, and a library thread may be the
    // very one the backlog waits for (a callback calling its own session).
    if (common::OnLibraryThread())
        return false;
    common::MutexGuard g(room_mutex_);
    // Counted before the backlog is looked at: a drain that comes meanwhile
    // either is seen here or sees the waiter.
    room_waiters_.fetch_add(1);
    bool admitted = false;
    for (;;) {
        admitted = Level() < common::BacklogLevel::kCeiling;
        if (admitted || !conn->is_connect() || CurrentConnection() != conn)
            break;
        if (room_.TimeWait(&room_mutex_, deadline) == ETIMEDOUT) {
            admitted = Level() < common::BacklogLevel::kCeiling;
            break;
        }
    }
    room_waiters_.fetch_sub(1);
    return admitted && conn->is_connect() && CurrentConnection() == conn;
}

void Channel::WakeHeldCalls() {
    if (room_waiters_.load() == 0)
        return;
    common::MutexGuard g(room_mutex_);
    room_.Broadcast();
}

ReplyPtr Channel::Call(const RequestPtr& request, int seconds) {
    if (!request)
        return nullptr;
    std::shared_ptr<kxev::Connection> conn;
    {
        common::MutexGuard g(mutex_);
        if (!serialize_)
            return nullptr;
        conn = connection_;
    }
    request->Rearm();
    kxev::EventService* ev = service_ ? service_->get_service() : nullptr;
    // The loop thread is the one that would read the reply.
    if (ev && ev->InLoopThread() && request->need_ret())
        return request->Snapshot();
    if (!conn || !conn->is_connect())
        return request->Snapshot();

    const std::string& json = request->get_json();
    std::string frame = serialize_->Encode(json.data(), static_cast<uint32_t>(json.size()));
    if (frame.empty() || json.size() > UINT32_MAX)
        return request->Snapshot();

    if (!request->need_ret()) {
        if (conn->Write(frame.data(), static_cast<uint16_t>(frame.size())) == 0)
            request->MarkSent();
        return request->Snapshot();
    }
    const int64_t wait_ms =
        static_cast<int64_t>(std::max(seconds, 0)) * common::timings().request_second_ms.load();
    const timespec deadline = common::MonotonicDeadline(wait_ms);
    if (!Admit(conn, deadline))
        return request->Snapshot();
    uint64_t seq;
    uint64_t pauses;
    bool sent;
    {
        // Replies come in the order their requests went out and are matched to
        // the oldest pending request of their name: the request joins the
        // pending list and goes on the wire in one step.
        common::MutexGuard g(send_mutex_);
        seq = AddRequst(request);  // holds until its reply is matched or the call ends
        pauses = conn->pause_count();
        sent = conn->Write(frame.data(), static_cast<uint16_t>(frame.size())) == 0;
    }
    if (sent) {
        const int64_t written = common::MonotonicMs();
        // The reply may sit behind pushes that wait for a slow callback (which
        // may be the very caller waiting here): read on to it, below the limit.
        conn->ResumeReading();
        request->MarkSent();
        request->WaitUntil(deadline);
        // Its reply may be on its way when the device had less than half its
        // wait to answer (the call waited at the ceiling, or its write behind a
        // long read), or when the reading was held or has long been behind; a
        // margin a loaded machine's scheduling does not reach, or a request the
        // device dropped would take the next call's answer.
        const bool short_of_its_wait = (common::MonotonicMs() - written) * 2 < wait_ms;
        EndHold(seq, short_of_its_wait ||
                         conn->ReadingBehind(std::max<int64_t>(wait_ms / 4, kBehindFloorMs)) ||
                         conn->pause_count() != pauses);
    } else {
        EndHold(seq, false);  // never on the wire: nothing will answer it
    }
    return request->Snapshot();
}

bool Channel::time_observer(const std::shared_ptr<void>& channel) {
    if (channel)
        static_cast<Channel*>(channel.get())->Tick();
    return true;
}

void Channel::set_pressure(std::function<common::BacklogLevel()> pressure) {
    common::MutexGuard g(mutex_);
    pressure_ = std::move(pressure);
}

bool Channel::MustPause(common::BacklogLevel level) const {
    // Exactly where MayResume says no, or the two would pause and resume in turn.
    return level == common::BacklogLevel::kLimit ||
           (level >= common::BacklogLevel::kFull && holds_.load() == 0);
}

bool Channel::MayResume() {
    const common::BacklogLevel level = Level();
    return level == common::BacklogLevel::kHalved ||
           (level != common::BacklogLevel::kLimit && holds_.load() > 0);
}

std::shared_ptr<kxev::Connection> Channel::CurrentConnection() {
    common::MutexGuard g(mutex_);
    return connection_;
}

void Channel::ResumeReading() {
    WakeHeldCalls();
    if (auto conn = CurrentConnection())
        conn->ResumeReading();
}

bool Channel::Tick() {
    std::shared_ptr<Heartbeat> heartbeat;
    std::shared_ptr<kxev::Connection> conn;
    {
        common::MutexGuard g(mutex_);
        heartbeat = heartbeat_;
        conn = connection_;
    }
    if (!heartbeat) {
        perror("Please set the heartbeat protocol.");
        return true;
    }
    if (conn && conn->is_connect())
        conn->Write(heartbeat->data(), static_cast<uint16_t>(heartbeat->length()));
    // While we ourselves do not read, a missing reply says nothing of the link.
    if (conn && conn->reading_paused()) {
        missed_heartbeats_.store(0);
        return true;
    }
    if (missed_heartbeats_.fetch_add(1) + 1 >= 2) {
        missed_heartbeats_.store(0);
        UploadEvent(RPC_DISCONNECTED);
    }
    return true;
}

void Channel::on_read(kxev::Connection& connection, const common::BufferPtr& buf,
                      const std::shared_ptr<void>& channel) {
    if (channel)
        static_cast<Channel*>(channel.get())->Read(connection, buf);
}

FileSink* Channel::FrameSink() {
    const uint64_t version = address_version_.load();
    const uint64_t generation = FileSinkManage::GetInstance()->Generation();
    if (frame_sink_ == nullptr || version != frame_sink_version_ ||
        generation != frame_sink_generation_) {
        frame_sink_ = FileSinkManage::GetInstance()->GetSink(Address());
        frame_sink_version_ = version;
        frame_sink_generation_ = generation;
    }
    return frame_sink_;
}

void Channel::Read(kxev::Connection& connection, const common::BufferPtr& buf) {
    std::function<common::BacklogLevel()> pressure;
    {
        common::MutexGuard g(mutex_);
        pressure = pressure_;
    }
    std::string name;
    for (;;) {
        // The rest stays buffered for the resume; a drain or a call that came
        // before the pause was marked did not see it, so is looked for here.
        const common::BacklogLevel level = pressure ? pressure() : common::BacklogLevel::kHalved;
        if (MustPause(level)) {
            common::FaultPoint("channel.before_pause");  // a test holds this window open
            connection.PauseReading();
            if (level == common::BacklogLevel::kLimit)
                GiveUpLibraryCalls();
            if (MayResume())
                connection.ResumeReading();
            break;
        }
        FrameState state = serialize_->Analysis(buf, name);
        if (state == FrameState::kIncomplete)
            break;
        // Any frame shows the link alive: a camera busy streaming results may
        // answer heartbeats late or not at all.
        missed_heartbeats_.store(0);
        if (state == FrameState::kUnnamed)
            continue;  // frames behind it are read now, not with the next bytes
        KXLOG_VERBOSE_TO(FrameSink()) << "tcp recv cmd:" << name;
        if (name == "heartbeat")
            continue;
        const std::string_view body = serialize_->GetRecvView();
        RequestPtr request = GetRequst(name, true, body);
        std::shared_ptr<Observer> observer = GetObserver(name);
        if (!request && !observer)
            continue;
        if (request) {
            request->parse(body.data(), static_cast<int>(body.size()));
            request->WakeUp();
        }
        if (observer)
            observer->on_data(body.data(), static_cast<uint32_t>(body.size()), nullptr);
    }
}

void Channel::UploadEvent(RpcEvent event) {
    Observer* plain = nullptr;
    std::shared_ptr<Observer> held;
    {
        common::MutexGuard g(mutex_);
        plain = connect_observer_;
        held = connect_observer_weak_.lock();
    }
    if (held)
        held->on_event(event);
    else if (plain)
        plain->on_event(event);
}

}  // namespace rpc
}  // namespace kxsdk
