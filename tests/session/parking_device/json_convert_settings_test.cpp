// The readers of the parking-guidance setting families, without a device: the
// message of each failed step of their own checks, and what a reply leaves in
// the caller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/parking_device/json_convert.h"

namespace {

using kxsdk::session::CJsonConvert;

// One row of the table: a reader, a reply it must refuse, and the text it must leave. The
// std::function hides the record type, so readers with different records share one loop. The name
// in reader serves only the failure trace.
struct MessageCase {
    const char* reader;
    std::function<bool(CJsonConvert&, const std::string&, std::string&)> read;
    const char* reply;
    const char* error;  // the whole appended message
};

// The checks run in a fixed order: readable object with a type, right type, state present, state
// 200. The first that fails adds its message and ends the call. An empty expected text means that
// the step fails silently.
TEST(ParkingSettingReaders, EachFailedStepAppendsItsMessage) {
    KX_OSD_CFG osd;
    KX_VIDEO_PARAMETER video;
    KX_DEVICE_VERSION version;
    KX_HTTP_SERVER_PARAMETER server;
    KX_PARKING_STATUS status;
    KX_TCP_SERVER_CFG tcp;
    // The readers capture the records above by reference, so those must stay in scope while the
    // table is in use. Their contents are never compared here, which is why they are not
    // initialised.
    auto osd_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseOsdCfgText(r, &osd, e);
    };
    auto video_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseVideoParamText(r, &video, e);
    };
    auto version_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseDeviceParamText(r, &version, e);
    };
    auto server_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseHttpParamText(r, &server, e);
    };
    auto status_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseParkingStatusText(r, &status, e);
    };
    auto tcp_read = [&](CJsonConvert& c, const std::string& r, std::string& e) {
        return c.praseTcpServerReplyText(r, &tcp, e);
    };
    // The state must be the integer 200: both the text "200" and 200.0 are refused with the same
    // message. The version reader says nothing about a wrong type or a missing state. The status
    // reader shares the version reader's text for an unreadable reply, and the tcp reader gives
    // the text of the general check in IsProtocolText.
    const std::vector<MessageCase> cases = {
        {"osd", osd_read, "{}", "返回的OSD数据不符合协议"},
        {"osd", osd_read, "garbage", "返回的OSD数据不符合协议"},
        {"osd", osd_read, R"({"type":"set_osd_cfg"})", "返回的数据不是OSD信息"},
        {"osd", osd_read, R"({"type":"get_osd_cfg"})", "返回的OSD数据没有状态信息"},
        {"osd", osd_read, R"({"type":"get_osd_cfg","state":"200"})", "返回的OSD数据状态不为200"},
        {"osd", osd_read, R"({"type":"get_osd_cfg","state":200.0})", "返回的OSD数据状态不为200"},
        {"osd", osd_read, R"({"type":"get_osd_cfg","state":200})", ""},  // no body
        {"video", video_read, "[]", "返回的视频参数数据不符合协议"},
        {"video", video_read, R"({"type":"x"})", "返回的数据不是视频参数信息"},
        {"video", video_read, R"({"type":"AVS_GET_VIDEO_PARAM"})",
         "返回的视频参数数据没有状态信息"},
        {"video", video_read, R"({"type":"AVS_GET_VIDEO_PARAM","state":500})",
         "返回的视频参数数据状态不为200"},
        {"version", version_read, "", "返回的设备参数数据不符合协议"},
        {"version", version_read, R"({"type":"x","state":200})", ""},
        {"version", version_read, R"({"type":"get_device_info"})", ""},
        {"server", server_read, "{", "返回的http参数数据不符合协议"},
        {"server", server_read, R"({"type":"set_http_server","state":200})",
         "返回的数据不是http服务器信息"},
        {"server", server_read, R"({"type":"get_http_server"})", "返回http数据没有状态信息"},
        {"server", server_read, R"({"type":"get_http_server","state":"200"})",
         "返回的http数据状态不为200"},
        {"status", status_read, "null", "返回的设备参数数据不符合协议"},
        {"status", status_read, R"({"type":"get_net"})", "返回的数据不是停车位状态信息"},
        {"status", status_read, R"({"type":"get_net_status"})", "返回的停车位状态数据没有状态信息"},
        {"status", status_read, R"({"type":"get_net_status","state":"200"})",
         "返回的停车位状态数据状态不为200"},
        {"tcp", tcp_read, R"({"type":"get_wb_tcp_server"})", "返回的设备数据没有状态信息"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + ": " + c.reply);
        CJsonConvert convert;
        // The text starts empty, so the comparison covers everything the reader added.
        std::string error;
        EXPECT_FALSE(c.read(convert, c.reply, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ParkingSettingReaders, ALongTcpServerAddressReplacesTheErrorText) {
    KX_TCP_SERVER_CFG tcp;
    // The pattern shows below whether the failed call wrote to the record.
    memset(&tcp, 0x55, sizeof tcp);
    std::string error = "earlier";
    const std::string reply = R"({"type":"get_wb_tcp_server","state":200,"body":{"server_ip":")" +
                              std::string(33, '1') + "\"}}";
    EXPECT_FALSE(CJsonConvert().praseTcpServerReplyText(reply, &tcp, error));
    // The word "earlier" is gone: this step assigns its message, while the steps tested above
    // append theirs. A caller that collects messages over several calls loses the earlier ones
    // here.
    EXPECT_EQ(error, "接收网络地址太长");
    // Four bytes of the 0x55 fill are still in place, so the address length is checked before
    // anything is stored.
    EXPECT_EQ(tcp.connect_enable, 0x55555555u);
}

// These replies pass the type and state checks and fail only when a value is read. 4294967296 is
// 2^32, one more than 32 bits can hold. The readers have to return false here and not let a JSON
// exception reach the caller.
TEST(ParkingSettingReaders, AFieldOfAKindThatDoesNotConvertFails) {
    const char* const replies[] = {
        R"({"type":"AVS_GET_VIDEO_PARAM","state":200,"body":{"video_param":{"hue":"1"}}})",
        R"({"type":"AVS_GET_VIDEO_PARAM","state":200,"body":{"video_param":[1]}})",
        R"({"type":"AVS_GET_VIDEO_PARAM","state":200,"body":{"video_param":{"hue":4294967296}}})",
        R"({"type":"AVS_GET_VIDEO_PARAM","state":200,"body":7})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        KX_VIDEO_PARAMETER video;
        std::string error;
        EXPECT_FALSE(CJsonConvert().praseVideoParamText(reply, &video, error));
    }
    KX_DEVICE_VERSION version;
    std::string error;
    // An object cannot be read as text, so one bad member fails the whole version reply.
    EXPECT_FALSE(CJsonConvert().praseDeviceParamText(
        R"({"type":"get_device_info","state":200,"body":{"mac":{"a":1}}})", &version, error));
}

// This reader takes no error text, so the result is all a caller learns. The converter's own
// search text is refused, which matters if a sender receives its own message back.
TEST(ParkingSettingReaders, OnlyADeviceAnnouncementIsARelation) {
    KX_DEVICE_RELATION relation;
    CJsonConvert convert;
    EXPECT_FALSE(convert.praseDeviceRelateText(convert.SearchDeviceText(), "10.0.0.1", &relation));
    EXPECT_FALSE(convert.praseDeviceRelateText("null\n", "10.0.0.1", &relation));
    EXPECT_FALSE(convert.praseDeviceRelateText(R"({"type":"dev_bro","body":{"name":[1]}})",
                                               "10.0.0.1", &relation));
    // 300 characters are more than the name field holds. The copy is cut to one byte less than the
    // field, so unlike some other readers this one leaves a terminated text.
    const std::string long_name(300, 'n');
    ASSERT_TRUE(convert.praseDeviceRelateText(
        R"({"type":"dev_bro","body":{"name":")" + long_name + R"(","sn":"ab-cd"}})", "10.0.0.9",
        &relation));
    // The address comes from the argument, not from the announcement, which carries none.
    EXPECT_STREQ(relation.device_ip, "10.0.0.9");
    EXPECT_EQ(std::string(relation.name), long_name.substr(0, sizeof(relation.name) - 1));
    EXPECT_STREQ(relation.sn, "ab-cd");
}

}  // namespace

