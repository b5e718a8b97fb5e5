/*
 * Runs a scripted TCP peer on one loop thread, which polls a wake pipe, the listener and the
 * connections, cuts incoming bytes into frames and answers them through the heartbeat mode or a
 * responder. Other threads queue work with RunInLoop or write directly with Push. The state is
 * guarded by mutex_, while io_mutex_ keeps writes whole and descriptors open during them; code
 * needing both takes io_mutex_ first. Responders run on the loop thread with neither lock held, so
 * a slow one delays all other traffic.
 */
#include "support/fake_framed_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <jsoncpp/json/json.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <future>

#include "support/wait_until.h"

namespace kxtest {

namespace {

constexpr size_t kHeader = 8;
constexpr uint32_t kMaxBody = 64u * 1024 * 1024;  // anything larger is junk here
// The loop comes round within one poll (200 ms) unless a send holds it.
constexpr std::chrono::milliseconds kLoopWait{5000};

uint32_t Be32(const std::string& s, size_t at) {
    // Going through unsigned char prevents sign extension of bytes above 0x7f. The bytes 00 00 01
    // 02 give 258.
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// An empty result means that no usable name was found; HandleFrame leaves such frames unanswered,
// though they are still logged.
std::string CmdOf(const std::string& body) {
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // Only the text before the first zero byte is parsed, so JSON followed by binary data
        // still gets its name.
        size_t len = body.find('\0');
        if (len == std::string::npos)
            len = body.size();
        if (!reader->parse(body.data(), body.data() + len, &root, &errors))
            return std::string();
    } catch (...) {
        return std::string();
    }
    // Named as the library names frames: by "cmd", else by "type" (video cameras).
    const char* key = root.isObject() && root.isMember("cmd") ? "cmd" : "type";
    if (!root.isObject() || !root.isMember(key))
        return std::string();
    const Json::Value& cmd = root[key];
    if (cmd.isString())
        return cmd.asString();
    // The styled text ends in a newline, which is cut off, so a numeric command 7 is keyed as "7".
    if (cmd.isIntegral() || cmd.isDouble() || cmd.isBool())
        return cmd.toStyledString().substr(0, cmd.toStyledString().find('\n'));
    return std::string();
}

bool LoopbackAddress(const std::string& address, in_addr* out) {
    if (inet_aton(address.c_str(), out) == 0)
        return false;
    return (ntohl(out->s_addr) >> 24) == 127;
}

}  // namespace

// The length is whatever the caller announces and is not checked against a body, so a test can
// build a header that promises more or less than it sends. It is written high byte first: 258
// becomes 00 00 01 02.
std::string MakeHeader(uint8_t type, uint32_t announced_length, uint8_t reserved) {
    std::string h(kHeader, '\0');
    h[0] = 'K';
    h[1] = 'X';
    h[2] = static_cast<char>(type);
    h[3] = static_cast<char>(reserved);
    h[4] = static_cast<char>((announced_length >> 24) & 0xff);
    h[5] = static_cast<char>((announced_length >> 16) & 0xff);
    h[6] = static_cast<char>((announced_length >> 8) & 0xff);
    h[7] = static_cast<char>(announced_length & 0xff);
    return h;
}

std::string MakeFrame(const std::string& body, uint8_t type) {
    return MakeHeader(type, static_cast<uint32_t>(body.size())) + body;
}

std::string MakeHeartbeat() {
    return MakeHeader(1, 0);
}

Answer Answer::Reply(const std::string& body) {
    Answer a;
    a.bodies.push_back(body);
    return a;
}

Answer Answer::NoReply() {
    // No bodies and no delay: HandleFrame then has nothing to send.
    return Answer();
}

Answer Answer::Late(const std::string& body, std::chrono::milliseconds delay) {
    Answer a = Reply(body);
    a.delay = delay;
    return a;
}

Answer Answer::Twice(const std::string& first, const std::string& second) {
    Answer a;
    // Each body becomes a frame of its own, sent in this order.
    a.bodies = {first, second};
    return a;
}

FakeFramedDevice::FakeFramedDevice(const std::string& address, uint16_t port)
    : address_(address), port_(port), started_at_(Clock::now()) {}

FakeFramedDevice::~FakeFramedDevice() {
    Stop();
}

bool FakeFramedDevice::OpenListener() {
    in_addr addr{};
    if (!LoopbackAddress(address_, &addr))
        return false;  // never anything but loopback
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    // Allows binding the same port again while closed connections still linger in TIME_WAIT, as
    // happens when the listener is reopened.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr = addr;
    sin.sin_port = htons(port_);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return false;
    }
    socklen_t len = sizeof sin;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    // Writes the real port back: a port of 0 becomes the one the system chose, and a later
    // reopening binds that same port again.
    port_ = ntohs(sin.sin_port);
    std::lock_guard<std::mutex> g(mutex_);
    listen_fd_ = fd;
    return true;
}

