/*
 * Runs a firmware upload against a scripted HTTP device on the loopback interface and checks what
 * the caller can observe of it. Start hands the work to an upload thread, so the tests poll the
 * state or the running flag and read error, progress and response code only after the end shows.
 * The fixture supplies the device, a small firmware file and, on request, a huge one. Held
 * replies, a stalling peer and a fault gate pin the upload in one phase, so that stop, a second
 * start or destruction hits exactly that phase. The last tests call the libcurl callbacks
 * directly, without a transfer.
 */
#include "http/kx_update_http.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/settings.h"
#include "support/fake_http_device.h"
#include "support/fault_point_gate.h"
#include "support/stalling_tcp_server.h"
#include "support/wait_until.h"

namespace {

using kxtest::FakeHttpDevice;
using kxtest::HttpReply;

const char* const kDeviceIp = "127.0.0.61";
const char* const kUpdatePath = "/cgi-bin/update.cgi";

// Polls a condition of the upload thread until it holds or the deadline passes.
bool Eventually(const std::function<bool()>& cond, int timeout_ms = 10000) {
    // The steady clock does not jump when the wall clock is set, so the deadline stays a true
    // duration.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        // Checked only after the condition has failed, so the condition is tried at least once
        // even with a time-out of 0.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Two states are final. INCOMPLETE is what the tests see for an unreadable file or an accepted
// stop; ENDED covers an answer from the device as well as a failed or timed-out request, and the
// error code tells those apart.
bool Ended(const KxUpdateHttp& u) {
    const int s = u.GetUpdateState();
    return s == UPDATE_STATE_INCOMPLETE || s == UPDATE_STATE_ENDED;
}

class KxUpdateHttpTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        // Port 0 lets the system choose a free port, which is why the tests ask device_.port()
        // instead of using a constant.
        ASSERT_TRUE(device_.Start(kDeviceIp, 0));
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/kxtest-upload-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        file_ = dir_ + "/firmware.bin";
        // The explicit length keeps the zero byte in the middle, where a plain C string would end.
        // It counts 4 letters, 3 control bytes, 7 letters and the literal's closing zero: 15
        // bytes, so the content also ends in a zero.
        content_ = std::string("KXFW\0\x01\x02payload", 15);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before an upload opens it.
        std::ofstream(file_, std::ios::binary) << content_;
    }
    void TearDown() override {
        device_.Stop();
        // The timings are shared by the whole process; without the reset, a shortened time-out
        // would leak into later tests.
        common::test_hook::reset_timings();
        ::unlink(file_.c_str());
        ::unlink((dir_ + "/big.bin").c_str());
        ::rmdir(dir_.c_str());
    }
    void Answer(int status, const std::string& body) {
        HttpReply r;
        r.status = status;
        r.body = body;
        device_.SetReply(kUpdatePath, r);
    }
    // The cookie is passed with a leading space, and the success test expects the header to arrive
    // as "sid=5" without it.
    bool StartUpload(KxUpdateHttp& u, const std::string& file) {
        return u.Start(kDeviceIp, device_.port(), kUpdatePath, " sid=5", file.c_str());
    }
    // Gives 64 MiB (64 << 20 = 67108864 bytes), so that the transfer is still under way when a
    // test stops or destroys the upload. TearDown removes the file.
    std::string BigFile() {
        const std::string path = dir_ + "/big.bin";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 64 << 20), 0);  // sparse: quick to make, slow to send
        ::close(fd);
        return path;
    }

    FakeHttpDevice device_;
    std::string dir_;
    std::string file_;
    std::string content_;
};