namespace {

TEST(ParkingSettingReaders, TimeServerAndRegistrationTexts) {
    CJsonConvert convert;
    KX_NTP_SERVER_CFG ntp;
    memset(&ntp, 0, sizeof ntp);
    strcpy(ntp.server, "pool.example");
    ntp.enable = 1;
    // A negative interval is sent unchanged, as no range is checked on the way out.
    ntp.interval = -5;
    EXPECT_EQ(convert.SetNtpServerText(&ntp),
              "{\n   \"body\" : {\n      \"enable\" : 1,\n      \"interval\" : -5,\n      "
              "\"server\" : \"pool.example\"\n   },\n   \"type\" : \"set_ntp_server\"\n}\n");
    EXPECT_EQ(convert.GetNtpServerText(), "{\n   \"type\" : \"get_ntp_server\"\n}\n");

    std::string error = "earlier";
    // At 129 characters the server name is refused. As with the tcp server address, the message
    // replaces the earlier text and the record keeps its old name.
    const std::string too_long = R"({"type":"get_ntp_server","state":200,"body":{"server":")" +
                                 std::string(129, 's') + "\"}}";
    EXPECT_FALSE(convert.praseNtpServerReplyText(too_long, &ntp, error));
    EXPECT_EQ(error, "接收网络地址太长");
    EXPECT_STREQ(ntp.server, "pool.example");
    ASSERT_TRUE(convert.praseNtpServerReplyText(
        R"({"type":"get_ntp_server","state":200,"body":{"server":"ntp","enable":0,"interval":60}})",
        &ntp, error));
    // Only the three bytes of "ntp" are copied over "pool.example", and the 'l' and what follows
    // remain. A caller has to clear the record before reading into it to get the bare name.
    EXPECT_STREQ(ntp.server, "ntpl.example");  // over the start, no terminator added
    EXPECT_EQ(ntp.interval, 60);

    KX_HTTP_REG_SERIAL_CFG serial;
    memset(&serial, 0, sizeof serial);
    strcpy(serial.ip, "10.0.0.5");
    serial.port = 9000;
    strcpy(serial.rs_addr, "/rs");
    // Fields left at zero are sent too, so the device receives the complete record and not just
    // the members that were set.
    EXPECT_EQ(convert.HttpRegSerial(&serial),
              "{\n   \"body\" : {\n      \"enable\" : 0,\n      \"ip\" : \"10.0.0.5\",\n      "
              "\"port\" : 9000,\n      \"rs_addr\" : \"/rs\",\n      \"s_id\" : 0,\n      "
              "\"timeout\" : 0\n   },\n   \"type\" : \"set_sdk_rs\"\n}\n");
    KX_HTTP_REG_PLATE_CFG plate;
    memset(&plate, 0, sizeof plate);
    strcpy(plate.res_addr, "/res");
    // Only the two members that set this text apart from the serial one are looked for, not the
    // whole text.
    EXPECT_NE(convert.HttpRegPlate(&plate).find("\"res_addr\" : \"/res\""), std::string::npos);
    EXPECT_NE(convert.HttpRegPlate(&plate).find("\"type\" : \"set_sdk_res\""), std::string::npos);
}

}  // namespace
