// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "crypto/base64.h"
#include "session/base_maintenance_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"
#include "support/fake_camera_io.h"
#include "support/gated_tcp_relay.h"
#include "support/temp_file.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::BaseMaintenanceModule;
using kxsdk::session::lpr_device;
using kxtest::Answer;
using kxtest::FakeCamera;
using kxtest::HttpReply;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

const char kAddress[] = "127.0.0.169";

HttpReply Reply(const std::string& body, int status = 200) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::string Base64(const std::string& text) {
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<int>(text.size()));
    std::string out = encoded ? encoded : "";
    free(encoded);
    return out;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

class MaintenanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The keep-alive keeps its production period: its first ticks re-arm the
        // offline check, which the offline tests count.
        auto& t = common::test_hook::mutable_timings();
        t.http_timeout_ms = 1500;
        t.heartbeat_period_ms = 100;
        t.connect_wait_ms = 500;
        t.request_second_ms = 100;
        t.dispatch_delay_second_ms = 60;
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        kxtest::FakeCameraOptions o;
        o.address = kAddress;
        o.tcp_port = 0;
        camera_ = std::make_unique<FakeCamera>(o);
        ASSERT_TRUE(camera_->Start());
        session_ = std::make_shared<lpr_device>();
        session_->SetTcpPort(camera_->tcp_port());
        ASSERT_NE(session_->Login(kAddress, camera_->http_port(), "admin", "123456"), 0);
        session_->GeneratorModule(0);
        m_ = session_->GetMaintenanceModule();
        ASSERT_TRUE(m_);
    }
    void TearDown() override {
        m_.reset();
        if (session_)
            session_->Unlogin();
        session_.reset();
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        if (camera_)
            camera_->Stop();
        common::test_hook::reset_timings();
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void Serve(const std::string& target, const std::string& body, int status = 200) {
        camera_->http().SetReply(target, Reply(body, status));
    }
    size_t Sent(const std::string& target) {
        size_t n = 0;
        for (const auto& r : camera_->Requests())
            n += r.target == target;
        return n;
    }
    // Targets of the requests after the login, in order.
    std::vector<std::string> Targets(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& r : camera_->Requests())
            if (r.target.compare(0, prefix.size(), prefix) == 0)
                out.push_back(r.target);
        return out;
    }

    std::unique_ptr<FakeCamera> camera_;
    std::shared_ptr<lpr_device> session_;
    std::shared_ptr<BaseMaintenanceModule> m_;
};

// ---- clock and identity ------------------------------------------------------------

TEST_F(MaintenanceTest, ClockReadsDateAndTime) {
    struct Case {
        const char* body;
        int status;
        int result;
    };
    const Case cases[] = {
        {"OK getdate=2024-03-05\nOK gettime=08:00:09\n", 200, 0},
        {"OK getdate=2024-03-05\n", 200, -1},
        {"OK getdate=2024/03/05\nOK gettime=08:00:09\n", 200, -1},
        {"OK getdate=2024-03-05\nOK gettime=08:00\n", 200, -1},
        {"getdate=2024-03-05\ngettime=08:00:09\n", 200, -1},
        {"OK getdate=2024-03-05\nOK gettime=08:00:09\n", 500, -1},
    };
    for (const auto& c : cases) {
        Serve("/vb.htm?getdate&gettime", c.body, c.status);
        KX_DATE_TIME_INFO t;
        memset(&t, 0x7A, sizeof(t));
        ASSERT_EQ(m_->GetTime(&t), c.result) << c.body;
        if (c.result == 0) {
            EXPECT_EQ(t.year, 2024);
            EXPECT_EQ(t.month, 3);
            EXPECT_EQ(t.day, 5);
            EXPECT_EQ(t.hour, 8);
            EXPECT_EQ(t.minute, 0);
            EXPECT_EQ(t.second, 9);
        } else {
            EXPECT_EQ(t.year, 0x7A7A7A7A) << c.body;
        }
    }
    EXPECT_EQ(m_->GetTime(nullptr), -1);
}

