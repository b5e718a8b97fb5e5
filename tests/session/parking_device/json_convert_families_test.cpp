// The parking-guidance texts of the plate poll, the serial ports and the general
// settings, without a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "session/parking_device/json_convert.h"

namespace {

using kxsdk::session::CJsonConvert;

// A text that does not parse is reported with its own content but does not end the test, because
// the expectation is not an ASSERT. The caller then looks up members in whatever root holds.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParseExact(text.data(), text.size(), root)) << text;
    return root;
}

// ---- plate poll ---------------------------------------------------------------------------

const char kTwoSpaces[] = R"({"plate_index":7,"parkingresult":{"imagePath":"/mnt/img/scene 1.jpg",
  "plateresult":[
   {"ischange":1,"isparkingin":1,"triggertype":2,"occupysplitline":0,"parkingframename":"P车",
    "parkingstatus":3,"bright":40,"carBright":41,"carColor":5,"colorType":6,"colorValue":7,
    "confidence":90,"direction":1,"license":"5LqsQTEyMzQ1","type":2,
    "location":{"RECT":{"left":10,"top":20,"right":30,"bottom":40}},
    "timestamp":{"Timeval":{"dyear":2026,"dmon":12,"dday":27,"dhour":18,"dmin":30,"dsec":5,
                            "sec":3000000000,"usec":123}},
    "imageSmallPath":"img/small_1.jpg"},
   {"triggertype":0,"license":"not base64!","imageSmallPath":""}]}})";

// The three-space indent, the spaces round the colon and the final newline are part of the
// compared text. A negative cursor is sent as given, with no range check.
TEST(ParkingPollText, TheCursorAlone) {
    EXPECT_EQ(CJsonConvert().GetPollPlateResultText(5), "{\n   \"plate_index\" : 5\n}\n");
    EXPECT_EQ(CJsonConvert().GetPollPlateResultText(-1), "{\n   \"plate_index\" : -1\n}\n");
}

// The record starts as 0x5A bytes, so a zero found after the call was written by the parser and a
// 0x5A was left alone. The 2 passed in is the number of spaces asked for.
TEST(ParkingPollParse, FillsTheSpacesAndNamesTheImages) {
    KX_PARKING_INFO info;
    memset(&info, 0x5A, sizeof info);
    int cursor = 0;
    std::vector<std::string> images;
    std::string error;
    ASSERT_TRUE(
        CJsonConvert().prasePollPlateResultText(kTwoSpaces, 2, &info, cursor, images, error));
    EXPECT_EQ(cursor, 7);
    EXPECT_EQ(info.parkingnum, 2);
    // Seven entries come back although two spaces were asked for. Index 0 is the scene image, cut
    // after the last '/' of "/mnt/img/scene 1.jpg", and index 1 is the small image of the first
    // space. The second space has an empty path, so its entry is empty like the rest.
    ASSERT_EQ(images.size(), 7u);
    EXPECT_EQ(images[0], "scene 1.jpg");
    EXPECT_EQ(images[1], "small_1.jpg");
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(images[i], "") << i;
    const KX_SINGLE_PARKING_INFO& a = info.parkinginfo[0];
    // The reply has no member of this name, so the converter works it out: 1 here, and 0 for the
    // second space, whose triggertype is 0 and whose image path is empty.
    EXPECT_EQ(a.triggerflag, 1);
    EXPECT_EQ(a.ischange, 1);
    EXPECT_EQ(a.isparkingin, 1);
    EXPECT_EQ(a.triggertype, 2);
    // The name arrives as UTF-8 and is stored as GB2312, so the three bytes E8 BD A6 become the
    // two bytes B3 B5.
    EXPECT_STREQ(a.parkingframename, "P\xB3\xB5");
    EXPECT_EQ(a.parkingstatus, 3);
    EXPECT_EQ(a.bright + a.carBright, 81);
    // Each value gets its own decimal place, 5 * 100 + 6 * 10 + 7 = 567, so two colour fields
    // stored in each other's place would change the sum.
    EXPECT_EQ(a.carColor * 100 + a.colorType * 10 + a.colorValue, 567);
    EXPECT_EQ(a.confidence, 90);
    EXPECT_EQ(a.direction, 1);
    // The base64 text decodes to the UTF-8 bytes E4 BA AC followed by "A12345", and the first
    // character is then stored as GB2312 BE A9. The literal is split because \xA9 would otherwise
    // take the following hex digits into the same escape.
    EXPECT_EQ(std::string(a.license),
              "\xBE\xA9"
              "A12345");
    // The text takes 8 bytes, so a zero at index 31 shows that the tail of the field was cleared
    // of the 0x5A fill too.
    EXPECT_EQ(a.license[31], 0);
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.left + a.top + a.right + a.bottom, 100);
    EXPECT_EQ(a.dyear, 2026);
    EXPECT_EQ(a.dsec, 5);
    EXPECT_EQ(a.sec, 3000000000u);  // above the signed range: delivered as unsigned
    EXPECT_EQ(a.usec, 123u);
    const KX_SINGLE_PARKING_INFO& b = info.parkinginfo[1];
    EXPECT_EQ(b.triggerflag, 0);
    EXPECT_EQ(b.ischange, 0);  // missing members read as 0
    // A plate text that cannot be decoded clears the whole field but does not fail the reply: the
    // call returned true and counted this space.
    for (char c : b.license)
        EXPECT_EQ(c, 0);  // not base64: all zero
    EXPECT_EQ(b.parkingframename[0], 0);
    // Spaces beyond the count keep what they held.
    EXPECT_EQ(static_cast<unsigned char>(info.parkinginfo[2].parkingframename[0]), 0x5Au);
}