TEST_F(KxUpdateHttpTest, SuccessfulUploadSendsOneFilePart) {
    Answer(200, "All update success");
    KxUpdateHttp u;
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_NOT_STARTED);
    EXPECT_EQ(u.GetProgress(), 0);
    ASSERT_TRUE(StartUpload(u, file_));
    // Once a final state shows, the error, progress and response code must already be in place, as
    // they are read without further waiting.
    ASSERT_TRUE(Eventually([&] { return Ended(u); }));
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_ENDED);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_SUCCESS);
    EXPECT_EQ(u.GetProgress(), 100);
    long status = 0;
    u.GetResponseCode(&status);
    EXPECT_EQ(status, 200);

    const auto requests = device_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, kUpdatePath);
    EXPECT_EQ(r.Header("Cookie"), "sid=5");
    // libcurl can add "Expect: 100-continue" to larger posts and then wait for the server's
    // go-ahead before it sends the body; the upload must not do that.
    EXPECT_FALSE(r.HasHeader("Expect"));
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].name, "file");
    EXPECT_EQ(r.parts[0].filename, "firmware.bin");
    // Compares whole strings including their lengths, so a part cut at the embedded zero byte
    // would fail.
    EXPECT_EQ(r.parts[0].data, content_);
}

TEST_F(KxUpdateHttpTest, AnswerTable) {
    struct Case {
        int status;
        std::string body;
        int state;
        int error;
    };
    // The status is judged before the text: 404 fails even with the success phrase. With 200, the
    // success phrase wins over the format phrase when both occur. The phrase has 18 characters, so
    // after 4077 spaces it ends exactly at byte 4095 and counts, while after 4095 spaces it lies
    // wholly outside.
    const Case cases[] = {
        {200, "All update success", UPDATE_STATE_ENDED, UPDATE_ERROR_SUCCESS},
        {200, "Unkown file format ... All update success", UPDATE_STATE_ENDED,
         UPDATE_ERROR_SUCCESS},
        {200, "Unkown file format", UPDATE_STATE_ENDED, UPDATE_ERROR_UNKNOWN_FORMAT},
        {200, "busy", UPDATE_STATE_ENDED, UPDATE_ERROR_OTHER_ANSWER},
        {200, "", UPDATE_STATE_ENDED, UPDATE_ERROR_OTHER_ANSWER},
        // Only the first 4095 bytes of the answer count.
        {200, std::string(4095, ' ') + "All update success", UPDATE_STATE_ENDED,
         UPDATE_ERROR_OTHER_ANSWER},
        {200, std::string(4077, ' ') + "All update success", UPDATE_STATE_ENDED,
         UPDATE_ERROR_SUCCESS},
        {404, "All update success", UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED},
        {500, "", UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED},
    };
    KxUpdateHttp u;  // one object, started again for every case
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 40));
        Answer(c.status, c.body);
        ASSERT_TRUE(StartUpload(u, file_));
        // Relies on the flag being up when Start returns; otherwise the wait would end at once and
        // the checks would read the previous case's result.
        ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }));
        EXPECT_EQ(u.GetUpdateState(), c.state);
        EXPECT_EQ(u.GetUpdateError(), c.error);
        long status = 0;
        u.GetResponseCode(&status);
        EXPECT_EQ(status, c.status);
    }
}

// The caller that sees the end may start the next upload at once: the first try
// is taken, whichever way the last one ended.
TEST_F(KxUpdateHttpTest, StartRightAfterTheEndIsShownIsTaken) {
    struct Case {
        const char* name;
        std::string file;
        int status;
        int state;
        int error;
    };
    // The unreadable file sits between two good uploads, so a start is tried after a success,
    // after a refusal by the device and after a local failure.
    const Case cases[] = {
        {"success", file_, 200, UPDATE_STATE_ENDED, UPDATE_ERROR_SUCCESS},
        {"refused", file_, 500, UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED},
        {"unreadable", dir_ + "/missing.bin", 200, UPDATE_STATE_INCOMPLETE, UPDATE_ERROR_FILE_READ},
        {"success again", file_, 200, UPDATE_STATE_ENDED, UPDATE_ERROR_SUCCESS},
    };
    KxUpdateHttp u;
    for (const auto& c : cases) {
        Answer(c.status, "All update success");
        // Start must also clear the previous final state before it returns, or the wait below
        // would be satisfied by the last case.
        ASSERT_TRUE(StartUpload(u, c.file)) << c.name;
        // Looked at without a pause, so a start refused just after the end shows.
        ASSERT_TRUE(kxtest::WaitUntil([&] { return Ended(u); }, std::chrono::milliseconds(5000),
                                      std::chrono::milliseconds(0)))
            << c.name;
        EXPECT_EQ(u.GetUpdateState(), c.state) << c.name;
        EXPECT_EQ(u.GetUpdateError(), c.error) << c.name;
    }
    // Four uploads ran, but the one with the missing file never reached the device.
    EXPECT_EQ(device_.RequestCount(), 3u);
}

