// Scale: N simulated cameras, each with one session in this process. The fake
// cameras run in a child process (this program started again in its fake mode)
// so that this process's resident memory and CPU time are the library's alone.
// Push times travel back through shared memory; CLOCK_MONOTONIC is the same
// clock in both processes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "bench_util.h"
#include "common/settings.h"
#include "sections.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results/plate_module.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fake_framed_device.h"

namespace kxbench {

namespace {

// Together the two images make 215040 bytes per result, so 100 cameras at one result per second
// send about 21.5 MB/s.
constexpr size_t kFull = 200 * 1024;
constexpr size_t kClip = 10 * 1024;
// Nine digits, and kIdBase + 63 still has nine, so the child can overwrite the id inside a
// finished frame without changing its length. The receiver subtracts the base to get the slot
// back.
constexpr int kIdBase = 100000000;
constexpr int kSlots = 64;  // results per camera that can be timed

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// 127.0.0.2 .. 127.0.0.254 in turn; past 253 cameras the addresses repeat with
// other ports.
std::string HostOf(int index) {
    return "127.0.0." + std::to_string(2 + index % 253);
}

// Builds one complete result frame and reports where the digits of its id begin, so that later
// results need a nine-byte patch instead of a new 210 KiB frame. The 5 added to the match is the
// length of the quoted key and its colon.
std::string ResultFrameBytes(size_t* id_at) {
    kxtest::PlateJson p;
    p.id = kIdBase;
    p.full_size = kFull;
    p.clip_size = kClip;
    std::string full(kFull, '\x5a'), clip(kClip, '\x3c');
    std::string bytes =
        kxtest::MakeFrame(kxtest::PlateResultBody(kxtest::PlateResultJson(p), full, clip));
    *id_at = bytes.find("\"id\":" + std::to_string(kIdBase)) + 5;
    return bytes;
}

struct Endpoint {
    std::string address;
    uint16_t http_port = 0;
    uint16_t tcp_port = 0;
};

// The child process and its pipes.
class FakeFleet {
  public:
    ~FakeFleet() { Quit(); }

    // Sets up the shared table first, because its descriptor number goes on the child's command
    // line, then reads the child's lines until it says ready or failed. On an early false return
    // the destructor releases whatever was acquired.
    bool Start(int count) {
        // Without the close-on-exec flag the descriptor stays open across exec, so the number
        // passed to the child refers to the same memory there.
        shm_fd_ = memfd_create("kxbench-push-times", 0);
        if (shm_fd_ < 0)
            return false;
        // One int64_t per camera and slot: 1000 cameras take 1000 * 64 * 8 = 512000 bytes.
        // RunFakeCameras computes the same size from its count and has to stay in step.
        bytes_ = static_cast<size_t>(count) * kSlots * sizeof(int64_t);
        // Growing the file fills it with zeros, and RunOne relies on that: a time of 0 means the
        // result was not pushed.
        if (ftruncate(shm_fd_, static_cast<off_t>(bytes_)) != 0)
            return false;
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, shm_fd_, 0);
        if (p == MAP_FAILED)
            return false;
        times_ = static_cast<int64_t*>(p);
        pid_ = SpawnSelf({"kx_bench", "--fake-cameras", std::to_string(count), "--shm-fd",
                          std::to_string(shm_fd_)},
                         &out_, &in_);
        if (pid_ < 0)
            return false;
        char line[256];
        while (fgets(line, sizeof line, in_) != nullptr) {
            char address[64];
            int index = 0;
            unsigned http = 0, tcp = 0;
            if (strncmp(line, "ready", 5) == 0)
                return true;
            if (strncmp(line, "failed", 6) == 0) {
                failure_ = line;
                return true;  // the ones started so far serve
            }
            // The width 63 leaves room for the terminator in address. Lines that do not yield all
            // four fields are ignored, and the endpoints are kept in the order the child prints
            // them, which makes the vector position the camera number.
            if (sscanf(line, "cam %d %63s %u %u", &index, address, &http, &tcp) == 4)
                endpoints_.push_back(
                    Endpoint{address, static_cast<uint16_t>(http), static_cast<uint16_t>(tcp)});
        }
        // The child's output ended before either closing word, so it is gone or could not map the
        // table.
        return false;
    }