// Returns false when already running. After Stop it may be called again, since the stop flags are
// reset before the new thread starts.
bool FakeFramedDevice::Start() {
    if (thread_.joinable())
        return false;
    // Both ends are non-blocking, so Wake cannot hang on a full pipe and the loop's drain ends
    // once the pipe is empty.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (!OpenListener()) {
        close(wake_[0]);
        close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        return false;
    }
    started_at_ = Clock::now();
    {
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = false;
        loop_ended_ = false;
    }
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void FakeFramedDevice::Stop() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = true;
    }
    Wake();
    {
        // A loop stuck in a send to a peer that reads nothing gives up once its
        // connections are shut down; they close below in any case.
        std::unique_lock<std::mutex> g(mutex_);
        if (!changed_.wait_for(g, kLoopWait, [this] { return loop_ended_; })) {
            for (auto& c : conns_)
                shutdown(c.second.fd, SHUT_RDWR);
        }
    }
    thread_.join();
    // A push on another thread may still be using a descriptor. Waiting for the io lock keeps its
    // number from being closed, and perhaps reused, in the middle of that write.
    std::lock_guard<std::mutex> io(io_mutex_);
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& c : conns_)
        close(c.second.fd);
    conns_.clear();
    if (listen_fd_ >= 0)
        close(listen_fd_);
    listen_fd_ = -1;
    close(wake_[0]);
    close(wake_[1]);
    wake_[0] = wake_[1] = -1;
    changed_.notify_all();
}

void FakeFramedDevice::Wake() {
    if (wake_[1] >= 0) {
        char c = 1;
        // The result can be ignored: if the pipe is full, the bytes already in it wake the poll
        // anyway.
        ssize_t n = write(wake_[1], &c, 1);
        (void)n;
    }
}

void FakeFramedDevice::RunInLoop(std::function<void()> task) {
    // Without a thread nobody would take the task from the queue, and the loop thread would wait
    // for itself forever, so both cases run it directly.
    if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) {
        task();
        return;
    }
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::unique_lock<std::mutex> g(mutex_);
        // The loop sets this flag under the same lock as its last look at the queue, so a task is
        // either queued in time to run or executed here. The lock is released first because tasks
        // take it themselves.
        if (loop_ended_) {
            g.unlock();
            task();
            return;
        }
        tasks_.push_back([task, done] {
            task();
            done->set_value();
        });
    }
    Wake();
    // The loop may be stuck in a send to a peer that reads nothing (or behind a
    // push that is): shut the connections down so that the send fails.
    const bool in_time = ReturnsWithin(
        kLoopWait, [&] { finished.wait(); }, [this] { ShutDownConnections(); });
    EXPECT_TRUE(in_time) << "the fake device at " << address_ << ":" << port_
                         << " did not come round to a task in " << kLoopWait.count()
                         << " ms: a send to a peer that reads nothing (or a responder) held it";
}

// Shuts down without closing, so the descriptor numbers stay valid for a writer that is blocked on
// one, and its send returns with an error.
void FakeFramedDevice::ShutDownConnections() {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& c : conns_)
        shutdown(c.second.fd, SHUT_RDWR);
}