TEST_F(KxUpdateHttpTest, UnreadableFileSendsNothing) {
    KxUpdateHttp u;
    // The second entry is a directory: it exists, and on Linux it can even be opened for reading,
    // but reading from it fails. Testing for existence would therefore not be enough.
    for (const std::string& file : {dir_ + "/missing.bin", dir_}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(StartUpload(u, file));
        ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }));
        EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_INCOMPLETE);
        EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_FILE_READ);
    }
    EXPECT_EQ(device_.RequestCount(), 0u);
}

TEST_F(KxUpdateHttpTest, BadTargetEndsAsFailureWithoutRequest) {
    // One slash and 512 letters make a path of 513 characters. The string is a named local because
    // the table keeps only a pointer into it.
    const std::string long_path = "/" + std::string(512, 'a');
    struct Case {
        const char* host;
        const char* path;
        const char* cookie;
    };
    // Each row spoils one thing: a slash in the host, a path without its leading slash, a space in
    // the path, an overlong path, and a line break in the cookie that would otherwise begin a
    // header of its own.
    const Case cases[] = {
        {"127.0.0.61/x", kUpdatePath, ""},
        {kDeviceIp, "cgi-bin/update.cgi", ""},
        {kDeviceIp, "/a b", ""},
        {kDeviceIp, long_path.c_str(), ""},
        {kDeviceIp, kUpdatePath, " sid=1\r\nX: y"},
    };
    KxUpdateHttp u;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::string(c.path).substr(0, 30));
        // A malformed target is still accepted by Start and reported later through state and
        // error; only null pointers, tried at the end, are refused directly.
        ASSERT_TRUE(u.Start(c.host, device_.port(), c.path, c.cookie, file_.c_str()));
        ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }));
        EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_ENDED);
        EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_FAILED);
    }
    EXPECT_EQ(device_.RequestCount(), 0u);
    EXPECT_FALSE(u.Start(nullptr, device_.port(), kUpdatePath, "", file_.c_str()));
    EXPECT_FALSE(u.Start(kDeviceIp, device_.port(), nullptr, "", file_.c_str()));
    EXPECT_FALSE(u.Start(kDeviceIp, device_.port(), kUpdatePath, "", nullptr));
}

TEST_F(KxUpdateHttpTest, ConnectionClosedWithoutAnswerIsAFailure) {
    HttpReply drop;
    drop.close_without_answer = true;
    device_.SetReply(kUpdatePath, drop);
    KxUpdateHttp u;
    ASSERT_TRUE(StartUpload(u, file_));
    ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }));
    // A dropped connection counts as ENDED with an error, not as INCOMPLETE, although no answer
    // came.
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_ENDED);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_FAILED);
}

TEST_F(KxUpdateHttpTest, SilentDeviceTimesOutAfterTheFileWasSent) {
    // Set before the start so that the upload runs with the short limit from its beginning.
    common::test_hook::mutable_timings().upload_timeout_ms = 300;
    HttpReply held;
    held.hold = true;
    device_.SetReply(kUpdatePath, held);
    KxUpdateHttp u;
    ASSERT_TRUE(StartUpload(u, file_));
    ASSERT_TRUE(device_.WaitHeld(1, 5000));
    // Accepts a final state as well, because the 300 ms limit may pass before the polling catches
    // SENT.
    ASSERT_TRUE(Eventually([&] { return Ended(u) || u.GetUpdateState() == UPDATE_STATE_SENT; }));
    ASSERT_TRUE(Eventually([&] { return Ended(u); }));
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_ENDED);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_TIMEOUT);
    // Sending the file accounts for the first half of the progress; without an answer it stays
    // there.
    EXPECT_EQ(u.GetProgress(), 50);
    device_.ReleaseHeld();
}