    // One result per camera per second for the given seconds; returns when pushed.
    bool Push(int seconds) {
        // The command sits in the stdio buffer until the flush; without it the child would not see
        // it and the read below would wait for good. The read blocks until the child has finished
        // all its rounds.
        fprintf(out_, "push %d\n", seconds);
        fflush(out_);
        char line[64];
        return fgets(line, sizeof line, in_) != nullptr && strncmp(line, "pushed", 6) == 0;
    }

    // From now on these cameras accept web requests and never answer; the
    // indices of those silenced.
    std::vector<int> Silence(int count) {
        fprintf(out_, "silence %d\n", count);
        fflush(out_);
        std::vector<int> silenced;
        std::string line;
        if (!ReadLine(line) || line.rfind("silenced", 0) != 0)
            return silenced;
        // Skips the 8 characters of the word silenced.
        const char* p = line.c_str() + 8;
        char* end = nullptr;
        // strtol leaves end equal to p when no number is left, which ends the loop. A line
        // "silenced 0 3 6" gives 0, 3 and 6.
        for (long v = strtol(p, &end, 10); end != p; v = strtol(p, &end, 10)) {
            silenced.push_back(static_cast<int>(v));
            p = end;
        }
        return silenced;
    }

    // Arrival times (monotonic ns) of every camera's keep-alive requests since since_ns.
    std::vector<std::vector<int64_t>> KeepAliveTimes(int64_t since_ns) {
        // Sized by the cameras that started, so a camera without requests keeps an empty list and
        // the index still matches endpoints().
        std::vector<std::vector<int64_t>> times(endpoints_.size());
        fprintf(out_, "netip %lld\n", static_cast<long long>(since_ns));
        fflush(out_);
        std::string line;
        while (ReadLine(line) && line.rfind("end", 0) != 0) {
            const char* p = line.c_str() + 2;
            char* end = nullptr;
            const long index = strtol(p, &end, 10);
            // A line counts only with the ka prefix and an index inside the table; anything else
            // is skipped, and reading goes on to the end line so that no leftovers confuse the
            // next command.
            if (line.rfind("ka", 0) != 0 || end == p || index < 0 ||
                index >= static_cast<long>(times.size()))
                continue;
            p = end;
            for (long long t = strtoll(p, &end, 10); end != p; t = strtoll(p, &end, 10)) {
                times[index].push_back(t);
                p = end;
            }
        }
        return times;
    }