void FakeFramedDevice::SetReading(bool reading) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        // While false, received data stays in the kernel and eventually stalls the sender. Poll
        // still reports hang-ups and errors, so a broken connection is noticed even then.
        reading_ = reading;
    }
    Wake();
}

void FakeFramedDevice::Loop() {
    for (;;) {
        std::deque<std::function<void()>> tasks;
        std::vector<Scheduled> due;
        std::vector<pollfd> fds;
        std::vector<int> ids;  // connection id per pollfd; 0 wake pipe, -1 listener
        int timeout_ms = 200;
        bool stopping = false;
        {
            std::lock_guard<std::mutex> g(mutex_);
            stopping = stop_;
            // Swapping takes the whole queue at once, so the tasks run without the lock and may
            // queue more.
            tasks.swap(tasks_);
            // Ends only when a stop is asked and the queue is empty. A round that still had tasks
            // runs them and comes back here to look again.
            if (stopping && tasks.empty()) {
                loop_ended_ = true;
                changed_.notify_all();
                return;
            }
        }
        if (stopping) {
            // Pending tasks still finish so that no caller waits forever (they
            // take the lock themselves).
            for (auto& t : tasks)
                t();
            continue;
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            const auto now = Clock::now();
            for (auto it = scheduled_.begin(); it != scheduled_.end();) {
                if (it->due <= now) {
                    due.push_back(*it);
                    it = scheduled_.erase(it);
                } else {
                    auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(it->due - now);
                    // The remaining time is cut to whole milliseconds, so one is added: 12.7 ms
                    // left gives a wait of 13. Without it the last fraction would turn into polls
                    // with a zero timeout.
                    timeout_ms = std::min<int>(timeout_ms, static_cast<int>(left.count()) + 1);
                    ++it;
                }
            }
            fds.push_back({wake_[0], POLLIN, 0});
            ids.push_back(0);
            if (listen_fd_ >= 0) {
                fds.push_back({listen_fd_, POLLIN, 0});
                ids.push_back(-1);
            }
            for (auto& c : conns_) {
                fds.push_back({c.second.fd, static_cast<short>(reading_ ? POLLIN : 0), 0});
                // Ids are remembered rather than descriptors alone, because an earlier event in
                // the same round may close a connection; ReadFrom looks the id up again and finds
                // it gone.
                ids.push_back(c.first);
            }
        }
        for (auto& t : tasks)
            t();
        for (auto& s : due)
            Send(s.connection, s.bytes);
        if (!tasks.empty() || !due.empty())
            continue;  // the descriptor set may have changed

        if (poll(fds.data(), fds.size(), timeout_ms) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (ids[i] == 0) {
                char drain[64];
                while (read(wake_[0], drain, sizeof drain) > 0) {
                }
            } else if (ids[i] == -1) {
                Accept();
            } else {
                ReadFrom(ids[i]);
            }
        }
    }
}

void FakeFramedDevice::Accept() {
    int lfd;
    {
        std::lock_guard<std::mutex> g(mutex_);
        lfd = listen_fd_;
    }
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // Writes block (a 2 MiB push goes out whole); reads are polled.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int one = 1;
    // Sends small writes at once, which PushSplit relies on to get single bytes out separately.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> g(mutex_);
    // Ids grow with each connection, so the last key in the map is the newest one.
    conns_[next_id_++] = Conn{fd, std::string()};
    accepted_++;
    changed_.notify_all();
}

// The caller must hold both io_mutex_ and mutex_, so that nobody is writing to the descriptor as
// it closes. An id that is no longer known is ignored.
void FakeFramedDevice::CloseLocked(int id) {
    auto it = conns_.find(id);
    if (it == conns_.end())
        return;
    close(it->second.fd);
    conns_.erase(it);
    changed_.notify_all();
}

