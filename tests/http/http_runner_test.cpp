/*
 * Runs queued GET requests against a loopback fake device with one path that answers at once and
 * one that waits to be released. The done functions record how a request ended, on the runner's
 * thread, and the test thread polls those records under a shared mutex. Waiting until the device
 * holds a request proves that it is in flight before a test goes on. The runner has to stop before
 * the device and the records go away.
 */
#include "http/http_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "support/fake_http_device.h"
#include "support/wait_until.h"

// kx-test: one-at-a-time

namespace {

using kxsdk::http::HttpRunner;
using kxsdk::http::KxHttp;
using kxtest::FakeHttpDevice;
using kxtest::HttpReply;
using kxtest::WaitUntil;

const char* const kDeviceIp = "127.0.0.18";

// What the done functions saw, by request.
struct Outcomes {
    struct One {
        bool done = false;
        long status = 0;
        std::string body;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<std::pair<std::string, One>> seen;

    // The returned function keeps a pointer to this object, which must therefore outlive the
    // runner's pending requests. The reply is copied out first, so the lock covers just the
    // append.
    HttpRunner::Done For(const std::string& name) {
        return [this, name](KxHttp& http, bool done) {
            One o;
            o.done = done;
            o.status = http.GetResponseCode();
            http.GetRecvBody(o.body);
            o.thread = std::this_thread::get_id();
            std::lock_guard<std::mutex> g(mutex);
            seen.emplace_back(name, o);
        };
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return seen.size();
    }
    bool Has(const std::string& name) {
        std::lock_guard<std::mutex> g(mutex);
        for (const auto& s : seen)
            if (s.first == name)
                return true;
        return false;
    }
    // Returns a copy, since a later append may move the vector's elements. An absent name gives a
    // default One, which looks like a failed transfer (done false, status 0), so wait for the
    // entry first.
    One Of(const std::string& name) {
        std::lock_guard<std::mutex> g(mutex);
        for (const auto& s : seen)
            if (s.first == name)
                return s.second;
        return One();
    }
};

HttpReply Answer(const std::string& body, bool hold = false) {
    HttpReply r;
    r.status = 200;
    r.body = body;
    r.hold = hold;
    return r;
}

class HttpRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device_.Start(kDeviceIp, 0));
        device_.SetReply("/quick", Answer("OK\n"));
        device_.SetReply("/held", Answer("late\n", true));
    }
    void TearDown() override {
        // Stopping first matters: out_ is destroyed before runner_, and a done function still to
        // come would write into it.
        runner_.Stop();
        device_.Stop();
        common::test_hook::reset_timings();
    }
    // True means the request was queued; how it ended is told to the done function alone.
    bool Get(const std::string& path, HttpRunner::Done done, const std::string& cookie = "") {
        return runner_.Get(kDeviceIp, device_.port(), path, cookie, std::move(done));
    }

    FakeHttpDevice device_;
    HttpRunner runner_;
    Outcomes out_;
};

TEST_F(HttpRunnerTest, AnUnansweredRequestHoldsUpNoOther) {
    ASSERT_TRUE(Get("/held", out_.For("held")));
    ASSERT_TRUE(device_.WaitHeld(1, 3000));
    constexpr int kQuick = 20;
    for (int i = 0; i < kQuick; ++i)
        ASSERT_TRUE(
            Get("/quick?n=" + std::to_string(i), out_.For("quick" + std::to_string(i)), " sid=7"));
    // The count reaches exactly 20 because the held request has not ended; its record would be the
    // 21st.
    ASSERT_TRUE(WaitUntil([&] { return out_.Count() == kQuick; }));
    EXPECT_FALSE(out_.Has("held"));
    const auto first = out_.Of("quick0");
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "OK\n");
    // Done functions run off the calling thread, hence the mutex in Outcomes.
    EXPECT_NE(first.thread, std::this_thread::get_id());
    // The request is the one KxHttp::Get makes: path, query and the cookie as given.
    bool seen_cookie = false;
    for (const auto& r : device_.Requests()) {
        if (r.target == "/quick?n=3") {
            EXPECT_EQ(r.method, "GET");
            EXPECT_EQ(r.Header("Cookie"), "sid=7");
            EXPECT_FALSE(r.Header("User-Agent").empty());
            seen_cookie = true;
        }
    }
    EXPECT_TRUE(seen_cookie);
    device_.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&] { return out_.Has("held"); }));
    EXPECT_TRUE(out_.Of("held").done);
    EXPECT_EQ(out_.Of("held").body, "late\n");
}

TEST_F(HttpRunnerTest, FailedTransfersEndAsNotDone) {
    common::test_hook::mutable_timings().http_timeout_ms = 200;
    FakeHttpDevice gone;
    ASSERT_TRUE(gone.Start(kDeviceIp, 0));
    const uint16_t closed_port = gone.port();
    // Starting on port 0 gave a free port; once the fake stops, a connection to it is refused.
    gone.Stop();  // nothing listens there any more
    struct Case {
        const char* name;
        uint16_t port;
        const char* path;
    } cases[] = {
        {"no answer within the time-out", device_.port(), "/held"},
        {"connection refused", closed_port, "/quick"},
        {"path refused before sending", device_.port(), "/bad path"},
    };
    // Even the path with a blank is accepted here. Its refusal arrives later through the done
    // function, with status 0 like the other two failures.
    for (const Case& c : cases)
        ASSERT_TRUE(runner_.Get(kDeviceIp, c.port, c.path, "", out_.For(c.name)));
    ASSERT_TRUE(WaitUntil([&] { return out_.Count() == 3; }));
    for (const Case& c : cases) {
        EXPECT_FALSE(out_.Of(c.name).done) << c.name;
        EXPECT_EQ(out_.Of(c.name).status, 0) << c.name;
    }
}

TEST_F(HttpRunnerTest, ADoneFunctionMayQueueTheNextRequest) {
    // The second request is queued from inside the first one's done function, on the runner's own
    // thread. "second" can appear only if the first transfer succeeded.
    ASSERT_TRUE(Get("/quick?first", [&](KxHttp&, bool done) {
        if (done)
            Get("/quick?second", out_.For("second"));
    }));
    ASSERT_TRUE(WaitUntil([&] { return out_.Has("second"); }));
    EXPECT_TRUE(out_.Of("second").done);
}

TEST_F(HttpRunnerTest, StopEndsTransfersWithoutTheirDoneAndStartsAgainOnTheNextRequest) {
    // Each queued lambda holds a copy of the token, so a use count back at 1 proves that both were
    // destroyed and not merely left uncalled.
    auto token = std::make_shared<int>(1);
    std::atomic<bool> called{false};
    ASSERT_TRUE(Get("/held", [token, &called](KxHttp&, bool) { called = true; }));
    ASSERT_TRUE(Get("/held", [token, &called](KxHttp&, bool) { called = true; }));
    // Both transfers must be in flight, or Stop would be tried on requests that had not started.
    ASSERT_TRUE(device_.WaitHeld(2, 3000));
    runner_.Stop();
    EXPECT_FALSE(called.load());
    EXPECT_EQ(token.use_count(), 1);  // the done functions are gone with their transfers
    runner_.Stop();                   // a second stop does nothing
    ASSERT_TRUE(Get("/quick", out_.For("after")));
    ASSERT_TRUE(WaitUntil([&] { return out_.Has("after"); }));
    EXPECT_TRUE(out_.Of("after").done);
}

}  // namespace