// The cursor is stored as soon as "plate_index" has been read, so a reply that fails further on
// still moves it from 9 to 12. It stays at 9 only when the reply is unreadable or the index is of
// the wrong kind, as with the text "12".
TEST(ParkingPollParse, TheCursorMovesBeforeTheRestIsChecked) {
    struct Case {
        const char* reply;
        bool ok;
        int cursor;  // from 9
    };
    const Case cases[] = {
        {R"({"plate_index":12})", false, 12},
        {R"({"plate_index":12,"parkingresult":{"plateresult":{}}})", false, 12},
        {R"({"plate_index":12,"parkingresult":{"plateresult":[1]}})", false, 12},
        {R"({"plate_index":12,"parkingresult":[]})", false, 12},
        {R"({"parkingresult":{}})", true, 0},  // no index: back to 0
        {R"({"plate_index":"12","parkingresult":{}})", false, 9},
        {"<html>", false, 9},
        {"", false, 9},
    };
    for (const auto& c : cases) {
        KX_PARKING_INFO info;
        memset(&info, 0, sizeof info);
        int cursor = 9;
        std::vector<std::string> images;
        std::string error;
        EXPECT_EQ(CJsonConvert().prasePollPlateResultText(c.reply, 3, &info, cursor, images, error),
                  c.ok)
            << c.reply;
        EXPECT_EQ(cursor, c.cursor) << c.reply;
        // The protocol message has to be present exactly when the call fails. It is searched for
        // rather than compared, so other text around it does not matter here.
        EXPECT_EQ(error.find("返回的车牌结果数据不符合协议") != std::string::npos, !c.ok)
            << c.reply;
    }
    // An empty scene path gives no scene image; a path without '/' is used whole.
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"a.jpg", "a.jpg"}, {"x/y/", ""}}) {
        KX_PARKING_INFO info;
        int cursor = 0;
        std::vector<std::string> images;
        std::string error;
        // These replies have neither an index nor a "plateresult" list and still succeed. For
        // "x/y/" nothing follows the last '/', which gives an empty name rather than "y".
        ASSERT_TRUE(CJsonConvert().prasePollPlateResultText(
            R"({"parkingresult":{"imagePath":")" + c.first + R"("}})", 1, &info, cursor, images,
            error));
        EXPECT_EQ(images[0], c.second) << c.first;
    }
}

// ---- serial ports ----------------------------------------------------------------------------

