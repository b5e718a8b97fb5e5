// The parking-guidance exports against the fake parking device on port 80: open
// (probe, login, frames read at open), close, trigger, snapshot, reboot, the
// parking frames and space count, and the firmware upload without a session.
// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "core/root_uploads.h"
#include "session/session_manager.h"
#include "support/fake_parking_device.h"
#include "support/parking_export_fixture.h"
#include "support/wait_until.h"

namespace {

using kxtest::FakeParkingDevice;
using kxtest::FakeParkingOptions;
using kxtest::HttpReply;
using kxtest::kParkingReloginText;

constexpr char kAddress[] = "127.0.0.202";
constexpr char kAvs[] = "/avs_request_message.php";

Json::Value Parsed(const std::string& body) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParse(body, root)) << body;
    return root;
}

KX_PARKING_AREA_CFG Frame(const char* name, uint32_t enable, int x1) {
    KX_PARKING_AREA_CFG f;
    memset(&f, 0, sizeof f);
    strncpy(f.parkingframename, name, sizeof(f.parkingframename) - 1);
    f.parkingframeenable = enable;
    f.pointx1 = x1;
    f.pointy1 = 20;
    f.pointx2 = x1;
    f.pointy2 = 120;
    f.pointx4 = 200;
    f.pointy4 = 30;
    f.pointx3 = 200;
    f.pointy3 = 130;
    return f;
}

class ParkingExportsTest : public kxtest::ParkingExportTest {
  protected:
    ParkingExportsTest() : ParkingExportTest(kAddress, 80) {}
};

// ---- open and close ----------------------------------------------------------------------

TEST_F(ParkingExportsTest, OpenProbesLogsInAndReadsTheFrames) {
    const long handle = Open();
    ASSERT_NE(handle, 0);
    const auto requests = device_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/vb.htm?gethwinfo");
    EXPECT_EQ(requests[1].path, "/logincheck.php");
    EXPECT_EQ(requests[2].path, kAvs);
    EXPECT_EQ(requests[2].body, "{\n   \"type\" : \"get_parking_area_cfg\"\n}\n");
    int num = 0;
    EXPECT_EQ(KxPGS_Sdk_GetParkingNum(handle, &num), 0);
    EXPECT_EQ(num, 3);
    char connected = 0;
    EXPECT_EQ(KxLPRClient_IsConnected(handle, &connected), 0);
    EXPECT_EQ(connected, 1);

    EXPECT_EQ(KxPGS_Sdk_Close(handle), 0);
    device_->http().ClearRequests();
    EXPECT_EQ(KxPGS_Sdk_ForceTrigger(handle), -1);
    EXPECT_EQ(KxPGS_Sdk_GetParkingNum(handle, &num), -1);
    EXPECT_EQ(KxPGS_Sdk_ForceTrigger(0), -1);
    EXPECT_EQ(KxPGS_Sdk_Close(handle), -1);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
}

TEST_F(ParkingExportsTest, TheSpaceCountComesFromTheFramesAtOpen) {
    struct Case {
        const char* name;
        int frames;  // reported frames; -1: the read fails
        int num;
        int result;
    };
    const Case cases[] = {
        {"two", 2, 2, 0},
        {"none", 0, 0, -1},
        {"five", 5, 3, 0},
        {"failed read", -1, 3, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartDevice()) << c.name;
        if (c.frames < 0) {
            device_->SetReply("get_parking_area_cfg", R"({"type":"get_parking_area_cfg",
                "state":"200","body":{}})");
        } else {
            Json::Value list(Json::arrayValue);
            for (int i = 0; i < c.frames; ++i)
                list.append(kxtest::ParkingFrameJson("F", 1, i));
            device_->SetFrames(list);
        }
        const long handle = Open();
        ASSERT_NE(handle, 0) << c.name;
        int num = -9;
        EXPECT_EQ(KxPGS_Sdk_GetParkingNum(handle, &num), c.result) << c.name;
        EXPECT_EQ(num, c.num) << c.name;
        EXPECT_EQ(KxPGS_Sdk_GetParkingNum(handle, nullptr), -1) << c.name;
        EXPECT_EQ(KxPGS_Sdk_Close(handle), 0) << c.name;
    }
}

