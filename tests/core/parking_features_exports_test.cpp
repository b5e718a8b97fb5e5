// The parking-guidance setting families through their exports, against the fake
// parking device on port 80: the exact request of every setter, the fields every
// getter reads, the values refused before anything is sent, and the operations
// without a session.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "support/fake_parking_device.h"

namespace {

using kxtest::FakeParkingDevice;
using kxtest::FakeParkingOptions;
using kxtest::HttpReply;

// An address of its own in the loopback range, so the fake device can take port 80 without meeting
// a server on 127.0.0.1. Every test in the fixture binds this same address and port, so two of
// them can't run at once.
constexpr char kAddress[] = "127.0.0.230";
// The session commands are spread over five scripts. The cases pair each command with its script,
// so a correct body sent to the wrong one still fails.
constexpr char kAvs[] = "/avs_request_message.php";
constexpr char kSys[] = "/sys_request_message.php";
constexpr char kHttp[] = "/http_request_message.php";
constexpr char kTcp[] = "/tcp_request_message.php";
constexpr char kBus[] = "/bus_request_message.php";

// The styled form the device receives of a compact JSON text.
std::string Styled(const std::string& compact) {
    // Parsing the text and writing it again lets the cases stay compact while bodies are still
    // compared byte for byte. Json::Value keeps object members sorted by key, so the order of keys
    // in a case's text doesn't matter.
    Json::Value root;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. A mistyped expected body is reported with its text and the function carries on.
    EXPECT_TRUE(common::JsonParse(compact, root)) << compact;
    return common::JsonWriteStyled(root);
}

// Clears the whole object, so numbers a case doesn't set are sent as 0 and texts are empty. The
// expected bodies rely on this. Use it for plain C structs only, since memset would destroy a
// member that has a constructor.
template <typename T>
T Zeroed() {
    T value;
    memset(&value, 0, sizeof value);
    return value;
}

// Gives each test a fresh fake device and an open session. The order matters: timings first, then
// the SDK, then a listening device, and only then the session that connects to it.
class ParkingSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These timings are shared state outside the fixture. They are set before the SDK starts
        // and put back in TearDown, so the values don't carry over into other tests.
        auto& t = common::test_hook::mutable_timings();
        t.http_timeout_ms = 1500;
        t.dispatcher_stop_wait_ms = 2000;
        // A fatal failure in SetUp skips the test body, but TearDown still runs. It therefore has
        // to cope with a device that was never created, which reset() on an empty pointer does.
        ASSERT_EQ(KxPGS_Sdk_SetUp(), 0);
        FakeParkingOptions o;
        o.address = kAddress;
        o.port = 80;
        device_ = std::make_unique<FakeParkingDevice>(o);
        ASSERT_TRUE(device_->Start());
        handle_ = KxPGS_Sdk_Open(kAddress, 80, "admin", "123456");
        ASSERT_NE(handle_, 0);
        // Drops whatever opening the session sent, so a test counts its requests from zero.
        device_->http().ClearRequests();
    }
    void TearDown() override {
        // The SDK is shut down while the device still exists, so a session left open by the test
        // isn't cut off by a vanishing server first. Most tests leave closing the session to this
        // call.
        KxPGS_Sdk_CleanUp();
        device_.reset();
        common::test_hook::reset_timings();
    }

    // The one request sent since the last clear.
    void ExpectOneRequest(const std::string& path, const std::string& compact_body) {
        // Compares path and body exactly, including the writer's spacing. The caller must have
        // cleared the list since its previous request, or the count is wrong.
        const auto requests = device_->Requests();
        // Must be fatal, because the lines below index the first element. It leaves only this
        // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, path);
        EXPECT_EQ(requests[0].body, Styled(compact_body));
    }

    std::unique_ptr<FakeParkingDevice> device_;
    // Zero stands for no session: SetUp treats it as a failed open, and a later test passes it as
    // an unknown handle.
    long handle_ = 0;
};

// One accepted call and the request it must produce. The call gets the handle at run time because
// the session differs from test to test, and it returns the SDK's result code.
struct SetCase {
    const char* name;
    std::function<int(long)> call;
    const char* path;
    const char* body;  // compact
};

