// The parking-guidance snapshot camera, LED, server and beacon exports against
// the fake parking device: requests, range checks and the records read back.
// kx-test: one-at-a-time
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "support/parking_export_fixture.h"

namespace {

class ParkingDeviceExports : public kxtest::ParkingExportTest {
  protected:
    ParkingDeviceExports() : ParkingExportTest("127.0.0.206", 0) {}
    void SetUp() override {
        ParkingExportTest::SetUp();
        handle_ = Opened();
        ASSERT_NE(handle_, 0);
    }
    // The one request of the last call: path and parsed body (a styled object).
    bool Sent(const std::string& path, Json::Value& body) {
        const auto requests = device_->Requests();
        device_->http().ClearRequests();
        if (requests.size() != 1 || requests[0].path != path)
            return false;
        const std::string& text = requests[0].body;
        return common::JsonParseExact(text.data(), text.size(), body) &&
               common::JsonWriteStyled(body) == text;
    }
    size_t Count() { return device_->http().RequestCount(); }

    long handle_ = 0;
};

constexpr char kAvs[] = "/avs_request_message.php";
constexpr char kBus[] = "/bus_request_message.php";
constexpr char kHttp[] = "/http_request_message.php";
constexpr char kTcp[] = "/tcp_request_message.php";

TEST_F(ParkingDeviceExports, SettersSendTheirBodies) {
    const long h = handle_;
    KX_OSD_CFG osd;
    memset(&osd, 0, sizeof osd);
    osd.date_enable = 1;
    osd.timepositionY = 77;
    strcpy(osd.textbuf, "\xB3\xB5");
    KX_VIDEO_PARAMETER video = {100, 50, 40, 30, 20, 150};
    KX_PARKING_COLOR_CFG colour = {1, 3, 2};
    KX_PARKING_EXT_DEVICE_CFG ext;
    memset(&ext, 0, sizeof ext);
    ext.ext_device_enable = 1;
    strcpy(ext.ext_device_ip, "10.1.2.3");
    KX_HTTP_SERVER_PARAMETER http;
    memset(&http, 0, sizeof http);
    strcpy(http.server_addr, "10.0.0.9");
    http.port = 0;
    http.timeout = 3;
    http.push_enable = 1;
    strcpy(http.push_addr, "/push");
    KX_HTTP_PLATE_REPEAT_CFG repeat = {1, 600};
    KX_HTTP_HEART_BEAT_CFG beat;
    memset(&beat, 0, sizeof beat);
    beat.type = 2;
    beat.cycle = 30;
    strcpy(beat.push_addr, "/beat");
    KX_TCP_SERVER_CFG tcp;
    memset(&tcp, 0, sizeof tcp);
    tcp.connect_enable = 1;
    strcpy(tcp.server_ip, "10.0.0.8");
    tcp.server_port = 0;
    KX_IBC_PARAMETER ibc;
    memset(&ibc, 0, sizeof ibc);
    strcpy(ibc.uuid, "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d");
    const uint8_t major[2] = {0x12, 0x34};
    memcpy(&ibc.major, major, 2);
    ibc.minor = htons(1);
    struct Case {
        const char* type;
        const char* path;
        std::function<int()> call;
        std::function<void(const Json::Value&)> check;
    };
    const Case cases[] = {
        {"set_osd_cfg", kAvs, [&] { return KxPGS_Sdk_SetOsdCfg(h, &osd); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["osd_date"]["date_enable"].asInt(), 1);
             EXPECT_EQ(b["osd_time"]["timepositionY"].asInt(), 77);
             EXPECT_EQ(b["osd_text"]["textbuf"].asString(), "\xE8\xBD\xA6");
             EXPECT_EQ(b["osd_text"].size(), 4u);
         }},
        {"AVS_SET_VIDEO_PARAM", kAvs, [&] { return KxPGS_Sdk_SetVideoParam(h, &video); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["video_param"]["max_gain"].asInt(), 150);
             EXPECT_EQ(b["video_param"]["saturation"].asInt(), 40);
             EXPECT_EQ(b["video_param"].size(), 6u);
         }},
        {"set_result_param", kAvs, [&] { return KxPGS_Sdk_SetSnapImageQuality(h, 50); },
         [](const Json::Value& b) { EXPECT_EQ(b["snap_image_quality"].asInt(), 50); }},
        {"set_result_param", kAvs, [&] { return KxPGS_Sdk_SetSnapImageOverlayEnable(h, 1, 0); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["snap_image_osd_enable"].asInt(), 1);
             EXPECT_EQ(b["snap_image_area_enable"].asInt(), 0);
         }},
        {"set_result_param", kAvs, [&] { return KxPGS_Sdk_SetDetectOnLineEnable(h, 1); },
         [](const Json::Value& b) { EXPECT_EQ(b["park_detect_on_line_enable"].asInt(), 1); }},
        {"set_rec_dis", kAvs, [&] { return KxPGS_Sdk_SetSpecialSceneDisplay(h, 3); },
         [](const Json::Value& b) { EXPECT_EQ(b["model"].asInt(), 3); }},
        {"set_simg_mdl", kAvs, [&] { return KxPGS_Sdk_SetSmallImageCapMode(h, 1); },
         [](const Json::Value& b) { EXPECT_EQ(b["model"].asInt(), 1); }},
        {"set_parking_color_cfg", kBus, [&] { return KxPGS_Sdk_SetParkingColorCfg(h, &colour); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["externalcontrol_enable"].asInt(), 1);
             EXPECT_EQ(b["parkingledcolorcfg"]["parkingfreeledcolor"].asInt(), 3);
             EXPECT_EQ(b["parkingledcolorcfg"]["parkingoccupyledcolor"].asInt(), 2);
         }},
        {"set_ext_device_cfg", kHttp, [&] { return KxPGS_Sdk_SetParkingExtDeviceCfg(h, &ext); },
         [](const Json::Value& b) { EXPECT_EQ(b["ext_device_ip"].asString(), "10.1.2.3"); }},
        {"set_ctr_mdl", kBus, [&] { return KxPGS_Sdk_SetControlMode(h, 1); },
         [](const Json::Value& b) { EXPECT_EQ(b["model"].asInt(), 1); }},
        {"set_dev_led", kBus, [&] { return KxPGS_Sdk_SetDeviceLightColor(h, 7); },
         [](const Json::Value& b) { EXPECT_EQ(b["led"].asInt(), 7); }},
        {"set_http_server", kHttp, [&] { return KxPGS_Sdk_SetHttpParam(h, &http); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["server_addr"].asString(), "10.0.0.9");
             EXPECT_EQ(b["port"].asInt(), 0);
             EXPECT_EQ(b["push_addr"].asString(), "/push");
             EXPECT_EQ(b.size(), 7u);
         }},
        {"SetRepeatCfg", kHttp, [&] { return KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &repeat); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["enable"].asInt(), 1);  // sent lower-case
             EXPECT_EQ(b["RepeatTime"].asInt(), 600);
         }},
        {"set_http_reg", kHttp, [&] { return KxPGS_Sdk_SetHttpHeartBeatCfg(h, &beat); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["type"].asInt(), 2);  // the heartbeat's own type beside the command's
             EXPECT_EQ(b["cycle"].asInt(), 30);
             EXPECT_EQ(b["push_addr"].asString(), "/beat");
         }},
        {"set_wb_tcp_server", kTcp, [&] { return KxPGS_Sdk_SetTcpServerCfg(h, &tcp); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["server_ip"].asString(), "10.0.0.8");
             EXPECT_EQ(b["server_port"].asInt(), 0);
             EXPECT_EQ(b["connect_enable"].asInt(), 1);
         }},
        {"set_bt", kBus, [&] { return KxPGS_Sdk_SetIbcParamter(h, &ibc); },
         [](const Json::Value& b) {
             EXPECT_EQ(b["uuid"].asString(),
                       "\x1a\x2b\x3c\x4d\x5e\x6f\x7a\x8b\x9c\x0d\x1e\x2f\x3a\x4b\x5c\x6d");
             EXPECT_EQ(b["major"].asInt(), 4660);
             EXPECT_EQ(b["minor"].asInt(), 1);
         }},
        {"set_ibc_broper", kBus, [&] { return KxPGS_Sdk_SetIbcBroper(h, -5); },
         [](const Json::Value& b) { EXPECT_EQ(b["time"].asInt(), -5); }},
        {"set_ibc_pow", kBus, [&] { return KxPGS_Sdk_SetIbcLaunchPower(h, 9); },
         [](const Json::Value& b) { EXPECT_EQ(b["power"].asInt(), 9); }},
        {"set_ibc_txp", kBus, [&] { return KxPGS_Sdk_SetIbcTestPower(h, 4); },
         [](const Json::Value& b) { EXPECT_EQ(b["power"].asInt(), 4); }},
    };
    for (const auto& c : cases) {
        struct Answer {
            const char* body;
            int result;
        };
        for (const Answer a : {Answer{R"({"status":200})", 0}, Answer{R"({"state":"200"})", 0},
                               Answer{R"({"status":500})", -1}, Answer{"", -1}}) {
            device_->SetReply(c.type, a.body);
            EXPECT_EQ(c.call(), a.result) << c.type << " " << a.body;
            Json::Value root;
            ASSERT_TRUE(Sent(c.path, root)) << c.type;
            EXPECT_EQ(root["type"].asString(), c.type);
            c.check(root["body"]);
        }
    }
}