TEST_F(MaintenanceTest, VersionsAndBoardVersion) {
    int a = 0, b = 0, c = 0, d = 0;
    Serve("/vb.htm?paratest=softwareversion", "OK softwareversion=1.22.3.4\n");
    ASSERT_EQ(m_->GetRemoteSoftWareVersion(&a, &b, &c, &d), 0);
    EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1000 + 2200 + 30 + 4);
    Serve("/vb.htm?paratest=softwareversion", "OK softwareversion=1.22.3\n");
    EXPECT_EQ(m_->GetRemoteSoftWareVersion(&a, &b, &c, &d), -1);
    EXPECT_EQ(m_->GetRemoteSoftWareVersion(&a, &b, &c, nullptr), -1);

    Serve("/vb.htm?paratest=systemversion", "OK systemversion=V2.1\n");
    char buffer[8];
    memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(m_->GetSystemVersion(buffer, 4), -1);  // no room for the NUL
    EXPECT_EQ(buffer[0], 'z');
    ASSERT_EQ(m_->GetSystemVersion(buffer, 5), 0);
    EXPECT_STREQ(buffer, "V2.1");

    // The board type is bits 12 to 23 of the board version.
    const int version = (0x5 << 24) | (20 << 12) | 0xABC;
    camera_->framed().SetAnswer(
        "get_hw_board_version",
        Answer::Reply(R"({"cmd":"get_hw_board_version","state_code":200,"body":{"board_version":)" +
                      std::to_string(version) + R"(,"exdataSize":123456789012}})"));
    int board = 0;
    int64_t extra = 0;
    ASSERT_EQ(m_->GetHwBoardVersion(&board, &extra), 0);
    EXPECT_EQ(board, version);
    EXPECT_EQ(extra, 123456789012LL);
    int type = 0;
    ASSERT_EQ(m_->GetHwBoardType(&type), 0);
    EXPECT_EQ(type, 20);
    for (const auto& f : camera_->framed().Frames()) {
        if (f.cmd == "get_hw_board_version") {
            EXPECT_EQ(f.body, "{\n   \"cmd\" : \"get_hw_board_version\",\n   \"id\" : 12345\n}\n");
        }
    }
    camera_->framed().SetAnswer(
        "get_hw_board_version",
        Answer::Reply(R"({"cmd":"get_hw_board_version","state_code":"200","body":{}})"));
    ASSERT_EQ(m_->GetHwBoardType(&type), 0);
    EXPECT_EQ(type, -1);
    camera_->framed().SetAnswer("get_hw_board_version", Answer::NoReply());
    type = 0;
    EXPECT_EQ(m_->GetHwBoardType(&type), -1);
    EXPECT_EQ(type, -1);
}

TEST_F(MaintenanceTest, HardwareInformation) {
    const std::string value =
        "00:11:22:33:44:55^1a2b3c4d-5e6f7081^03^.^06.00.0b.04.05.06.07\t \t^08.09.0a.01^00000014";
    Serve("/vb.htm?gethwinfo", "OK\ngethwinfo=" + value + "\n");
    int state = -9, tail = -9;
    char mac[18], serial[18];
    _KX_FS_INFO_EX ext;
    memset(&ext, 0x5A, sizeof(ext));
    ASSERT_EQ(m_->GetHwInfo(&state, mac, serial, &tail, &ext), 0);
    EXPECT_EQ(state, 2);
    EXPECT_STREQ(mac, "00:11:22:33:44:55");
    EXPECT_STREQ(serial, "1a2b3c4d-5e6f7081");
    EXPECT_EQ(tail, 3);
    EXPECT_EQ(ext.reserved, 0x5A);
    EXPECT_EQ(ext.oemInfo[2], 0x0B);
    EXPECT_EQ(ext.extInfo[3], 1);
    EXPECT_EQ(ext.boardType, 20);
    KX_DEV_SERIAL_NUM sn = {0, 0};
    ASSERT_EQ(m_->GetSerialNumber(&sn), 0);
    EXPECT_EQ(sn.serialHigh, 0x1a2b3c4du);
    EXPECT_EQ(sn.serialLow, 0x5e6f7081u);

    // Without the extended part: -1, the basic part stays written.
    Serve("/vb.htm?gethwinfo", "OK\ngethwinfo=00:11:22:33:44:55^1a2b3c4d-5e6f7081^03\n");
    state = -9;
    EXPECT_EQ(m_->GetHwInfo(&state, mac, serial, &tail, &ext), -1);
    EXPECT_EQ(state, 1);
    // Identity not written yet.
    Serve("/vb.htm?gethwinfo", "OK notwrite\n");
    EXPECT_EQ(m_->GetHwInfo(&state, mac, serial, &tail, &ext), -1);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(m_->GetSerialNumber(&sn), -1);
    // The probe's 404 rule is not this read's: -1, nothing written.
    Serve("/vb.htm?gethwinfo", "", 404);
    state = -9;
    ext.boardType = 77;
    EXPECT_EQ(m_->GetHwInfo(&state, mac, serial, &tail, &ext), -1);
    EXPECT_EQ(state, -9);
    EXPECT_EQ(ext.boardType, 77);
}