TEST(ParkingSerialText, PortSettingsAndData) {
    // The initialisers stand in the order baudrate, checkbit, databit, stopbit, and all four
    // values differ, so a mix-up shows in the text below.
    KX_SERIAL_PARAMETER p = {115200, 0, 8, 1};
    // Members come out in key order, not in the order of the record. "ttyionum" has no field in
    // the record: the converter adds the 2 itself, as it does for the data text below.
    EXPECT_EQ(CJsonConvert().SetSerialParamText(&p),
              "{\n"
              "   \"body\" : {\n"
              "      \"baudrate\" : 115200,\n"
              "      \"checkbit\" : 0,\n"
              "      \"databit\" : 8,\n"
              "      \"stopbit\" : 1,\n"
              "      \"ttyionum\" : 2\n"
              "   },\n"
              "   \"type\" : \"set_ttyio_cfg\"\n"
              "}\n");
    // The byte 0x7F is 01111111, which splits into 011111 and 110000, the base64 digits 'f' and
    // 'w', with two '=' as padding. "data_len" counts the one raw byte, not the four characters
    // sent.
    const Json::Value one = Parsed(CJsonConvert().SendSerialDataText("\x7F", 1));
    EXPECT_EQ(one["type"].asString(), "send_ttyio_data");
    EXPECT_EQ(one["body"]["data"].asString(), "fw==");
    EXPECT_EQ(one["body"]["data_len"].asUInt(), 1u);
    EXPECT_EQ(one["body"]["source"].asString(), "web_page");
    EXPECT_EQ(one["body"]["ttyionum"].asInt(), 2);
    const Json::Value halt = Parsed(CJsonConvert().SetOrginSerialHaltText(-3));
    EXPECT_EQ(halt["type"].asString(), "set_ttyio_halt");
    EXPECT_EQ(halt["body"]["halt"].asInt(), -3);
}

// This reader asks for the type and a body but not for a state: the first reply has none and
// succeeds. A missing body or a member of the wrong kind fails without adding a message, so
// callers cannot rely on the error text alone.
TEST(ParkingSerialParse, PortSettingsChecks) {
    struct Case {
        const char* reply;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {R"({"type":"get_ttyio_cfg","body":{"baudrate":9600,"checkbit":1,"databit":7,"stopbit":2}})",
         true, ""},
        {R"({"type":"set_ttyio_cfg","body":{}})", false, "返回的数据不是串口信息"},
        {R"({"body":{}})", false, "返回的串口数据不符合协议"},
        {"not json", false, "返回的串口数据不符合协议"},
        {R"({"type":"get_ttyio_cfg"})", false, ""},
        {R"({"type":"get_ttyio_cfg","body":{"baudrate":"9600"}})", false, ""},
        {R"({"type":"get_ttyio_cfg","body":[]})", false, ""},
    };
    for (const auto& c : cases) {
        // No reply contains -1, so the comparisons after a success prove that each field was
        // written.
        KX_SERIAL_PARAMETER p = {-1, -1, -1, -1};
        std::string error;
        EXPECT_EQ(CJsonConvert().praseSerialText(c.reply, &p, error), c.ok) << c.reply;
        EXPECT_EQ(error, c.error) << c.reply;
        if (c.ok) {
            EXPECT_EQ(p.baudrate, 9600);
            EXPECT_EQ(p.checkbit, 1);
            EXPECT_EQ(p.databit, 7);
            EXPECT_EQ(p.stopbit, 2);
        }
    }
}

TEST(ParkingSerialExt, SwitchesTravelAsBooleans) {
    // The order is proto, then the f, r and l pairs, each a switch followed by its address. The
    // first switch is 5 on purpose: any value but 0 has to be sent as true.
    KX_SERIAL_EXT_PARAMETER p = {3, 5, 65535, 0, 2, 1, 7};
    const Json::Value sent = Parsed(CJsonConvert().SetSerialExtParamText(&p));
    EXPECT_EQ(sent["type"].asString(), "set_ext_ttyio_cfg");
    // Comparing with a Json::Value also checks the kind, so a number 1 in place of true would fail
    // here.
    EXPECT_EQ(sent["body"]["f_ena"], Json::Value(true));
    EXPECT_EQ(sent["body"]["r_ena"], Json::Value(false));
    EXPECT_EQ(sent["body"]["l_ena"], Json::Value(true));
    EXPECT_EQ(sent["body"]["f_addr"].asUInt(), 65535u);
    EXPECT_EQ(sent["body"]["proto"].asUInt(), 3u);

    KX_SERIAL_EXT_PARAMETER got;
    memset(&got, 0x5A, sizeof got);
    std::string error;
    ASSERT_TRUE(CJsonConvert().praseSerialExtParamText(
        R"({"type":"get_ext_ttyio_cfg","state":200,"body":{"proto":3,"f_ena":true,"f_addr":65537,
            "r_ena":false,"r_addr":2,"l_ena":true}})",
        &got, error));
    EXPECT_EQ(got.proto, 3);
    EXPECT_EQ(got.f_ena, 1);
    // 65537 is 0x10001, and the 16-bit field keeps only the 1. The reader accepts the larger
    // number instead of failing.
    EXPECT_EQ(got.f_addr, 1);  // the low 16 bits
    EXPECT_EQ(got.r_ena, 0);
    EXPECT_EQ(got.l_addr, 0);  // missing
    // The record is filled again so that the failed read below can show that it stored nothing.
    memset(&got, 0x5A, sizeof got);
    EXPECT_FALSE(CJsonConvert().praseSerialExtParamText(
        R"({"type":"get_ext_ttyio_cfg","state":"200","body":{"proto":3}})", &got, error));
    // The state is the text "200" and not a number, so the reader stops before it touches the
    // record, and the two-byte field still holds its fill.
    EXPECT_EQ(got.proto, 0x5A5A);
    EXPECT_FALSE(CJsonConvert().praseSerialExtParamText(
        R"({"type":"get_ext_ttyio_cfg","state":200,"body":{"f_ena":"yes"}})", &got, error));
}