// Runs every case in the table against one session. Many values sit on the edge of the accepted
// range, and their refused neighbours are in the table of ValuesOutOfRangeAreRefusedBeforeSending.
TEST_F(ParkingSettingsTest, EverySetterSendsItsCommand) {
    const std::vector<SetCase> cases = {
        {"osd",
         [](long h) {
             // Each number is different, so two fields swapped on their way into the JSON would
             // show up in the body.
             auto c = Zeroed<KX_OSD_CFG>();
             c.date_enable = 1;
             c.dateformat = 2;
             c.datepositionX = 3;
             c.datepositionY = 4;
             c.time_enable = 5;
             c.timeformat = 6;
             c.timepositionX = 7;
             c.timepositionY = 8;
             c.text_enable = 9;
             c.textpositionX = 10;
             c.textpositionY = 11;
             // The text is converted on the way out: the GB2312 bytes B2 E2 CA D4 become the UTF-8
             // bytes E6 B5 8B E8 AF 95 in the expected body, while the ASCII part stays as it is.
             strcpy(c.textbuf, "\xB2\xE2\xCA\xD4 A");  // GB2312
             return KxPGS_Sdk_SetOsdCfg(h, &c);
         },
         kAvs,
         "{\"body\":{\"osd_date\":{\"date_enable\":1,\"dateformat\":2,\"datepositionX\":3,"
         "\"datepositionY\":4},\"osd_text\":{\"text_enable\":9,\"textbuf\":\"\xE6\xB5\x8B\xE8\xAF"
         "\x95 A\",\"textpositionX\":10,\"textpositionY\":11},\"osd_time\":{\"time_enable\":5,"
         "\"timeformat\":6,\"timepositionX\":7,\"timepositionY\":8}},\"type\":\"set_osd_cfg\"}"},
        {"osd text that does not convert",
         [](long h) {
             auto c = Zeroed<KX_OSD_CFG>();
             // FF FF is not valid GB2312. The setter doesn't fail on it: the command still goes
             // out with an empty "textbuf" and the call returns 0.
             strcpy(c.textbuf, "\xFF\xFF");
             return KxPGS_Sdk_SetOsdCfg(h, &c);
         },
         kAvs,
         "{\"body\":{\"osd_date\":{\"date_enable\":0,\"dateformat\":0,\"datepositionX\":0,"
         "\"datepositionY\":0},\"osd_text\":{\"text_enable\":0,\"textbuf\":\"\",\"textpositionX\":"
         "0,\"textpositionY\":0},\"osd_time\":{\"time_enable\":0,\"timeformat\":0,"
         "\"timepositionX\":0,\"timepositionY\":0}},\"type\":\"set_osd_cfg\"}"},
        {"video",
         [](long h) {
             // The initialiser follows the struct's order, in which saturation (30) comes before
             // hue (40). The expected body is sorted by key, so the values appear there in another
             // order. A max_gain of 150 is the largest accepted, as 151 is refused.
             KX_VIDEO_PARAMETER v = {10, 20, 30, 40, 100, 150};
             return KxPGS_Sdk_SetVideoParam(h, &v);
         },
         kAvs,
         "{\"body\":{\"video_param\":{\"brightness\":10,\"contrast\":20,\"hue\":40,\"max_expose\":"
         "100,\"max_gain\":150,\"saturation\":30}},\"type\":\"AVS_SET_VIDEO_PARAM\"}"},
        {"quality 10", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 10); }, kAvs,
         "{\"body\":{\"snap_image_quality\":10},\"type\":\"set_result_param\"}"},
        {"quality 100", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 100); }, kAvs,
         "{\"body\":{\"snap_image_quality\":100},\"type\":\"set_result_param\"}"},
        {"overlay", [](long h) { return KxPGS_Sdk_SetSnapImageOverlayEnable(h, 1, 0); }, kAvs,
         "{\"body\":{\"snap_image_area_enable\":0,\"snap_image_osd_enable\":1},\"type\":\"set_"
         "result_param\"}"},
        {"detect on line", [](long h) { return KxPGS_Sdk_SetDetectOnLineEnable(h, 1); }, kAvs,
         "{\"body\":{\"park_detect_on_line_enable\":1},\"type\":\"set_result_param\"}"},
        {"special scene", [](long h) { return KxPGS_Sdk_SetSpecialSceneDisplay(h, 3); }, kAvs,
         "{\"body\":{\"model\":3},\"type\":\"set_rec_dis\"}"},
        {"small image", [](long h) { return KxPGS_Sdk_SetSmallImageCapMode(h, 1); }, kAvs,
         "{\"body\":{\"model\":1},\"type\":\"set_simg_mdl\"}"},
        {"push server",
         [](long h) {
             auto p = Zeroed<KX_HTTP_SERVER_PARAMETER>();
             strcpy(p.server_addr, "10.1.2.3");
             // Port 0 is accepted and sent as it is. The timeout of 3 below is the upper limit: 0
             // and 4 are both refused.
             p.port = 0;
             p.timeout = 3;
             p.push_enable = 1;
             p.smallimage_enable = 1;
             strcpy(p.push_addr, "/push/result");
             return KxPGS_Sdk_SetHttpParam(h, &p);
         },
         kHttp,
         "{\"body\":{\"bigimage_enable\":0,\"port\":0,\"push_addr\":\"/push/result\","
         "\"push_enable\":1,\"server_addr\":\"10.1.2.3\",\"smallimage_enable\":1,\"timeout\":3},"
         "\"type\":\"set_http_server\"}"},
        {"plate repeat",
         [](long h) {
             // The first member is the switch, the second the period, and 600 is the longest
             // period accepted. The setter writes the switch as "enable", while the matching
             // getter looks for "Enable".
             KX_HTTP_PLATE_REPEAT_CFG c = {1, 600};
             return KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &c);
         },
         kHttp, "{\"body\":{\"RepeatTime\":600,\"enable\":1},\"type\":\"SetRepeatCfg\"}"},
        {"heartbeat",
         [](long h) {
             auto c = Zeroed<KX_HTTP_HEART_BEAT_CFG>();
             // Both values are at a limit: type 3 and a cycle of 29 are refused.
             c.type = 2;
             c.cycle = 30;
             strcpy(c.push_addr, "/hb");
             return KxPGS_Sdk_SetHttpHeartBeatCfg(h, &c);
         },
         kHttp,
         "{\"body\":{\"cycle\":30,\"push_addr\":\"/hb\",\"type\":2},\"type\":\"set_http_reg\"}"},
        {"tcp server",
         [](long h) {
             // The port is left at 0 to show that the setter passes it on even with the connection
             // switched on.
             auto c = Zeroed<KX_TCP_SERVER_CFG>();
             c.connect_enable = 1;
             strcpy(c.server_ip, "10.0.0.9");
             return KxPGS_Sdk_SetTcpServerCfg(h, &c);
         },
         kTcp,
         "{\"body\":{\"connect_enable\":1,\"server_ip\":\"10.0.0.9\",\"server_port\":0},"
         "\"type\":\"set_wb_tcp_server\"}"},
        {"beacon period", [](long h) { return KxPGS_Sdk_SetIbcBroper(h, 5); }, kBus,
         "{\"body\":{\"time\":5},\"type\":\"set_ibc_broper\"}"},
        {"launch power", [](long h) { return KxPGS_Sdk_SetIbcLaunchPower(h, -3); }, kBus,
         "{\"body\":{\"power\":-3},\"type\":\"set_ibc_pow\"}"},
        {"test power", [](long h) { return KxPGS_Sdk_SetIbcTestPower(h, 4); }, kBus,
         "{\"body\":{\"power\":4},\"type\":\"set_ibc_txp\"}"},
        {"led colours",
         [](long h) {
             // The members are the external control switch, the free colour and the occupied
             // colour, in that order. The two colours go into a nested object while the switch
             // stays directly in the body.
             KX_PARKING_COLOR_CFG c = {1, 2, 3};
             return KxPGS_Sdk_SetParkingColorCfg(h, &c);
         },
         kBus,
         "{\"body\":{\"externalcontrol_enable\":1,\"parkingledcolorcfg\":{\"parkingfreeledcolor\":"
         "2,\"parkingoccupyledcolor\":3}},\"type\":\"set_parking_color_cfg\"}"},
        {"external device",
         [](long h) {
             auto c = Zeroed<KX_PARKING_EXT_DEVICE_CFG>();
             c.ext_device_enable = 1;
             strcpy(c.ext_device_ip, "10.0.0.7");
             return KxPGS_Sdk_SetParkingExtDeviceCfg(h, &c);
         },
         kHttp,
         "{\"body\":{\"ext_device_enable\":1,\"ext_device_ip\":\"10.0.0.7\"},\"type\":\"set_ext_"
         "device_cfg\"}"},
        {"control mode", [](long h) { return KxPGS_Sdk_SetControlMode(h, 1); }, kBus,
         "{\"body\":{\"model\":1},\"type\":\"set_ctr_mdl\"}"},
        {"light colour", [](long h) { return KxPGS_Sdk_SetDeviceLightColor(h, 7); }, kBus,
         "{\"body\":{\"led\":7},\"type\":\"set_dev_led\"}"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find two requests and the exact count would fail.
        device_->http().ClearRequests();
        EXPECT_EQ(c.call(handle_), 0);
        // Only a wrong number of requests ends the loop. A wrong path or body is a non-fatal
        // failure, so the remaining cases still run and each is reported under its name.
        ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(c.path, c.body));
    }
}

