// The parking maintenance module (clock read, firmware upload, the operations it
// does not support) and the frame checks of the business module, against the
// fake parking device on port 80.
// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "common/settings.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_maintenance_module.h"
#include "support/fake_parking_device.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::parking_device;
using kxsdk::session::ParkingBusinessModule;
using kxsdk::session::ParkingMaintenanceModule;
using kxtest::FakeParkingDevice;
using kxtest::FakeParkingOptions;
using kxtest::HttpReply;

// Differs from the address in the session tests. The port is fixed at 80 here, and binding a port
// below 1024 on Linux normally needs extra rights.
constexpr char kAddress[] = "127.0.0.201";

// Holds the session and its maintenance module separately, so that a test can release one while
// the other lives on.
class ParkingModulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        common::test_hook::mutable_timings().http_timeout_ms = 1500;
        FakeParkingOptions o;
        o.address = kAddress;
        // The firmware upload goes to port 80, so the device has to listen there and cannot take a
        // free port.
        o.port = 80;
        device_ = std::make_unique<FakeParkingDevice>(o);
        ASSERT_TRUE(device_->Start());
        session_ = std::make_shared<parking_device>();
        ASSERT_NE(session_->Login(kAddress, 80, "admin", "123456"), 0);
        session_->GeneratorModule(0);
        // The modules exist only after GeneratorModule. The cast yields null if the session
        // returned another kind of module, and the assertion then ends the set-up before a test
        // can use it.
        maintenance_ =
            std::dynamic_pointer_cast<ParkingMaintenanceModule>(session_->GetMaintenanceModule());
        ASSERT_TRUE(maintenance_);
        // Removes the login from the record so that the tests count their own requests.
        device_->http().ClearRequests();

        char dir[] = "/tmp/kx_parking_fw.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        file_ = dir_ + "/image.bin";
        // The length is given because the content has a zero byte after "FW"; built from the
        // literal alone the string would end there with 2 bytes in place of 9. The temporary
        // stream closes the file at the end of the statement.
        std::ofstream(file_, std::ios::binary) << std::string("FW\0\x01\x02rest", 9);
    }
    // The module goes first, since destroying it stops a running upload and joins its thread while
    // the device is still there. The file is removed before its directory because rmdir fails on
    // one that is not empty.
    void TearDown() override {
        maintenance_.reset();
        session_.reset();
        device_.reset();
        ::unlink(file_.c_str());
        ::rmdir(dir_.c_str());
        common::test_hook::reset_timings();
    }

    std::unique_ptr<FakeParkingDevice> device_;
    std::shared_ptr<parking_device> session_;
    std::shared_ptr<ParkingMaintenanceModule> maintenance_;
    std::string dir_;
    std::string file_;
};

TEST_F(ParkingModulesTest, ClockReadFillsTheSixFields) {
    device_->SetReply("get_device_time", R"({"type":"get_device_time","state":200,"body":{
        "devicetime":{"d_year":2026,"d_mon":12,"d_day":27,"d_hour":18,"d_min":5,"d_sec":41}}})");
    KX_DATE_TIME_INFO t;
    // Fills the record with a pattern so that a field GetTime did not write would show as
    // 0x11111111 and not as a plausible zero.
    memset(&t, 0x11, sizeof t);
    ASSERT_EQ(maintenance_->GetTime(&t), 0);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 27);
    EXPECT_EQ(t.hour, 18);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 41);
    const auto sent = device_->RequestsTo("/sys_request_message.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "{\n   \"type\" : \"get_device_time\"\n}\n");
}

TEST_F(ParkingModulesTest, AFailedClockReadLeavesTheRecord) {
    struct Case {
        const char* name;
        HttpReply reply;
    };
    HttpReply refused;
    // Unlike the good answer above, this one gives its state as text and has only the year.
    // GetTime must fail without storing that year, so the record is never left half filled.
    refused.body = R"({"type":"get_device_time","state":"200","body":{"devicetime":{"d_year":1}}})";
    HttpReply silent;
    // The connection closes with no answer, which covers the transport failure next to the refused
    // reply.
    silent.close_without_answer = true;
    for (const auto& c : {Case{"refused", refused}, Case{"no answer", silent}}) {
        device_->SetReply("get_device_time", c.reply);
        KX_DATE_TIME_INFO t;
        memset(&t, 0x11, sizeof t);
        EXPECT_EQ(maintenance_->GetTime(&t), -1) << c.name;
        EXPECT_EQ(t.year, 0x11111111) << c.name;
    }
    EXPECT_EQ(maintenance_->GetTime(nullptr), -1);
}