// Each item is a pair of code and value, and the code selects the member name: 3 gives
// "licensecolor" and 17 gives "checksum". Codes 0 and 18 lie outside the known range and are
// skipped, so four items become two. The header goes in front and the end text behind, which makes
// the four entries counted below.
TEST(ParkingSerialProtocol, TheWrittenList) {
    KX_SERIAL_PROTOCOL_CFG cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.items[0] = {3, 11};
    cfg.items[1] = {0, 12};
    cfg.items[2] = {17, -13};
    cfg.items[3] = {18, 14};
    strcpy(cfg.header, "HD");
    memset(cfg.end, 'e', sizeof cfg.end);  // not terminated: read within the field
    const Json::Value sent = Parsed(CJsonConvert().SetSerialProtocolCfgText(&cfg));
    EXPECT_EQ(sent["type"].asString(), "set_rs485pro_cfg");
    const Json::Value& list = sent["body"]["pro_cfg"];
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["header"].asString(), "HD");
    EXPECT_EQ(list[1]["licensecolor"].asInt(), 11);
    // Each entry holds a single member, so the name itself tells the receiver which setting it is.
    EXPECT_EQ(list[1].size(), 1u);
    EXPECT_EQ(list[2]["checksum"].asInt(), -13);
    EXPECT_EQ(list[3]["end"].asString(), std::string(64, 'e'));
}

TEST(ParkingSerialProtocol, TheReadList) {
    KX_SERIAL_PROTOCOL_CFG cfg;
    memset(&cfg, 0x5A, sizeof cfg);
    std::string error;
    // Six characters more than the 64 bytes of the header field, to show where the copy stops.
    const std::string longer(70, 'H');
    ASSERT_TRUE(CJsonConvert().praseSerialProtocolCfgText(
        R"({"type":"get_rs485pro_cfg","state":200,"body":{"pro_cfg":[{"header":")" + longer +
            R"("},{"time":8},{"other":1},{"enable":1,"checksum":5},{"end":"ab"}]}})",
        &cfg, error));
    EXPECT_EQ(std::string(cfg.header, 64), std::string(64, 'H'));  // no terminator
    // The header entry takes no slot in items, so "time" lands in the first one with its code 8.
    // The value happens to be 8 as well.
    EXPECT_EQ(cfg.items[0].code, 8);
    EXPECT_EQ(cfg.items[0].value, 8);
    // The unknown name "other" uses no slot, so this is the entry with "enable" and "checksum".
    // Their codes are 1 and 17, and the lower one is kept together with its own value 1, not the
    // 5.
    EXPECT_EQ(cfg.items[1].code, 1);  // two names: the lower code counts
    EXPECT_EQ(cfg.items[1].value, 1);
    EXPECT_EQ(cfg.items[2].code, 0x5A5A5A5A);  // the rest as the caller set them
    EXPECT_EQ(cfg.end[0], 'a');
    EXPECT_EQ(cfg.end[1], 'b');
    EXPECT_EQ(static_cast<unsigned char>(cfg.end[2]), 0x5Au);  // only the start is overwritten

    // More than 17 items: nothing is written outside the record.
    std::string many;
    // Thirty entries are joined with commas, each numbered by its position, so a stored value
    // tells which entry it came from.
    for (int i = 0; i < 30; ++i)
        many += std::string(i ? "," : "") + "{\"framenum\":" + std::to_string(i) + "}";
    memset(&cfg, 0, sizeof cfg);
    ASSERT_TRUE(CJsonConvert().praseSerialProtocolCfgText(
        R"({"type":"get_rs485pro_cfg","state":200,"body":{"pro_cfg":[)" + many + "]}}", &cfg,
        error));
    // Index 16 is the last of the 17 slots and holds entry 16. The further thirteen entries are
    // dropped and the call still succeeds.
    EXPECT_EQ(cfg.items[16].value, 16);
    EXPECT_EQ(cfg.header[0], 0);

    struct Case {
        const char* body;
        bool ok;
    };
    // A "pro_cfg" that is missing, a number or a text counts as an empty list and succeeds, while
    // an object fails. Inside a list the values must be of the right kind: the text "8" is no
    // number, and a list is no header.
    for (const Case c : {Case{R"({"pro_cfg":{}})", false}, Case{R"({"pro_cfg":5})", true},
                         Case{R"({"pro_cfg":"x"})", true}, Case{"{}", true},
                         Case{R"({"pro_cfg":[{"time":"8"}]})", false},
                         Case{R"({"pro_cfg":[{"header":[1]}]})", false}}) {
        memset(&cfg, 0, sizeof cfg);
        EXPECT_EQ(
            CJsonConvert().praseSerialProtocolCfgText(
                std::string(R"({"type":"get_rs485pro_cfg","state":200,"body":)") + c.body + "}",
                &cfg, error),
            c.ok)
            << c.body;
    }
}