void FakeFramedDevice::ReadFrom(int id) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = conns_.find(id);
        if (it == conns_.end())
            return;
        // The descriptor stays valid after the lock is dropped, because connections are closed on
        // this thread while the loop runs.
        fd = it->second.fd;
    }
    char chunk[65536];
    // The socket itself is blocking, so the flag is what keeps a read without data from stopping
    // the loop.
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    // Zero means the peer has closed. EAGAIN and EINTR are no failure and leave the connection for
    // the next poll.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        std::lock_guard<std::mutex> io(io_mutex_);
        std::lock_guard<std::mutex> g(mutex_);
        CloseLocked(id);
        return;
    }
    if (n < 0)
        return;

    std::vector<ReceivedFrame> got;
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::string& in = conns_[id].in;
        in.append(chunk, static_cast<size_t>(n));
        for (;;) {
            // Finds the next frame start by dropping one byte at a time: "abKX" loses two bytes
            // and counts both as junk. A lone byte is kept until a second one can settle the
            // matter.
            if (in.size() >= 2 && (in[0] != 'K' || in[1] != 'X')) {
                in.erase(0, 1);
                junk_++;
                continue;
            }
            if (in.size() < kHeader)
                break;
            uint32_t len = Be32(in, 4);
            if (len > kMaxBody) {
                // Only the first byte goes; the marker check then drops the following bytes until
                // another "KX" appears, so a real frame behind a bad length can still be found.
                in.erase(0, 1);
                junk_++;
                continue;
            }
            // An incomplete frame waits in the buffer. With a body of 100 announced, nothing is
            // taken until 108 bytes are there.
            if (in.size() < kHeader + len)
                break;
            ReceivedFrame f;
            f.at = Clock::now();
            f.connection = id;
            f.type = static_cast<uint8_t>(in[2]);
            f.body = in.substr(kHeader, len);
            f.cmd = f.type == 1 ? std::string("heartbeat") : CmdOf(f.body);
            in.erase(0, kHeader + len);
            frames_.push_back(f);
            got.push_back(std::move(f));
        }
        if (!got.empty())
            changed_.notify_all();
    }
    // Handled after the lock is released, since answering takes both locks. Frames are logged
    // before they are answered, so a client that has its reply can rely on the request being in
    // Frames().
    for (const auto& f : got)
        HandleFrame(f);
}

void FakeFramedDevice::HandleFrame(const ReceivedFrame& frame) {
    if (frame.type == 1) {
        HeartbeatMode mode;
        std::chrono::milliseconds delay;
        {
            std::lock_guard<std::mutex> g(mutex_);
            mode = hb_mode_;
            delay = hb_delay_;
        }
        if (mode == HeartbeatMode::kAnswer) {
            Send(frame.connection, MakeHeartbeat());
            std::lock_guard<std::mutex> g(mutex_);
            hb_answers_++;
        } else if (mode == HeartbeatMode::kDelay) {
            std::lock_guard<std::mutex> g(mutex_);
            // Sent by the loop once due, but counted right away, so the count can run ahead of
            // what the peer has received.
            scheduled_.push_back({Clock::now() + delay, frame.connection, MakeHeartbeat()});
            hb_answers_++;
        }
        return;
    }
    if (frame.type != 0 || frame.cmd.empty())
        return;
    Responder responder;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = responders_.find(frame.cmd);
        if (it == responders_.end())
            return;
        // Copied so that it runs unlocked: a responder may then call Frames() or SetResponder,
        // even to replace itself, without a deadlock.
        responder = it->second;
    }
    Answer answer = responder(frame);
    if (answer.delay.count() <= 0) {
        for (const auto& body : answer.bodies)
            Send(frame.connection, MakeFrame(body));
        return;
    }
    std::lock_guard<std::mutex> g(mutex_);
    const auto due = Clock::now() + answer.delay;
    // Bodies with the same due time keep their order, because the loop scans the schedule from
    // front to back. No wake-up is needed, as this already runs on the loop thread.
    for (const auto& body : answer.bodies)
        scheduled_.push_back({due, frame.connection, MakeFrame(body)});
}