TEST_F(ParkingSettingsTest, ASetterFailsWhenTheDeviceRefuses) {
    // Replies are registered by command type. This one carries an error in "status" and has no
    // "state" at all, and the setter must report it as a failure.
    device_->SetReply("set_rec_dis", R"({"status":500,"error_msg":"busy"})");
    EXPECT_EQ(KxPGS_Sdk_SetSpecialSceneDisplay(handle_, 1), -1);
    // A reply that can't be parsed counts as a refusal too, even though the device did answer.
    device_->SetReply("set_dev_led", "not json");
    EXPECT_EQ(KxPGS_Sdk_SetDeviceLightColor(handle_, 1), -1);
    // A set reply's "state" may be the text "200".
    device_->SetReply("set_ibc_pow", R"({"state":"200"})");
    EXPECT_EQ(KxPGS_Sdk_SetIbcLaunchPower(handle_, 1), 0);
}

// Holds no path or body, because a refused call must not produce a request.
struct RefusedCase {
    const char* name;
    std::function<int(long)> call;
};

// Most cases take an acceptable set of values and spoil one, so the refusal can be traced to that
// value. The builders below supply the acceptable part.
TEST_F(ParkingSettingsTest, ValuesOutOfRangeAreRefusedBeforeSending) {
    // Returns a call that fills in a valid push server and then lets the given function spoil one
    // field. The change has to come last, or the defaults would overwrite it. The inner lambda
    // captures by value because it runs after this builder has returned.
    auto push = [](void (*change)(KX_HTTP_SERVER_PARAMETER&)) {
        return [change](long h) {
            auto p = Zeroed<KX_HTTP_SERVER_PARAMETER>();
            strcpy(p.server_addr, "10.1.2.3");
            p.timeout = 1;
            strcpy(p.push_addr, "/p");
            change(p);
            return KxPGS_Sdk_SetHttpParam(h, &p);
        };
    };
    // Starts from all ones, which are in range. The fields are unsigned, so the brightness of -1
    // in the table is written as 0xFFFFFFFF and has to be caught by the upper limit.
    auto video = [](void (*change)(KX_VIDEO_PARAMETER&)) {
        return [change](long h) {
            KX_VIDEO_PARAMETER v = {1, 1, 1, 1, 1, 1};
            change(v);
            return KxPGS_Sdk_SetVideoParam(h, &v);
        };
    };
    // Captures the pointer and not the text, so the address passed in must outlive the table.
    // String literals do.
    auto tcp = [](uint32_t enable, const char* ip) {
        return [enable, ip](long h) {
            auto c = Zeroed<KX_TCP_SERVER_CFG>();
            c.connect_enable = enable;
            strcpy(c.server_ip, ip);
            return KxPGS_Sdk_SetTcpServerCfg(h, &c);
        };
    };
    auto ext = [](uint16_t enable, const char* ip) {
        return [enable, ip](long h) {
            auto c = Zeroed<KX_PARKING_EXT_DEVICE_CFG>();
            c.ext_device_enable = enable;
            strcpy(c.ext_device_ip, ip);
            return KxPGS_Sdk_SetParkingExtDeviceCfg(h, &c);
        };
    };
    // Only the identifier is filled in; major and minor stay 0, so the refusals depend on the text
    // alone.
    auto uuid = [](const char* text) {
        return [text](long h) {
            auto p = Zeroed<KX_IBC_PARAMETER>();
            strcpy(p.uuid, text);
            return KxPGS_Sdk_SetIbcParamter(h, &p);
        };
    };
    // The quality cases mark out a range with a step: 10 and 100 are accepted elsewhere, 5 and 105
    // lie outside, and 15 lies inside but is not a multiple of ten.
    const std::vector<RefusedCase> cases = {
        {"quality 0", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 0); }},
        {"quality 5", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 5); }},
        {"quality 15", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 15); }},
        {"quality 105", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, 105); }},
        {"quality -10", [](long h) { return KxPGS_Sdk_SetSnapImageQuality(h, -10); }},
        {"osd switch 2", [](long h) { return KxPGS_Sdk_SetSnapImageOverlayEnable(h, 2, 0); }},
        {"area switch -1", [](long h) { return KxPGS_Sdk_SetSnapImageOverlayEnable(h, 0, -1); }},
        {"detect 2", [](long h) { return KxPGS_Sdk_SetDetectOnLineEnable(h, 2); }},
        {"scene 4", [](long h) { return KxPGS_Sdk_SetSpecialSceneDisplay(h, 4); }},
        {"small image 2", [](long h) { return KxPGS_Sdk_SetSmallImageCapMode(h, 2); }},
        {"max gain 151", video([](KX_VIDEO_PARAMETER& v) { v.max_gain = 151; })},
        {"brightness -1", video([](KX_VIDEO_PARAMETER& v) { v.brightness = 0xFFFFFFFFu; })},
        {"hue 101", video([](KX_VIDEO_PARAMETER& v) { v.hue = 101; })},
        {"null osd", [](long h) { return KxPGS_Sdk_SetOsdCfg(h, nullptr); }},
        {"push timeout 0", push([](KX_HTTP_SERVER_PARAMETER& p) { p.timeout = 0; })},
        {"push timeout 4", push([](KX_HTTP_SERVER_PARAMETER& p) { p.timeout = 4; })},
        {"push switch 2", push([](KX_HTTP_SERVER_PARAMETER& p) { p.bigimage_enable = 2; })},
        {"push path empty", push([](KX_HTTP_SERVER_PARAMETER& p) { p.push_addr[0] = 0; })},
        {"push server broadcast",
         push([](KX_HTTP_SERVER_PARAMETER& p) { strcpy(p.server_addr, "255.255.255.255"); })},
        {"repeat 59",
         [](long h) {
             // The switch is off, yet the period is still checked: 59 is refused just as it would
             // be with the switch on.
             KX_HTTP_PLATE_REPEAT_CFG c = {0, 59};
             return KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &c);
         }},
        {"repeat 601",
         [](long h) {
             // One above the 600 that the setter test sends successfully.
             KX_HTTP_PLATE_REPEAT_CFG c = {0, 601};
             return KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &c);
         }},
        {"repeat switch -1",
         [](long h) {
             // The switch is a signed number here, so a negative value has to be refused as well
             // as one above 1.
             KX_HTTP_PLATE_REPEAT_CFG c = {-1, 60};
             return KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &c);
         }},
        {"cycle 29",
         [](long h) {
             auto c = Zeroed<KX_HTTP_HEART_BEAT_CFG>();
             // One below the accepted 30. The path is filled in so that an empty one can't be the
             // cause of the refusal.
             c.cycle = 29;
             strcpy(c.push_addr, "/hb");
             return KxPGS_Sdk_SetHttpHeartBeatCfg(h, &c);
         }},
        {"cycle 121",
         [](long h) {
             auto c = Zeroed<KX_HTTP_HEART_BEAT_CFG>();
             c.cycle = 121;
             strcpy(c.push_addr, "/hb");
             return KxPGS_Sdk_SetHttpHeartBeatCfg(h, &c);
         }},
        {"heartbeat type 3",
         [](long h) {
             auto c = Zeroed<KX_HTTP_HEART_BEAT_CFG>();
             c.type = 3;
             // A cycle well inside the limits, which leaves the type as the value at fault.
             c.cycle = 60;
             strcpy(c.push_addr, "/hb");
             return KxPGS_Sdk_SetHttpHeartBeatCfg(h, &c);
         }},
        {"tcp switch 2", tcp(2, "10.0.0.1")},
        {"tcp address", tcp(1, "server.local")},
        {"led colour 4",
         [](long h) {
             // The 4 goes into the free colour; 3 is still accepted as a colour in the setter
             // test.
             KX_PARKING_COLOR_CFG c = {0, 4, 0};
             return KxPGS_Sdk_SetParkingColorCfg(h, &c);
         }},
        {"external control 2",
         [](long h) {
             KX_PARKING_COLOR_CFG c = {2, 0, 0};
             return KxPGS_Sdk_SetParkingColorCfg(h, &c);
         }},
        {"external broadcast", ext(1, "255.255.255.255")},
        {"external part above 255", ext(1, "10.0.0.256")},
        {"external switch 2", ext(2, "10.0.0.1")},
        {"control mode 2", [](long h) { return KxPGS_Sdk_SetControlMode(h, 2); }},
        {"light colour 8", [](long h) { return KxPGS_Sdk_SetDeviceLightColor(h, 8); }},
        {"light colour -1", [](long h) { return KxPGS_Sdk_SetDeviceLightColor(h, -1); }},
        {"uuid without dashes", uuid("1A2B3C4D5E6F7A8B9C0D1E2F3A4B5C6D")},
        {"uuid dash elsewhere", uuid("1A2B3C4D5-E6F-7A8B-9C0D-1E2F3A4B5C6D")},
        {"uuid of 35", uuid("1A2B3C4D-5E6F-7A8B-9C0D-1E2F3A4B5C6")},
        {"uuid of 37", uuid("1A2B3C4D-5E6F-7A8B-9C0D-1E2F3A4B5C6D0")},
        {"uuid not hex", uuid("XA2B3C4D-5E6F-7A8B-9C0D-1E2F3A4B5C6D")},
        // A byte after a zero byte would reach the device cut off.
        {"uuid byte after zero", uuid("1A2B3C4D-0001-7A8B-9C0D-1E2F3A4B5C6D")},
        {"null beacon", [](long h) { return KxPGS_Sdk_SetIbcParamter(h, nullptr); }},
        {"null getter", [](long h) { return KxPGS_Sdk_GetControlMode(h, nullptr); }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(handle_), -1);
    }
    // The list is not cleared between cases, so this one check covers the whole table. If it
    // fails, the recorded requests have to be read to find the case that sent something.
    EXPECT_TRUE(device_->Requests().empty());
}

