// Result delivery: the fake camera pushes plate results (200 KB full image,
// 10 KB clip) as fast as the library takes them; results per second at the plate
// callback and latency from the push's last byte written to the callback.
// Baseline: a plain blocking reader of the same frames from the same kind of
// fake on the same loopback, copying each image once. Also the pools: buffers
// and large heap allocations made per result in steady state.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "alloc_counter.h"
#include "bench_util.h"
#include "common/buffer_pool.h"
#include "sections.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fake_framed_device.h"

namespace kxbench {

namespace {

constexpr size_t kFull = 200 * 1024;
constexpr size_t kClip = 10 * 1024;
constexpr int kIdBase = 100000000;  // nine digits: the id is patched in place
// Limits the sequence numbers, and with them the Tracker's slots and the ids: the highest id,
// 100399999, still has nine digits.
constexpr size_t kMaxResults = 400000;
constexpr uint64_t kWindow = 16;                   // results pushed but not yet delivered, at most
constexpr std::chrono::microseconds kPace(10000);  // the paced phase: 100 results/s

// Push and delivery times by sequence number.
struct Tracker {
    // Sized once for every sequence number, so that neither the pushing nor the delivering thread
    // allocates or moves slots during a phase. An untouched slot holds the clock's epoch, which
    // lies before any push; Drive recognises a missing delivery by that.
    std::vector<Clock::time_point> pushed = std::vector<Clock::time_point>(kMaxResults);
    std::vector<Clock::time_point> delivered = std::vector<Clock::time_point>(kMaxResults);
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> bad{0};
    std::mutex mutex;
    std::condition_variable cv;

    void Reset() { count.store(0); }
    void Delivered(uint64_t seq) {
        const auto now = Clock::now();
        // A sequence number outside the slots is still counted, so that the pushing side's window
        // moves on, but leaves no time. The time is stored before the count goes up, because Drive
        // reads the slots after it has seen the count.
        if (seq < kMaxResults)
            delivered[seq] = now;
        count.fetch_add(1);
        // The count changes outside the mutex, so the lock is taken before notifying: a waiter
        // that has just found the count too low is then already asleep and gets the wake-up.
        // Without it the notification could be lost and the waiter sit out its whole bound.
        std::lock_guard<std::mutex> g(mutex);
        cv.notify_all();
    }
    // Until at least n results arrived; false after the bound.
    bool WaitFor(uint64_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return count.load() >= n; });
    }
};

// The frame the camera pushes, with its id digits found for patching.
struct ResultFrame {
    std::string bytes;
    size_t id_at = 0;

    ResultFrame() {
        kxtest::PlateJson p;
        p.id = kIdBase;
        p.full_size = kFull;
        p.clip_size = kClip;
        std::string full(kFull, '\0'), clip(kClip, '\0');
        for (size_t i = 0; i < kFull; ++i)
            full[i] = static_cast<char>(i * 7 + 1);
        for (size_t i = 0; i < kClip; ++i)
            clip[i] = static_cast<char>(i * 13 + 5);
        full[0] = '\xff';
        full[1] = '\xd8';
        bytes = kxtest::MakeFrame(kxtest::PlateResultBody(kxtest::PlateResultJson(p), full, clip));
        const std::string key = "\"id\":" + std::to_string(kIdBase);
        // The 5 skips the characters "id": with both quotes and the colon, so id_at points at the
        // first digit. The search relies on the JSON having no space after the colon.
        id_at = bytes.find(key) + 5;
    }
    void SetSeq(uint64_t seq) {
        char digits[16];
        // Sequence 42 becomes 100000042. The digit count stays at nine, so the frame's length
        // fields remain right and the 200 KB frame is not built again for each push.
        snprintf(digits, sizeof digits, "%09d", kIdBase + static_cast<int>(seq));
        std::memcpy(&bytes[id_at], digits, 9);
    }
};

struct Phase {
    uint64_t results = 0;
    double per_second = 0;
    double cpu_us_per_result = 0;  // whole process, fake and reader included
    double took = 0;               // seconds from the first push to the last delivery
    double cpu = 0;                // process CPU seconds meanwhile
    std::vector<double> latencies_us;

