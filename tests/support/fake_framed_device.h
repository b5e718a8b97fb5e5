// A fake device speaking the framed TCP channel ('K', 'X', type, 0, big-endian
// length, body) on a loopback address, run on its own thread. It records every
// frame it receives, answers heartbeats and requests by "cmd" (else "type") from a per-test
// table, and pushes whatever bytes a test asks for.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

using Clock = std::chrono::steady_clock;

// A frame of the given type around body.
std::string MakeFrame(const std::string& body, uint8_t type = 0);
// A header alone, announcing any length (oversized headers, split frames).
std::string MakeHeader(uint8_t type, uint32_t announced_length, uint8_t reserved = 0);
// The 8-byte heartbeat frame (type 1, empty body).
std::string MakeHeartbeat();

struct ReceivedFrame {
    Clock::time_point at;
    int connection = 0;  // connection id, from 1 in accept order
    uint8_t type = 0;
    std::string body;
    std::string cmd;  // "cmd" (else "type") of a JSON object body; "heartbeat" for type 1; else ""
};

// How the device answers one request.
struct Answer {
    std::vector<std::string> bodies;     // sent as type-0 frames in order; none: no reply
    std::chrono::milliseconds delay{0};  // before the first body (a late reply)

    static Answer Reply(const std::string& body);
    static Answer NoReply();
    static Answer Late(const std::string& body, std::chrono::milliseconds delay);
    static Answer Twice(const std::string& first, const std::string& second);
};

enum class HeartbeatMode { kAnswer, kIgnore, kDelay };

class FakeFramedDevice {
  public:
    using Responder = std::function<Answer(const ReceivedFrame& request)>;

    // address must be a loopback address 127.0.0.N; port 0 picks a free one.
    explicit FakeFramedDevice(const std::string& address = "127.0.0.2", uint16_t port = 0);
    ~FakeFramedDevice();
    FakeFramedDevice(const FakeFramedDevice&) = delete;
    FakeFramedDevice& operator=(const FakeFramedDevice&) = delete;

    bool Start();  // binds, listens and starts the thread
    void Stop();   // closes everything and joins
    const std::string& address() const { return address_; }
    uint16_t port() const { return port_; }

    // Heartbeats: answered at once (default), ignored, or answered after delay.
    void SetHeartbeatMode(HeartbeatMode mode,
                          std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Requests by "cmd"; a cmd without an entry gets no reply.
    void SetAnswer(const std::string& cmd, const Answer& answer);
    void SetResponder(const std::string& cmd, Responder responder);
    void ClearAnswers();

    // Pushes to a connection id (0: the newest open one). False when there is no
    // such connection or the send failed.
    bool Push(const std::string& bytes, int connection = 0);
    bool PushFrame(const std::string& body, uint8_t type = 0, int connection = 0);
    // One write per byte, gap apart, so the peer reads the bytes in many pieces.
    bool PushSplit(const std::string& bytes,
                   std::chrono::microseconds gap = std::chrono::microseconds(300),
                   int connection = 0);

    // Connections. CloseConnections also ends a push that is blocked at once.
    void CloseConnections();
    // Joins a thread that pushes here once done shows it has ended. When that
    // has not come by the deadline, the connections are closed, so that a push
    // blocked on a peer that reads nothing fails, and the join gives false.
    bool JoinPusher(std::thread& pusher, const std::atomic<bool>& done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void CloseConnection(int connection);
    // While refusing, the port has no listener: connects are refused.
    void SetRefusing(bool refusing);
    // While not reading, nothing is read from any connection: a peer that never
    // reads, whose socket buffers fill and make the sender's output back up.
    void SetReading(bool reading);
    int AcceptedCount() const;
    int OpenCount() const;
    int NewestConnection() const;
    bool WaitForAccepted(int count, std::chrono::milliseconds timeout);
    bool WaitForOpenCount(int count, std::chrono::milliseconds timeout);

    // The received-frame log.
    std::vector<ReceivedFrame> Frames() const;
    size_t CountFrames(const std::string& cmd) const;
    size_t HeartbeatCount() const { return CountFrames("heartbeat"); }
    // Heartbeats answered (or, in delay mode, scheduled to be) so far.
    size_t HeartbeatAnswers() const;
    bool WaitForFrames(const std::string& cmd, size_t count, std::chrono::milliseconds timeout);
    size_t JunkBytes() const;
    // One line per received frame: time since start, connection, type, length, cmd.
    std::string Log() const;

  private:
    struct Conn {
        int fd = -1;
        std::string in;
    };
    struct Scheduled {
        Clock::time_point due;
        int connection;
        std::string bytes;
    };

    bool OpenListener();
    void Loop();
    void RunInLoop(std::function<void()> task);
    void Wake();
    void Accept();
    void ReadFrom(int id);
    void HandleFrame(const ReceivedFrame& frame);
    void Send(int connection, const std::string& bytes);
    void CloseLocked(int id);
    void ShutDownConnections();  // a send blocked on one fails; they close later
    int FdOf(int connection);

    std::string address_;
    uint16_t port_;
    Clock::time_point started_at_;

    mutable std::mutex mutex_;  // state below
    std::condition_variable changed_;
    int listen_fd_ = -1;
    std::map<int, Conn> conns_;
    int next_id_ = 1;
    int accepted_ = 0;
    std::vector<ReceivedFrame> frames_;
    size_t junk_ = 0;
    size_t hb_answers_ = 0;
    std::map<std::string, Responder> responders_;
    HeartbeatMode hb_mode_ = HeartbeatMode::kAnswer;
    std::chrono::milliseconds hb_delay_{0};
    std::deque<Scheduled> scheduled_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
    bool loop_ended_ = false;
    bool reading_ = true;

    std::mutex io_mutex_;  // one writer at a time; fds close only under it
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// A listener whose accept queue is kept full: a connect to it gets no outcome
// (no answer, no refusal) until the peer gives up.
class SilentListener {
  public:
    explicit SilentListener(const std::string& address = "127.0.0.3");
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }

  private:
    int listen_fd_ = -1;
    int filler_fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace kxtest