    // Every resource is reset once released, so a second call does nothing. The quit line and the
    // closed pipe both end the child's command loop, which is why they come before the wait;
    // waiting first would block on a child still reading commands.
    void Quit() {
        if (out_) {
            fprintf(out_, "quit\n");
            fflush(out_);
            fclose(out_);
            out_ = nullptr;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (in_) {
            fclose(in_);
            in_ = nullptr;
        }
        if (times_) {
            munmap(times_, bytes_);
            times_ = nullptr;
        }
        if (shm_fd_ >= 0) {
            close(shm_fd_);
            shm_fd_ = -1;
        }
    }

    const std::vector<Endpoint>& endpoints() const { return endpoints_; }
    const std::string& failure() const { return failure_; }
    // The table is laid out camera by camera: camera 2, seq 3 is element 2 * 64 + 3 = 131. The
    // atomic load pairs with the child's atomic store to the same element.
    int64_t PushedAt(int camera, int seq) const {
        return __atomic_load_n(&times_[camera * kSlots + seq], __ATOMIC_RELAXED);
    }

  private:
    // Joins chunks until a newline, because a line listing many cameras or times can be longer
    // than the 4096-byte buffer. A last line without a newline still counts; false means the end
    // with nothing read.
    bool ReadLine(std::string& line) {
        line.clear();
        char chunk[4096];
        while (fgets(chunk, sizeof chunk, in_) != nullptr) {
            line += chunk;
            if (!line.empty() && line.back() == '\n')
                return true;
        }
        return !line.empty();
    }

    int shm_fd_ = -1;
    size_t bytes_ = 0;
    int64_t* times_ = nullptr;
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    std::vector<Endpoint> endpoints_;
    std::string failure_;
};

// Per session: where its callbacks land.
struct Slot {
    // The camera's number in the fleet, not the position in slots: cameras whose open failed have
    // no slot, so the two can differ.
    int index = 0;
    // Indexed by seq, with 0 for not delivered.
    int64_t delivered[kSlots] = {};
    std::atomic<int> count{0};
};

int OnPlate(long /*handle*/, void* user, const ZR_PlateResult* plate, unsigned int /*count*/,
            KX_LPRC_RESULT_TYPE /*type*/, const KX_LPRC_IMAGE_INFO* /*full*/,
            const KX_LPRC_IMAGE_INFO* /*clip*/) {
    // Taken before anything else, so the work done in this callback is not in the latency.
    const int64_t now = NowNs();
    auto* slot = static_cast<Slot*>(user);
    if (plate != nullptr) {
        const int seq = plate->uId - kIdBase;
        // An id outside the timed range would write past the array, so it is left untimed but
        // still counted.
        if (seq >= 0 && seq < kSlots)
            slot->delivered[seq] = now;
    }
    // Comes after the time is stored, so a reader that sees the new count also sees the delivery
    // time that belongs to it.
    slot->count.fetch_add(1);
    return 0;
}

// Reads the kernel's figure for this process; atoi skips the blank space after the 8-character
// label. Returns -1 if the label is not found.
int ThreadCount() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return -1;
}

void RunOne(int wanted, double idle_seconds, Table& table) {
    fprintf(stderr, "[scale] N=%d: starting the fake cameras\n", wanted);
    FakeFleet fleet;
    if (!fleet.Start(wanted)) {
        table.Note("scale N=" + std::to_string(wanted) + ": the fake cameras would not start");
        return;
    }
    // From here on the run uses the cameras that did start, while the rows keep the wanted number
    // in their tag and a note gives the real one.
    const int n = static_cast<int>(fleet.endpoints().size());
    const std::string tag = "N=" + std::to_string(wanted);
    if (n < wanted)
        table.Note("scale " + tag + ": only " + std::to_string(n) + " fake cameras started (" +
                   fleet.failure() + ")");
    if (n == 0)
        return;

    // Baseline of the open: a plain TCP connect to every camera's channel port.
    std::vector<double> raw_open;
    for (const auto& e : fleet.endpoints()) {
        RawFramedClient c;
        const auto t0 = Clock::now();
        // A failed connect leaves no sample. The client goes out of scope on each turn, after the
        // time is taken, so closing is not in the figure.
        if (c.Connect(e.address, e.tcp_port))
            raw_open.push_back(MicrosBetween(t0, Clock::now()));
    }

    LibraryScope scope;
    // Taken once the scope exists and before the first open, so that the growth up to the second
    // reading comes from the sessions and not from starting the library.
    const int64_t rss0 = ResidentBytes();
    const int64_t heap0 = HeapInUseBytes();
    const int threads0 = ThreadCount();
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Opened> sessions;
    std::vector<double> open_us, login_us;
    int unsubscribed = 0;
    fprintf(stderr, "[scale] %s: opening\n", tag.c_str());
    const auto open_start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const Endpoint& e = fleet.endpoints()[i];
        const auto t0 = Clock::now();
        Opened o = OpenCamera(e.address, e.http_port, e.tcp_port);
        if (!o)
            continue;
        // Two times from the same t0: this one ends after the open alone, open_us also includes
        // the subscription. The difference is what subscribing costs.
        login_us.push_back(MicrosBetween(t0, Clock::now()));
        auto slot = std::make_unique<Slot>();
        slot->index = i;
        // The callback gets the bare pointer, so the Slot must stay where it is until the session
        // is closed. It is on the heap, which keeps its address fixed while slots grows.
        if (KxLPRClient_SetPlateInfoCallBack(o.handle, &OnPlate, slot.get(), 1) != 0)
            unsubscribed++;
        open_us.push_back(MicrosBetween(t0, Clock::now()));
        slots.push_back(std::move(slot));
        sessions.push_back(o);
    }
    const double open_total = MicrosBetween(open_start, Clock::now()) / 1e6;
    const int opened = static_cast<int>(sessions.size());
    if (opened < n)
        table.Note("scale " + tag + ": " + std::to_string(n - opened) + " opens failed");
    if (unsubscribed)
        table.Note("scale " + tag + ": " + std::to_string(unsubscribed) +
                   " result subscriptions not acknowledged");