    // Adds a later round of the same kind.
    void Add(const Phase& round) {
        results += round.results;
        took += round.took;
        cpu += round.cpu;
        latencies_us.insert(latencies_us.end(), round.latencies_us.begin(),
                            round.latencies_us.end());
        // Rates come from the totals, not from averaging the rounds' rates: 300 results in 1 s and
        // 100 in 3 s make 400 / 4 = 100 per second, where the mean of the two rates would be about
        // 167.
        per_second = took > 0 ? static_cast<double>(results) / took : 0;
        cpu_us_per_result = results ? cpu * 1e6 / static_cast<double>(results) : 0;
    }
};

// Pushes from seq on, keeping at most window results undelivered, for the given
// seconds or until count results; waits for the last delivery.
Phase Drive(kxtest::FakeFramedDevice& framed, ResultFrame& frame, Tracker& tracker, uint64_t first,
            double seconds, uint64_t count, uint64_t window,
            std::chrono::microseconds pace = std::chrono::microseconds(0)) {
    Phase phase;
    // The tracker's count runs on through all phases, so this phase counts from where it stands
    // now.
    const uint64_t base = tracker.count.load();
    const double cpu_start = ProcessCpuSeconds();
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    uint64_t pushed = 0;
    while (pushed < count && first + pushed < kMaxResults && Clock::now() < deadline) {
        // With a window of 16 the first 16 pushes go out at once and the next waits for the first
        // delivery; with a window of 1 each push waits for the one before it. If nothing arrives
        // within WaitFor's bound, the phase ends early.
        if (pushed >= window && !tracker.WaitFor(base + pushed - window + 1))
            break;
        // Each push has a fixed place counted from the start, at 10 ms the third one at 20 ms, so
        // a late push does not delay those after it.
        if (pace.count() > 0)
            std::this_thread::sleep_until(start + pace * pushed);
        frame.SetSeq(first + pushed);
        if (!framed.Push(frame.bytes))
            break;
        tracker.pushed[first + pushed] = Clock::now();
        pushed++;
    }
    // Waits for what is still under way; a result that does not arrive within the bound is missing
    // from the count and the latencies.
    tracker.WaitFor(base + pushed);
    const uint64_t got = tracker.count.load() - base;
    phase.results = got;
    phase.cpu = ProcessCpuSeconds() - cpu_start;
    if (got)
        phase.cpu_us_per_result = phase.cpu * 1e6 / static_cast<double>(got);
    // The phase ends at its latest delivery, not at the end of the wait, so a timeout does not
    // lower the rate. With no delivery at all, last stays at start and the rate becomes 0.
    Clock::time_point last = start;
    for (uint64_t i = 0; i < pushed; ++i) {
        const auto at = tracker.delivered[first + i];
        if (at < tracker.pushed[first + i])
            continue;  // not delivered
        phase.latencies_us.push_back(MicrosBetween(tracker.pushed[first + i], at));
        if (at > last)
            last = at;
    }
    phase.took = MicrosBetween(start, last) / 1e6;
    phase.per_second = phase.took > 0 ? static_cast<double>(got) / phase.took : 0;
    return phase;
}

// Runs for each result the library delivers. A result with a missing image or a wrong size is
// noted as bad but still goes to Delivered, since Drive would otherwise wait for it until the
// bound.
int OnPlate(long /*handle*/, void* user, const ZR_PlateResult* plate, unsigned int /*count*/,
            KX_LPRC_RESULT_TYPE /*type*/, const KX_LPRC_IMAGE_INFO* full,
            const KX_LPRC_IMAGE_INFO* clip) {
    auto* tracker = static_cast<Tracker*>(user);
    if (plate == nullptr || full == nullptr || clip == nullptr || full->uPitch != kFull ||
        clip->uPitch != kClip)
        tracker->bad.fetch_add(1);
    // Id 100000042 gives slot 42. A missing plate or an id below kIdBase becomes kMaxResults,
    // which Delivered counts without storing a time.
    const int64_t seq = plate ? static_cast<int64_t>(plate->uId) - kIdBase : -1;
    tracker->Delivered(seq >= 0 ? static_cast<uint64_t>(seq) : kMaxResults);
    return 0;
}