TEST_F(ParkingDeviceExports, ValuesOutOfRangeSendNothing) {
    const long h = handle_;
    for (int q : {0, 5, 15, 105, -10, 110})
        EXPECT_EQ(KxPGS_Sdk_SetSnapImageQuality(h, q), -1) << q;
    KX_VIDEO_PARAMETER video = {100, 100, 100, 100, 100, 151};
    EXPECT_EQ(KxPGS_Sdk_SetVideoParam(h, &video), -1);
    video = {0xFFFFFFFFu, 1, 1, 1, 1, 1};
    EXPECT_EQ(KxPGS_Sdk_SetVideoParam(h, &video), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSnapImageOverlayEnable(h, 2, 0), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSnapImageOverlayEnable(h, 0, -1), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDetectOnLineEnable(h, 2), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSpecialSceneDisplay(h, 4), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSmallImageCapMode(h, -1), -1);
    KX_PARKING_COLOR_CFG colours[] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    for (const auto& c : colours)
        EXPECT_EQ(KxPGS_Sdk_SetParkingColorCfg(h, &c), -1);
    for (const char* ip : {"255.255.255.255", "1.2.3.256", "", "x"}) {
        KX_PARKING_EXT_DEVICE_CFG ext;
        memset(&ext, 0, sizeof ext);
        strcpy(ext.ext_device_ip, ip);
        EXPECT_EQ(KxPGS_Sdk_SetParkingExtDeviceCfg(h, &ext), -1) << ip;
    }
    EXPECT_EQ(KxPGS_Sdk_SetControlMode(h, 2), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceLightColor(h, 8), -1);
    KX_HTTP_SERVER_PARAMETER http;
    auto good_http = [&http] {
        memset(&http, 0, sizeof http);
        strcpy(http.server_addr, "10.0.0.9");
        http.timeout = 1;
        strcpy(http.push_addr, "/p");
    };
    std::function<void()> spoil[] = {
        [&] { http.timeout = 0; },         [&] { http.timeout = 4; },
        [&] { http.push_enable = 2; },     [&] { http.smallimage_enable = 2; },
        [&] { http.push_addr[0] = 0; },    [&] { strcpy(http.server_addr, "255.255.255.255"); },
        [&] { http.bigimage_enable = 2; },
    };
    for (auto& s : spoil) {
        good_http();
        s();
        EXPECT_EQ(KxPGS_Sdk_SetHttpParam(h, &http), -1);
    }
    for (KX_HTTP_PLATE_REPEAT_CFG r :
         {KX_HTTP_PLATE_REPEAT_CFG{0, 59}, KX_HTTP_PLATE_REPEAT_CFG{0, 601},
          KX_HTTP_PLATE_REPEAT_CFG{2, 60}})
        EXPECT_EQ(KxPGS_Sdk_SetHttpPlateRepeatCfg(h, &r), -1);
    KX_HTTP_HEART_BEAT_CFG beat;
    memset(&beat, 0, sizeof beat);
    strcpy(beat.push_addr, "/b");
    for (auto c : {std::make_pair(0u, 29), std::make_pair(0u, 121), std::make_pair(3u, 60)}) {
        beat.type = c.first;
        beat.cycle = static_cast<uint16_t>(c.second);
        EXPECT_EQ(KxPGS_Sdk_SetHttpHeartBeatCfg(h, &beat), -1);
    }
    KX_TCP_SERVER_CFG tcp;
    memset(&tcp, 0, sizeof tcp);
    strcpy(tcp.server_ip, "10.0.0.1");
    tcp.connect_enable = 2;
    EXPECT_EQ(KxPGS_Sdk_SetTcpServerCfg(h, &tcp), -1);
    tcp.connect_enable = 0;
    strcpy(tcp.server_ip, "no address");
    EXPECT_EQ(KxPGS_Sdk_SetTcpServerCfg(h, &tcp), -1);
    KX_IBC_PARAMETER ibc;
    for (const char* uuid :
         {"1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d", "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6",
          "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d0", "1a2b3c4-d5e6f-7a8b-9c0d-1e2f3a4b5c6d",
          // a zero byte inside the identifier cannot travel
          "1a2b3c4d-006f-7a8b-9c0d-1e2f3a4b5c6d"}) {
        memset(&ibc, 0, sizeof ibc);
        strcpy(ibc.uuid, uuid);
        EXPECT_EQ(KxPGS_Sdk_SetIbcParamter(h, &ibc), -1) << uuid;
    }
    EXPECT_EQ(KxPGS_Sdk_SetOsdCfg(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetOsdCfg(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetSnapImageOverlayEnable(h, nullptr, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetIbcParamter(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetTcpServerConnectStatus(h, nullptr), -1);
    EXPECT_EQ(Count(), 0u);
    // A trailing zero byte is fine: the identifier is sent without it.
    memset(&ibc, 0, sizeof ibc);
    strcpy(ibc.uuid, "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c00");
    device_->SetReply("set_bt", R"({"status":200})");
    EXPECT_EQ(KxPGS_Sdk_SetIbcParamter(h, &ibc), 0);
    Json::Value root;
    ASSERT_TRUE(Sent(kBus, root));
    EXPECT_EQ(root["body"]["uuid"].asString().size(), 15u);
}

TEST_F(ParkingDeviceExports, GettersFillTheirRecords) {
    const long h = handle_;
    device_->SetReply("get_osd_cfg", R"({"type":"get_osd_cfg","state":200,"body":{
        "osd_date":{"date_enable":1,"dateformat":2},"osd_text":{"textbuf":"车","text_enable":1}}})");
    KX_OSD_CFG osd;
    memset(&osd, 0x5A, sizeof osd);
    ASSERT_EQ(KxPGS_Sdk_GetOsdCfg(h, &osd), 0);
    EXPECT_EQ(osd.dateformat, 2u);
    EXPECT_EQ(osd.time_enable, 0u);  // no "osd_time": zeros
    EXPECT_STREQ(osd.textbuf, "\xB3\xB5");

    device_->SetReply("AVS_GET_VIDEO_PARAM", R"({"type":"AVS_GET_VIDEO_PARAM","state":200})");
    KX_VIDEO_PARAMETER video;
    memset(&video, 0x5A, sizeof video);
    ASSERT_EQ(KxPGS_Sdk_GetVideoParam(h, &video), 0);  // no body: all zero
    EXPECT_EQ(video.brightness + video.max_gain, 0u);

    const std::string forty(40, 'v');
    device_->SetReply("get_device_info", R"({"type":"get_device_info","state":200,"body":{
        "software_version":")" + forty + R"(","mac":"ab:cd","serial_no":12345}})");
    KX_DEVICE_VERSION version;
    memset(&version, 0x5A, sizeof version);
    device_->http().ClearRequests();
    ASSERT_EQ(KxPGS_Sdk_GetDeviceVersion(h, &version), 0);
    EXPECT_EQ(std::string(version.software_version, 32), std::string(32, 'v'));
    EXPECT_EQ(std::string(version.mac, 32), std::string("ab:cd") + std::string(27, '\0'));
    EXPECT_STREQ(version.serial_no, "12345");
    Json::Value root;
    ASSERT_TRUE(Sent("/sys_request_message.php", root));
    EXPECT_EQ(root["type"].asString(), "get_device_info");

    device_->SetReply("get_result_param", R"({"type":"get_result_param","state":200,"body":{
        "snap_image_quality":70,"snap_image_osd_enable":1,"snap_image_area_enable":0,
        "park_detect_on_line_enable":1}})");
    int quality = 0, osd_on = -1, area = -1, detect = -1;
    ASSERT_EQ(KxPGS_Sdk_GetSnapImageQuality(h, &quality), 0);
    ASSERT_EQ(KxPGS_Sdk_GetSnapImageOverlayEnable(h, &osd_on, &area), 0);
    ASSERT_EQ(KxPGS_Sdk_GetDetectOnLineEnable(h, &detect), 0);
    EXPECT_EQ(quality, 70);
    EXPECT_EQ(osd_on * 10 + area, 10);
    EXPECT_EQ(detect, 1);
    EXPECT_EQ(device_->Commands("get_result_param").size(), 3u);

    struct One {
        const char* type;
        const char* reply;
        std::function<int(int*)> call;
        int value;
    };
    const One ones[] = {
        {"get_rec_dis", R"({"type":"get_rec_dis","state":200,"body":{"model":2}})",
         [h](int* v) { return KxPGS_Sdk_GetSpecialSceneDisplay(h, v); }, 2},
        {"get_simg_mdl", R"({"type":"get_simg_mdl","state":200,"body":{"model":1}})",
         [h](int* v) { return KxPGS_Sdk_GetSmallImageCapMode(h, v); }, 1},
        {"get_ctr_mdl", R"({"type":"get_ctr_mdl","state":200,"body":{"model":1}})",
         [h](int* v) { return KxPGS_Sdk_GetControlMode(h, v); }, 1},
        {"get_wbtcp_connect_status",
         R"({"type":"get_wbtcp_connect_status","state":200,"body":{"connect_status":3}})",
         [h](int* v) { return KxPGS_Sdk_GetTcpServerConnectStatus(h, v); }, 3},
        {"get_ibc_broper", R"({"type":"get_ibc_broper","state":200,"body":{"time":250}})",
         [h](int* v) { return KxPGS_Sdk_GetIbcBroper(h, v); }, 250},
        {"get_ibc_pow", R"({"type":"get_ibc_pow","state":200,"body":{}})",
         [h](int* v) { return KxPGS_Sdk_GetIbcLaunchPower(h, v); }, 0},
        {"get_ibc_txp", R"({"type":"get_ibc_txp","state":200,"body":{"power":-4}})",
         [h](int* v) { return KxPGS_Sdk_GetIbcTestPower(h, v); }, -4},
    };
    for (const auto& o : ones) {
        device_->SetReply(o.type, o.reply);
        int v = 99;
        EXPECT_EQ(o.call(&v), 0) << o.type;
        EXPECT_EQ(v, o.value) << o.type;
        // A typed read answered with a text state or another type writes nothing.
        device_->SetReply(o.type, std::string(R"({"type":")") + o.type + R"(","state":"200"})");
        v = 99;
        EXPECT_EQ(o.call(&v), -1) << o.type;
        device_->SetReply(o.type, R"({"type":"set_x","state":200,"body":{}})");
        EXPECT_EQ(o.call(&v), -1) << o.type;
        EXPECT_EQ(v, 99) << o.type;
    }
    EXPECT_EQ(device_->Commands("get_ctr_mdl")[0].body, "{\n   \"type\" : \"get_ctr_mdl\"\n}\n");
}