TEST_F(ParkingExportsTest, AFailedLoginOpensNothing) {
    EXPECT_EQ(KxPGS_Sdk_Open(kAddress, 80, "admin", "wrong"), 0);
    device_->SetLoginAnswer(302, R"({"status":200})");
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(KxPGS_Sdk_Open(kAddress, 80, nullptr, "123456"), 0);
    EXPECT_EQ(device_->Commands("get_parking_area_cfg").size(), 0u);
    EXPECT_FALSE(kxsdk::session::SessionManager::instance()->get_session(std::string(kAddress)));
}

TEST_F(ParkingExportsTest, BoardTypesThatNameNoCameraOpenAParkingSession) {
    struct Case {
        const char* name;
        int board_type;
        bool ex2;
    };
    const Case cases[] = {{"404", -1, false},
                          {"board 7", 7, false},
                          {"board 0", 0, false},
                          {"board 21 through OpenEx2", 21, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(StartDevice(c.board_type)) << c.name;
        const long handle = c.ex2 ? KxLPRClient_OpenEx2(kAddress, 80, "admin", "123456", 0, 8131)
                                  : KxLPRClient_Open(kAddress, 80, "admin", "123456");
        ASSERT_NE(handle, 0) << c.name;
        auto session = kxsdk::session::SessionManager::instance()->get_session(handle);
        ASSERT_TRUE(session) << c.name;
        EXPECT_TRUE(session->GetParkingBusinessModule()) << c.name;
        EXPECT_TRUE(session->GetMaintenanceModule()) << c.name;
        EXPECT_FALSE(session->GetBasePlateModule()) << c.name;
        EXPECT_TRUE(session->get_isn() != nullptr) << c.name;
        EXPECT_EQ(device_->LoginCount(), 1) << c.name;
        EXPECT_EQ(KxLPRClient_Close(handle), 0) << c.name;
    }
}

TEST_F(ParkingExportsTest, LastErrorIsAlwaysZero) {
    KxPGS_Sdk_SetLastError();
    EXPECT_EQ(KxPGS_Sdk_GetLastError(), 0);
    EXPECT_EQ(KxPGS_Sdk_Open("127.0.0.203", 80, "admin", "123456"), 0);
    EXPECT_EQ(KxPGS_Sdk_GetLastError(), 0);
}

// ---- trigger, reboot -----------------------------------------------------------------------

TEST_F(ParkingExportsTest, TriggerAndRebootAreJudgedByTheirStatus) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    struct Case {
        const char* name;
        const char* key;  // type or path of the request
        int (*call)(long);
        const char* path;
        const char* body;
    };
    const Case cases[] = {
        {"trigger", "avs_parking_trigger", &KxPGS_Sdk_ForceTrigger, kAvs,
         "{\n   \"type\" : \"avs_parking_trigger\"\n}\n"},
        {"reboot", "/reboot_device.php", &KxPGS_Sdk_Reboot, "/reboot_device.php", ""},
    };
    HttpReply silent;
    silent.close_without_answer = true;
    for (const auto& c : cases) {
        struct Answer {
            HttpReply reply;
            int result;
        };
        auto body = [](const char* text) {
            HttpReply r;
            r.body = text;
            return r;
        };
        const Answer answers[] = {
            {body(R"({"status":200})"), 0},
            {body(R"({"state":"200"})"), 0},
            {body(R"({"status":500})"), -1},
            {body("rebooting"), -1},
            {body(""), -1},
            {silent, -1},
        };
        for (const auto& a : answers) {
            device_->http().ClearRequests();
            device_->SetReply(c.key, a.reply);
            EXPECT_EQ(c.call(handle), a.result) << c.name << " " << a.reply.body;
            const auto sent = device_->RequestsTo(c.path);
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0].method, "POST");
            EXPECT_EQ(sent[0].body, c.body) << c.name;
        }
    }
}

TEST_F(ParkingExportsTest, AForgottenSessionLogsInAgainAndRepeatsOnce) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    device_->ForgetSessions();
    EXPECT_EQ(KxPGS_Sdk_ForceTrigger(handle), 0);
    EXPECT_EQ(device_->LoginCount(), 2);
    EXPECT_EQ(device_->Commands("avs_parking_trigger").size(), 2u);
    // The device keeps asking: one repeat, then the operation fails.
    device_->AskForLoginNext("avs_parking_trigger", 5);
    EXPECT_EQ(KxPGS_Sdk_ForceTrigger(handle), -1);
    EXPECT_EQ(device_->LoginCount(), 3);
    EXPECT_EQ(device_->Commands("avs_parking_trigger").size(), 4u);
}

// ---- snapshot ------------------------------------------------------------------------------