// The baseline's reader: whole frames from a blocking socket, each image copied
// once into its own buffer.
void RawReader(RawFramedClient& client, Tracker& tracker, std::atomic<bool>& stop) {
    std::vector<char> frame;
    std::vector<char> full(kFull), clip(kClip);
    // Frames are numbered by arrival, not by their id. This matches the pushes because one TCP
    // connection keeps their order and the caller numbers them without gaps.
    uint64_t seq = 0;
    while (!stop.load()) {
        uint8_t type = 0;
        size_t length = 0;
        if (!client.ReadFrame(type, frame, length))
            return;
        // The JSON ends at the first zero byte and the two images follow it directly. The images
        // contain zero bytes too, so only the first one in the frame marks the border.
        const char* nul = static_cast<const char*>(memchr(frame.data(), '\0', length));
        if (nul == nullptr ||
            static_cast<size_t>(nul - frame.data()) + 1 + kFull + kClip > length) {
            tracker.bad.fetch_add(1);
            continue;
        }
        std::memcpy(full.data(), nul + 1, kFull);
        std::memcpy(clip.data(), nul + 1 + kFull, kClip);
        tracker.Delivered(seq++);
    }
}

// "lowest .. median .. highest" of the rounds' ratios.
std::string RatioRange(std::vector<double> ratios) {
    if (ratios.empty())
        return "-";
    // Sorts its own copy. With an even number of ratios the upper of the two middle ones is taken:
    // of 8, index 4, the fifth lowest.
    std::sort(ratios.begin(), ratios.end());
    return Fixed(ratios.front(), 2) + " .. " + Fixed(ratios[ratios.size() / 2], 2) + " .. " +
           Fixed(ratios.back(), 2);
}

// Summarize sorts the samples in place, so their order of arrival is gone afterwards. Without a
// baseline its samples are empty and the figures print as "-".
void AddLatency(Table& table, const std::string& tag, Phase& lib, Phase& raw) {
    const Percentiles l = Summarize(lib.latencies_us);
    const Percentiles r = Summarize(raw.latencies_us);
    // The caller's tag has to match this text exactly, or the stored baseline latency is never
    // set.
    if (tag == "100 results/s")
        SetScaleLatencyBaseline(r);
    table.Add("delivery", "latency p50, " + tag, "us", l.p50, r.p50,
              "added " + Fixed(l.p50 - r.p50, 1) + " us");
    table.Add("delivery", "latency p99, " + tag, "us", l.p99, r.p99,
              "added " + Fixed(l.p99 - r.p99, 1) + " us");
    table.Add("delivery", "latency max, " + tag, "us", l.max, r.max,
              "added " + Fixed(l.max - r.max, 1) + " us");
}

}  // namespace