TEST_F(MaintenanceTest, ClockIsSetWithoutLeadingZeros) {
    KX_DATE_TIME_INFO t = {2024, 3, 5, 8, 0, 9};
    Serve("/vb.htm?newdate=2024/3/5&newtime=8:0:9", "OK\n");
    EXPECT_EQ(m_->SetTime(&t), 0);
    EXPECT_EQ(Sent("/vb.htm?newdate=2024/3/5&newtime=8:0:9"), 1u);
    t.year = 0;                      // the year is not bounded
    EXPECT_EQ(m_->SetTime(&t), -1);  // the camera's default answer
    EXPECT_EQ(Sent("/vb.htm?newdate=0/3/5&newtime=8:0:9"), 1u);
    const size_t before = camera_->Requests().size();
    t.month = 13;
    EXPECT_EQ(m_->SetTime(&t), -1);
    EXPECT_EQ(m_->SetTime(nullptr), -1);
    EXPECT_EQ(camera_->Requests().size(), before);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the record's field order
KX_LPRC_NETCFG NetCfg(const char* ip, const char* mask, const char* gateway, const char* dns,
                      uint16_t port) {
    KX_LPRC_NETCFG cfg;
    memset(&cfg, 0, sizeof(cfg));
    snprintf(cfg.netip, sizeof(cfg.netip), "%s", ip);
    snprintf(cfg.netmask, sizeof(cfg.netmask), "%s", mask);
    snprintf(cfg.gateway, sizeof(cfg.gateway), "%s", gateway);
    snprintf(cfg.dnsip, sizeof(cfg.dnsip), "%s", dns);
    cfg.httpport = port;
    return cfg;
}

TEST_F(MaintenanceTest, NetworkSettingsTakeOnlyDottedQuads) {
    const uint16_t own = camera_->http_port();
    const std::string base =
        "/vb.htm?netip=192.168.1.10&netmask=255.255.255.0&gateway=192.168.1.1&dnsip=";
    Serve(base + "8.8.8.8", "OK\n");
    KX_LPRC_NETCFG cfg = NetCfg("192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", own);
    EXPECT_EQ(m_->SetNetConfig(&cfg), 0);
    EXPECT_EQ(Sent(base + "8.8.8.8"), 1u);
    Serve(base + "&httpport=8080", "OK\n");
    cfg = NetCfg("192.168.1.10", "255.255.255.0", "192.168.1.1", "", 8080);
    EXPECT_EQ(m_->SetNetConfig(&cfg), 0);
    EXPECT_EQ(Sent(base + "&httpport=8080"), 1u);
    Serve(base + "&httpport=8080", "NO\n");
    EXPECT_EQ(m_->SetNetConfig(&cfg), -1);

    const size_t before = camera_->Requests().size();
    const KX_LPRC_NETCFG refused[] = {
        NetCfg("192.168.1.10", "255.255.255.255", "192.168.1.1", "", own),
        NetCfg("192.168.1.10", "255.255.255.0", "192.168.2.1", "", own),
        NetCfg("1.2.3.4&x=1", "255.0.0.0", "1.2.3.1", "", own),
        NetCfg("192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8&a", own),
        NetCfg("192.168.1.10", "255.255.255.0", "192.168.1.1", "dns", own),
    };
    for (auto c : refused)
        EXPECT_EQ(m_->SetNetConfig(&c), -1) << c.netip << " " << c.dnsip;
    KX_LPRC_NETCFG unterminated = NetCfg("192.168.1.10", "255.255.255.0", "192.168.1.1", "", own);
    memset(unterminated.dnsip, '1', sizeof(unterminated.dnsip));
    EXPECT_EQ(m_->SetNetConfig(&unterminated), -1);
    EXPECT_EQ(m_->SetNetConfig(nullptr), -1);
    EXPECT_EQ(camera_->Requests().size(), before);

    // The camera drops the link on taking the new address: done. A camera that
    // cannot be reached at all: not done.
    HttpReply dropped;
    dropped.close_without_answer = true;
    camera_->http().SetReply(base + "&httpport=8080", dropped);
    EXPECT_EQ(m_->SetNetConfig(&cfg), 0);
    camera_->http().Stop();
    EXPECT_EQ(m_->SetNetConfig(&cfg), -1);
}

// ---- network, reboot, defaults, log ---------------------------------------------------

TEST_F(MaintenanceTest, NetworkReadFillsThePortFromTheSession) {
    Serve("/vb.htm?getnetip&getnetmask&getgateway&getdnsip",
          "OK getnetip=192.168.1.10\nOK getnetmask=255.255.255.0\nOK getgateway=192.168.1.1\n"
          "OK getdnsip=8.8.8.8\n");
    KX_LPRC_NETCFG cfg;
    memset(&cfg, 0x5A, sizeof(cfg));
    ASSERT_EQ(m_->GetNetConfig(&cfg), 0);
    EXPECT_STREQ(cfg.netip, "192.168.1.10");
    EXPECT_STREQ(cfg.netmask, "255.255.255.0");
    EXPECT_STREQ(cfg.gateway, "192.168.1.1");
    EXPECT_STREQ(cfg.dnsip, "8.8.8.8");
    EXPECT_EQ(cfg.httpport, camera_->http_port());
    EXPECT_EQ(cfg.netip[15], 0);

    for (const char* body :
         {"OK getnetip=192.168.1.10\nOK getnetmask=255.255.255.0\nOK getgateway=192.168.1.1\n",
          "OK getnetip=192.168.100.100x\nOK getnetmask=255.255.255.0\nOK getgateway=1.1.1.1\n"
          "OK getdnsip=8.8.8.8\n"}) {
        Serve("/vb.htm?getnetip&getnetmask&getgateway&getdnsip", body);
        memset(&cfg, 0x5A, sizeof(cfg));
        EXPECT_EQ(m_->GetNetConfig(&cfg), -1) << body;
        EXPECT_EQ(static_cast<unsigned char>(cfg.netip[0]), 0x5A) << body;
    }
}

TEST_F(MaintenanceTest, RebootRestoreDefaultsAndLog) {
    Serve("/vb.htm?ipcamrestartcmd", "OK\n");
    EXPECT_EQ(m_->Reboot(), 0);
    Serve("/vb.htm?ipcamrestartcmd", "NO\n");
    EXPECT_EQ(m_->Reboot(), -1);
    for (int mode : {0, 1, 7}) {
        Serve("/vb.htm?democfg=" + std::to_string(mode), "OK\n");
        EXPECT_EQ(m_->RestoreConfig(mode), 0) << mode;
    }
    EXPECT_EQ(m_->RestoreConfig(2), -1);  // the camera's default answer: 404

    camera_->framed().SetAnswer(
        "set_user_default_cfg",
        Answer::Reply(R"({"cmd":"set_user_default_cfg","state_code":200})"));
    EXPECT_EQ(m_->SetUserDefaultCfg(), 0);
    camera_->framed().SetAnswer(
        "set_user_default_cfg",
        Answer::Reply(R"({"cmd":"set_user_default_cfg","state_code":500})"));
    EXPECT_EQ(m_->SetUserDefaultCfg(), -1);

    const std::string log(100, 'L');
    Serve("/watchdog.htm", log);  // no "OK" needed
    std::vector<char> buffer(128, 'z');
    unsigned int size = 100;
    EXPECT_EQ(m_->GetLog(0, buffer.data(), &size), -1);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(buffer[0], 'z');
    size = 101;
    ASSERT_EQ(m_->GetLog(0, buffer.data(), &size), 0);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(std::string(buffer.data(), 100), log);
    EXPECT_EQ(buffer[100], 'z');  // no NUL written
    const size_t asked = Sent("/watchdog.htm");
    size = 101;
    EXPECT_EQ(m_->GetLog(1, buffer.data(), &size), -1);
    EXPECT_EQ(Sent("/watchdog.htm"), asked);
}

// ---- firmware update --------------------------------------------------------------------

// Bytes that differ from one 4 KiB block to the next, so a misplaced block shows.
std::string FirmwareBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

TEST_F(MaintenanceTest, UpdateUploadsTheFileAndReportsItsProgress) {
    // This session's web requests pass a relay that can hold the upload's body
    // in flight.
    kxtest::GatedTcpRelay relay;
    ASSERT_TRUE(relay.Start(kAddress, kAddress, camera_->http_port()));
    auto session = std::make_shared<lpr_device>();
    session->SetTcpPort(camera_->tcp_port());
    ASSERT_NE(session->Login(kAddress, relay.port(), "admin", "123456"), 0);
    session->GeneratorModule(0);
    std::shared_ptr<BaseMaintenanceModule> m = session->GetMaintenanceModule();
    ASSERT_TRUE(m);

    EXPECT_EQ(m->GetUpdateState(), 0);
    EXPECT_EQ(m->StopUpdate(), -1);
    EXPECT_EQ(m->Update(nullptr), -1);
    // Far more than the socket buffers take while the relay holds it.
    kxtest::TempFile firmware("kx_firmware", FirmwareBytes(size_t{16} * 1024 * 1024));
    ASSERT_TRUE(firmware.ok());
    HttpReply answer = Reply("upgrade: All update success\n");
    answer.hold = true;  // answered when the test says so
    camera_->http().SetReply("/cgi-bin/update.cgi", answer);
    relay.Hold();
    ASSERT_EQ(m->Update(firmware.path()), 0);
    // The body in flight: uploading, under half-way.
    EXPECT_TRUE(WaitUntil([&] { return m->GetUpdateState() == 2; }));
    EXPECT_LT(m->GetUpdateProgress(), 50);
    relay.Release();
    ASSERT_TRUE(camera_->http().WaitHeld(1, 10000));
    // Sent, answer awaited: half-way, and too late to stop.
    ASSERT_TRUE(WaitUntil([&] { return m->GetUpdateState() == 3; }));
    EXPECT_EQ(m->GetUpdateProgress(), 50);
    EXPECT_EQ(m->StopUpdate(), -1);
    // A second upload while one runs is refused and changes nothing (one let in
    // would wait for the held answer).
    int second = 0;
    ASSERT_TRUE(kxtest::ReturnsWithin(
        milliseconds(5000), [&] { second = m->Update(firmware.path()); },
        [&] { camera_->http().ReleaseHeld(); }));
    EXPECT_EQ(second, -1);
    EXPECT_EQ(m->GetUpdateState(), 3);
    camera_->http().ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&] { return m->GetUpdateState() == 1; }, milliseconds(10000)));
    EXPECT_EQ(m->GetUpdateProgress(), 100);

    const auto uploads = camera_->RequestsTo("/cgi-bin/update.cgi");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, "POST");
    std::string cookie = camera_->LatestCookie();
    cookie.erase(0, cookie.find_first_not_of(' '));
    EXPECT_NE(uploads[0].Header("Cookie").find(cookie), std::string::npos);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    EXPECT_TRUE(uploads[0].parts[0].data == firmware.content());
    m.reset();
    session->Unlogin();
}