TEST_F(ParkingSettingsTest, TheBeaconIdentifierTravelsAsItsRawBytes) {
    KX_IBC_PARAMETER p = Zeroed<KX_IBC_PARAMETER>();
    // 32 hex digits make 16 raw bytes, so "8090a0b0" becomes 80 90 A0 B0. Lower-case digits are
    // accepted. Every byte is 0x80 or above, which would expose a text conversion or an escape
    // applied on the way.
    strcpy(p.uuid, "8090a0b0-c0d0-e0f0-ff81-8283848586ff");
    // The two numbers lie in the struct with the high byte first: 12 34 is 0x1234 and is sent as
    // 4660, and 00 01 is sent as 1. Copying bytes keeps the test independent of the host's byte
    // order.
    const unsigned char major[2] = {0x12, 0x34};
    const unsigned char minor[2] = {0x00, 0x01};
    memcpy(&p.major, major, 2);
    memcpy(&p.minor, minor, 2);
    ASSERT_EQ(KxPGS_Sdk_SetIbcParamter(handle_, &p), 0);
    const std::string raw = "\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\xFF\x81\x82\x83\x84\x85\x86\xFF";
    ASSERT_NO_FATAL_FAILURE(
        ExpectOneRequest(kBus, std::string("{\"body\":{\"major\":4660,\"minor\":1,\"uuid\":\"") +
                                   raw + "\"},\"type\":\"set_bt\"}"));
    // Styled puts the expected text through the shared JSON writer, so a change the writer made to
    // the bytes could appear on both sides and go unnoticed. This looks for the raw bytes in the
    // body directly.
    EXPECT_NE(device_->Requests()[0].body.find("\"uuid\" : \"" + raw + "\""), std::string::npos);

    // Trailing zero bytes are not sent; the echo reads back padded.
    strcpy(p.uuid, "1A2B3C4D-0000-0000-0000-000000000000");
    device_->http().ClearRequests();
    ASSERT_EQ(KxPGS_Sdk_SetIbcParamter(handle_, &p), 0);
    Json::Value sent;
    // The body is parsed before the comparison because 0x1A is a control character that a JSON
    // writer may escape. Parsing gives the byte back in either form.
    ASSERT_TRUE(common::JsonParse(device_->Requests()[0].body, sent));
    EXPECT_EQ(sent["body"]["uuid"].asString(), "\x1A\x2B\x3C\x4D");

    device_->SetReply("get_bt", std::string("{\"type\":\"get_bt\",\"state\":200,\"body\":{"
                                            "\"uuid\":\"\x1A\x2B\x3C\x4D\",\"major\":70000,"
                                            "\"minor\":1}}"));
    KX_IBC_PARAMETER back = Zeroed<KX_IBC_PARAMETER>();
    ASSERT_EQ(KxPGS_Sdk_GetIbcParamter(handle_, &back), 0);
    // The four bytes received are padded with zeros to sixteen and written in upper case with
    // dashes, so the text set above comes back unchanged.
    EXPECT_STREQ(back.uuid, "1A2B3C4D-0000-0000-0000-000000000000");
    unsigned char b[2];
    // The read value is stored high byte first as well, so 0x1170 lies in memory as 11 70.
    memcpy(b, &back.major, 2);  // 70000 keeps its low 16 bits: 0x1170
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(b[1], 0x70);
    memcpy(b, &back.minor, 2);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x01);
}

