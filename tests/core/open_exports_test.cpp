/*
 * Drives the exported client calls that probe a device, change its network parameters and open
 * sessions, against fake devices on loopback addresses. The probe tests set a canned HTTP reply
 * first, call an export, then compare the return code and the out-parameters with marker values to
 * see what was written. The network test listens to the multicast group and compares the raw
 * datagram. The opening tests start a fake camera, and for cloud opens a fake port lookup as well,
 * then fetch the session behind the returned handle and check what was chosen for it. Timings and
 * switches are process-wide hooks, so tests that change them reset them afterwards.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "session/base_device.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/wait_until.h"
#include "support/fake_cloud.h"
#include "support/fake_http_device.h"
#include "support/net_namespace.h"

namespace {

using kxtest::ExportTest;
using kxtest::FakeHttpDevice;
using kxtest::HttpReply;

HttpReply Reply(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// A complete reply value: MAC, serial as two hex words, and a number, then after the lone dot
// seven bytes, four bytes and the board type. The later groups are hex: 0a reads as 10 and
// 00000014 as 20.
const char kFull[] =
    "00:11:22:33:44:55^1a2b3c4d-5e6f7081^03^.^01.02.03.04.05.06.07^08.09.0a.01^00000014";

// Out-parameters filled with markers no reply here produces, so a test can tell "not written" from
// "written". The two text buffers end in a zero at index 23, which keeps them valid strings even
// when the export leaves them alone.
struct ProbeOut {
    int state = -9;
    char mac[24];
    char serial[24];
    int value = -9;
    _KX_FS_INFO_EX info;
    ProbeOut() {
        memset(mac, 'm', sizeof(mac));
        mac[23] = 0;
        memset(serial, 's', sizeof(serial));
        serial[23] = 0;
        // Each byte becomes 0x5A, so an untouched four-byte integer in the structure reads
        // 0x5A5A5A5A; the failure table below compares the board type with that.
        memset(&info, 0x5A, sizeof(info));
    }
};

// Runs the exports that need no session, which take an address and port, against one fake HTTP
// device per test.
class Probe : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before any request goes out, and undone in TearDown, because the hook outlives the
        // fixture and would change the time-outs of later tests.
        common::test_hook::mutable_timings().http_timeout_ms = 1500;
        ASSERT_TRUE(http_.Start("127.0.0.110"));
    }
    void TearDown() override {
        http_.Stop();
        common::test_hook::reset_timings();
    }
    // The reply must be registered before the export runs, since the export sends its request and
    // parses the answer within the call. The return code is the export's own; everything else
    // comes back through out.
    int Run(const HttpReply& reply, ProbeOut& out) {
        http_.SetReply("/vb.htm?gethwinfo", reply);
        return KxLPRClient_GetHwInfoEx("127.0.0.110", http_.port(), &out.state, out.mac, out.serial,
                                       &out.value, &out.info);
    }
    FakeHttpDevice http_;
};

TEST_F(Probe, ReadsTheBasicAndTheExtendedPart) {
    // The OK line may stand before or after the value, and lines may end in CR LF; all three forms
    // must give the same result. The %s is filled from kFull by the snprintf below.
    for (const char* body : {"OK\ngethwinfo=%s\n", "gethwinfo=%s\nOK\n", "OK\r\ngethwinfo=%s\n"}) {
        char text[256];
        snprintf(text, sizeof(text), body, kFull);
        ProbeOut out;
        ASSERT_EQ(Run(Reply(200, text), out), 0) << body;
        EXPECT_STREQ(out.mac, "00:11:22:33:44:55");
        EXPECT_STREQ(out.serial, "1a2b3c4d-5e6f7081");
        EXPECT_EQ(out.value, 3);
        // State 2 means that reading reached the extended part. It does not prove success alone:
        // the short extension in the failure table also ends at 2, but returns -1.
        EXPECT_EQ(out.state, 2);
        // The eleven bytes of both groups in reply order: the first seven belong in oemInfo, the
        // last four in extInfo. The fourth group byte from the end, 08, is therefore extInfo[0].
        const uint8_t expect[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
        EXPECT_EQ(memcmp(out.info.oemInfo, expect, 7), 0);
        EXPECT_EQ(memcmp(out.info.extInfo, expect + 7, 4), 0);
        EXPECT_EQ(out.info.boardType, 20);
        EXPECT_EQ(out.info.reserved, 0x5A) << "byte 0 is not written";
    }
}

// The tabs and blanks stand between the seventh byte and the caret. If they stopped the parser,
// the last byte of the second group and the board type behind it would keep their 0x5A filling.
TEST_F(Probe, WhiteSpaceBeforeTheSecondGroupIsSkipped) {
    ProbeOut out;
    ASSERT_EQ(Run(Reply(200,
                        "OK\ngethwinfo=00:11:22:33:44:55^1a2b3c4d-5e6f7081^03^.^"
                        "01.02.03.04.05.06.07\t\t  \t ^08.09.0a.01^00000014\n"),
                  out),
              0);
    EXPECT_EQ(out.info.boardType, 20);
    EXPECT_EQ(out.info.extInfo[3], 1);
}

TEST_F(Probe, FailuresAndHowFarTheReplyWasRead) {
    struct Case {
        const char* name;
        HttpReply reply;
        int result;
        int state;       // -9: untouched
        bool basic;      // MAC, serial and value written
        int board_type;  // 0x5A5A5A5A: untouched
    };
    const int untouched = 0x5A5A5A5A;
    // A 404 returns 0 with board type 0, whatever its body says, and leaves the state alone. For
    // the other rows the state tells how far reading got: untouched without a 200 and an OK line,
    // 0 without a name=value line, 1 once a value is found, 2 once the extension is reached. The
    // basic part is written as a whole or not at all: "short basic" holds a valid MAC, yet none is
    // stored, while "no extension" fails after MAC, serial and value are stored.
    const Case cases[] = {
        {"404", Reply(404, ""), 0, -9, false, 0},
        {"404 with OK", Reply(404, "OK\ngethwinfo=x\n"), 0, -9, false, 0},
        {"500", Reply(500, std::string("OK\ngethwinfo=") + kFull + "\n"), -1, -9, false, untouched},
        {"no OK", Reply(200, std::string("gethwinfo=") + kFull + "\n"), -1, -9, false, untouched},
        {"notwrite", Reply(200, "OK\nnotwrite\n"), -1, 0, false, untouched},
        {"two values", Reply(200, "OK\na=1\nb=2\n"), -1, 1, false, untouched},
        {"short basic", Reply(200, "OK\ngethwinfo=00:11:22:33:44:55^1a-2b\n"), -1, 1, false,
         untouched},
        {"no extension", Reply(200, "OK\ngethwinfo=00:11:22:33:44:55^1a2b3c4d-5e6f7081^03\n"), -1,
         1, true, untouched},
        {"short extension",
         Reply(
             200,
             "OK\ngethwinfo=00:11:22:33:44:55^1a2b3c4d-5e6f7081^03^.^01.02.03.04.05.06.07^08.09\n"),
         -1, 2, true, untouched},
    };
    for (const auto& c : cases) {
        // A fresh set for each row, so that values written by one case cannot pass for those of
        // the next.
        ProbeOut out;
        EXPECT_EQ(Run(c.reply, out), c.result) << c.name;
        EXPECT_EQ(out.state, c.state) << c.name;
        EXPECT_EQ(out.info.boardType, c.board_type) << c.name;
        if (c.basic) {
            EXPECT_STREQ(out.mac, "00:11:22:33:44:55") << c.name;
            EXPECT_STREQ(out.serial, "1a2b3c4d-5e6f7081") << c.name;
            EXPECT_EQ(out.value, 3) << c.name;
        } else {
            // The first character is enough here: a written MAC would begin with 0, not m.
            EXPECT_EQ(out.mac[0], 'm') << c.name;
            EXPECT_EQ(out.value, -9) << c.name;
        }
    }
}

TEST_F(Probe, NoDeviceAndNullOutputs) {
    ProbeOut out;
    EXPECT_EQ(KxLPRClient_GetHwInfoEx("127.0.0.111", 1, &out.state, out.mac, out.serial, &out.value,
                                      &out.info),
              -1);
    EXPECT_EQ(KxLPRClient_GetHwInfoEx(nullptr, http_.port(), &out.state, out.mac, out.serial,
                                      &out.value, &out.info),
              -1);
    EXPECT_EQ(KxLPRClient_GetHwInfoEx("127.0.0.110", http_.port(), &out.state, nullptr, out.serial,
                                      &out.value, &out.info),
              -1);
    // The calls with a null address or a null MAC buffer are turned down before any request is
    // sent; the first call went to another address, so it does not count here either.
    EXPECT_EQ(http_.RequestCount(), 0u);
}

// This query is looser than the full probe in one way and stricter in another: it accepts a reply
// with no OK line, but a 404 is a failure.
TEST_F(Probe, SerialNumberQuery) {
    unsigned int high = 1, low = 2;
    http_.SetReply("/vb.htm?gethwinfo", Reply(200, std::string("gethwinfo=") + kFull + "\n"));
    ASSERT_EQ(KxLPRClient_GetSerialNo("127.0.0.110", http_.port(), &high, &low), 0);
    // The serial's two halves are parsed as hex, the part before the dash into high and the part
    // after it into low.
    EXPECT_EQ(high, 0x1a2b3c4du);
    EXPECT_EQ(low, 0x5e6f7081u);
    http_.SetReply("/vb.htm?gethwinfo", Reply(200, "OK\nnotwrite=1\n"));
    EXPECT_EQ(KxLPRClient_GetSerialNo("127.0.0.110", http_.port(), &high, &low), -1);
    http_.SetReply("/vb.htm?gethwinfo", Reply(404, ""));
    EXPECT_EQ(KxLPRClient_GetSerialNo("127.0.0.110", http_.port(), &high, &low), -1);
    http_.SetReply("/vb.htm?gethwinfo", Reply(200, "gethwinfo=00:11:22:33:44:55^12\n"));
    EXPECT_EQ(KxLPRClient_GetSerialNo("127.0.0.110", http_.port(), &high, &low), -1);
}

// A 404 counts as success and leaves the caller's version as it was, so a caller must set it
// beforehand to notice. Otherwise both a 200 and an OK line are needed.
TEST_F(Probe, BoardVersionQuery) {
    int version = 77;
    http_.SetReply("/vb.htm?getboardversioninfo", Reply(404, ""));
    EXPECT_EQ(KxLPRClient_GetBoardVersionInfo("127.0.0.110", http_.port(), &version), 0);
    EXPECT_EQ(version, 77);
    http_.SetReply("/vb.htm?getboardversioninfo", Reply(200, "OK\ngetboardversioninfo=12\n"));
    EXPECT_EQ(KxLPRClient_GetBoardVersionInfo("127.0.0.110", http_.port(), &version), 0);
    EXPECT_EQ(version, 12);
    http_.SetReply("/vb.htm?getboardversioninfo", Reply(200, "getboardversioninfo=13\n"));
    EXPECT_EQ(KxLPRClient_GetBoardVersionInfo("127.0.0.110", http_.port(), &version), -1);
    http_.SetReply("/vb.htm?getboardversioninfo", Reply(500, "OK\nv=13\n"));
    EXPECT_EQ(KxLPRClient_GetBoardVersionInfo("127.0.0.110", http_.port(), &version), -1);
    // Still the 12 of the last good reply: neither the reply without OK nor the 500 has written
    // its 13.
    EXPECT_EQ(version, 12);
}

TEST(NetworkParam, AGatewayOutsideTheSubnetSendsNothing) {
    EXPECT_EQ(KxLPRClient_UpdateNetworkParam(1, 2, "192.168.1.10", "192.168.2.1", "255.255.255.0"),
              -1);
    // With an all-ones mask two addresses share a subnet only when they are equal, so .10 and .1
    // are refused although they would match under 255.255.255.0.
    EXPECT_EQ(
        KxLPRClient_UpdateNetworkParam(1, 2, "192.168.1.10", "192.168.1.1", "255.255.255.255"), -1);
    EXPECT_EQ(KxLPRClient_UpdateNetworkParam(1, 2, nullptr, "192.168.1.1", "255.255.255.0"), -1);
    EXPECT_EQ(KxLPRClient_UpdateNetworkParam(1, 2, "192.168.1.10", "x", "255.255.255.0"), -1);
}

// The datagram goes to the group inside a private network namespace only.
TEST(NetworkParam, AValidChangeIsSentToTheGroup) {
    // The listener is on the same host as the sender, so the datagrams must be looped back for it
    // to hear them.
    common::test_hook::mutable_switches().multicast_loop = true;
    int result = -1;
    bool joined = false;
    std::vector<std::string> heard;
    std::string why;
    // The body only records what happened in the captured variables; the checks follow after the
    // hooks are reset, and the test is skipped when no namespace can be made.
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int one = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in sin{};
            sin.sin_family = AF_INET;
            sin.sin_port = htons(24100);
            ip_mreq mreq{};
            inet_pton(AF_INET, "228.5.6.2", &mreq.imr_multiaddr);
            inet_pton(AF_INET, "127.0.0.1", &mreq.imr_interface);
            // Joining is tried only once the bind has worked, and nothing is sent unless both
            // succeed, so an empty result cannot be blamed on a listener that was not ready.
            joined = bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
                     setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0;
            if (joined) {
                result = KxLPRClient_UpdateNetworkParam(0x00012345, 0x6789ABCD, "192.168.1.100",
                                                        "192.168.1.1", "255.255.255.0");
                for (;;) {
                    pollfd p{fd, POLLIN, 0};
                    // Waits up to two seconds for each of the first two datagrams, then takes only
                    // what is already queued, so the loop ends without a further wait.
                    if (poll(&p, 1, heard.size() < 2 ? 2000 : 0) <= 0)
                        break;
                    char buf[64];
                    const ssize_t n = recv(fd, buf, sizeof buf, 0);
                    if (n < 0)
                        break;
                    heard.emplace_back(buf, static_cast<size_t>(n));
                }
            }
            close(fd);
        },
        {}, &why);
    common::test_hook::reset_timings();
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    ASSERT_TRUE(joined);
    EXPECT_EQ(result, 0);
    ASSERT_GE(heard.size(), 2u);
    // Big-endian form first: serial words, then address, gateway and mask as sent.
    EXPECT_EQ(heard[0], std::string("\x00\x01\x23\x45\x67\x89\xAB\xCD\x64\x01\xA8\xC0"
                                    "\x01\x01\xA8\xC0\x00\xFF\xFF\xFF",
                                    20));
}

// ---- Opening by board type --------------------------------------------------------------

class Opening : public ExportTest {};

// Goes through the session manager, as a handle alone shows nothing of the session's type, kind or
// ports.
std::shared_ptr<kxsdk::session::BaseDevice> SessionOf(long handle) {
    return kxsdk::session::SessionManager::instance()->get_session(handle);
}

TEST_F(Opening, BoardTypeChoosesTheSessionAndTheDeviceKind) {
    struct Case {
        const char* address;
        int board_type;
        bool keeps_white_list;
        bool opens;
        int kind;
    };
    // For board 13 the kind depends on whether the camera keeps a white list, 0 without and 1
    // with; board 20 gives 2 either way. In the rows that do not open, the kind is a filler that
    // is not compared.
    const Case cases[] = {
        {"127.0.0.112", 13, false, true, 0},
        {"127.0.0.113", 13, true, true, 1},
        {"127.0.0.114", 20, false, true, 2},
        {"127.0.0.115", 20, true, true, 2},  // 1 first, then 2
        // The open with a command port takes boards 21 and 7 for parking-guidance
        // devices; a camera does not answer that login: nothing opens.
        {"127.0.0.116", 21, false, false, 0},
        {"127.0.0.117", 7, false, false, 0},
    };
    for (const auto& c : cases) {
        auto camera = Camera(c.address, c.board_type, c.keeps_white_list);
        ASSERT_TRUE(camera) << c.address;
        const long handle = Open(*camera);
        if (!c.opens) {
            EXPECT_EQ(handle, 0) << c.address;
            // Shows that the refusal came before any camera login, not from a rejected one.
            EXPECT_EQ(camera->LoginCount(), 0) << c.address;
            continue;
        }
        ASSERT_NE(handle, 0) << c.address;
        auto session = SessionOf(handle);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->GetDeviceKind(), c.kind) << c.address;
        EXPECT_TRUE(session->GetBasePlateModule());
        EXPECT_TRUE(session->GetBaseImageModule());
        EXPECT_TRUE(session->get_isn() != nullptr);
        EXPECT_EQ(KxLPRClient_Close(handle), 0);
    }
}

// The 404 does not end the opening: one request to /logincheck.php follows. The camera gives no
// session for it, so the handle is 0, and the camera's own login is not tried.
TEST_F(Opening, A404ProbeTriesAParkingLogin) {
    auto camera = Camera("127.0.0.118");
    ASSERT_TRUE(camera);
    HttpReply r;
    r.status = 404;
    camera->http().SetReply("/vb.htm?gethwinfo", r);
    EXPECT_EQ(Open(*camera), 0);
    EXPECT_EQ(camera->LoginCount(), 0);
    EXPECT_EQ(camera->RequestsTo("/logincheck.php").size(), 1u);
}

TEST_F(Opening, AFailedProbeOrLoginCreatesNothing) {
    auto camera = Camera("127.0.0.119");
    ASSERT_TRUE(camera);
    EXPECT_EQ(KxLPRClient_OpenEx2(camera->address().c_str(), camera->http_port(), "admin", "wrong",
                                  0, camera->tcp_port()),
              0);
    // The wrong password did reach the camera's login. The count must stay at 1 after the next
    // open, whose reply without a value fails the probe before any login.
    EXPECT_EQ(camera->LoginCount(), 1);
    camera->http().SetReply("/vb.htm?gethwinfo", Reply(200, "OK\nnotwrite\n"));
    EXPECT_EQ(Open(*camera), 0);
    EXPECT_EQ(camera->LoginCount(), 1);
    EXPECT_EQ(KxLPRClient_Open("127.0.0.170", 1, "admin", "123456"), 0);
}

TEST_F(Opening, OpenUsesTheDefaultCommandPort) {
    kxtest::FakeCameraOptions o;
    o.address = "127.0.0.171";
    // KxLPRClient_Open takes no command port, so the fake has to listen on the very port the
    // client falls back to.
    o.tcp_port = 8131;
    kxtest::FakeCamera camera(o);
    ASSERT_TRUE(camera.Start());
    const long handle = KxLPRClient_Open("127.0.0.171", camera.http_port(), "admin", "123456");
    ASSERT_NE(handle, 0);
    char flag = 0;
    ASSERT_EQ(KxLPRClient_IsConnected(handle, &flag), 0);
    EXPECT_EQ(flag, 1);
    // The client sees the connect before the fake has run its accept.
    EXPECT_TRUE(kxtest::WaitUntil([&] { return camera.framed().AcceptedCount() >= 1; }));
    // The wait above accepts one or more connections; this checks that opening made exactly one.
    EXPECT_EQ(camera.framed().AcceptedCount(), 1);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
}

// ---- Opening through the cloud ---------------------------------------------------------------

TEST_F(Opening, ThroughTheCloudEveryPortIsLookedUp) {
    auto camera = Camera("127.0.0.172");
    ASSERT_TRUE(camera);
    kxtest::FakeCloud cloud("127.0.0.173");
    ASSERT_TRUE(cloud.Start());
    const std::string sn = "SN0001";
    const std::string at = camera->address() + ":";
    // Each entry maps a serial and a device port to the public address handed out. Ports 80 and
    // 8131 lead to the fake camera's real listeners; the others are numbers the test only expects
    // to find again in the session.
    cloud.Map(sn, 80, at + std::to_string(camera->http_port()));
    cloud.Map(sn, 8557, at + "18557");
    cloud.Map(sn, 8131, at + std::to_string(camera->tcp_port()));
    cloud.Map(sn, 5566, at + "15566");
    cloud.Map(sn, 5567, at + "15567");

    // A null cloud address or serial gives -1 before a single port is looked up, as the empty list
    // below confirms.
    EXPECT_EQ(KxLPRClient_OpenV2(nullptr, cloud.port(), "admin", "123456", 80, 0, sn.c_str()), -1);
    EXPECT_EQ(KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456", 80, 0,
                                 nullptr),
              -1);
    EXPECT_TRUE(cloud.AskedPorts().empty());

    // Passes 8557 where the other cloud opens pass 80 or 0; port 80 is still the first one asked
    // for, and the session still reports 80 as the device's HTTP port.
    const long handle = KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456",
                                           8557, 0, sn.c_str());
    ASSERT_NE(handle, 0);
    // Both values mean failure here: 0 for a refused login, -1 for a failed lookup or probe.
    ASSERT_NE(handle, -1);
    const std::vector<int> asked = cloud.AskedPorts();
    // Only the first five lookups and their order are fixed; more may follow.
    ASSERT_GE(asked.size(), 5u);
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 5),
              (std::vector<int>{80, 8557, 8131, 5566, 5567}));
    auto session = SessionOf(handle);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->IsByCloud());
    EXPECT_EQ(session->GetSerialNumber(), sn);
    EXPECT_EQ(session->GetCloudHost(), cloud.address());
    EXPECT_EQ(session->GetDeviceHttpPort(), 80);
    EXPECT_EQ(session->GetDeviceKind(), 0);
    // A camera on the default RTSP port keeps every public port of the first
    // lookups: the white list's SQL service at the one of 5566, the records' at 5567.
    EXPECT_EQ(session->GetRtspPort(), 18557);
    EXPECT_EQ(session->GetTcpPort(), camera->tcp_port());
    EXPECT_EQ(session->GetWlistPort(), 15566);
    EXPECT_EQ(session->GetRecordPort(), 15567);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);

    // Every one of the five lookups has to succeed: losing only the records' port makes the whole
    // open fail with -1.
    cloud.Unmap(sn, 5567);
    EXPECT_EQ(KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456", 80, 0,
                                 sn.c_str()),
              -1);
    cloud.Stop();
}

TEST_F(Opening, ThroughTheCloudACameraRtspPortOfItsOwnIsMappedToo) {
    auto camera = Camera("127.0.0.174");
    ASSERT_TRUE(camera);
    // A port other than the default 8557 calls for a sixth lookup, whose public port 10554 then
    // replaces the 18557 found earlier. The other ports keep their first results.
    camera->SetRtspPort("554");
    kxtest::FakeCloud cloud("127.0.0.175");
    ASSERT_TRUE(cloud.Start());
    const std::string sn = "SN0002";
    const std::string at = camera->address() + ":";
    cloud.Map(sn, 80, at + std::to_string(camera->http_port()));
    cloud.Map(sn, 8557, at + "18557");
    cloud.Map(sn, 8131, at + std::to_string(camera->tcp_port()));
    cloud.Map(sn, 5566, at + "15566");
    cloud.Map(sn, 5567, at + "15567");
    cloud.Map(sn, 554, at + "10554");
    const long handle = KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456",
                                           0, 0, sn.c_str());
    ASSERT_GT(handle, 0);
    auto session = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(SessionOf(handle));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetRtspPort(), 10554);
    EXPECT_EQ(session->GetTcpPort(), camera->tcp_port());
    EXPECT_EQ(session->GetWlistPort(), 15566);
    EXPECT_EQ(session->GetRecordPort(), 15567);
    // The camera's own port is asked for last, after the fixed five.
    EXPECT_EQ(cloud.AskedPorts().back(), 554);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);

    // A failed re-lookup keeps the public port of 8557.
    cloud.Unmap(sn, 554);
    const long again = KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456",
                                          80, 0, sn.c_str());
    ASSERT_GT(again, 0);
    session = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(SessionOf(again));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetRtspPort(), 18557);

    // A failed login gives 0, a failed probe -1.
    EXPECT_EQ(KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "wrong", 80, 0,
                                 sn.c_str()),
              0);
    // The lookup itself still succeeds but now leads to an address where this test runs no device,
    // so it is the probe that fails.
    cloud.Map(sn, 80, "127.0.0.176:1");
    EXPECT_EQ(KxLPRClient_OpenV2(cloud.address().c_str(), cloud.port(), "admin", "123456", 80, 0,
                                 sn.c_str()),
              -1);
    cloud.Stop();
}

}  // namespace