TEST_F(MaintenanceTest, UpdateOutcomesMapToStates) {
    kxtest::TempFile firmware("kx_firmware", FirmwareBytes(size_t{64} * 1024));
    ASSERT_TRUE(firmware.ok());
    struct Case {
        const char* body;
        int status;
        int state;
    };
    const Case cases[] = {
        {"All update success", 200, 1},
        {"Unkown file format", 200, -1},
        {"something else", 200, -1},
        {"", 404, 4},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/cgi-bin/update.cgi", Reply(c.body, c.status));
        ASSERT_EQ(m_->Update(firmware.path()), 0) << c.body;
        EXPECT_TRUE(WaitUntil([&] { return m_->GetUpdateState() == c.state; }, milliseconds(5000)))
            << c.body << " " << m_->GetUpdateState();
        // The next start waits until this upload has ended.
        ASSERT_TRUE(WaitUntil([&] {
            const int s = m_->GetUpdateState();
            return s != 2 && s != 3;
        }));
    }
    char missing[] = "/tmp/kx_no_such_firmware_file";
    ASSERT_EQ(m_->Update(missing), 0);
    EXPECT_TRUE(WaitUntil([&] { return m_->GetUpdateState() == -1; }));
}

TEST_F(MaintenanceTest, ClosingDuringAnUploadEndsItSafely) {
    kxtest::TempFile firmware("kx_firmware", FirmwareBytes(size_t{2} * 1024 * 1024));
    ASSERT_TRUE(firmware.ok());
    HttpReply answer = Reply("All update success");
    answer.hold = true;
    camera_->http().SetReply("/cgi-bin/update.cgi", answer);
    ASSERT_EQ(m_->Update(firmware.path()), 0);
    ASSERT_TRUE(camera_->http().WaitHeld(1, 10000));
    // The module goes with its session while the answer is awaited.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        milliseconds(5000),
        [&] {
            m_.reset();
            session_->Unlogin();
            session_.reset();
        },
        [&] { camera_->http().ReleaseHeld(); }));
    camera_->http().ReleaseHeld();
}