TEST_F(ParkingDeviceExports, ServerAndBeaconRecords) {
    const long h = handle_;
    device_->SetReply("get_http_server", R"({"type":"get_http_server","state":200,"body":{
        "server_addr":"10.0.0.1","port":8080,"timeout":2,"push_enable":1,"push_addr":"/p"}})");
    KX_HTTP_SERVER_PARAMETER http;
    memset(&http, 0, sizeof http);
    strcpy(http.server_addr, "192.168.100.100");  // 15 bytes; the reply's 8 go over the start
    ASSERT_EQ(KxPGS_Sdk_GetHttpParam(h, &http), 0);
    EXPECT_STREQ(http.server_addr, "10.0.0.1100.100");
    EXPECT_EQ(http.port, 8080u);
    EXPECT_EQ(http.timeout, 2u);
    EXPECT_STREQ(http.push_addr, "/p");
    device_->SetReply("get_http_server", R"({"type":"get_http_server","state":"200"})");
    EXPECT_EQ(KxPGS_Sdk_GetHttpParam(h, &http), -1);

    device_->SetReply(
        "GetRepeatCfg",
        R"({"type":"GetRepeatCfg","state":200,"body":{"Enable":true,"RepeatTime":120}})");
    KX_HTTP_PLATE_REPEAT_CFG repeat = {9, 9};
    ASSERT_EQ(KxPGS_Sdk_GetHttpPlateRepeatCfg(h, &repeat), 0);
    EXPECT_EQ(repeat.enable, 1);
    EXPECT_EQ(repeat.RepeatTime, 120);
    device_->SetReply("GetRepeatCfg",
                      R"({"type":"GetRepeatCfg","state":200,"body":{"enable":1,"RepeatTime":60}})");
    ASSERT_EQ(KxPGS_Sdk_GetHttpPlateRepeatCfg(h, &repeat), 0);
    EXPECT_EQ(repeat.enable, 0);  // the device's key is "Enable"

    device_->SetReply("get_http_reg", R"({"type":"get_http_reg","state":200,"body":{
        "type":1,"cycle":65601,"push_addr":"/hb"}})");
    KX_HTTP_HEART_BEAT_CFG beat;
    memset(&beat, 0, sizeof beat);
    ASSERT_EQ(KxPGS_Sdk_GetHttpHeartBeatCfg(h, &beat), 0);
    EXPECT_EQ(beat.type, 1u);
    EXPECT_EQ(beat.cycle, 65);  // the low 16 bits
    EXPECT_STREQ(beat.push_addr, "/hb");

    KX_TCP_SERVER_CFG tcp;
    for (size_t length : {32u, 33u}) {
        device_->SetReply("get_wb_tcp_server",
                          R"({"type":"get_wb_tcp_server","state":200,"body":{"server_ip":")" +
                              std::string(length, '9') + R"(","server_port":9000}})");
        memset(&tcp, 0x5A, sizeof tcp);
        EXPECT_EQ(KxPGS_Sdk_GetTcpServerCfg(h, &tcp), length == 32 ? 0 : -1);
        EXPECT_EQ(tcp.server_ip[0], length == 32 ? '9' : 0x5A);
        EXPECT_EQ(tcp.server_port, length == 32 ? 9000u : 0x5A5A5A5Au);
    }

    device_->SetReply(
        "get_bt", std::string(R"({"type":"get_bt","state":200,"body":{"uuid":")") +
                      "\\u001a\x2b\x3c\x4d\x5e\x6f\x7a\x8b\x9c\\u000d\\u001e\x2f\x3a\x4b\\\\\x6d" +
                      R"(","major":70196,"minor":1}})");
    KX_IBC_PARAMETER ibc;
    memset(&ibc, 0, sizeof ibc);
    ASSERT_EQ(KxPGS_Sdk_GetIbcParamter(h, &ibc), 0);
    EXPECT_STREQ(ibc.uuid, "1A2B3C4D-5E6F-7A8B-9C0D-1E2F3A4B5C6D");
    const uint8_t* major = reinterpret_cast<const uint8_t*>(&ibc.major);
    EXPECT_EQ(major[0], 0x12);  // 70196 & 0xFFFF = 0x1234, most significant byte first
    EXPECT_EQ(major[1], 0x34);
    EXPECT_EQ(ntohs(ibc.minor), 1);
    // A short echo (the identifier lost its zero tail) is padded back to 16 bytes.
    device_->SetReply("get_bt",
                      R"({"type":"get_bt","state":200,"body":{"uuid":"abc","major":0,"minor":0}})");
    ASSERT_EQ(KxPGS_Sdk_GetIbcParamter(h, &ibc), 0);
    EXPECT_STREQ(ibc.uuid, "61626300-0000-0000-0000-000000000000");
    device_->SetReply("get_bt",
                      R"({"type":"get_bt","state":200,"body":{"uuid":"abc","major":-1}})");
    EXPECT_EQ(KxPGS_Sdk_GetIbcParamter(h, &ibc), -1);
}

}  // namespace