TEST_F(ParkingSettingsTest, GettersReadTheirFields) {
    device_->SetReply("get_osd_cfg",
                      "{\"type\":\"get_osd_cfg\",\"state\":200,\"body\":{\"osd_date\":{"
                      "\"date_enable\":1,\"dateformat\":2,\"datepositionX\":3,\"datepositionY\":"
                      "4},\"osd_text\":{\"text_enable\":1,\"textbuf\":\"\xE6\xB5\x8B\xE8\xAF\x95\","
                      "\"textpositionX\":5,\"textpositionY\":6}}}");
    KX_OSD_CFG osd;
    // A pattern that is neither zero nor a likely reply, so a field the getter leaves alone can be
    // told from one it sets to zero.
    memset(&osd, 0x55, sizeof osd);
    ASSERT_EQ(KxPGS_Sdk_GetOsdCfg(handle_, &osd), 0);
    EXPECT_EQ(osd.dateformat, 2u);
    EXPECT_EQ(osd.time_enable, 0u);  // no "osd_time": zeros
    EXPECT_EQ(osd.textpositionY, 6u);
    // The reverse of the conversion in the setter: the UTF-8 text of the reply arrives in the
    // struct as GB2312.
    EXPECT_STREQ(osd.textbuf, "\xB2\xE2\xCA\xD4");
    ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(kAvs, "{\"type\":\"get_osd_cfg\"}"));

    device_->SetReply("AVS_GET_VIDEO_PARAM", R"({"type":"AVS_GET_VIDEO_PARAM","state":200})");
    // The reply has no "body", and the read still succeeds and replaces the nines with zeros.
    KX_VIDEO_PARAMETER video = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(KxPGS_Sdk_GetVideoParam(handle_, &video), 0);
    EXPECT_EQ(video.max_gain, 0u);

    // Longer than the 32 bytes of the field. The text is cut to the first 32 characters and the
    // read succeeds.
    const std::string forty(40, 'v');
    device_->SetReply("get_device_info",
                      "{\"type\":\"get_device_info\",\"state\":200,\"body\":{"
                      "\"software_version\":\"" +
                          forty + "\",\"mac\":\"ab:cd\",\"serial_no\":77}}");
    KX_DEVICE_VERSION version;
    memset(&version, 0x55, sizeof version);
    device_->http().ClearRequests();
    ASSERT_EQ(KxPGS_Sdk_GetDeviceVersion(handle_, &version), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(kSys, "{\"type\":\"get_device_info\"}"));
    // Built with an explicit length, because a text that fills the field leaves no room for a
    // terminator.
    EXPECT_EQ(std::string(version.software_version, 32), forty.substr(0, 32));
    // A short text is followed by zeros to the end of the field: 5 characters and 27 zero bytes.
    // None of the 0x55 filling remains.
    EXPECT_EQ(std::string(version.mac, 32), std::string("ab:cd") + std::string(27, '\0'));
    // The device sent the number 77, not a text, and the getter turns it into one.
    EXPECT_STREQ(version.serial_no, "77");
    EXPECT_EQ(version.alg_version[0], '\0');

    // Three reads of the result parameters: three identical requests.
    device_->SetReply("get_result_param",
                      R"({"type":"get_result_param","state":200,"body":{"snap_image_quality":70,
                      "snap_image_osd_enable":1,"snap_image_area_enable":0,
                      "park_detect_on_line_enable":1}})");
    device_->http().ClearRequests();
    // Each start value differs from the one in the reply, so an output that was never written
    // would show.
    int quality = 0, osd_on = -1, area = -1, detect = 0;
    EXPECT_EQ(KxPGS_Sdk_GetSnapImageQuality(handle_, &quality), 0);
    EXPECT_EQ(KxPGS_Sdk_GetSnapImageOverlayEnable(handle_, &osd_on, &area), 0);
    EXPECT_EQ(KxPGS_Sdk_GetDetectOnLineEnable(handle_, &detect), 0);
    EXPECT_EQ(quality, 70);
    EXPECT_EQ(osd_on, 1);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(detect, 1);
    const auto requests = device_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests)
        EXPECT_EQ(r.body, Styled("{\"type\":\"get_result_param\"}"));

    device_->SetReply("get_ctr_mdl", R"({"type":"get_ctr_mdl","state":200,"body":{"model":1}})");
    device_->http().ClearRequests();
    int mode = -1;
    ASSERT_EQ(KxPGS_Sdk_GetControlMode(handle_, &mode), 0);
    EXPECT_EQ(mode, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(kBus, "{\"type\":\"get_ctr_mdl\"}"));
}