    std::this_thread::sleep_for(std::chrono::seconds(1));  // settle
    const int64_t rss1 = ResidentBytes();
    const int64_t heap1 = HeapInUseBytes();
    const int threads1 = ThreadCount();
    // The idle figure is what repeats: every session's first keep-alive (which
    // opens its connection) has passed before it is measured.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(common::timings().keepalive_period_ms.load()));
    fprintf(stderr, "[scale] %s: idle for %.0f s\n", tag.c_str(), idle_seconds);
    const double cpu0 = ProcessCpuSeconds();
    const auto idle0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    const double idle_wall = MicrosBetween(idle0, Clock::now()) / 1e6;
    // CPU seconds per second of wall time: 0.5 s of CPU in 10 s gives 0.05, shown in the table as
    // 50 ms/s. The measured wall time is used because a sleep can last longer than asked.
    const double cpu_idle = (ProcessCpuSeconds() - cpu0) / idle_wall;
    int connected = 0;
    for (auto& s : sessions)
        connected += s.session->IsConnect() ? 1 : 0;

    // Every session receives one result per second.
    constexpr int kPushSeconds = 8;
    fprintf(stderr, "[scale] %s: one result per second per session for %d s\n", tag.c_str(),
            kPushSeconds);
    const double cpu2 = ProcessCpuSeconds();
    const auto push0 = Clock::now();
    // Sent once per fleet. The child's slot number runs on from one push to the next, so the slots
    // 0 to kPushSeconds - 1 read below belong to the first push.
    fleet.Push(kPushSeconds);
    // The last results may still be on their way.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    auto all_in = [&] {
        for (auto& slot : slots)
            if (slot->count.load() < kPushSeconds)
                return false;
        return true;
    };
    // Ends as soon as every slot has its results, so a complete run does not pay the full 5 s; one
    // session short of its count does.
    while (!all_in() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double push_wall = MicrosBetween(push0, Clock::now()) / 1e6;
    const double cpu_push = (ProcessCpuSeconds() - cpu2) / push_wall;
    std::vector<double> latency;
    size_t missing = 0;
    for (auto& slot : slots) {
        for (int q = 0; q < kPushSeconds; ++q) {
            const int64_t pushed = fleet.PushedAt(slot->index, q);
            const int64_t got = slot->delivered[q];
            // Tells a result that was not sent from one that was lost: no push time means the fake
            // did not send it, so it is neither a latency nor missing.
            if (pushed == 0)
                continue;
            if (got == 0)
                missing++;
            else
                latency.push_back(static_cast<double>(got - pushed) / 1e3);
        }
    }

    fprintf(stderr, "[scale] %s: closing\n", tag.c_str());
    // The sessions are closed while the slots and the fakes still exist, since the slots are the
    // callbacks' user data.
    for (auto& s : sessions)
        CloseCamera(s);
    sessions.clear();

    const Percentiles o = Summarize(open_us);
    const Percentiles r = Summarize(raw_open);
    const Percentiles l = Summarize(latency);
    table.Add("scale", "open time per session p50, " + tag, "us", o.p50, r.p50,
              "baseline: TCP connect alone");
    table.Add("scale", "open time per session p99, " + tag, "us", o.p99, r.p99);
    const Percentiles lg = Summarize(login_us);
    table.Add("scale", "of it KxLPRClient_OpenEx2 p50, " + tag, "us", lg.p50, r.p50,
              "probe, login, channel; the rest: KxLPRClient_SetPlateInfoCallBack");
    // The mean times the count is the sum of the single connects, here turned from microseconds
    // into seconds to compare with the total of the opens.
    table.Add("scale", "open time, all sessions, " + tag, "s", open_total,
              r.mean * static_cast<double>(r.count) / 1e6,
              std::to_string(opened) + " opened, " + std::to_string(connected) + " connected");
    // The divisor is at least 1, so a run in which no open succeeded does not divide by zero.
    table.Add("scale", "resident memory per idle session, " + tag, "KiB",
              static_cast<double>(rss1 - rss0) / 1024.0 / std::max(opened, 1), NAN,
              "resident growth while opening; " + std::to_string(threads1 - threads0) +
                  " threads added in all");
    table.Add("scale", "heap in use per idle session, " + tag, "KiB",
              static_cast<double>(heap1 - heap0) / 1024.0 / std::max(opened, 1), NAN,
              "malloc's count; freed memory reused from earlier sections lowers the resident "
              "figure, not this one");
    table.Add("scale", "CPU while idle, " + tag, "ms/s", cpu_idle * 1e3, NAN,
              "per session " + Fixed(cpu_idle * 1e6 / std::max(opened, 1), 2) +
                  " us/s; heartbeat every " +
                  std::to_string(common::timings().heartbeat_period_ms.load()) +
                  " ms, keep-alive every " +
                  std::to_string(common::timings().keepalive_period_ms.load()) + " ms");
    table.Add("scale", "CPU at 1 result/s per session, " + tag, "ms/s", cpu_push * 1e3, NAN);
    const Percentiles b = ScaleLatencyBaseline();
    // latency holds the delivered results and missing the lost ones, so their sum is what was
    // pushed. Both are divided by the same wall time, which includes the wait for stragglers.
    table.Add("scale", "results delivered/s, all sessions, " + tag, "1/s",
              static_cast<double>(latency.size()) / push_wall,
              static_cast<double>(latency.size() + missing) / push_wall,
              "baseline: results pushed/s");
    table.Add("scale", "delivery latency p50, 1/s per session, " + tag, "us", l.p50, b.p50,
              missing ? std::to_string(missing) + " results not delivered within 5 s" : "");
    table.Add("scale", "delivery latency p99, 1/s per session, " + tag, "us", l.p99, b.p99);
    table.Add("scale", "delivery latency max, 1/s per session, " + tag, "us", l.max, b.max);
}