TEST_F(KxUpdateHttpTest, StopAfterTheFileWasSentHasNoEffect) {
    HttpReply held;
    held.hold = true;
    held.body = "All update success";
    device_.SetReply(kUpdatePath, held);
    KxUpdateHttp u;
    ASSERT_TRUE(StartUpload(u, file_));
    ASSERT_TRUE(device_.WaitHeld(1, 5000));
    ASSERT_TRUE(Eventually([&] { return u.GetUpdateState() == UPDATE_STATE_SENT; }));
    EXPECT_EQ(u.GetProgress(), 50);
    // Once the file is out, the device may already be applying it, so stop reports false and the
    // upload runs on to its answer.
    EXPECT_FALSE(u.stop());
    // A second upload is refused while this one runs (a start let in would wait
    // for the held answer).
    bool started = true;
    ASSERT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { started = StartUpload(u, file_); },
        [&] { device_.ReleaseHeld(); }));
    EXPECT_FALSE(started);
    EXPECT_TRUE(u.GetOpertorFlag());
    device_.ReleaseHeld();
    ASSERT_TRUE(Eventually([&] { return Ended(u); }));
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_ENDED);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_SUCCESS);
    // Still one request: the refused start sent nothing and did not disturb the running upload.
    EXPECT_EQ(device_.RequestCount(), 1u);
    // Ended: stop has nothing to stop, and a new upload may start.
    EXPECT_FALSE(u.stop());
    held.hold = false;
    held.body = "Unkown file format";
    device_.SetReply(kUpdatePath, held);
    ASSERT_TRUE(StartUpload(u, file_));
    ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }));
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(device_.RequestCount(), 2u);
}

TEST_F(KxUpdateHttpTest, StopDuringTheUploadAborts) {
    kxtest::StallingTcpServer peer;
    // Declared before the upload and so destroyed after it; the peer outlives the transfer that
    // uses it.
    ASSERT_TRUE(peer.Start(kDeviceIp, 0));
    KxUpdateHttp u;
    // The path string is a temporary that dies at the end of this statement, so the upload thread
    // cannot rely on the pointer after Start returns.
    ASSERT_TRUE(u.Start(kDeviceIp, peer.port(), kUpdatePath, "", BigFile().c_str()));
    ASSERT_TRUE(Eventually([&] { return peer.Accepted() == 1; }));
    // An accepted connection alone does not prove that sending has begun; waiting for UPLOADING
    // puts the stop in the middle of the transfer.
    ASSERT_TRUE(Eventually([&] { return u.GetUpdateState() == UPDATE_STATE_UPLOADING; }));
    EXPECT_TRUE(u.stop());
    ASSERT_TRUE(Eventually([&] { return Ended(u); }));
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_INCOMPLETE);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_STOPPED);
    EXPECT_LT(u.GetProgress(), 50);
}

// A stop between the start and the upload thread's first step is taken: the
// upload ends stopped, and no request reaches the device.
TEST_F(KxUpdateHttpTest, StopBeforeTheFirstStepIsAccepted) {
    Answer(200, "All update success");
    KxUpdateHttp u;
    // Declared after the upload it holds: opened before the upload goes.
    kxtest::FaultPointGate hold("update_http.upload");
    ASSERT_TRUE(StartUpload(u, file_));
    ASSERT_TRUE(hold.WaitArrived(1, std::chrono::milliseconds(5000)));
    // The state still reads NOT_STARTED although Start has succeeded, so only the running flag
    // tells a pending upload from an idle object.
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_NOT_STARTED);
    EXPECT_TRUE(u.GetOpertorFlag());
    EXPECT_TRUE(u.stop());
    hold.Open();
    ASSERT_TRUE(Eventually([&] { return !u.GetOpertorFlag(); }, 5000));
    EXPECT_EQ(u.GetUpdateState(), UPDATE_STATE_INCOMPLETE);
    EXPECT_EQ(u.GetUpdateError(), UPDATE_ERROR_STOPPED);
    EXPECT_EQ(device_.RequestCount(), 0u);
}