void RunDelivery(const Options& options, Table& table) {
    fprintf(stderr, "[delivery] starting\n");
    // Declared first and so destroyed last: the library is cleaned up after the camera and the
    // session pointer declared below are gone.
    LibraryScope scope;
    if (!scope.ok()) {
        table.Note("delivery: the library would not start");
        return;
    }
    auto camera = StartCamera(210);
    if (!camera) {
        table.Note("delivery: the fake camera would not start");
        return;
    }
    kxtest::FakeCameraResults results(camera->framed());
    Opened opened = OpenCamera(camera->address(), camera->http_port(), camera->tcp_port());
    // A handle alone is not enough: the framed connection that the results are pushed into must
    // have been accepted as well.
    if (!opened || !camera->framed().WaitForAccepted(1, std::chrono::milliseconds(3000))) {
        table.Note("delivery: open failed");
        return;
    }
    Tracker lib;
    // The library gets a pointer to the local tracker, so the callback has to be taken off again
    // before this function ends.
    if (KxLPRClient_SetPlateInfoCallBack(opened.handle, &OnPlate, &lib, 1) != 0) {
        table.Note("delivery: the result subscription was not acknowledged");
        return;
    }
    ResultFrame frame;

    // Baseline: the same frames from a fake of the same kind to a raw reader,
    // connected beside the session so that the two can take turns.
    kxtest::FakeFramedDevice device("127.0.0.211", 0);
    Tracker raw;
    RawFramedClient client;
    std::atomic<bool> stop{false};
    std::thread reader;
    // The steps stop at the first failure. The library is then measured alone, and the baseline's
    // zeros and NaNs give no ratio.
    const bool baseline = device.Start() && client.Connect(device.address(), device.port()) &&
                          device.WaitForAccepted(1, std::chrono::milliseconds(3000));
    if (baseline)
        reader = std::thread([&] { RawReader(client, raw, stop); });

    uint64_t seq = 0, s = 0;
    // The warm-up, at most 500 results or 2 s, lets the pool and buffers grow before anything is
    // counted.
    Phase warm = Drive(camera->framed(), frame, lib, seq, 2.0, 500, kWindow);
    // At most kWindow pushes can be undelivered when a phase ends, so skipping that many more
    // numbers keeps a late result out of the next phase's slots: after 500 results the next phase
    // starts at 516.
    seq += warm.results + kWindow;
    if (baseline) {
        Phase w = Drive(device, frame, raw, s, 2.0, 500, kWindow);
        // No gap here, since the raw reader numbers frames by arrival; skipping numbers would put
        // its times into the wrong slots.
        s += w.results;
    }

    // Library and baseline take turns in short rounds: this machine's speed
    // drifts over seconds, and a ratio of two phases run apart would show it.
    constexpr int kRounds = 8;
    // The phase's time is split over the rounds: 2 s make 8 rounds of 0.25 s on each side.
    const double round_seconds = options.seconds / kRounds;
    BufferMemAllocator* pool = BufferMemAllocator::Instance();
    // Taken after the warm-up, so that the difference at the end shows only buffers added in
    // steady state.
    const size_t entries_before = pool->cache().EntryCount();
    AllocCounts lib_allocs{}, raw_allocs{};
    int64_t lib_reads = 0;
    uint64_t raw_recvs = 0;
    Phase lib_fast, raw_fast, lib_one, raw_one;
    std::vector<double> fast_ratios, one_ratios;
    fprintf(stderr, "[delivery] flat out, %d rounds each\n", kRounds);
    for (int r = 0; r < kRounds; ++r) {
        const AllocCounts a0 = LargeAllocations();
        const int64_t reads0 = ReadSyscalls();
        // kMaxResults as the count sets no target of its own: the time ends the round, or the
        // sequence numbers run out.
        const Phase l =
            Drive(camera->framed(), frame, lib, seq, round_seconds, kMaxResults, kWindow);
        // This reading closes the library's turn and opens the baseline's. The counters cover the
        // whole process, so the split between the two holds only because they never push at the
        // same time.
        const AllocCounts a1 = LargeAllocations();
        lib_reads += ReadSyscalls() - reads0;
        lib_allocs.at_least_64k += a1.at_least_64k - a0.at_least_64k;
        lib_allocs.at_least_8k += a1.at_least_8k - a0.at_least_8k;
        seq += l.results + kWindow;
        lib_fast.Add(l);
        if (!baseline)
            continue;
        const uint64_t recvs0 = client.recv_calls();
        const Phase b = Drive(device, frame, raw, s, round_seconds, kMaxResults, kWindow);
        const AllocCounts a2 = LargeAllocations();
        raw_recvs += client.recv_calls() - recvs0;
        raw_allocs.at_least_64k += a2.at_least_64k - a1.at_least_64k;
        raw_allocs.at_least_8k += a2.at_least_8k - a1.at_least_8k;
        s += b.results;
        raw_fast.Add(b);
        // A round in which the baseline delivered nothing has no ratio and is left out of the
        // range.
        if (b.per_second > 0)
            fast_ratios.push_back(l.per_second / b.per_second);
    }
    const size_t entries_after = pool->cache().EntryCount();
    fprintf(stderr, "[delivery] one in flight, %d rounds each\n", kRounds);
    for (int r = 0; r < kRounds; ++r) {
        // With a window of 1 no result queues behind another, so the latency is that of a single
        // delivery.
        const Phase l = Drive(camera->framed(), frame, lib, seq, round_seconds, 5000, 1);
        seq += l.results + 1;
        lib_one.Add(l);
        if (!baseline)
            continue;
        const Phase b = Drive(device, frame, raw, s, round_seconds, 5000, 1);
        s += b.results;
        raw_one.Add(b);
        if (b.per_second > 0)
            one_ratios.push_back(l.per_second / b.per_second);
    }
    fprintf(stderr, "[delivery] library, 100 results/s\n");
    // At 100 results per second 2 s give about 200 samples; the count of 5000 would end the phase
    // only after 50 s.
    Phase lib_paced = Drive(camera->framed(), frame, lib, seq, options.seconds, 5000, 1, kPace);
    seq += lib_paced.results + 1;
    Phase raw_paced;
    if (baseline) {
        fprintf(stderr, "[delivery] baseline, 100 results/s\n");
        raw_paced = Drive(device, frame, raw, s, options.seconds, 5000, 1, kPace);
    }
    const uint64_t lib_bad = lib.bad.load();

    if (reader.joinable()) {
        // The flag alone would not end the reader, which sits in a blocking recv. The shutdown
        // makes that call return and ReadFrame fail, so that join can finish.
        stop.store(true);
        shutdown(client.fd(), SHUT_RDWR);
        reader.join();
    }
    device.Stop();
    // The callback writes into lib, so it is removed and the session closed while lib still
    // exists.
    KxLPRClient_SetPlateInfoCallBack(opened.handle, nullptr, nullptr, 0);
    CloseCamera(opened);

    table.Add(
        "delivery", "results/s, flat out (window " + std::to_string(kWindow) + ")", "1/s",
        lib_fast.per_second, raw_fast.per_second,
        std::to_string(lib_fast.results) + " results; rounds' ratios " + RatioRange(fast_ratios));
    // One result carries 204800 + 10240 = 215040 image bytes, so 1000 results per second are
    // 215.04 MB/s.
    table.Add("delivery", "image MB/s delivered, flat out", "MB/s",
              lib_fast.per_second * (kFull + kClip) / 1e6,
              raw_fast.per_second * (kFull + kClip) / 1e6);
    table.Add("delivery", "CPU per result, flat out (whole process)", "us",
              lib_fast.cpu_us_per_result, raw_fast.cpu_us_per_result,
              "fake camera's pushes included in both");
    // Both result counts are divisors here, so the row is left out unless both sides delivered
    // something.
    if (lib_fast.results && raw_fast.results)
        table.Add("delivery", "socket reads per result, flat out", "1/result",
                  static_cast<double>(lib_reads) / static_cast<double>(lib_fast.results),
                  static_cast<double>(raw_recvs) / static_cast<double>(raw_fast.results),
                  "library: read/readv calls of the process; baseline: its recv calls");
    AddLatency(table, "flat out", lib_fast, raw_fast);
    table.Add("delivery", "results/s, one in flight", "1/s", lib_one.per_second, raw_one.per_second,
              "rounds' ratios " + RatioRange(one_ratios));
    AddLatency(table, "one in flight", lib_one, raw_one);
    AddLatency(table, "100 results/s", lib_paced, raw_paced);
    if (lib_bad)
        table.Note("delivery: " + std::to_string(lib_bad) + " callbacks without the right images");

    // With no results the divisor is NaN, which makes the figure print as "-" and keeps the row in
    // the table. 40 allocations over 2000 results give 0.02.
    const double n = lib_fast.results ? static_cast<double>(lib_fast.results) : NAN;
    const double rn = raw_fast.results ? static_cast<double>(raw_fast.results) : NAN;
    // Converted to double before subtracting: the counts are unsigned, and a pool that had shrunk
    // would otherwise give a huge number instead of a negative one.
    table.Add("pools", "pool buffers added in steady state", "buffers",
              static_cast<double>(entries_after) - static_cast<double>(entries_before), NAN,
              std::to_string(entries_after) + " in the pool after " +
                  std::to_string(lib_fast.results) + " results");
    table.Add("pools", "heap allocations >= 64 KiB per result", "1/result",
              static_cast<double>(lib_allocs.at_least_64k) / n,
              static_cast<double>(raw_allocs.at_least_64k) / rn,
              "whole process, library phase vs baseline phase");
    table.Add("pools", "heap allocations >= 8 KiB per result", "1/result",
              static_cast<double>(lib_allocs.at_least_8k) / n,
              static_cast<double>(raw_allocs.at_least_8k) / rn);
}

}  // namespace kxbench
