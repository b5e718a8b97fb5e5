/*
 * Checks the exported client calls for start-up counting, log-folder detection and, against fake
 * cameras, session handling. KxLPRClient_Setup and KxLPRClient_Cleanup act as a counted pair over
 * two process-wide singletons, the session manager's event loop and the dispatcher, and the
 * start-up tests drive those singletons directly to learn whether they run. Session tests open a
 * handle, change how the camera answers, then compare return codes and notices with the logins and
 * logouts the camera counted. Singletons, working folder and notify callback outlive a test, so
 * the fixtures restore them in TearDown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "common/file_sink.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results_fixture.h"  // DrainWorker
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::SessionManager;
using kxtest::ExportTest;
using kxtest::WaitUntil;

// The dispatcher runs exactly when a second start is refused.
bool DispatcherRunning() {
    // The probe has a side effect: if the dispatcher is stopped, Start succeeds and leaves it
    // running. Use it only where the expected answer is true.
    return !CMultiDispatch::GetInstance()->Start();
}

// TearDown undoes one setup, so a test must leave the count at 1 or 0 when it ends.
class StartupCount : public ::testing::Test {
  protected:
    void TearDown() override {
        KxLPRClient_Cleanup();
        common::test_hook::reset_timings();
    }
};

TEST_F(StartupCount, OnlyTheFirstSetupStartsAndOnlyTheLastCleanupStops) {
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_TRUE(DispatcherRunning());
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    KxLPRClient_Cleanup();  // 3 -> 2
    EXPECT_TRUE(DispatcherRunning());
    KxLPRClient_Cleanup();  // 2 -> 1
    EXPECT_TRUE(DispatcherRunning());
    KxLPRClient_Cleanup();  // 1 -> 0: full teardown
    // A direct start is accepted only when the loop is stopped, so 0 here proves that the third
    // cleanup stopped it. The CleanUp that follows undoes this probe; otherwise the next
    // KxLPRClient_Setup would find the loop running and return -1.
    EXPECT_EQ(SessionManager::instance()->Setup(), 0) << "the event loop was stopped";
    SessionManager::instance()->CleanUp();
    // A start after the teardown starts again.
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_TRUE(DispatcherRunning());
}

TEST_F(StartupCount, CleanupWithoutSetupTearsDownAndLeavesTheCountAtZero) {
    KxLPRClient_Cleanup();
    KxLPRClient_Cleanup();
    // If the two surplus cleanups had taken the count to -2, this setup would reach -1 instead of
    // 1 and the start and stop checked below would not match up.
    ASSERT_EQ(KxLPRClient_Setup(), 0);  // counts from 0 again: a full start
    EXPECT_TRUE(DispatcherRunning());
    KxLPRClient_Cleanup();
    EXPECT_EQ(SessionManager::instance()->Setup(), 0);
    SessionManager::instance()->CleanUp();
}

TEST_F(StartupCount, AFailedFirstSetupLowersTheCountSoTheNextOneTriesAgain) {
    // The event loop already runs: the library's own start of it fails.
    ASSERT_EQ(SessionManager::instance()->Setup(), 0);
    // The count goes 0 -> 1 and back to 0 on failure. Had it stayed at 1, the retry would count to
    // 2 and return 0 without starting anything, which the DispatcherRunning check would show.
    EXPECT_EQ(KxLPRClient_Setup(), -1);
    SessionManager::instance()->CleanUp();
    EXPECT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_TRUE(DispatcherRunning());
}

TEST_F(StartupCount, AFailedDispatcherStartCleansTheRegistryUp) {
    // With the dispatcher already taken by the test, the library's own start of it is refused
    // after the event loop has come up, so the failure path has a loop to stop.
    ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    EXPECT_EQ(KxLPRClient_Setup(), -1);
    EXPECT_EQ(SessionManager::instance()->Setup(), 0) << "the event loop was stopped again";
    SessionManager::instance()->CleanUp();
    // The test's own dispatcher has to go before the retry, or the library's start would be
    // refused a second time.
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    EXPECT_EQ(KxLPRClient_Setup(), 0);
}

// Runs in a scratch folder, so "./log/" is the test's own.
class LogFolder : public ::testing::Test {
  protected:
    // The working folder belongs to the whole process, so the old one is saved for TearDown.
    // mkdtemp replaces the X characters in place, which is why the template is a writable array
    // and not a pointer to a literal.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        old_ = cwd;
        char dir[] = "/tmp/kx_setup_log_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // The order matters: the cleanup closes the log files, the sink singleton gets its flag and
    // path back for later tests, and the process leaves the scratch folder before it is deleted.
    void TearDown() override {
        KxLPRClient_Cleanup();
        FileSinkManage::GetInstance()->SetOutputFlag(false);
        FileSinkManage::GetInstance()->SetFilePath("./");
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Joins the contents of all files in the log folder through the shell, so the test needs no
    // file names. A missing or empty folder gives an empty string because the shell's complaint is
    // discarded. Call it after KxLPRClient_Cleanup, when the files are closed.
    std::string LogText() {
        std::string all;
        std::string cmd = "cat '" + dir_ + "'/log/* 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            all.append(buf, n);
        pclose(p);
        return all;
    }
    std::string old_, dir_;
};

TEST_F(LogFolder, WithoutTheFolderNothingIsWritten) {
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_FALSE(FileSinkManage::GetInstance()->GetOutputFlag());
    KxLPRClient_Cleanup();
    struct stat st;
    // The library must not create the folder itself: its presence is the user's switch for
    // logging.
    EXPECT_NE(stat("log", &st), 0);
}

TEST_F(LogFolder, AWritableFolderSwitchesLoggingOnAndRecordsTheStart) {
    ASSERT_EQ(mkdir("log", 0755), 0);
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_TRUE(FileSinkManage::GetInstance()->GetOutputFlag());
    KxLPRClient_Cleanup();  // closes the files
    EXPECT_NE(LogText().find("KxLPRClient_Setup."), std::string::npos);
}

TEST_F(LogFolder, AFileNamedLogIsNoFolder) {
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // setup looks for it. Existence alone is not enough; the name has to be a folder.
    std::ofstream("log") << "x";
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    EXPECT_FALSE(FileSinkManage::GetInstance()->GetOutputFlag());
}

// ---- Sessions ------------------------------------------------------------------------

struct Notices {
    // Guards the three vectors. Callback appends to all of them under one lock, so index i
    // describes the same notice in each.
    std::mutex mutex;
    std::vector<std::pair<long, int>> got;
    std::vector<std::string> details;
    std::vector<void*> users;
    // The user pointer carries the Notices object back in. A null text is stored as "(null)" so
    // that a test can tell it from an empty one.
    static void Callback(long handle, void* user, KX_LPRC_COMMON_NOTIFY code, const char* text) {
        auto* self = static_cast<Notices*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->got.emplace_back(handle, static_cast<int>(code));
        self->details.push_back(text ? text : "(null)");
        self->users.push_back(user);
    }
    // Takes the lock itself, so a caller that already holds the mutex would deadlock. Tests lock
    // it by hand only after their last Count.
    size_t Count(int code) {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (auto& g : got)
            n += g.second == code;
        return n;
    }
};

class SessionExports : public ExportTest {
  protected:
    // A Notices object is a local of the test body and no longer exists here, so the callback is
    // removed before the base class tears down.
    void TearDown() override {
        KXLPRClient_SetCommonNotifyCallBack(nullptr, nullptr);
        ExportTest::TearDown();
    }
};

TEST_F(SessionExports, UnknownHandlesGiveMinusOne) {
    // The flag and the buffer start with recognisable values, so the checks after the loop show
    // that a failed call writes nothing to its outputs.
    char flag = 7;
    char buffer[32] = "untouched";
    for (long handle : {0L, 1L, 12345L, -1L}) {
        EXPECT_EQ(KxLPRClient_Close(handle), -1);
        EXPECT_EQ(KxLPRClient_IsConnected(handle, &flag), -1);
        EXPECT_EQ(KxLPRClient_GetSesID(handle, buffer, sizeof(buffer)), -1);
        EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, buffer, sizeof(buffer)), -1);
    }
    EXPECT_EQ(flag, 7);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(KxLPRClient_CloseByIP("127.0.0.101"), -1);
    EXPECT_EQ(KxLPRClient_CloseByIP(nullptr), -1);
    // A refused handle or address is reported by the return value alone; the last error stays 0.
    EXPECT_EQ(KxLPRClient_GetLastError(), 0);
}

TEST_F(SessionExports, OpenQueryAndCloseASession) {
    auto camera = Camera("127.0.0.101");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    EXPECT_GT(handle, 0);
    char flag = 7;
    ASSERT_EQ(KxLPRClient_IsConnected(handle, &flag), 0);
    EXPECT_EQ(flag, 1);

    char id[64] = {0};
    ASSERT_EQ(KxLPRClient_GetSesID(handle, id, sizeof(id)), 0);
    // LatestCookie keeps the blank in front of the name, so the expected text needs it as well.
    EXPECT_EQ(" sessionID=" + std::string(id), camera->LatestCookie());

    // The address is 11 bytes: a buffer of 11 is one too small.
    char ip[16];
    memset(ip, 'z', sizeof(ip));
    EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, ip, 11), -1);
    EXPECT_EQ(ip[0], 'z');
    EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, ip, 0), -1);
    EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, ip, -5), -1);
    // Eleven characters plus the terminating NUL: 12 is the smallest size that succeeds.
    ASSERT_EQ(KxLPRClient_GetDeviceIP(handle, ip, 12), 0);
    EXPECT_STREQ(ip, "127.0.0.101");

    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    EXPECT_EQ(camera->LoginCount(), 1);
    // Read straight after Close without waiting, so Close must have sent the logout before it
    // returned.
    EXPECT_EQ(camera->LogoutCount(), 1);
    EXPECT_EQ(KxLPRClient_Close(handle), -1);
    EXPECT_EQ(KxLPRClient_IsConnected(handle, &flag), -1);
}

TEST_F(SessionExports, CloseByAddressTakesTheFirstSessionOfThatAddress) {
    auto camera = Camera("127.0.0.102");
    ASSERT_TRUE(camera);
    const long first = Open(*camera);
    const long second = Open(*camera);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(KxLPRClient_CloseByIP("127.0.0.102"), 0);
    char flag = 0;
    // The first session is the one with the lower handle, whichever Open returned it. One call
    // closes one session, so the higher handle stays connected until the second call, and the
    // third finds none.
    EXPECT_EQ(KxLPRClient_IsConnected(std::min(first, second), &flag), -1);
    EXPECT_EQ(KxLPRClient_IsConnected(std::max(first, second), &flag), 0);
    EXPECT_EQ(KxLPRClient_CloseByIP("127.0.0.102"), 0);
    EXPECT_EQ(KxLPRClient_CloseByIP("127.0.0.102"), -1);
}

// Two threads close one session at the same moment, by handle twice or by
// handle beside by address: the camera sees one logout, and a Close that
// returns 0 returns only once that logout has been sent.
TEST_F(SessionExports, TwoClosesOfOneSessionAtOnceLogItOutOnce) {
    // The overlap of the two closes depends on scheduling, so the race is repeated to make the
    // narrow orderings likely to occur.
    const int kRounds = 100;
    auto camera = Camera("127.0.0.250");
    ASSERT_TRUE(camera);
    const std::string address = camera->address();
    for (bool by_address : {false, true}) {
        SCOPED_TRACE(by_address ? "Close beside CloseByIP" : "two Closes");
        for (int round = 0; round < kRounds; ++round) {
            const long handle = Open(*camera);
            ASSERT_GT(handle, 0);
            const int logouts = camera->LogoutCount();
            // A start gate: each thread adds one and spins until both have arrived, so that the
            // closes begin as close together as possible.
            std::atomic<int> ready{0};
            int result[2] = {-2, -2};
            int seen[2] = {-1, -1};  // logouts at the camera when that Close returned
            // Each thread writes only its own slot of result and seen, and the test reads them
            // after both joins, so the arrays need no lock.
            auto close = [&](int i) {
                ready.fetch_add(1);
                while (ready.load() < 2)
                    std::this_thread::yield();
                result[i] = (i == 1 && by_address) ? KxLPRClient_CloseByIP(address.c_str())
                                                   : KxLPRClient_Close(handle);
                seen[i] = camera->LogoutCount();
            };
            std::thread first(close, 0), second(close, 1);
            first.join();
            second.join();
            EXPECT_EQ(camera->LogoutCount(), logouts + 1) << "round " << round;
            // The later one may find the session gone already: -1.
            EXPECT_TRUE(result[0] == 0 || result[1] == 0) << "round " << round;
            // Both closes may return 0, but then each must have seen the one logout already at the
            // camera. A loser that returns -1 makes no such promise, so its count is not checked.
            for (int i = 0; i < 2; ++i) {
                if (result[i] == 0)
                    EXPECT_EQ(seen[i], logouts + 1) << "round " << round << ", Close " << i;
                else
                    EXPECT_EQ(result[i], -1) << "round " << round << ", Close " << i;
            }
            char flag = 0;
            EXPECT_EQ(KxLPRClient_IsConnected(handle, &flag), -1);
        }
    }
    // One login per round over two passes, 200 in all: no close may trigger a relogin.
    EXPECT_EQ(camera->LoginCount(), 2 * kRounds);
}

TEST_F(SessionExports, LinkChangesReachTheCommonNotifyCallback) {
    Notices notices;
    EXPECT_EQ(KXLPRClient_SetCommonNotifyCallBack(&Notices::Callback, &notices), 0);
    auto camera = Camera("127.0.0.103");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);

    // The camera stops answering its keep-alive: notice 4, the flag reads 0.
    camera->SetNetIpAnswer(500, "");
    // The notice and the flag are awaited separately, so the test does not depend on which of the
    // two changes first.
    ASSERT_TRUE(WaitUntil([&] { return notices.Count(4) >= 1; }));
    char flag = 7;
    ASSERT_TRUE(
        WaitUntil([&] { return KxLPRClient_IsConnected(handle, &flag) == 0 && flag == 0; }));
    // A disconnected session refuses the forwarding calls.
    EXPECT_EQ(KxLPRClient_ForceTrigger(handle), -1);
    EXPECT_EQ(KxLPRClient_ReloadDrawRules(handle), -1);
    // It answers again: notice 3.
    camera->ClearNetIpAnswer();
    ASSERT_TRUE(WaitUntil([&] { return notices.Count(3) >= 1; }, std::chrono::seconds(10)));
    ASSERT_TRUE(
        WaitUntil([&] { return KxLPRClient_IsConnected(handle, &flag) == 0 && flag == 1; }));

    // Held for the whole loop because the callback could still append while the vectors are read.
    std::lock_guard<std::mutex> lock(notices.mutex);
    for (size_t i = 0; i < notices.got.size(); ++i) {
        EXPECT_EQ(notices.got[i].first, handle);
        // The text arrives as an empty string, not as null, which would have been stored as
        // "(null)".
        EXPECT_EQ(notices.details[i], "");
        EXPECT_EQ(notices.users[i], &notices);
    }
}

TEST_F(SessionExports, WithoutACallbackNoticesAreDropped) {
    Notices cleared, later;
    EXPECT_EQ(SetCommonNotifyCallBack(&Notices::Callback, &cleared), 0);
    // Removing the callback before the session opens means that the disconnect notice below has no
    // receiver.
    EXPECT_EQ(SetCommonNotifyCallBack(nullptr, nullptr), 0);
    auto camera = Camera("127.0.0.104");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    camera->SetNetIpAnswer(500, "");
    char flag = 7;
    ASSERT_TRUE(
        WaitUntil([&] { return KxLPRClient_IsConnected(handle, &flag) == 0 && flag == 0; }));
    // The callback is read when a notice is delivered: the next one goes to the new one.
    EXPECT_EQ(SetCommonNotifyCallBack(&Notices::Callback, &later), 0);
    camera->ClearNetIpAnswer();
    ASSERT_TRUE(WaitUntil([&] { return later.Count(3) >= 1; }, std::chrono::seconds(10)));
    std::lock_guard<std::mutex> lock(cleared.mutex);
    EXPECT_TRUE(cleared.got.empty());
}

// Lists the cookie of each logout request in the order the camera received them. The added blank
// makes the entries comparable with LatestCookie.
std::vector<std::string> LogoutCookies(const kxtest::FakeCamera& camera) {
    std::vector<std::string> cookies;
    for (const auto& r : camera.RequestsTo("/logout.php"))
        cookies.push_back(" " + r.Header("Cookie"));
    return cookies;
}

TEST_F(SessionExports, CloseDuringAReloginLeavesNoLoginOnTheCamera) {
    auto camera = Camera("127.0.0.248");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    // The camera forgets the session; the relogin's login is taken, not answered.
    camera->SetLoginsHeld(true);
    camera->ForgetSessions();
    ASSERT_TRUE(camera->http().WaitHeld(1, 5000));
    // The held login already counts although it has no answer, so the camera may own a session
    // whose id the client has not yet received.
    ASSERT_EQ(camera->LoginCount(), 2);
    camera->CallWhileLoginsHeld(std::chrono::milliseconds(300),
                                [&] { EXPECT_EQ(KxLPRClient_Close(handle), 0); });
    // Every login is logged out once Close has returned, the relogin's last.
    EXPECT_EQ(camera->LogoutCount(), 2);
    const auto cookies = LogoutCookies(*camera);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[1], camera->LatestCookie());
    // A full cleanup afterwards must change neither count, which shows that Close left no relogin
    // or logout pending.
    KxLPRClient_Cleanup();
    EXPECT_EQ(camera->LoginCount(), 2);
    EXPECT_EQ(camera->LogoutCount(), 2);
}

TEST_F(SessionExports, CloseAfterAReloginNoTickHasSeenLogsItOutAndNoticesNothingMore) {
    Notices notices;
    ASSERT_EQ(KXLPRClient_SetCommonNotifyCallBack(&Notices::Callback, &notices), 0);
    auto camera = Camera("127.0.0.249");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    // A weak pointer lets the test see when the session is destroyed without keeping it alive.
    std::weak_ptr<kxsdk::session::BaseDevice> session =
        SessionManager::instance()->get_session(handle);
    char id[64] = {0};
    ASSERT_EQ(KxLPRClient_GetSesID(handle, id, sizeof(id)), 0);
    const std::string first = " sessionID=" + std::string(id);
    // The session is lost and logged in again; every tick after the relogin's
    // login gets an "OK" that the camera holds.
    kxtest::FakeCamera& c = *camera;
    // Until the second login the keep-alive gets 401, which makes the client log in again. From
    // then on answers are held, so no tick can complete and report the link as restored.
    camera->http().SetHandler("/vb.htm?getnetip", [&c](const kxtest::HttpRequestRecord&) {
        kxtest::HttpReply reply;
        if (c.LoginCount() >= 2) {
            reply.body = "OK\n";
            reply.hold = true;
        } else {
            reply.status = 401;
        }
        return reply;
    });
    ASSERT_TRUE(camera->http().WaitHeld(1, 5000));
    // The client's session id matching the camera's newest cookie means that the relogin has been
    // taken over by the session.
    ASSERT_TRUE(WaitUntil([&] {
        return KxLPRClient_GetSesID(handle, id, sizeof(id)) == 0 &&
               " sessionID=" + std::string(id) == c.LatestCookie();
    }));
    char flag = 7;
    ASSERT_EQ(KxLPRClient_IsConnected(handle, &flag), 0);
    // A finished relogin does not count as connected yet; the flag waits for a keep-alive that
    // succeeds.
    EXPECT_EQ(flag, 0);

    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    // The relogin logged the first login out, Close the relogin's.
    EXPECT_EQ(LogoutCookies(c), (std::vector<std::string>{first, c.LatestCookie()}));
    EXPECT_EQ(c.LoginCount(), 2);
    // The held "OK" comes after Close: no notice follows.
    camera->http().ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&] { return session.expired(); }));
    // Waits for the notice worker to work off its queue, so the counts below cannot miss a late
    // notice.
    ASSERT_NE(kxtest::DrainWorker(kNoticeWorker), std::thread::id());
    EXPECT_EQ(notices.Count(4), 1u);
    EXPECT_EQ(notices.Count(3), 0u);
}

TEST_F(SessionExports, CleanupDropsEverySession) {
    auto camera = Camera("127.0.0.105");
    ASSERT_TRUE(camera);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    KxLPRClient_Cleanup();
    // Dropped, not logged out: the camera keeps that login until it times it out.
    EXPECT_EQ(camera->LoginCount(), 1);
    EXPECT_EQ(camera->LogoutCount(), 0);
    ASSERT_EQ(KxLPRClient_Setup(), 0);
    char flag = 0;
    // A new setup does not revive handles from before the cleanup.
    EXPECT_EQ(KxLPRClient_IsConnected(handle, &flag), -1);
}

}  // namespace