// Connection 0 stands for the newest one, and -1 is returned when there is none. The result is
// only reliable while the caller holds io_mutex_, which keeps the descriptor from being closed.
int FakeFramedDevice::FdOf(int connection) {
    std::lock_guard<std::mutex> g(mutex_);
    if (connection == 0) {
        if (conns_.empty())
            return -1;
        return conns_.rbegin()->second.fd;
    }
    auto it = conns_.find(connection);
    return it == conns_.end() ? -1 : it->second.fd;
}

void FakeFramedDevice::Send(int connection, const std::string& bytes) {
    Push(bytes, connection);
}

bool FakeFramedDevice::Push(const std::string& bytes, int connection) {
    // Held for the whole message, so frames from the loop and from test threads cannot mix on the
    // wire.
    std::lock_guard<std::mutex> io(io_mutex_);
    int fd = FdOf(connection);
    if (fd < 0)
        return false;
    size_t off = 0;
    while (off < bytes.size()) {
        // A send may take only part of the data, so the offset moves on by what was accepted.
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

bool FakeFramedDevice::PushFrame(const std::string& body, uint8_t type, int connection) {
    return Push(MakeFrame(body, type), connection);
}

bool FakeFramedDevice::PushSplit(const std::string& bytes, std::chrono::microseconds gap,
                                 int connection) {
    // Stays locked through the pauses as well, so other sends wait: 20 bytes with a 1000
    // microsecond gap hold it for at least 20 ms.
    std::lock_guard<std::mutex> io(io_mutex_);
    int fd = FdOf(connection);
    if (fd < 0)
        return false;
    for (char c : bytes) {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1)
            return false;
        std::this_thread::sleep_for(gap);  // pacing, so that the bytes arrive apart
    }
    return true;
}

void FakeFramedDevice::SetHeartbeatMode(HeartbeatMode mode, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> g(mutex_);
    hb_mode_ = mode;
    hb_delay_ = delay;
}

void FakeFramedDevice::SetAnswer(const std::string& cmd, const Answer& answer) {
    // Captures its own copy, which is given again for each request until another answer or
    // responder takes its place.
    SetResponder(cmd, [answer](const ReceivedFrame&) { return answer; });
}

void FakeFramedDevice::SetResponder(const std::string& cmd, Responder responder) {
    std::lock_guard<std::mutex> g(mutex_);
    responders_[cmd] = std::move(responder);
}

void FakeFramedDevice::ClearAnswers() {
    std::lock_guard<std::mutex> g(mutex_);
    responders_.clear();
}

// The pusher thread has to set done when it finishes. If that does not happen in time, closing the
// connections makes a blocked send fail so that the join can return; the result tells whether it
// finished without that help.
bool FakeFramedDevice::JoinPusher(std::thread& pusher, const std::atomic<bool>& done,
                                  std::chrono::milliseconds timeout) {
    const bool ended = WaitUntil([&] { return done.load(); }, timeout);
    if (!ended)
        CloseConnections();
    if (pusher.joinable())
        pusher.join();
    return ended;
}

void FakeFramedDevice::CloseConnections() {
    // A push blocked on a peer that stopped reading holds the io lock that
    // closing takes: shut down first (fds close only under the io lock), so
    // that it fails at once.
    ShutDownConnections();
    RunInLoop([this] {
        std::lock_guard<std::mutex> io(io_mutex_);
        std::lock_guard<std::mutex> g(mutex_);
        // Takes the first entry again each time, because CloseLocked erases it and would
        // invalidate a running iterator.
        while (!conns_.empty())
            CloseLocked(conns_.begin()->first);
    });
}

void FakeFramedDevice::CloseConnection(int connection) {
    // Closing on the loop thread means that no descriptor disappears while poll is watching it.
    RunInLoop([this, connection] {
        std::lock_guard<std::mutex> io(io_mutex_);
        std::lock_guard<std::mutex> g(mutex_);
        CloseLocked(connection);
    });
}

void FakeFramedDevice::SetRefusing(bool refusing) {
    RunInLoop([this, refusing] {
        int fd;
        {
            std::lock_guard<std::mutex> g(mutex_);
            fd = listen_fd_;
        }
        if (refusing && fd >= 0) {
            std::lock_guard<std::mutex> g(mutex_);
            // Only the listener goes, so new connects are refused while established connections
            // carry on.
            close(listen_fd_);
            listen_fd_ = -1;
        } else if (!refusing && fd < 0) {
            // Called without the lock, because OpenListener takes mutex_ itself to store the new
            // descriptor.
            OpenListener();
        }
    });
}

int FakeFramedDevice::AcceptedCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return accepted_;
}

