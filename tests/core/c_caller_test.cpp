/*
 * Drives the C functions through one whole session against a fake camera on a loopback address,
 * from start and open to close and stop. Between the calls the test changes the camera's answers
 * or pushes a result, then checks what reached the camera and what the C side recorded. The C side
 * keeps its records in static variables that are not reset, so exact counts such as one plate hold
 * for a single walk per process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/settings.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fast_timings.h"
#include "support/wait_until.h"

// The C caller beside this file.
extern "C" {
// These declarations are repeated by hand. C linkage carries no parameter types, so one that
// differs from its definition would still link and then misbehave at run time.
int c_start(void);
long c_open(const char* address, unsigned short http_port, int tcp_port);
int c_check_session(long handle, const char* address, const char* session_id);
int c_watch_plates(long handle);
int c_trigger(long handle);
int c_trigger_ex(long handle);
int c_plates_seen(void);
int c_connected_notices(void);
int c_disconnected_notices(void);
long c_notice_handle(void);
int c_check_plate(long handle, const char* license, int type, const unsigned char* full,
                  unsigned int full_length, const unsigned char* clip, unsigned int clip_length);
int c_stop_watching(long handle);
int c_close(long handle);
void c_stop(void);
}

namespace {

using kxtest::FakeCamera;
using kxtest::FakeCameraOptions;
using kxtest::FakeCameraResults;
using kxtest::HttpReply;
using kxtest::HttpRequestRecord;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

class CCaller : public kxtest::FastTimingsTest {};

TEST_F(CCaller, WalksTheMainRoad) {
    FakeCameraOptions o;
    o.address = "127.0.0.180";
    o.tcp_port = 0;
    FakeCamera camera(o);
    FakeCameraResults results(camera.framed());
    HttpReply ok;
    ok.body = "OK\n";
    camera.http().SetReply("/ivsctrl.php", ok);
    ASSERT_TRUE(camera.Start());

    ASSERT_EQ(c_start(), 0);
    // The ports are read back from the started camera, since the options name no fixed one.
    const long handle = c_open("127.0.0.180", camera.http_port(), camera.tcp_port());
    ASSERT_NE(handle, 0);
    std::string id = camera.LatestCookie();
    // Keeps what follows the '=' of the cookie. Without a '=', npos + 1 wraps to 0 and the whole
    // text stays.
    id = id.substr(id.find('=') + 1);
    EXPECT_EQ(c_check_session(handle, "127.0.0.180", id.c_str()), 0);

    // Watching plates subscribes the camera.
    ASSERT_EQ(c_watch_plates(handle), 0);
    EXPECT_EQ(results.SubscriptionCount(), 1u);

    // A software trigger over HTTP, then one over the command channel.
    ASSERT_EQ(c_trigger(handle), 0);
    auto triggers = camera.RequestsTo("/ivsctrl.php");
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].body, "1:0:");
    EXPECT_EQ(triggers[0].method, "POST");
    ASSERT_EQ(c_trigger_ex(handle), 0);
    EXPECT_TRUE(camera.framed().WaitForFrames("trigger", 1, milliseconds(3000)));

    // The camera answers with a plate and its two images.
    kxtest::PlateJson p;
    p.id = 88;
    p.license = "B77777";
    p.trigger_type = 1;
    // The explicit length of 8 keeps the NUL and the three characters after it. Built from the
    // bare literal, the string would end after "FULL", and a copy that stops at a NUL would go
    // unnoticed.
    const std::string full = std::string("FULL\0IMG", 8);
    const std::string clip = "CL";
    p.full_size = static_cast<long long>(full.size());
    p.clip_size = static_cast<long long>(clip.size());
    ASSERT_TRUE(results.PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p), full, clip)));
    ASSERT_TRUE(WaitUntil([] { return c_plates_seen() == 1; }));
    EXPECT_EQ(
        c_check_plate(handle, "B77777", 1, reinterpret_cast<const unsigned char*>(full.data()),
                      static_cast<unsigned>(full.size()),
                      reinterpret_cast<const unsigned char*>(clip.data()),
                      static_cast<unsigned>(clip.size())),
        0);

    // Clearing the callback sends nothing.
    ASSERT_EQ(c_stop_watching(handle), 0);
    EXPECT_EQ(results.SubscriptionCount(), 1u);

    // A lost and regained link reaches the C notify callback.
    camera.SetNetIpAnswer(500, "");
    // The loss must be reported before the camera recovers, or there would be no regained link to
    // wait for.
    ASSERT_TRUE(WaitUntil([] { return c_disconnected_notices() >= 1; }));
    camera.ClearNetIpAnswer();
    ASSERT_TRUE(WaitUntil([] { return c_connected_notices() >= 1; }, milliseconds(10000)));
    EXPECT_EQ(c_notice_handle(), handle);

    // Counted before both closes: a difference of exactly 1 shows that the refused second close
    // sent no logout.
    const int logouts = camera.LogoutCount();
    EXPECT_EQ(c_close(handle), 0);
    EXPECT_EQ(c_close(handle), -1);
    EXPECT_EQ(camera.LogoutCount(), logouts + 1);
    c_stop();
}

}  // namespace