// ---- white-list options ---------------------------------------------------------------

TEST_F(MaintenanceTest, WhiteListOptionsTravelAsEventServerConfig) {
    const std::string set_method =
        R"(/vb.htm?eventservercfg={"cmd_name":"white_list_check_method","filter_enable":3})";
    Serve(set_method, "OK\n");
    EXPECT_EQ(m_->SetWLCheckMethod(3), 0);
    EXPECT_EQ(Sent(set_method), 1u);
    const std::string set_fuzzy =
        R"(/vb.htm?eventservercfg={"cmd_name":"fuzzy_query","fuzzy_query_type":1,)"
        R"("fuzzy_query_len":7,"fuzzy_ignore_cc":1})";
    Serve(set_fuzzy, "OK\n");
    EXPECT_EQ(m_->SetWLFuzzy(1, 7, true), 0);
    EXPECT_EQ(Sent(set_fuzzy), 1u);

    const std::string get_method =
        R"(/vb.htm?geteventservercfg={"cmd_name":"white_list_check_method"})";
    struct MethodCase {
        const char* body;
        int result;
        int method;
    };
    const MethodCase methods[] = {
        {R"(OK geteventservercfg={"cmd_name":"white_list_check_method","filter_enable":2})", 0, 2},
        {R"(OK geteventservercfg={"cmd_name":"white_list_check_method"})", 0, 0},
        {R"(OK geteventservercfg={"filter_enable":"2"})", -1, 99},
        {R"(OK geteventservercfg=[1])", -1, 99},
        {"OK geteventservercfg=not json", -1, 99},
        {"OK a={}\nOK b={}\n", -1, 99},
    };
    for (const auto& c : methods) {
        Serve(get_method, c.body);
        int method = 99;
        EXPECT_EQ(m_->GetWLCheckMethod(&method), c.result) << c.body;
        EXPECT_EQ(method, c.method) << c.body;
    }

    const std::string get_fuzzy = R"(/vb.htm?geteventservercfg={"cmd_name":"fuzzy_query"})";
    struct FuzzyCase {
        const char* body;
        int result, type, length;
        bool ignore;
    };
    const FuzzyCase fuzzies[] = {
        {R"(OK x={"cmd_name":"fuzzy_query","fuzzy_query_type":2})", 0, 2, 0, false},
        {R"(OK x={"fuzzy_query_type":1,"fuzzy_query_len":6,"fuzzy_ignore_cc":5})", 0, 1, 6, true},
        {R"(OK x={"fuzzy_ignore_cc":true})", 0, 0, 0, true},
        {R"(OK x={"fuzzy_ignore_cc":"yes"})", -1, 9, 9, false},
    };
    for (const auto& c : fuzzies) {
        Serve(get_fuzzy, c.body);
        int type = 9, length = 9;
        bool ignore = false;
        EXPECT_EQ(m_->GetWLFuzzy(&type, &length, &ignore), c.result) << c.body;
        EXPECT_EQ(type, c.type) << c.body;
        EXPECT_EQ(length, c.length) << c.body;
        EXPECT_EQ(ignore, c.ignore) << c.body;
    }
}