// ---- time, name, network, account -------------------------------------------------------------

TEST(ParkingSettingsText, ClockIsSentAsItIs) {
    // Month 13 is deliberate: the converter does no calendar check and sends the fields as they
    // stand.
    KX_DEVICE_TIME t = {2026, 13, 27, 18, 30, 5};
    const Json::Value sent = Parsed(CJsonConvert().SetDeviceTimeText(&t));
    EXPECT_EQ(sent["type"].asString(), "set_device_time");
    const Json::Value& c = sent["body"]["devicetime"];
    EXPECT_EQ(c["d_mon"].asInt(), 13);
    EXPECT_EQ(c["d_year"].asInt(), 2026);
    EXPECT_EQ(c["d_sec"].asInt(), 5);
    EXPECT_EQ(c["d_timezone"], Json::Value(0));
    // Six members come from the record. The seventh is "d_timezone", which the record does not
    // have and which is sent as 0.
    EXPECT_EQ(c.size(), 7u);
}

TEST(ParkingSettingsText, NameWithinItsLength) {
    struct Case {
        std::string name;
        unsigned int length;
        std::string sent;
    };
    std::string chinese;  // 16 GB2312 characters: 32 bytes, 48 in UTF-8
    std::string chinese_utf8;
    for (int i = 0; i < 16; ++i) {
        chinese += "\xB3\xB5";
        chinese_utf8 += "\xE8\xBD\xA6";
    }
    // The length limits the bytes read from the caller, not the bytes sent: 32 bytes of GB2312 go
    // out as 48 bytes of UTF-8. A name that is not GB2312, such as FF FF, is sent as an empty
    // text.
    const Case cases[] = {
        {"gate", 32, "gate"},
        {"", 5, ""},
        {std::string(40, 'n'), 32, std::string(32, 'n')},  // read within its length
        {chinese, 32, chinese_utf8},
        {"\xFF\xFF", 2, ""},
    };
    for (const auto& c : cases) {
        // The added zero bytes end the shorter names. "gate" is stored in 12 bytes but passed with
        // length 32, so the reader has to stop at the first zero.
        const std::string stored = c.name + std::string(8, '\0');
        const Json::Value sent = Parsed(CJsonConvert().SetDeviceNameText(stored.data(), c.length));
        EXPECT_EQ(sent["type"].asString(), "set_device_name");
        EXPECT_EQ(sent["body"]["devicename"].asString(), c.sent) << c.name;
    }
}

