// Request round trip: a channel getter through the session's Call against a fake
// that answers at once, on one and on eight sessions, against a raw blocking
// ping-pong of the same frames with the same fakes.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "sections.h"
#include "session/lpr_device/lpr_device.h"
#include "support/fake_camera.h"
#include "support/fake_framed_device.h"

namespace kxbench {

namespace {

// The request and its canned answer have to agree: RunRoundTrip files kReply under kCmd on each
// fake, and the reply body repeats the same command name. Change one and the other must follow.
constexpr const char* kCmd = "get_denoise";
constexpr const char* kReply = "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1,\"strength\":4}}";

// per_second and latencies_us cover successful calls; a failed call adds to failures and leaves no
// latency sample.
struct Run {
    double per_second = 0;
    std::vector<double> latencies_us;
    size_t failures = 0;
};

// Each worker runs its loop body until the deadline; samples are merged.
template <typename Body>
Run RunThreads(int threads, double seconds, Body body) {
    // One element per worker, sized before a thread starts, so each worker writes to its own
    // element without a lock and nothing resizes the outer vectors meanwhile.
    std::vector<std::vector<double>> samples(threads);
    std::vector<size_t> failures(threads, 0);
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    const auto length =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The workers read start by reference, so it has to be written before go is set; the store and
    // load of go then guarantee that they see the final value.
    Clock::time_point start;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the new thread may not
        // have read it yet.
        pool.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            const auto deadline = start + length;
            samples[t].reserve(200000);
            for (;;) {
                const auto t0 = Clock::now();
                // The deadline is tested between calls, so a call begun just ahead of it runs to
                // its end and still counts.
                if (t0 >= deadline)
                    break;
                const bool ok = body(t);
                const auto t1 = Clock::now();
                if (ok)
                    samples[t].push_back(MicrosBetween(t0, t1));
                else
                    failures[t]++;
            }
        });
    }
    start = Clock::now();
    go.store(true);
    for (auto& th : pool)
        th.join();
    // Taken after the last join, so the overrun of the last calls is in the divisor: 5000 good
    // calls with 2.5 s up to that point give 2000 per second, even if 2.4 s were asked for.
    const double took = MicrosBetween(start, Clock::now()) / 1e6;
    Run run;
    for (int t = 0; t < threads; ++t) {
        run.latencies_us.insert(run.latencies_us.end(), samples[t].begin(), samples[t].end());
        run.failures += failures[t];
    }
    run.per_second = static_cast<double>(run.latencies_us.size()) / took;
    return run;
}

// Both runs must come from the same thread count, since one tag labels the library figure and its
// baseline alike.
void Report(Table& table, int threads, Run& lib, Run& raw) {
    const Percentiles l = Summarize(lib.latencies_us);
    const Percentiles r = Summarize(raw.latencies_us);
    const std::string tag = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    table.Add("round trip", "round trips/s, " + tag, "1/s", lib.per_second, raw.per_second,
              lib.failures ? std::to_string(lib.failures) + " unanswered" : "");
    table.Add("round trip", "latency p50, " + tag, "us", l.p50, r.p50);
    table.Add("round trip", "latency p99, " + tag, "us", l.p99, r.p99);
    table.Add("round trip", "latency max, " + tag, "us", l.max, r.max);
}

}  // namespace