// ---- centre server -----------------------------------------------------------------------

TEST_F(MaintenanceTest, CentreServerWritesSendTheBase64OfTheDeviceText) {
    KX_LPRC_CENTER_SERVER_NET net;
    memset(&net, 0, sizeof(net));
    strcpy(net.host, "10.0.0.5");
    net.port = 8080;
    net.flag = 1;
    net.param1 = 30;
    net.param2 = 60;
    const std::string net_path = "/vb.htm?setcenterserver=" + Base64("10.0.0.5:8080:1:30:60");
    Serve(net_path, "OK\n");
    EXPECT_EQ(m_->SetCenterServerNet(&net), 0);
    EXPECT_EQ(Sent(net_path), 1u);

    KX_LPRC_CENTER_SERVER_DEVICE_REG reg;
    memset(&reg, 0, sizeof(reg));
    reg.flag = 1;
    strcpy(reg.text, "abc");
    const std::string reg_path = "/vb.htm?setcsdevicereg=" + Base64("1:abc");
    Serve(reg_path, "OK\n");
    EXPECT_EQ(m_->SetCenterServerDeviceReg(&reg), 0);
    EXPECT_EQ(Sent(reg_path), 1u);

    KX_LPRC_CENTER_SERVER_PLATE plate;
    memset(&plate, 0, sizeof(plate));
    plate.flag = 1;
    strcpy(plate.text, "up");
    plate.param = 9;
    plate.flag3 = 1;
    const std::string plate_path = "/vb.htm?setcsplateresult=" + Base64("1:up:9:0:1");
    Serve(plate_path, "OK\n");
    EXPECT_EQ(m_->SetCenterServerPlate(&plate), 0);
    EXPECT_EQ(Sent(plate_path), 1u);

    // Texts that would shift the fields, or make the text too long, send nothing.
    const size_t before = camera_->Requests().size();
    strcpy(net.host, "10.0.0.5:99");
    EXPECT_EQ(m_->SetCenterServerNet(&net), -1);
    memset(net.host, 'h', sizeof(net.host));  // no NUL in the field
    EXPECT_EQ(m_->SetCenterServerNet(&net), -1);
    memset(net.host, 0, sizeof(net.host));
    memset(net.host, 'h', 130);
    EXPECT_EQ(m_->SetCenterServerNet(&net), -1);
    strcpy(reg.text, "a:b");
    EXPECT_EQ(m_->SetCenterServerDeviceReg(&reg), -1);
    EXPECT_EQ(m_->SetCenterServerNet(nullptr), -1);
    EXPECT_EQ(camera_->Requests().size(), before);
}

TEST_F(MaintenanceTest, CentreServerReadsDecodeTheirFields) {
    Serve("/vb.htm?paratest=getcenterserver",
          "OK getcenterserver=" + Base64("srv.example:80:5:7:65537") + "\n");
    KX_LPRC_CENTER_SERVER_NET net;
    memset(&net, 0x5A, sizeof(net));
    ASSERT_EQ(m_->GetCenterServerNet(&net), 0);
    EXPECT_STREQ(net.host, "srv.example");
    EXPECT_EQ(net.port, 80);
    EXPECT_EQ(net.flag, 1);
    EXPECT_EQ(net.param1, 7);
    EXPECT_EQ(net.param2, 1);  // truncated to its field

    Serve("/vb.htm?paratest=csalarmplateresult",
          "OK csalarmplateresult=" + Base64("0:txt:300:2:0") + "\n");
    KX_LPRC_CENTER_SERVER_PLATE plate;
    memset(&plate, 0x5A, sizeof(plate));
    ASSERT_EQ(m_->GetCenterServerPlate(&plate), 0);
    EXPECT_EQ(plate.flag, 0);
    EXPECT_STREQ(plate.text, "txt");
    EXPECT_EQ(plate.param, 44);
    EXPECT_EQ(plate.flag2, 1);
    EXPECT_EQ(plate.flag3, 0);

    struct WordCase {
        const char* decoded;
        int result;
        const char* text;
        int flag;
    };
    const std::string long_word(130, 'w');
    const WordCase words[] = {
        {"1:two words", 0, "two", 1},
        {"258:x", 0, "x", 2},  // the low 8 bits
        {"1:", -1, "", 0},
        {"x:abc", -1, "", 0},
    };
    for (const auto& c : words) {
        Serve("/vb.htm?paratest=csdevicereg", "OK csdevicereg=" + Base64(c.decoded) + "\n");
        KX_LPRC_CENTER_SERVER_DEVICE_REG reg;
        memset(&reg, 0, sizeof(reg));
        EXPECT_EQ(m_->GetCenterServerDeviceReg(&reg), c.result) << c.decoded;
        EXPECT_STREQ(reg.text, c.text) << c.decoded;
        EXPECT_EQ(reg.flag, c.flag) << c.decoded;
    }
    Serve("/vb.htm?paratest=csserial", "OK csserial=" + Base64("1:" + long_word) + "\n");
    KX_LPRC_CENTER_SERVER_SERIAL serial;
    memset(&serial, 0, sizeof(serial));
    EXPECT_EQ(m_->GetCenterServerSerial(&serial), -1);  // does not fit its field
    EXPECT_EQ(serial.text[0], 0);

    // A blank or a carriage return inside the base64 text: not base64.
    const std::string b64 = Base64("srv:80:1:2:3");
    for (const std::string& bad : {b64.substr(0, 4) + " " + b64.substr(4), b64 + "\r"}) {
        Serve("/vb.htm?paratest=getcenterserver", "OK getcenterserver=" + bad + "\n");
        memset(&net, 0x5A, sizeof(net));
        EXPECT_EQ(m_->GetCenterServerNet(&net), -1);
        EXPECT_EQ(static_cast<unsigned char>(net.host[0]), 0x5A);
    }
    Serve("/vb.htm?paratest=csalarmgioin", "OK csalarmgioin=" + Base64("4:in1") + "\n");
    KX_LPRC_CENTER_SERVER_GIONIN gioin;
    memset(&gioin, 0, sizeof(gioin));
    ASSERT_EQ(m_->GetCenterServerGionin(&gioin), 0);
    EXPECT_EQ(gioin.flag, 4);
    EXPECT_STREQ(gioin.text, "in1");
}