TEST_F(ParkingModulesTest, UnsupportedOperationsSendNothing) {
    // Start values for the output arguments, checked again at the end: an unsupported operation
    // returns -1 and leaves the caller's variables alone.
    int a = 5, b = 5, c = 5, d = 5;
    bool flag = true;
    char text[32] = "keep";
    unsigned int size = sizeof text;
    int64_t serial = 7;
    KX_DATE_TIME_INFO t = {};
    ParkingMaintenanceModule& m = *maintenance_;
    // The position in this array is the number printed on failure, counted from 0 for SetTime. A
    // new operation is best added at the end to keep the earlier numbers.
    const int results[] = {
        m.SetTime(&t),
        m.GetRemoteSoftWareVersion(&a, &b, &c, &d),
        m.GetHwInfo(&a, text, text, &b, nullptr),
        m.GetHwBoardVersion(&a, &serial),
        m.GetSystemVersion(text, size),
        m.GetHwBoardType(&a),
        m.GetSerialNumber(nullptr),
        m.Reboot(),
        m.GetNetConfig(nullptr),
        m.SetNetConfig(nullptr),
        m.RestoreConfig(1),
        m.SetUserDefaultCfg(),
        m.GetUpdateState(),
        m.StopUpdate(),
        m.GetLog(0, text, &size),
        m.SetWLCheckMethod(1),
        m.GetWLCheckMethod(&a),
        m.SetWLFuzzy(1, 1, true),
        m.GetWLFuzzy(&a, &b, &flag),
        m.SetOfflineCheck(),
        m.CancelOfflineCheck(),
        m.SetCenterServerNet(nullptr),
        m.GetCenterServerNet(nullptr),
        m.SetCenterServerDeviceReg(nullptr),
        m.GetCenterServerDeviceReg(nullptr),
        m.SetCenterServerPlate(nullptr),
        m.GetCenterServerPlate(nullptr),
        m.SetCenterServerGionin(nullptr),
        m.GetCenterServerGionin(nullptr),
        m.SetCenterServerSerial(nullptr),
        m.GetCenterServerSerial(nullptr),
        m.SetCenterServerHostBak(text),
        m.GetCenterServerHostBak(text),
    };
    for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); ++i)
        EXPECT_EQ(results[i], -1) << "operation " << i;
    m.UpdateCheckLine();
    // Four untouched values of 5 add up to 20.
    EXPECT_EQ(a + b + c + d, 20);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(serial, 7);
    EXPECT_EQ(device_->http().RequestCount(), 0u);
}