TEST_F(ParkingExportsTest, SnapshotIsCopiedWhenItFits) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    const std::string image("\xFF\xD8\x00\x01jpeg\xFF\xD9", 10);
    device_->SetReply("get_current_image", R"({"body":{"trigger_image_path":"snap 1.jpg"}})");
    device_->SetImage("/html/img/snap%201.jpg", image);
    struct Case {
        int size;
        int result;
        unsigned int length;
    };
    for (const Case c : {Case{10, 0, 10u}, Case{64, 0, 10u}, Case{9, -1, 77u}, Case{0, -1, 77u}}) {
        char buffer[64];
        memset(buffer, 'x', sizeof buffer);
        unsigned int length = 77;
        EXPECT_EQ(KxPGS_Sdk_GetSnapImage(handle, buffer, c.size, &length), c.result) << c.size;
        EXPECT_EQ(length, c.length) << c.size;
        if (c.result == 0) {
            EXPECT_EQ(std::string(buffer, length), image);
        } else {
            EXPECT_EQ(buffer[0], 'x');
        }
    }
    const auto sent = device_->Commands("get_current_image");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].body, "{\n   \"type\" : \"get_current_image\"\n}\n");
    unsigned int length = 0;
    EXPECT_EQ(KxPGS_Sdk_GetSnapImage(handle, nullptr, 64, &length), -1);
    char buffer[64];
    EXPECT_EQ(KxPGS_Sdk_GetSnapImage(handle, buffer, 64, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetSnapImage(0, buffer, 64, &length), -1);
}

TEST_F(ParkingExportsTest, SnapshotFailures) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    struct Case {
        const char* name;
        const char* name_reply;
        bool image_asks_for_login;
        size_t downloads;
    };
    const Case cases[] = {
        {"no name", R"({"body":{}})", false, 0},
        {"empty name", R"({"body":{"trigger_image_path":""}})", false, 0},
        {"name leaving the folder", R"({"body":{"trigger_image_path":"../../etc/passwd"}})", false,
         0},
        // The device keeps asking for a login: no image.
        {"login text", R"({"body":{"trigger_image_path":"a.jpg"}})", true, 2},
    };
    for (const auto& c : cases) {
        device_->http().ClearRequests();
        device_->SetReply("get_current_image", c.name_reply);
        device_->SetImage("/html/img/a.jpg", c.image_asks_for_login
                                                 ? std::string("\xFF\xD8") + kParkingReloginText
                                                 : std::string("\xFF\xD8"));
        char buffer[64];
        unsigned int length = 5;
        EXPECT_EQ(KxPGS_Sdk_GetSnapImage(handle, buffer, sizeof buffer, &length), -1) << c.name;
        EXPECT_EQ(length, 5u) << c.name;
        size_t downloads = 0;
        for (const auto& r : device_->Requests())
            downloads += r.method == "GET" ? 1 : 0;
        EXPECT_EQ(downloads, c.downloads) << c.name;
    }
}

// ---- parking frames ------------------------------------------------------------------------

TEST_F(ParkingExportsTest, FrameWriteFillsUpWithTheDeviceFramesSwitchedOff) {
    struct Case {
        const char* name;
        int count;
        const char* enables;  // enable of each frame sent
        int enabled;
    };
    const Case cases[] = {
        {"none", 0, "000", 0}, {"one", 1, "100", 1}, {"two", 2, "110", 2}, {"three", 3, "111", 3}};
    const KX_PARKING_AREA_CFG mine[3] = {Frame("M1", 1, 50), Frame("M2", 1, 51),
                                         Frame("M3", 1, 52)};
    for (const auto& c : cases) {
        ASSERT_TRUE(StartDevice()) << c.name;
        const long h = Opened();
        ASSERT_NE(h, 0);
        device_->SetReply("set_parking_area_cfg", R"({"status":200})");
        ASSERT_EQ(KxPGS_Sdk_SetParkingAreaCfg(h, c.count ? mine : nullptr, c.count), 0) << c.name;
        const auto sent = device_->Commands("set_parking_area_cfg");
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const Json::Value body = Parsed(sent[0].body)["body"];
        const Json::Value& frames = body["parkingareacfg"]["parkingframe"];
        ASSERT_EQ(frames.size(), 3u) << c.name;
        for (int i = 0; i < 3; ++i) {
            const Json::Value& f = frames[i];
            EXPECT_EQ(f["parkingframeenable"].asInt(), c.enables[i] - '0') << c.name << i;
            const bool caller = i < c.count;
            EXPECT_EQ(f["parkingframename"].asString(),
                      caller ? std::string("M") + char('1' + i) : std::string("P") + char('1' + i))
                << c.name << i;
            EXPECT_EQ(f["parkingframeposition"]["pointx1"].asInt(), caller ? 50 + i : 10 + i)
                << c.name << i;
            EXPECT_EQ(f["parkingframeposition"]["pointy3"].asInt(), caller ? 130 : 130 + i)
                << c.name << i;
        }
        EXPECT_EQ(body["parkingareacfg"]["parkingframenum"].asInt(), c.enabled) << c.name;
        const Json::Value& line = body["parkinglotline"];
        EXPECT_EQ(line.size(), 5u);
        EXPECT_EQ(line["parkinglotlineenable"].asInt(), 0);
        EXPECT_EQ(line["parkinglotlineX1"].asInt(), 100);
        EXPECT_EQ(line["parkinglotlineY2"].asInt(), 99);
        EXPECT_EQ(KxPGS_Sdk_Close(h), 0);
    }
}