TEST_F(KxUpdateHttpTest, DestroyWhileUploading) {
    kxtest::StallingTcpServer peer;
    ASSERT_TRUE(peer.Start(kDeviceIp, 0));
    // Held by pointer so that the destructor can be run, and timed, at a chosen moment.
    auto u = std::make_unique<KxUpdateHttp>();
    ASSERT_TRUE(u->Start(kDeviceIp, peer.port(), kUpdatePath, "", BigFile().c_str()));
    ASSERT_TRUE(Eventually([&] { return peer.Accepted() == 1; }));
    ASSERT_TRUE(Eventually([&] { return u->GetUpdateState() == UPDATE_STATE_UPLOADING; }));
    // Destruction aborts the stalled transfer and joins at once, long before the
    // upload's own time-out would end it.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { u.reset(); }, [&] { peer.Stop(); }));
}

TEST_F(KxUpdateHttpTest, DestroyWhileAwaitingTheAnswer) {
    HttpReply held;
    held.hold = true;
    device_.SetReply(kUpdatePath, held);
    auto u = std::make_unique<KxUpdateHttp>();
    ASSERT_TRUE(StartUpload(*u, file_));
    ASSERT_TRUE(device_.WaitHeld(1, 5000));
    // The stop request alone would not end this state.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { u.reset(); }, [&] { device_.ReleaseHeld(); }));
    // Released here as well, so that no reply is still held when TearDown stops the device.
    device_.ReleaseHeld();
}

TEST(KxUpdateHttpProgress, Rule) {
    struct Case {
        curl_off_t ultotal, ulnow, dlnow;
        int progress;
        int state;
    };
    // Sending fills the first 50 points, rounded down: 37 of 100 gives 18.5, shown as 18, and 99
    // gives 49. A total of 0 must give 0 and not divide. The first answer byte lifts progress to
    // 100, but the state stays SENT, as the end is not decided here. The rows share one object, so
    // their order matters.
    const Case cases[] = {
        {0, 0, 0, 0, UPDATE_STATE_NOT_STARTED},     {100, 37, 0, 18, UPDATE_STATE_NOT_STARTED},
        {100, 99, 0, 49, UPDATE_STATE_NOT_STARTED}, {100, 100, 0, 50, UPDATE_STATE_SENT},
        {100, 100, 1, 100, UPDATE_STATE_SENT},
    };
    KxUpdateHttp u;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ultotal) + " " + std::to_string(c.ulnow));
        // libcurl passes download figures before upload figures, unlike the table's order. A
        // return of 0 lets the transfer go on; other values can abort it.
        EXPECT_EQ(update_progress_callback(&u, 0, c.dlnow, c.ultotal, c.ulnow), 0);
        EXPECT_EQ(u.GetProgress(), c.progress);
        EXPECT_EQ(u.GetUpdateState(), c.state);
    }
    EXPECT_EQ(update_progress_callback(nullptr, 0, 0, 100, 50), 0);
}

TEST(KxUpdateHttpSinks, AppendAndCount) {
    char data[] = "abcdef";
    // The sinks must return size times count, here 2 * 3 = 6, even without a target object,
    // because libcurl treats a smaller number as a write error and ends the transfer.
    EXPECT_EQ(writeBody(data, 2, 3, nullptr), 6u);
    EXPECT_EQ(writeHeader(data, 3, 2, nullptr), 6u);
    KxUpdateHttp u;
    EXPECT_EQ(writeBody(data, 1, 6, &u), 6u);
    EXPECT_EQ(writeHeader(data, 1, 6, &u), 6u);
    EXPECT_NE(u.GetCurlHandler(), nullptr);
    EXPECT_FALSE(u.GetOpertorFlag());
    EXPECT_FALSE(u.stop());
}

}  // namespace