void RunRoundTrip(const Options& options, Table& table) {
    fprintf(stderr, "[round trip] starting\n");
    LibraryScope scope;
    if (!scope.ok()) {
        table.Note("round trip: the library would not start");
        return;
    }
    // Sessions, raw clients and buffers are indexed by worker number, so this is also the highest
    // thread count that library_call and raw_call can be run with.
    constexpr int kSessions = 8;
    std::vector<std::unique_ptr<kxtest::FakeCamera>> cameras;
    std::vector<Opened> opened;
    std::vector<std::shared_ptr<kxsdk::session::lpr_device>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        auto camera = StartCamera(200 + i);
        if (!camera) {
            table.Note("round trip: a fake camera would not start");
            return;
        }
        // Set before the session is opened, so the answer is in place by the first Call.
        camera->framed().SetAnswer(kCmd, kxtest::Answer::Reply(kReply));
        Opened o = OpenCamera(camera->address(), camera->http_port(), camera->tcp_port());
        if (!o) {
            table.Note("round trip: open failed");
            return;
        }
        cameras.push_back(std::move(camera));
        sessions.push_back(o.session);
        opened.push_back(o);
    }
    // The same text goes into the library's request and into the raw frame. Both strings are built
    // once, outside the timed calls.
    const std::string json = CommondAnalysis::GetCommonRequst(kCmd, 12345);
    const std::string frame = kxtest::MakeFrame(json);

    auto library_call = [&](int t) {
        // A new Request is made for every call, so its construction is part of the library's
        // latency. No reply object and a reply without has_reply both count as a failure.
        auto request = std::make_shared<kxsdk::rpc::Request>(kCmd, json);
        auto reply = sessions[t]->Call(request, 4);
        return reply && reply->has_reply;
    };
    std::vector<std::unique_ptr<RawFramedClient>> raws;
    for (int i = 0; i < kSessions; ++i) {
        raws.push_back(std::make_unique<RawFramedClient>());
        if (!raws.back()->Connect(cameras[i]->address(), cameras[i]->tcp_port())) {
            table.Note("round trip: raw client would not connect");
            return;
        }
    }
    std::vector<std::vector<char>> buffers(kSessions);
    // Frames with a non-zero type are read and dropped until one of type 0 arrives, so the time
    // spent on them is in the sample. A failed send or read ends the call as a failure.
    auto raw_call = [&](int t) {
        if (!raws[t]->SendAll(frame.data(), frame.size()))
            return false;
        uint8_t type = 0;
        size_t length = 0;
        do {
            if (!raws[t]->ReadFrame(type, buffers[t], length))
                return false;
        } while (type != 0);
        return true;
    };

    // Warm-up, then each figure with its baseline right after it.
    RunThreads(1, 0.2, library_call);
    RunThreads(1, 0.2, raw_call);
    // With one worker only session 0 and raw client 0 are busy; with eight, each worker has its
    // own pair.
    for (int threads : {1, kSessions}) {
        fprintf(stderr, "[round trip] %d thread(s)\n", threads);
        Run lib = RunThreads(threads, options.seconds, library_call);
        Run raw = RunThreads(threads, options.seconds, raw_call);
        Report(table, threads, lib, raw);
    }
    // The HTTP getter (board version) on one session: a fresh client and
    // connection per call, as the session makes them; baseline a raw HTTP/1.0
    // exchange of the same request on a fresh socket.
    fprintf(stderr, "[round trip] HTTP getter\n");
    const std::string path = "/vb.htm?getboardversioninfo";
    auto library_get = [&](int) {
        std::string body;
        int status = 0;
        return sessions[0]->get(path, body, status) && status == 200;
    };
    // Carries session 0's cookie, the session that library_get uses, and is put together once
    // before the timing starts.
    const std::string http_request = "GET " + path + " HTTP/1.0\r\nHost: " + cameras[0]->address() +
                                     "\r\nCookie:" + sessions[0]->GetCookie() + "\r\n\r\n";
    auto raw_get = [&](int) {
        std::string answer;
        // The first 12 characters hold the protocol version and the status code, so any other
        // status, or another version, counts as a failure.
        return RawHttpExchange(cameras[0]->address(), cameras[0]->http_port(), http_request,
                               answer) &&
               answer.compare(0, 12, "HTTP/1.0 200") == 0;
    };
    RunThreads(1, 0.2, library_get);
    RunThreads(1, 0.2, raw_get);
    {
        Run lib = RunThreads(1, options.seconds / 2, library_get);
        Run raw = RunThreads(1, options.seconds / 2, raw_get);
        const Percentiles l = Summarize(lib.latencies_us);
        const Percentiles r = Summarize(raw.latencies_us);
        table.Add("round trip", "HTTP getter round trips/s, 1 thread", "1/s", lib.per_second,
                  raw.per_second,
                  (lib.failures || raw.failures) ? std::to_string(lib.failures) + "/" +
                                                       std::to_string(raw.failures) + " failed"
                                                 : "");
        table.Add("round trip", "HTTP getter latency p50", "us", l.p50, r.p50);
        table.Add("round trip", "HTTP getter latency p99", "us", l.p99, r.p99);
    }

    // The extra session references go first, then the sessions are closed through opened, and the
    // fakes are destroyed last so that they are still there while the sessions close.
    raws.clear();
    sessions.clear();
    for (auto& o : opened)
        CloseCamera(o);
    cameras.clear();
}

}  // namespace kxbench