TEST_F(ParkingExportsTest, RefusedFramesSendNothing) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    KX_PARKING_AREA_CFG four[4] = {Frame("A", 1, 1), Frame("B", 1, 1), Frame("C", 1, 1),
                                   Frame("D", 1, 1)};
    KX_PARKING_AREA_CFG bad_enable = Frame("A", 2, 1);
    KX_PARKING_AREA_CFG bad_corner = Frame("A", 1, 1);
    bad_corner.pointx3 = 257;
    KX_PARKING_AREA_CFG equal_x = Frame("A", 1, 200);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, nullptr, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, four, 4), -1);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, &bad_enable, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, &bad_corner, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, &equal_x, 1), -1);
    EXPECT_EQ(device_->http().RequestCount(), 0u);

    // With two frames at open, three are too many.
    ASSERT_TRUE(StartDevice());
    Json::Value list(Json::arrayValue);
    list.append(kxtest::ParkingFrameJson("X", 1, 0));
    list.append(kxtest::ParkingFrameJson("Y", 1, 1));
    device_->SetFrames(list);
    const long two = Opened();
    ASSERT_NE(two, 0);
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(two, four, 3), -1);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
    device_->SetReply("set_parking_area_cfg", R"({"status":200})");
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(two, four, 2), 0);
    EXPECT_EQ(Parsed(device_->Commands("set_parking_area_cfg")[0]
                         .body)["body"]["parkingareacfg"]["parkingframe"]
                  .size(),
              2u);
}

TEST_F(ParkingExportsTest, DeviceFramesChangeOnlyWhenTheDeviceAccepts) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    const KX_PARKING_AREA_CFG first = Frame("N1", 1, 70);
    device_->SetReply("set_parking_area_cfg", R"({"status":500})");
    EXPECT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, &first, 1), -1);
    device_->SetReply("set_parking_area_cfg", R"({"status":200})");
    // Switching all off shows what the device frames are now: still the ones read at open.
    ASSERT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, nullptr, 0), 0);
    ASSERT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, &first, 1), 0);
    ASSERT_EQ(KxPGS_Sdk_SetParkingAreaCfg(handle, nullptr, 0), 0);
    const auto sent = device_->Commands("set_parking_area_cfg");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Parsed(sent[1].body)["body"]["parkingareacfg"]["parkingframe"][0]["parkingframename"]
                  .asString(),
              "P1");
    const Json::Value last = Parsed(sent[3].body)["body"]["parkingareacfg"]["parkingframe"];
    EXPECT_EQ(last[0]["parkingframename"].asString(), "N1");
    EXPECT_EQ(last[0]["parkingframeenable"].asInt(), 0);
    EXPECT_EQ(last[1]["parkingframename"].asString(), "P2");
}