// At most size - 1 bytes are written and the last byte is never touched, so the caller has to set
// the terminator there. With size 8 the buffer gets seven letters and keeps its '#'. With size 30
// the 20 letters are followed by 9 zeros, and with size 1 nothing is written.
TEST(ParkingSettingsParse, NameIntoTheBuffer) {
    const std::string reply =
        R"({"type":"get_device_name","state":200,"body":{"devicename":"abcdefghijklmnopqrst"}})";
    struct Case {
        unsigned int size;
        std::string expect;  // the whole buffer after the read
    };
    const Case cases[] = {
        {8, "abcdefg#"},
        {30, std::string("abcdefghijklmnopqrst") + std::string(9, '\0') + "#"},
        {1, "#"},
    };
    for (const auto& c : cases) {
        std::string buffer(c.size, '#');
        std::string error;
        ASSERT_TRUE(CJsonConvert().praseDeviceNameText(reply, &buffer[0], c.size, error));
        EXPECT_EQ(buffer, c.expect) << c.size;
    }
    // An empty name succeeds but leaves the buffer as it was, without even a terminator. A caller
    // that did not clear it first would read the old content.
    std::string buffer(8, '#');
    std::string error;
    ASSERT_TRUE(CJsonConvert().praseDeviceNameText(
        R"({"type":"get_device_name","state":200,"body":{"devicename":""}})", &buffer[0], 8,
        error));
    EXPECT_EQ(buffer, "########");
    EXPECT_FALSE(CJsonConvert().praseDeviceNameText(
        R"({"type":"get_device_name","state":200,"body":{"devicename":["x"]}})", &buffer[0], 8,
        error));
    EXPECT_EQ(buffer, "########");
}

TEST(ParkingSettingsParse, NetworkFieldsAreCutToTheirWidth) {
    KX_PARKING_DEVICE_NET_CFG cfg;
    memset(&cfg, 0x5A, sizeof cfg);
    std::string error;
    const std::string wide(32, '1');
    ASSERT_TRUE(CJsonConvert().praseParkingDeviceNetCfgText(
        R"({"type":"get_device_net","state":200,"body":{"deviceip":")" + wide +
            R"(","netmask":"255.255.255.0","gateway":"192.168.1.1"}})",
        &cfg, error));
    EXPECT_EQ(std::string(cfg.deviceip, 32), wide);  // no terminator
    EXPECT_STREQ(cfg.netmask, "255.255.255.0");
    // A shorter address is padded with zeros up to the last byte, which still held 0x5A before the
    // call.
    EXPECT_EQ(cfg.netmask[31], 0);
    EXPECT_STREQ(cfg.gateway, "192.168.1.1");
    EXPECT_EQ(cfg.dnsserver[0], 0);  // missing: cleared
    // The record just read is sent back. Its address has no terminator, so the writer must stop at
    // the width of the field and not run on into the next one.
    const Json::Value sent = Parsed(CJsonConvert().SetParkingDeviceNetCfgText(&cfg));
    EXPECT_EQ(sent["type"].asString(), "set_device_net");
    EXPECT_EQ(sent["body"]["deviceip"].asString(), wide);  // read within the field
    EXPECT_EQ(sent["body"]["dnsserver"].asString(), "");
}

TEST(ParkingSettingsParse, Account) {
    const Json::Value sent = Parsed(CJsonConvert().SetUserNamePasswordText("u", "p", "nu", "np"));
    EXPECT_EQ(sent["type"].asString(), "set_user_pass");
    EXPECT_EQ(sent["body"]["user"].asString() + sent["body"]["password"].asString() +
                  sent["body"]["new_user"].asString() + sent["body"]["new_pass"].asString(),
              "upnunp");
    std::string user = "old", password = "old";
    std::string error;
    ASSERT_TRUE(CJsonConvert().praseGetUserNamePasswordText(
        R"({"type":"get_user_pass","state":200,"body":{"user":"admin","password":"pw"}})", user,
        password, error));
    EXPECT_EQ(user, "admin");
    EXPECT_EQ(password, "pw");
    // Both start from "old" again, to show what a failed read leaves behind.
    user = password = "old";
    EXPECT_FALSE(CJsonConvert().praseGetUserNamePasswordText(
        R"({"type":"get_user_pass","state":200,"body":{"user":"admin","password":{}}})", user,
        password, error));
    // The user name in this reply was valid, yet it is not stored, because the password is an
    // object. Either both texts are handed over or neither.
    EXPECT_EQ(user, "old");
    const Json::Value reset = Parsed(CJsonConvert().SetResetCfgText(-2));
    EXPECT_EQ(reset["type"].asString(), "reset_cfg");
    EXPECT_EQ(reset["body"]["level"].asInt(), -2);
}

}  // namespace