TEST_F(ParkingSettingsTest, PushAndServerReadsKeepTheDeviceForms) {
    // The texts go over the start of their fields, without a terminator.
    device_->SetReply("get_http_server",
                      R"({"type":"get_http_server","state":200,"body":{"server_addr":"10.0.0.1",
                      "port":8080,"timeout":2,"push_enable":1,"bigimage_enable":1,
                      "smallimage_enable":0,"push_addr":"/x"}})");
    auto server = Zeroed<KX_HTTP_SERVER_PARAMETER>();
    strcpy(server.server_addr, "192.168.100.200");
    strcpy(server.push_addr, "/abcdef");
    ASSERT_EQ(KxPGS_Sdk_GetHttpParam(handle_, &server), 0);
    EXPECT_STREQ(server.server_addr, "10.0.0.1100.200");
    EXPECT_STREQ(server.push_addr, "/xbcdef");
    EXPECT_EQ(server.port, 8080u);
    EXPECT_EQ(server.bigimage_enable, 1u);

    // A getter insists on the number 200 in "state". The text "200", which a setter accepts, fails
    // the read.
    device_->SetReply("get_http_server", R"({"type":"get_http_server","state":"200"})");
    EXPECT_EQ(KxPGS_Sdk_GetHttpParam(handle_, &server), -1);

    // The read switch is "Enable"; a lower-case one is not it.
    device_->SetReply("GetRepeatCfg",
                      R"({"type":"GetRepeatCfg","state":200,"body":{"enable":1,"RepeatTime":90}})");
    // The sevens show that both fields are written: the switch not found under its expected name
    // becomes 0, and the period becomes 90.
    KX_HTTP_PLATE_REPEAT_CFG repeat = {7, 7};
    ASSERT_EQ(KxPGS_Sdk_GetHttpPlateRepeatCfg(handle_, &repeat), 0);
    EXPECT_EQ(repeat.enable, 0);
    EXPECT_EQ(repeat.RepeatTime, 90);

    // The first reply adds one more character and has 33, which this getter refuses outright. With
    // exactly 32 the text fits, without a terminator, so it is compared by length further down.
    const std::string ip32(32, '1');
    device_->SetReply("get_wb_tcp_server",
                      "{\"type\":\"get_wb_tcp_server\",\"state\":200,\"body\":"
                      "{\"server_ip\":\"" +
                          ip32 + "1\",\"server_port\":1}}");
    KX_TCP_SERVER_CFG tcp;
    memset(&tcp, 0x55, sizeof tcp);
    EXPECT_EQ(KxPGS_Sdk_GetTcpServerCfg(handle_, &tcp), -1);
    EXPECT_EQ(tcp.server_port, 0x55555555u);  // nothing written
    device_->SetReply("get_wb_tcp_server",
                      "{\"type\":\"get_wb_tcp_server\",\"state\":200,\"body\":"
                      "{\"server_ip\":\"" +
                          ip32 + "\",\"server_port\":1,\"connect_enable\":1}}");
    ASSERT_EQ(KxPGS_Sdk_GetTcpServerCfg(handle_, &tcp), 0);
    EXPECT_EQ(std::string(tcp.server_ip, 32), ip32);
    EXPECT_EQ(tcp.server_port, 1u);
    EXPECT_EQ(tcp.connect_enable, 1u);

    device_->SetReply(
        "get_wbtcp_connect_status",
        R"({"type":"get_wbtcp_connect_status","state":200,"body":{"connect_status":2}})");
    int status = 0;
    ASSERT_EQ(KxPGS_Sdk_GetTcpServerConnectStatus(handle_, &status), 0);
    EXPECT_EQ(status, 2);

    device_->SetReply("get_ext_device_cfg",
                      "{\"type\":\"get_ext_device_cfg\",\"state\":200,\"body\":{"
                      "\"ext_device_enable\":1,\"ext_device_ip\":\"" +
                          std::string(33, '2') + "\"}}");
    KX_PARKING_EXT_DEVICE_CFG ext;
    ASSERT_EQ(KxPGS_Sdk_GetParkingExtDeviceCfg(handle_, &ext), 0);
    EXPECT_EQ(std::string(ext.ext_device_ip, 32), std::string(32, '2'));
}