TEST_F(ParkingExportsTest, FrameReadFillsOnlyTheCallersArray) {
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    struct Case {
        unsigned short capacity;
        unsigned short stored;
    };
    for (const Case c : {Case{2, 2}, Case{3, 3}, Case{0, 0}}) {
        KX_PARKING_AREA_CFG frames[3];
        memset(frames, 0x5A, sizeof frames);
        unsigned short count = c.capacity;
        ASSERT_EQ(KxPGS_Sdk_GetParkingAreaCfg(handle, frames, &count), 0) << c.capacity;
        EXPECT_EQ(count, c.stored);
        if (c.stored > 0) {
            EXPECT_STREQ(frames[0].parkingframename, "P1");
            EXPECT_EQ(frames[1].pointx1, 11);
        }
    }
    unsigned short count = 3;
    KX_PARKING_AREA_CFG frames[3];
    EXPECT_EQ(KxPGS_Sdk_GetParkingAreaCfg(handle, nullptr, &count), -1);
    EXPECT_EQ(KxPGS_Sdk_GetParkingAreaCfg(handle, frames, nullptr), -1);
    Json::Value one(Json::arrayValue);
    one.append(kxtest::ParkingFrameJson("only", 1, 0));
    device_->SetFrames(one);
    ASSERT_EQ(KxPGS_Sdk_GetParkingAreaCfg(handle, frames, &count), 0);
    EXPECT_EQ(count, 1);
    int num = 0;
    EXPECT_EQ(KxPGS_Sdk_GetParkingNum(handle, &num), 0);
    EXPECT_EQ(num, 3);  // the space count stays the one read at open
}

// ---- firmware upload without a session ---------------------------------------------------------

class ParkingRootUpdateTest : public ParkingExportsTest {
  protected:
    void SetUp() override {
        ParkingExportsTest::SetUp();
        char dir[] = "/tmp/kx_parking_root.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        file_ = dir_ + "/fw.bin";
        std::ofstream(file_, std::ios::binary) << std::string("FW\0payload", 10);
    }
    void TearDown() override {
        ParkingExportsTest::TearDown();
        ::unlink(file_.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string dir_;
    std::string file_;
};

TEST_F(ParkingRootUpdateTest, UploadsToPort80WithoutASession) {
    EXPECT_EQ(KxPGS_Sdk_RootUpdate(nullptr, file_.c_str()), -1);
    EXPECT_EQ(KxPGS_Sdk_RootUpdate(kAddress, nullptr), -1);
    ASSERT_EQ(KxPGS_Sdk_RootUpdate(kAddress, file_.c_str()), 0);
    ASSERT_TRUE(device_->http().WaitForRequests(1, 5000));
    const auto uploads = device_->RequestsTo("/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_FALSE(uploads[0].HasHeader("Cookie"));
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    EXPECT_EQ(uploads[0].parts[0].data, std::string("FW\0payload", 10));
    EXPECT_EQ(device_->LoginCount(), 0);
    // A file that cannot be read still starts (the thread ends on its own).
    EXPECT_EQ(KxPGS_Sdk_RootUpdate(kAddress, (dir_ + "/missing.bin").c_str()), 0);
}

TEST_F(ParkingRootUpdateTest, TheLastCleanUpStopsAndJoinsRunningUploads) {
    HttpReply held;
    held.hold = true;
    device_->http().SetReply("/upload", held);
    ASSERT_EQ(KxPGS_Sdk_RootUpdate(kAddress, file_.c_str()), 0);
    ASSERT_EQ(KxPGS_Sdk_RootUpdate(kAddress, file_.c_str()), 0);
    ASSERT_TRUE(device_->http().WaitHeld(2, 5000));
    EXPECT_EQ(kxsdk::core::RootUploadCount(), 2);
    // A clean-up that leaves the count above zero leaves them running.
    ASSERT_EQ(KxPGS_Sdk_SetUp(), 0);
    KxPGS_Sdk_CleanUp();
    EXPECT_EQ(kxsdk::core::RootUploadCount(), 2);
    // An upload it does not stop would hold it until the held answer came.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [] { KxPGS_Sdk_CleanUp(); },
        [&] { device_->http().ReleaseHeld(); }))
        << "the clean-up waited for the uploads' answers";
    EXPECT_EQ(kxsdk::core::RootUploadCount(), 0);
    device_->http().ReleaseHeld();
    ASSERT_EQ(KxPGS_Sdk_SetUp(), 0);  // for the fixture's clean-up
}

TEST_F(ParkingRootUpdateTest, EndedUploadsAreReleased) {
    ASSERT_EQ(KxPGS_Sdk_RootUpdate(kAddress, file_.c_str()), 0);
    ASSERT_TRUE(device_->http().WaitForRequests(1, 5000));
    // Each start takes out the uploaders whose upload has ended, so they do not
    // pile up: soon only the newest one is held.
    const std::string missing = dir_ + "/missing.bin";
    EXPECT_TRUE(kxtest::WaitUntil([&] {
        return KxPGS_Sdk_RootUpdate(kAddress, missing.c_str()) == 0 &&
               kxsdk::core::RootUploadCount() == 1;
    }));
}

}  // namespace