TEST_F(ParkingModulesTest, FirmwareGoesToPort80WithProgress) {
    EXPECT_EQ(maintenance_->GetUpdateProgress(), 0);
    // Update takes a pointer to writable characters, so it gets a copy of the path and not the
    // constant text of file_.
    std::string file = file_;
    ASSERT_EQ(maintenance_->Update(&file[0]), 0);
    // Update returns 0 once the upload has started; the sending goes on in a thread of its own.
    // The record can be examined only after the progress reaches 100.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return maintenance_->GetUpdateProgress() == 100; }));
    const auto uploads = device_->RequestsTo("/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, "POST");
    // The session is logged in, yet the upload carries no cookie.
    EXPECT_FALSE(uploads[0].HasHeader("Cookie"));
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    // Compared with its explicit length again, so a transfer cut off at the zero byte would be
    // noticed.
    EXPECT_EQ(uploads[0].parts[0].data, std::string("FW\0\x01\x02rest", 9));
    EXPECT_EQ(maintenance_->Update(nullptr), -1);
}

TEST_F(ParkingModulesTest, OneUploadAtATimeAndStoppedWithTheModule) {
    HttpReply held;
    // The device takes the request but withholds its answer, which keeps the upload running for as
    // long as the test needs.
    held.hold = true;
    device_->http().SetReply("/upload", held);
    std::string file = file_;
    ASSERT_EQ(maintenance_->Update(&file[0]), 0);
    // Waits until the upload has reached the device. Without this the second Update could run
    // before the first request was really under way.
    ASSERT_TRUE(device_->http().WaitHeld(1, 5000));
    // Each call below would wait for the held answer if it let the upload be.
    const auto release = [&] { device_->http().ReleaseHeld(); };
    int second = 0;
    ASSERT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { second = maintenance_->Update(&file[0]); },
        release));
    // A second upload is refused at once with -1; it neither queues nor replaces the first.
    EXPECT_EQ(second, -1);
    // The session's last reference and then the module go while the upload waits.
    session_.reset();
    // With the session gone the module still answers and must refuse as before, without touching
    // the released session.
    std::string also = file_;
    int third = 0;
    ASSERT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { third = maintenance_->Update(&also[0]); }, release));
    EXPECT_EQ(third, -1);
    // Stops the upload and joins its thread.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000), [&] { maintenance_.reset(); }, release));
    device_->http().ReleaseHeld();
    // The two refused calls sent nothing, so the device saw the first upload alone.
    EXPECT_EQ(device_->RequestsTo("/upload").size(), 1u);
}

TEST(ParkingFrameChecks, CornersAndEnable) {
    struct Case {
        const char* name;
        KX_RECT_POINT rect;  // x1 y1 x2 y2 x4 y4 x3 y3
        bool ok;
    };
    // Coordinates may run from 0 to 256 with both ends included, so 256 passes while 257 and -1
    // fail. Opposite corners must also differ along each side: x1 from x4, x2 from x3, y1 from y2
    // and y4 from y3. In "x1 = x4" both are 200, which leaves the top side without width.
    const Case cases[] = {
        {"ordinary", {10, 20, 10, 120, 200, 30, 200, 130}, true},
        {"edges", {0, 0, 0, 1, 256, 0, 256, 256}, true},
        {"257", {10, 20, 10, 120, 257, 30, 200, 130}, false},
        {"-1", {-1, 20, 10, 120, 200, 30, 200, 130}, false},
        {"x1 = x4", {200, 20, 10, 120, 200, 30, 210, 130}, false},
        {"x2 = x3", {10, 20, 200, 120, 210, 30, 200, 130}, false},
        {"y1 = y2", {10, 20, 10, 20, 200, 30, 200, 130}, false},
        {"y4 = y3", {10, 20, 10, 120, 200, 30, 200, 30}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParkingBusinessModule::IsValidRect(c.rect, 0, 256), c.ok) << c.name;
        KX_PARKING_AREA_CFG f;
        memset(&f, 0, sizeof f);
        f.parkingframeenable = 1;
        // Copies all eight values over the fields that start at pointx1. This works only while
        // those fields lie next to each other in the same order and type as in KX_RECT_POINT;
        // reordering either struct would mix up the corners.
        memcpy(&f.pointx1, &c.rect, sizeof c.rect);
        EXPECT_EQ(ParkingBusinessModule::CheckParkingAreaCfg(&f, 1), c.ok) << c.name;
    }
    KX_PARKING_AREA_CFG f;
    memset(&f, 0, sizeof f);
    const KX_RECT_POINT good = {10, 20, 10, 120, 200, 30, 200, 130};
    memcpy(&f.pointx1, &good, sizeof good);
    // The corners are good throughout, so the enable value alone decides: 0 and 1 pass, 2 fails.
    // 0xFFFFFFFF is what -1 becomes in an unsigned field and must fail too, which a signed
    // comparison with 1 would let through.
    for (uint32_t enable : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        f.parkingframeenable = enable;
        EXPECT_EQ(ParkingBusinessModule::CheckParkingAreaCfg(&f, 1), enable <= 1) << enable;
    }
    // With a count of zero there is no frame to look at, so the null pointer is accepted.
    EXPECT_TRUE(ParkingBusinessModule::CheckParkingAreaCfg(nullptr, 0));
}

}  // namespace
