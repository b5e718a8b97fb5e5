/*
 * Checks a TCP connection that runs on a libevent loop, together with the service that owns the
 * loop. Connect blocks its caller until the loop reports an outcome or a time limit passes, and
 * is_connect then tells the result. Incoming bytes go through the observer's read callback into a
 * Sink, which the test thread polls. The service has to be started before a connection is used and
 * has to outlive it, which fixes the order of declarations and of teardown.
 */
#include "kx_event/connection.h"

#include <event2/event.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "common/cond.h"
#include "common/settings.h"
#include "kx_event/event_service.h"
#include "support/fake_framed_device.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using kxsdk::kxev::Connection;
using kxsdk::kxev::EventService;

// What the connection hands over, collected for the test.
struct Sink {
    // Guards bytes, which the read callback extends while the test thread compares it.
    std::mutex mutex;
    std::string bytes;

    // A static function, because the observer stores a callback and a separate user pointer; that
    // shared pointer also keeps the Sink alive as long as the observer holds it.
    static void Read(Connection&, const common::BufferPtr& buf, const std::shared_ptr<void>& user) {
        auto* self = static_cast<Sink*>(user.get());
        std::string chunk(buf->Length(), '\0');
        // Takes out everything that is buffered, so the next call brings only new bytes and
        // appending keeps the stream order.
        buf->Remove(&chunk[0], chunk.size());
        std::lock_guard<std::mutex> g(self->mutex);
        self->bytes += chunk;
    }
    // Compares the whole collected text, so it does not matter into how many chunks TCP split the
    // data, while stray bytes make the wait fail.
    bool WaitFor(const std::string& want) {
        return kxtest::WaitUntil([&] {
            std::lock_guard<std::mutex> g(mutex);
            return bytes == want;
        });
    }
};

class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start());
        ASSERT_TRUE(device.Start());
    }
    // The tests' connections are locals and already destroyed here, so the loop was still running
    // while they were taken down.
    void TearDown() override {
        device.Stop();
        service.Stop();
        common::test_hook::reset_timings();
    }

    EventService service;
    kxtest::FakeFramedDevice device{"127.0.0.21"};
};

TEST_F(ConnectionTest, ConnectsWritesReadsAndSeesThePeerClose) {
    auto sink = std::make_shared<Sink>();
    auto conn = std::make_unique<Connection>(&service);
    kxsdk::kxev::TcpObserver observer;
    observer.read = &Sink::Read;
    observer.user = sink;
    // Set before connecting, so that no early bytes can arrive without a reader.
    conn->set_observer(observer);
    auto t0 = Clock::now();
    conn->Connect(device.address(), device.port());
    ASSERT_TRUE(conn->is_connect());
    EXPECT_LT(Clock::now() - t0, 4s);  // the outcome woke the wait
    EXPECT_EQ(conn->address(), device.address());
    ASSERT_TRUE(device.WaitForAccepted(1, 5s));

    std::string frame = kxtest::MakeFrame("{\"cmd\":\"hello\"}");
    // The length parameter is 16 bits wide, so one call can carry at most 65535 bytes.
    EXPECT_EQ(conn->Write(frame.data(), static_cast<uint16_t>(frame.size())), 0);
    EXPECT_TRUE(device.WaitForFrames("hello", 1, 5s));

    ASSERT_TRUE(device.Push("pushed bytes"));
    EXPECT_TRUE(sink->WaitFor("pushed bytes"));

    device.CloseConnections();
    // The loop learns of the close at some later moment, hence the polling; after that, Write
    // returns 2 instead of 0.
    EXPECT_TRUE(kxtest::WaitUntil([&] { return !conn->is_connect(); }));
    EXPECT_EQ(conn->Write("x", 1), 2);
}

TEST_F(ConnectionTest, HostNameIsNotConnectedWithoutNetwork) {
    Connection conn(&service);
    auto t0 = Clock::now();
    // A name in place of a numeric address must fail quickly; the accepted count of 0 shows that
    // it was not resolved and dialled on the side.
    conn.Connect("localhost", device.port());
    EXPECT_FALSE(conn.is_connect());
    EXPECT_LT(Clock::now() - t0, 1s);
    EXPECT_EQ(device.AcceptedCount(), 0);
    EXPECT_EQ(conn.Write("x", 1), 2);
}

TEST_F(ConnectionTest, RefusedConnectEndsWellBeforeTheWait) {
    device.SetRefusing(true);
    Connection conn(&service);
    auto t0 = Clock::now();
    conn.Connect(device.address(), device.port());
    EXPECT_FALSE(conn.is_connect());
    EXPECT_LT(Clock::now() - t0, 4s);  // the connect wait is 5 s
}