// The type selects the command whose reply is replaced, and the reply is sent back as it stands,
// so its own "type" may disagree.
struct BadReplyCase {
    const char* type;
    const char* reply;
};

TEST_F(ParkingSettingsTest, AReplyOfTheWrongKindFailsTheReadAndWritesNothing) {
    // Each reply breaks one expectation: another command's type, a text state, a text value, a
    // number too large for an int, an array as body, an array as the whole reply, and a type that
    // is an object.
    const std::vector<BadReplyCase> cases = {
        {"get_rec_dis", R"({"type":"set_rec_dis","state":200,"body":{"model":1}})"},
        {"get_rec_dis", R"({"type":"get_rec_dis","state":"200","body":{"model":1}})"},
        {"get_rec_dis", R"({"type":"get_rec_dis","state":200,"body":{"model":"1"}})"},
        {"get_rec_dis", R"({"type":"get_rec_dis","state":200,"body":{"model":1e12}})"},
        {"get_rec_dis", R"({"type":"get_rec_dis","state":200,"body":[1]})"},
        {"get_rec_dis", R"([1,2])"},
        {"get_rec_dis", R"({"type":{"a":1},"state":200})"},
    };
    for (const BadReplyCase& c : cases) {
        SCOPED_TRACE(c.reply);
        device_->SetReply(c.type, c.reply);
        // A start value found in none of the replies, so any write to the output before the
        // failure is noticed.
        int mode = 42;
        EXPECT_EQ(KxPGS_Sdk_GetSpecialSceneDisplay(handle_, &mode), -1);
        EXPECT_EQ(mode, 42);
    }
    // An empty body is not an error: the missing field reads as 0 and replaces the 9.
    device_->SetReply("get_ibc_pow", R"({"type":"get_ibc_pow","state":200,"body":{}})");
    int power = 9;
    EXPECT_EQ(KxPGS_Sdk_GetIbcLaunchPower(handle_, &power), 0);
    EXPECT_EQ(power, 0);
    // A negative number fails the beacon read, whereas one that is too large, such as 70000, is
    // cut to 16 bits.
    device_->SetReply("get_bt", R"({"type":"get_bt","state":200,"body":{"major":-1}})");
    KX_IBC_PARAMETER p = Zeroed<KX_IBC_PARAMETER>();
    EXPECT_EQ(KxPGS_Sdk_GetIbcParamter(handle_, &p), -1);
    // This getter needs a "body" and fails without one, while the video parameter read returns
    // zeros for the same kind of reply.
    device_->SetReply("get_osd_cfg", R"({"type":"get_osd_cfg","state":200})");
    KX_OSD_CFG osd;
    EXPECT_EQ(KxPGS_Sdk_GetOsdCfg(handle_, &osd), -1);
}

TEST_F(ParkingSettingsTest, AClosedOrUnknownSessionSendsNothing) {
    int mode = 0;
    EXPECT_EQ(KxPGS_Sdk_GetControlMode(0, &mode), -1);
    ASSERT_EQ(KxPGS_Sdk_Close(handle_), 0);
    // The number was valid a moment ago, so this checks that a closed handle is forgotten. The
    // list has not been cleared since SetUp, so the check below also shows that closing sends
    // nothing.
    EXPECT_EQ(KxPGS_Sdk_SetControlMode(handle_, 1), -1);
    EXPECT_TRUE(device_->Requests().empty());
}

// ---- without a session ----------------------------------------------------

TEST_F(ParkingSettingsTest, SpaceCountsAreReadWithoutASession) {
    device_->SetReply("get_net_status",
                      R"({"type":"get_net_status","state":200,"body":{"totle":9,"free":4,
                      "n_totles":3,"n_frees":1,"l_totles":3,"l_frees":2,"r_totles":3,"r_frees":1}})");
    // The reply leaves out the two reserved counts. With this filling, the zeros checked below can
    // only come from the call itself.
    KX_PARKING_STATUS status;
    memset(&status, 0x55, sizeof status);
    ASSERT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, &status), 0);
    EXPECT_EQ(status.totle, 9);
    EXPECT_EQ(status.free, 4);
    EXPECT_EQ(status.l_frees, 2);
    EXPECT_EQ(status.r_frees, 1);
    EXPECT_EQ(status.reserved_totles, 0);
    EXPECT_EQ(status.reserved_frees, 0);
    const auto requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The call takes an address in place of a handle and uses a script of its own. The missing
    // Cookie header below shows that the fixture's open session isn't used for it.
    EXPECT_EQ(requests[0].path, "/bus_request_message_root.php");
    EXPECT_EQ(requests[0].body, Styled("{\"type\":\"get_net_status\"}"));
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));

    device_->SetReply("get_net_status", R"({"type":"get_net_status","state":"200","body":{}})");
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, &status), -1);
}