int FakeFramedDevice::OpenCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return static_cast<int>(conns_.size());
}

int FakeFramedDevice::NewestConnection() const {
    std::lock_guard<std::mutex> g(mutex_);
    return conns_.empty() ? 0 : conns_.rbegin()->first;
}

bool FakeFramedDevice::WaitForAccepted(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(mutex_);
    // The total never goes down, so connections that have closed since still count.
    // WaitForOpenCount instead wants exactly the given number open at that moment.
    return changed_.wait_for(g, timeout, [&] { return accepted_ >= count; });
}

bool FakeFramedDevice::WaitForOpenCount(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, timeout, [&] { return static_cast<int>(conns_.size()) == count; });
}

std::vector<ReceivedFrame> FakeFramedDevice::Frames() const {
    std::lock_guard<std::mutex> g(mutex_);
    return frames_;
}

// Heartbeats are logged under the name "heartbeat" and can be counted by it.
size_t FakeFramedDevice::CountFrames(const std::string& cmd) const {
    std::lock_guard<std::mutex> g(mutex_);
    size_t n = 0;
    for (const auto& f : frames_)
        n += f.cmd == cmd;
    return n;
}

bool FakeFramedDevice::WaitForFrames(const std::string& cmd, size_t count,
                                     std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(mutex_);
    // Counts here instead of calling CountFrames, which would lock the mutex this predicate
    // already holds.
    return changed_.wait_for(g, timeout, [&] {
        size_t n = 0;
        for (const auto& f : frames_)
            n += f.cmd == cmd;
        return n >= count;
    });
}

size_t FakeFramedDevice::HeartbeatAnswers() const {
    std::lock_guard<std::mutex> g(mutex_);
    return hb_answers_;
}

size_t FakeFramedDevice::JunkBytes() const {
    std::lock_guard<std::mutex> g(mutex_);
    return junk_;
}

std::string FakeFramedDevice::Log() const {
    std::lock_guard<std::mutex> g(mutex_);
    std::string out;
    char line[256];
    for (const auto& f : frames_) {
        long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(f.at - started_at_).count();
        // Times are relative to the latest Start. The fixed buffer cuts an overlong command name
        // instead of overflowing.
        snprintf(line, sizeof line, "+%lldms conn=%d type=%u len=%zu cmd=%s\n", ms, f.connection,
                 static_cast<unsigned>(f.type), f.body.size(), f.cmd.c_str());
        out += line;
    }
    return out;
}

// Occupies its own accept queue so that a client's connect hangs instead of being refused. The
// port is stored as the last step, after every other one has succeeded.
SilentListener::SilentListener(const std::string& address) {
    in_addr addr{};
    if (!LoopbackAddress(address, &addr))
        return;
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        return;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr = addr;
    sin.sin_port = 0;
    socklen_t len = sizeof sin;
    // Backlog 0 holds one connection: the filler takes it, later SYNs go unanswered.
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
        listen(listen_fd_, 0) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return;
    filler_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes this connection without an accept, and since none is ever called, it
    // keeps the queue's only place until destruction.
    if (filler_fd_ < 0 || connect(filler_fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0)
        return;
    port_ = ntohs(sin.sin_port);
}

SilentListener::~SilentListener() {
    // The constructor may have returned early, so each descriptor is checked before closing.
    if (filler_fd_ >= 0)
        close(filler_fd_);
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

}  // namespace kxtest