// The common-notify codes each handle received.
struct NoticeCounts {
    // Guards codes: the library's callback adds to it while RunSilentKeepAlive reads it.
    std::mutex mutex;
    std::map<long, std::vector<int>> codes;
    static void Callback(long handle, void* user, KX_LPRC_COMMON_NOTIFY code, const char*) {
        auto* self = static_cast<NoticeCounts*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->codes[handle].push_back(static_cast<int>(code));
    }
};

// N sessions at production timings; k cameras then accept web requests and
// never answer. How late the others' keep-alive requests come, and whether the
// silent ones are reported disconnected.
void RunSilentKeepAlive(int wanted, int silent_count, Table& table) {
    const std::string tag =
        "N=" + std::to_string(wanted) + ", " + std::to_string(silent_count) + " silent";
    fprintf(stderr, "[scale] keep-alive %s: starting the fake cameras\n", tag.c_str());
    FakeFleet fleet;
    // Unlike RunOne this needs the full number, because sessions, is_silent and times are all
    // indexed by camera number up to wanted.
    if (!fleet.Start(wanted) || static_cast<int>(fleet.endpoints().size()) < wanted) {
        table.Note("scale keep-alive " + tag + ": the fake cameras would not start");
        return;
    }
    // Declared before the scope and so destroyed after it, which keeps the callback's user pointer
    // valid for as long as the scope lives.
    NoticeCounts notices;
    LibraryScope scope;
    KXLPRClient_SetCommonNotifyCallBack(&NoticeCounts::Callback, &notices);
    // Sized up front so that position i stays camera i; a failed open leaves an empty entry that
    // the count below skips.
    std::vector<Opened> sessions(wanted);
    int opened = 0;
    for (int i = 0; i < wanted; ++i) {
        const Endpoint& e = fleet.endpoints()[i];
        sessions[i] = OpenCamera(e.address, e.http_port, e.tcp_port);
        opened += sessions[i] ? 1 : 0;
    }
    if (opened < wanted)
        table.Note("scale keep-alive " + tag + ": " + std::to_string(wanted - opened) +
                   " opens failed");
    // Sent after all the opens, since the opens themselves need web answers from these cameras.
    const std::vector<int> silent = fleet.Silence(silent_count);
    std::vector<bool> is_silent(wanted, false);
    for (int i : silent)
        is_silent[i] = true;
    const int64_t period_ms = common::timings().keepalive_period_ms.load();
    const int64_t timeout_ms = common::timings().http_timeout_ms.load();
    // Two periods: every healthy session asks at least twice, and every silent
    // one has asked once and waited out its time-out.
    const int64_t window_ms = std::max(2 * period_ms, period_ms + timeout_ms) + 3000;
    fprintf(stderr, "[scale] keep-alive %s: watching for %.0f s\n", tag.c_str(),
            static_cast<double>(window_ms) / 1000.0);
    const int64_t since = NowNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(window_ms));
    const auto times = fleet.KeepAliveTimes(since);

    std::vector<double> lateness_ms;
    size_t healthy_asks = 0, silent_asks = 0;
    int silent_reported = 0, silent_flagged = 0, healthy_noticed = 0;
    for (int i = 0; i < wanted; ++i) {
        if (!sessions[i])
            continue;
        const auto& t = times[i];
        long handle = sessions[i].handle;
        std::vector<int> codes;
        {
            std::lock_guard<std::mutex> g(notices.mutex);
            // Copied under the lock so that the checks below run without it. A handle with no
            // notices gets an empty list.
            codes = notices.codes[handle];
        }
        if (is_silent[i]) {
            silent_asks += t.size();
            // Counts a session that got exactly one notice, and that with code 4; a repeated
            // notice or another code leaves it out. The flag on the next line is counted
            // separately from the session's own state.
            silent_reported += (codes.size() == 1 && codes[0] == 4) ? 1 : 0;
            silent_flagged += sessions[i].session->IsConnect() ? 0 : 1;
            continue;
        }
        healthy_asks += t.size();
        healthy_noticed += codes.empty() ? 0 : 1;
        // Works on gaps between neighbouring requests, so a session needs at least two to give a
        // sample. With a period of 10000 ms, a gap of 10250 ms is 250 ms late, and a gap shorter
        // than the period comes out negative.
        for (size_t k = 1; k < t.size(); ++k)
            lateness_ms.push_back(static_cast<double>(t[k] - t[k - 1]) / 1e6 -
                                  static_cast<double>(period_ms));
    }
    for (auto& s : sessions)
        CloseCamera(s);

    const Percentiles late = Summarize(lateness_ms);
    const std::string counts = std::to_string(late.count) + " periods of " +
                               std::to_string(opened - silent_count) + " healthy sessions, " +
                               std::to_string(healthy_asks) + " requests";
    table.Add("scale", "keep-alive lateness p50, " + tag, "ms", late.p50, NAN, counts);
    table.Add(
        "scale", "keep-alive lateness p99, " + tag, "ms", late.p99, NAN,
        "request interval at the camera less the period (" + std::to_string(period_ms) + " ms)");
    table.Add("scale", "keep-alive lateness max, " + tag, "ms", late.max, NAN);
    table.Add("scale", "silent cameras reported disconnected, " + tag, "sessions", silent_reported,
              static_cast<double>(silent.size()),
              std::to_string(silent_flagged) + " marked disconnected; " +
                  std::to_string(silent_asks) + " requests to them, " +
                  std::to_string(healthy_noticed) +
                  " healthy sessions notified; baseline: silent cameras");
}

}  // namespace