TEST_F(ConnectionTest, ConnectWithNoOutcomeWaitsItsBound) {
    kxtest::SilentListener silent("127.0.0.22");
    ASSERT_TRUE(silent.ok());
    // Shortened from the usual 5 s. The lower check of 290 ms leaves 10 ms for timer rounding, and
    // the upper one shows that the short limit was used.
    common::test_hook::mutable_timings().connect_wait_ms = 300;
    Connection conn(&service);
    auto t0 = Clock::now();
    conn.Connect("127.0.0.22", silent.port());
    auto waited = Clock::now() - t0;
    EXPECT_FALSE(conn.is_connect());
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(ConnectionTest, ConnectOnTheLoopThreadDoesNotBlockTheLoop) {
    // The loop would deliver the outcome: the connect gives up at once there.
    std::atomic<bool> done{false};
    // Starts as true, so the final check passes only if the callback has stored false.
    std::atomic<bool> connected{true};
    Connection conn(&service);
    struct Ctx {
        Connection* conn;
        kxtest::FakeFramedDevice* device;
        std::atomic<bool>* done;
        std::atomic<bool>* connected;
    } ctx{&conn, &device, &done, &connected};
    // With a null time-out the callback runs as soon as the loop gets to it, on the loop's own
    // thread. libevent takes a plain function pointer, so the lambda captures nothing and gets its
    // data through ctx.
    event_base_once(
        service.get_event_base(), -1, EV_TIMEOUT,
        [](int, short, void* arg) {
            auto* c = static_cast<Ctx*>(arg);
            c->conn->Connect(c->device->address(), c->device->port());
            c->connected->store(c->conn->is_connect());
            // Stored last: once the test sees done, the value of connected is final.
            c->done->store(true);
        },
        &ctx, nullptr);
    EXPECT_TRUE(kxtest::WaitUntil([&] { return done.load(); }, 3000ms));
    EXPECT_FALSE(connected.load());
}

// Bytes that differ from one 4 KiB block to the next, so a piece read twice,
// skipped or put in the wrong place shows.
std::string Patterned(size_t n) {
    std::string out(n, '\0');
    // Mixing in the length gives each size its own sequence. Unsigned arithmetic wraps, so
    // overflow is well defined.
    uint32_t x = static_cast<uint32_t>(n) * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        // Uses the top byte because the low bits of such a generator repeat quickly: the lowest 8
        // bits cycle within 256 steps, which would make all 4 KiB blocks alike.
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

TEST(ConnectionReads, LargestFramesAndTheCloseBehindThemArriveIntact) {
    EventService service;  // destroyed last: stops the loop after the connection is gone
    ASSERT_TRUE(service.Start());
    kxtest::FakeFramedDevice device{"127.0.0.13"};
    ASSERT_TRUE(device.Start());
    auto sink = std::make_shared<Sink>();
    Connection conn(&service);
    kxsdk::kxev::TcpObserver observer;
    observer.read = &Sink::Read;
    observer.user = sink;
    conn.set_observer(observer);
    conn.Connect(device.address(), device.port());
    ASSERT_TRUE(conn.is_connect());
    ASSERT_TRUE(device.WaitForAccepted(1, 5s));

    // The largest frame, a small one, then frames of sizes around the read
    // sizes, all in one write; the peer closes right behind the last byte.
    const size_t largest = Connection::kMaxRead - 8;
    std::string sent = kxtest::MakeFrame(Patterned(largest), 2);
    sent += kxtest::MakeFrame("{\"cmd\":\"small\"}");
    for (size_t n : {4088u, 4089u, 65536u, 215000u})
        sent += kxtest::MakeFrame(Patterned(n), 2);
    ASSERT_TRUE(device.Push(sent));
    // Closes while data may still be in transit; the connection must hand over all received bytes
    // before it reports the end.
    device.CloseConnections();
    EXPECT_TRUE(sink->WaitFor(sent));
    EXPECT_TRUE(kxtest::WaitUntil([&] { return !conn.is_connect(); }));
    // Checked again after the close, because bytes delivered twice could still have been appended
    // after the wait had matched.
    std::lock_guard<std::mutex> g(sink->mutex);
    EXPECT_EQ(sink->bytes.size(), sent.size());
}

TEST(EventServiceTest, SecondStartIsRefusedAndStopIsRepeatable) {
    EventService service;
    EXPECT_EQ(service.get_event_base(), nullptr);
    ASSERT_TRUE(service.Start());
    EXPECT_NE(service.get_event_base(), nullptr);
    EXPECT_FALSE(service.Start());
    service.Stop();
    // The base is null whenever the service is not running, and a stopped service can be started
    // again.
    EXPECT_EQ(service.get_event_base(), nullptr);
    service.Stop();
    EXPECT_TRUE(service.Start());
    service.Stop();
}

}  // namespace

// Stopping at once may catch the loop thread before it has entered its loop. The 200 rounds make
// that narrow timing likely to occur; a hang would show as a test that does not finish, not as a
// failed check.
TEST(EventServiceStop, StopRightAfterStartNeverHangs) {
    for (int i = 0; i < 200; ++i) {
        kxsdk::kxev::EventService service;
        ASSERT_TRUE(service.Start());
        service.Stop();
        EXPECT_EQ(service.get_event_base(), nullptr);
    }
}