TEST_F(MaintenanceTest, BackupHostsTravelAsEscapedJson) {
    char hosts[300] = ";a;;b;";
    EXPECT_EQ(m_->SetCenterServerHostBak(hosts), -1);  // the camera's default answer
    const auto sent = Targets("/vb.htm?setcenterserverext=");
    ASSERT_EQ(sent.size(), 1u);
    const std::string text = PercentDecode(sent[0].substr(strlen("/vb.htm?setcenterserverext=")));
    Json::Value root;
    ASSERT_TRUE(common::JsonParse(text, root));
    ASSERT_TRUE(root["IpExt"].isArray());
    ASSERT_EQ(root["IpExt"].size(), 2u);
    EXPECT_EQ(root["IpExt"][0]["ipext"].asString(), "a");
    EXPECT_EQ(root["IpExt"][1]["ipext"].asString(), "b");
    EXPECT_EQ(sent[0].find_first_of(" \n"), std::string::npos);

    // Empty lists send an empty array; unsafe hosts send nothing.
    char empty[] = ";";
    m_->SetCenterServerHostBak(empty);
    const auto again = Targets("/vb.htm?setcenterserverext=");
    ASSERT_EQ(again.size(), 2u);
    ASSERT_TRUE(common::JsonParse(
        PercentDecode(again[1].substr(strlen("/vb.htm?setcenterserverext="))), root));
    EXPECT_EQ(root["IpExt"].size(), 0u);
    char unsafe[] = "a;b&c";
    EXPECT_EQ(m_->SetCenterServerHostBak(unsafe), -1);
    std::string long_list;
    for (int i = 0; i < 12; ++i)
        long_list += "backup-host-" + std::to_string(i) + ";";
    EXPECT_EQ(m_->SetCenterServerHostBak(&long_list[0]), -1);  // longer than the camera keeps
    EXPECT_EQ(Targets("/vb.htm?setcenterserverext=").size(), 2u);

    // Reads take either form of the answer.
    const std::string json = R"({"IpExt":[{"ipext":"h1"},{"ipext":"h2"}]})";
    for (const std::string& value : {Base64(json), json}) {
        Serve("/vb.htm?paratest=getcenterserverext", "OK getcenterserverext=" + value + "\n");
        char out[256];
        memset(out, 'z', sizeof(out));
        ASSERT_EQ(m_->GetCenterServerHostBak(out), 0) << value;
        EXPECT_STREQ(out, "h1;h2;");
    }
    Serve("/vb.htm?paratest=getcenterserverext", "OK getcenterserverext={\"IpExt\":[]}\n");
    char out[256];
    memset(out, 'z', sizeof(out));
    ASSERT_EQ(m_->GetCenterServerHostBak(out), 0);
    EXPECT_EQ(out[0], 'z');
    // A list longer than 255 bytes is refused.
    std::string many = R"({"IpExt":[)";
    for (int i = 0; i < 40; ++i)
        many += std::string(i ? "," : "") + R"({"ipext":"host-)" + std::to_string(i) + R"("})";
    many += "]}";
    Serve("/vb.htm?paratest=getcenterserverext", "OK getcenterserverext=" + many + "\n");
    EXPECT_EQ(m_->GetCenterServerHostBak(out), -1);
    EXPECT_EQ(out[0], 'z');
}