void RunScale(const Options& options, Table& table) {
    // Raised before any fleet starts, as every session and every pipe takes descriptors in this
    // process.
    const long files = RaiseFileLimit(1 << 20);
    fprintf(stderr, "[scale] open-file limit %ld\n", files);
    for (int n : options.scale_sizes) {
        if (n > 0)
            RunOne(n, options.idle_seconds, table);
    }
    if (options.silent_sessions > 0)
        RunSilentKeepAlive(options.silent_sessions, options.silent_cameras, table);
    // The note explains the baseline column, so it is left out when there is no baseline figure to
    // explain.
    if (!std::isnan(ScaleLatencyBaseline().p50))
        table.Note(
            "scale latency baseline: the raw reader of the delivery section at 100 results/s "
            "on one connection");
}

// The fake-camera child: starts the cameras, reports their ports, then pushes
// on command.
int RunFakeCameras(int count, int shm_fd) {
    // The child has its own limit to raise, because it holds the camera ends of all the
    // connections.
    RaiseFileLimit(1 << 20);
    const size_t bytes = static_cast<size_t>(count) * kSlots * sizeof(int64_t);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, shm_fd, 0);
    if (p == MAP_FAILED)
        return 1;
    auto* times = static_cast<int64_t*>(p);
    std::vector<std::unique_ptr<kxtest::FakeCamera>> cameras;
    std::vector<std::unique_ptr<kxtest::FakeCameraResults>> results;
    for (int i = 0; i < count; ++i) {
        kxtest::FakeCameraOptions o;
        o.address = HostOf(i);
        // Port 0 lets the system pick a free port, which is why the real ports are read back after
        // Start and sent to the parent.
        o.tcp_port = 0;
        auto camera = std::make_unique<kxtest::FakeCamera>(o);
        if (!camera->Start()) {
            // Replaces the ready line: the parent stops reading at either one, and the cameras
            // reported before it go on serving.
            printf("failed at camera %d (%s): %s\n", i, o.address.c_str(), strerror(errno));
            break;
        }
        // Made from the camera before its pointer moves into the vector; moving the unique_ptr
        // does not move the camera itself.
        results.push_back(std::make_unique<kxtest::FakeCameraResults>(camera->framed()));
        printf("cam %d %s %u %u\n", i, o.address.c_str(), camera->http_port(), camera->tcp_port());
        cameras.push_back(std::move(camera));
    }
    if (cameras.size() == static_cast<size_t>(count))
        printf("ready\n");
    // Output to a pipe is buffered in full, so without the flush the parent would wait for lines
    // still held here.
    fflush(stdout);

    size_t id_at = 0;
    std::string frame = ResultFrameBytes(&id_at);
    // Lives outside the command loop, so a later push goes on with new ids and slots instead of
    // overwriting earlier times.
    int seq = 0;
    char line[64];
    while (fgets(line, sizeof line, stdin) != nullptr) {
        int seconds = 0;
        if (sscanf(line, "push %d", &seconds) == 1) {
            const auto start = Clock::now();
            const int n = static_cast<int>(cameras.size());
            // Stops early when the slots run out: after 60 results, a push of 8 seconds sends 4
            // more and still answers pushed.
            for (int round = 0; round < seconds && seq < kSlots; ++round, ++seq) {
                char digits[16];
                snprintf(digits, sizeof digits, "%09d", kIdBase + seq);
                // Copies the nine digits and not the terminator, which would otherwise overwrite
                // the character after the id.
                std::memcpy(&frame[id_at], digits, 9);
                for (int i = 0; i < n; ++i) {
                    // Spread over the second: camera i at i/n of it.
                    const auto due = start + std::chrono::seconds(round) +
                                     std::chrono::microseconds(1000000LL * i / n);
                    std::this_thread::sleep_until(due);
                    // The time is stored only for a push that succeeded, so a camera without a
                    // reachable client keeps its 0.
                    if (cameras[i]->framed().Push(frame))
                        __atomic_store_n(&times[i * kSlots + seq], NowNs(), __ATOMIC_RELAXED);
                }
            }
            printf("pushed\n");
            fflush(stdout);
        } else if (sscanf(line, "silence %d", &seconds) == 1) {
            // Spread over the cameras: every n/k-th one.
            const int n = static_cast<int>(cameras.size());
            // Capped at the number of cameras, which also keeps the chosen indices distinct.
            const int k = std::min(seconds, n);
            std::string out = "silenced";
            for (int i = 0; i < k; ++i) {
                // For 10 cameras and 3 to silence this picks 0, 3 and 6. The product is taken in
                // 64 bits so that large counts do not overflow.
                const int index = static_cast<int>(static_cast<int64_t>(i) * n / k);
                cameras[index]->SetSilent(true);
                out += " " + std::to_string(index);
            }
            printf("%s\n", out.c_str());
            fflush(stdout);
        } else if (strncmp(line, "netip ", 6) == 0) {
            // The parent's time can be compared directly with the arrival times below, both being
            // nanoseconds of the same clock.
            const long long since = strtoll(line + 6, nullptr, 10);
            for (size_t i = 0; i < cameras.size(); ++i) {
                std::string out = "ka " + std::to_string(i);
                for (const auto& r : cameras[i]->RequestsTo("/vb.htm")) {
                    const int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           r.at.time_since_epoch())
                                           .count();
                    // Other requests to the same page, and those from before the window, are left
                    // out. A camera with no match still prints its line, with just its index.
                    if (r.query == "getnetip" && at >= since)
                        out += " " + std::to_string(at);
                }
                printf("%s\n", out.c_str());
            }
            // Tells the parent that the list is complete, as it does not count the camera lines.
            printf("end\n");
            fflush(stdout);
        } else if (strncmp(line, "quit", 4) == 0) {
            break;
        }
    }
    // Released in this order because each result source was built on its camera's framed device.
    results.clear();
    cameras.clear();
    return 0;
}

}  // namespace kxbench