TEST_F(ParkingSettingsTest, SessionlessAddressesAreOneDottedQuad) {
    KX_PARKING_STATUS status;
    // A push server that would be accepted, so the address alone causes the refusal.
    auto server = Zeroed<KX_HTTP_SERVER_PARAMETER>();
    strcpy(server.server_addr, "10.1.2.3");
    server.timeout = 1;
    strcpy(server.push_addr, "/p");
    // Several entries are the device's own address with something added, so a lenient parser would
    // reach the fake and be caught by its request list. "127.1" and "0177.0.0.1" are forms that
    // inet_aton accepts as 127.0.0.1.
    const char* const bad[] = {"127.0.0.230/x",  "127.0.0.230 ", "127.1",
                               "127.0.0.230?a",  "0177.0.0.1",   "",
                               "255.255.255.255"};
    for (const char* ip : bad) {
        SCOPED_TRACE(ip);
        EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(ip, &status), -1);
        EXPECT_EQ(KxPGS_Sdk_RootSetPushAddr(ip, &server), -1);
        // The result here is 12, while refused node lists in the next test give -1. A caller must
        // not test for -1 alone.
        EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(ip, nullptr, 0), 12);
        KX_DEVICE_DST_NODE node;
        EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(ip, &node, 1), -1);
        EXPECT_EQ(KxPGS_Sdk_SetDeviceStatus(ip, 1), -1);
    }
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(nullptr, &status), -1);
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, nullptr), -1);
    EXPECT_TRUE(device_->Requests().empty());
}

TEST_F(ParkingSettingsTest, PushAddressRelationsAndFrameStatusWithoutASession) {
    auto server = Zeroed<KX_HTTP_SERVER_PARAMETER>();
    strcpy(server.server_addr, "10.1.2.3");
    server.timeout = 2;
    strcpy(server.push_addr, "/p");
    // The same command and body as the session's push setter, sent to another script. The timeout
    // limit holds here as well: the 9 tried below is refused.
    ASSERT_EQ(KxPGS_Sdk_RootSetPushAddr(kAddress, &server), 0);
    auto requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/http__root.php");
    EXPECT_EQ(requests[0].body,
              Styled("{\"body\":{\"bigimage_enable\":0,\"port\":0,\"push_addr\":\"/p\","
                     "\"push_enable\":0,\"server_addr\":\"10.1.2.3\",\"smallimage_enable\":0,"
                     "\"timeout\":2},\"type\":\"set_http_server\"}"));
    server.timeout = 9;
    EXPECT_EQ(KxPGS_Sdk_RootSetPushAddr(kAddress, &server), -1);

    // The second node is changed step by step: equal to the first is refused, the device's own
    // address is refused, and a distinct third address is accepted.
    KX_DEVICE_DST_NODE nodes[2];
    memset(nodes, 0, sizeof nodes);
    strcpy(nodes[0].dst_ip, "10.0.0.1");
    strcpy(nodes[1].dst_ip, "10.0.0.1");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), -1);
    strcpy(nodes[1].dst_ip, kAddress);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), -1);
    strcpy(nodes[1].dst_ip, "10.0.0.2");
    // The push request sent earlier in this test is still in the list and would spoil the count.
    device_->http().ClearRequests();
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), 0);
    requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/http__root.php");
    EXPECT_EQ(requests[0].body, "null\n");

    // The relation read must be accepted by the device to count.
    device_->http().ClearRequests();
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 2), 0);
    requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, Styled("{\"type\":\"get_server\"}"));
    device_->SetReply("get_server", R"({"status":500})");
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 2), -1);
    // The reply isn't the only reason to fail: a count of 0 is refused as well.
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 0), -1);

    // Our own address as the route to the device has it.
    device_->http().ClearRequests();
    ASSERT_EQ(KxPGS_Sdk_SetDeviceStatus(kAddress, 3), 0);
    requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/external_control_message.php");
    EXPECT_EQ(requests[0].body,
              Styled("{\"body\":{\"frame_status\":3,\"ip\":\"127.0.0.1\"},\"type\":\"external_"
                     "control_framestatus\"}"));
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
}

TEST_F(ParkingSettingsTest, MulticastChecksRefuseBeforeSending) {
    // One entry is altered from step to step, so the order of the lines matters: the gateway has
    // to be corrected before the mask cases mean anything.
    KX_IP_CONFIG_PARAMTER entry;
    memset(&entry, 0, sizeof entry);
    strcpy(entry.ip, "192.168.1.10");
    strcpy(entry.gateway, "192.168.2.1");
    strcpy(entry.netmask, "255.255.255.0");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);  // two subnets
    strcpy(entry.gateway, "192.168.1.1");
    // With this mask any two addresses are in the same subnet, so comparing subnets would let it
    // through. The mask itself has to be refused.
    strcpy(entry.netmask, "0.0.0.0");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);
    strcpy(entry.netmask, "255.255.255.255");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(nullptr, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 0), -1);
    // The first argument is refused on both sides of its range, at 5 and at -1. The third call has
    // an accepted-looking first argument and fails on the 0 in the second.
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(5, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(-1, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(1, 0), -1);
    KX_DEVICE_FILTER_CFG filter;
    memset(&filter, 0, sizeof filter);
    // Not a dotted quad, so the filter is refused. Only return codes are checked in this test; the
    // fake's HTTP request list isn't consulted.
    strcpy(filter.first_ip, "no.address");
    EXPECT_EQ(KxPGS_Sdk_FilterOpenLight(1, 1, &filter), -1);
    EXPECT_EQ(KxPGS_Sdk_SearchFilterDevice(nullptr, nullptr, 300, &filter), -1);
    EXPECT_EQ(KxPGS_Sdk_SearchDevice(nullptr, nullptr, 199), -1);
}

}  // namespace