// The write's path holds at most 255 bytes, counted before its escaping.
TEST_F(MaintenanceTest, BackupHostPathHoldsAtMost255Bytes) {
    const std::string name = "/vb.htm?setcenterserverext=";
    auto last_path = [&] {
        const auto sent = Targets(name);
        return sent.empty() ? std::string() : name + PercentDecode(sent.back().substr(name.size()));
    };
    std::string host = "h";
    m_->SetCenterServerHostBak(&host[0]);  // sent; the camera's default answer refuses it
    ASSERT_EQ(Targets(name).size(), 1u);
    const size_t one_byte_host = last_path().size();
    ASSERT_LT(one_byte_host, 255u);

    host.assign(1 + 255 - one_byte_host, 'h');
    m_->SetCenterServerHostBak(&host[0]);
    ASSERT_EQ(Targets(name).size(), 2u);
    const std::string path = last_path();
    EXPECT_EQ(path.size(), 255u);
    EXPECT_NE(path.find(host), std::string::npos);

    host += 'h';
    EXPECT_EQ(m_->SetCenterServerHostBak(&host[0]), -1);
    EXPECT_EQ(Targets(name).size(), 2u);
}

// ---- offline check ---------------------------------------------------------------------

TEST_F(MaintenanceTest, OfflineCheckArmsCancelsAndRearmsAfterReconnect) {
    auto& framed = camera_->framed();
    framed.SetAnswer("offline", Answer::Reply(R"({"cmd":"offline","response":"OK"})"));
    EXPECT_EQ(m_->SetOfflineCheck(), -1);  // only "ok" arms
    m_->UpdateCheckLine();
    EXPECT_EQ(framed.CountFrames("offline"), 1u);

    framed.SetAnswer("offline", Answer::Reply(R"({"cmd":"offline","response":"ok"})"));
    ASSERT_EQ(m_->SetOfflineCheck(), 0);
    for (const auto& f : framed.Frames()) {
        if (f.cmd == "offline") {
            EXPECT_EQ(f.body, "{\n   \"cmd\" : \"offline\",\n   \"interval\" : 2\n}\n");
        }
    }
    // A reconnect renews it; a failed renewal keeps it armed for the next one.
    session_->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(framed.CountFrames("offline"), 3u);
    framed.SetAnswer("offline", Answer::NoReply());
    session_->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(framed.CountFrames("offline"), 4u);
    session_->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(framed.CountFrames("offline"), 5u);

    ASSERT_EQ(m_->CancelOfflineCheck(), 0);
    ASSERT_TRUE(framed.WaitForFrames("offline", 6, milliseconds(2000)));
    // By its command: a heartbeat may have come after it.
    EXPECT_EQ(kxtest::BodiesOf(framed, "offline").back(),
              "{\n   \"cmd\" : \"offline\",\n   \"sucmd\" : \"cancel\"\n}\n");
    session_->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(framed.CountFrames("offline"), 6u);
    // Cancelling while not armed still sends the command.
    ASSERT_EQ(m_->CancelOfflineCheck(), 0);
    EXPECT_TRUE(framed.WaitForFrames("offline", 7, milliseconds(2000)));
}

TEST_F(MaintenanceTest, ACancelDuringARearmWins) {
    auto& framed = camera_->framed();
    framed.SetAnswer("offline", Answer::Reply(R"({"cmd":"offline","response":"ok"})"));
    ASSERT_EQ(m_->SetOfflineCheck(), 0);
    // The camera answers the re-arm late; the caller cancels meanwhile.
    framed.SetResponder("offline", [](const kxtest::ReceivedFrame& f) {
        if (f.body.find("cancel") != std::string::npos)
            return Answer::NoReply();
        return Answer::Late(R"({"cmd":"offline","response":"ok"})", milliseconds(200));
    });
    std::thread rearm([&] { m_->UpdateCheckLine(); });
    const bool rearm_sent = framed.WaitForFrames("offline", 2, milliseconds(2000));
    const int cancelled = rearm_sent ? m_->CancelOfflineCheck() : -1;
    rearm.join();  // before any assertion can leave the test
    ASSERT_TRUE(rearm_sent);
    ASSERT_EQ(cancelled, 0);
    // The late arm is taken back on the camera, and nothing re-arms later.
    ASSERT_TRUE(framed.WaitForFrames("offline", 4, milliseconds(2000)));
    EXPECT_NE(kxtest::BodiesOf(framed, "offline").back().find("cancel"), std::string::npos);
    session_->NotifyConnectEvent(kxsdk::rpc::RPC_CONNECTED);
    EXPECT_EQ(framed.CountFrames("offline"), 4u);
}

TEST_F(MaintenanceTest, AClosedSessionSendsNothing) {
    auto module = m_;
    m_.reset();
    session_->Unlogin();
    session_.reset();
    const size_t before = camera_->Requests().size();
    KX_DATE_TIME_INFO t;
    EXPECT_EQ(module->GetTime(&t), -1);
    EXPECT_EQ(module->Reboot(), -1);
    EXPECT_EQ(module->SetOfflineCheck(), -1);
    EXPECT_EQ(module->CancelOfflineCheck(), -1);
    char file[] = "/tmp/x";
    EXPECT_EQ(module->Update(file), -1);
    EXPECT_EQ(camera_->Requests().size(), before);
}

}  // namespace
