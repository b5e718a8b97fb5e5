// The parking-guidance JSON texts and reply checks, without a device.
#include "session/parking_device/json_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/parking_device/image_path.h"
#include "session/parking_device/parking_json.h"

namespace {

using kxsdk::session::CJsonConvert;

// ---- generic checks ------------------------------------------------------------------------

TEST(ParkingCommonCheck, StatusThenStateAsNumberOrText) {
    // A success adds a message as well, so an error text that is not empty does not mean failure
    // here. Callers have to go by the result.
    struct Case {
        const char* reply;
        bool ok;
        const char* error;  // the whole appended message
    };
    const std::string no_status = "传递的JSON数据没有状态信息";
    // The number 200 and the text "200" both count as success, but 200.0 and true do not and are
    // quoted as they stand. With another status the reply's "error_msg" is given if there is one,
    // otherwise the whole reply. A null, a list or an object in "status" counts as no status at
    // all.
    const Case cases[] = {
        {R"({"status":200})", true, "执行成功"},
        {R"({"status":"200"})", true, "执行成功"},
        {R"({"state":"200"})", true, "执行成功"},
        {R"({"state":200,"type":"anything"})", true, "执行成功"},
        // An existing "status" wins even when it is empty.
        {R"({"status":"","state":"200"})", false,
         "传递的JSON数据没有状态信息{\"status\":\"\",\"state\":\"200\"}"},
        {R"({"type":"x"})", false, "传递的JSON数据没有状态信息{\"type\":\"x\"}"},
        {R"({"status":null})", false, "传递的JSON数据没有状态信息{\"status\":null}"},
        {R"({"status":500,"error_msg":"busy"})", false, "状态码:500,错误文本:busy"},
        {R"({"status":500})", false, "状态码:500,未找到错误文本信息{\"status\":500}"},
        {R"({"status":true})", false, "状态码:true,未找到错误文本信息{\"status\":true}"},
        {R"({"status":200.0})", false, "状态码:200.0,未找到错误文本信息{\"status\":200.0}"},
        {"", false, "解码传递的JSON数据失败"},
        {"not json", false, "解码传递的JSON数据失败not json"},
        // Readable JSON of the wrong kind fails without ending the caller.
        {"[200]", false, "解码传递的JSON数据失败[200]"},
        {R"({"status":[200]})", false, "传递的JSON数据没有状态信息{\"status\":[200]}"},
        {R"({"status":{"a":1}})", false, "传递的JSON数据没有状态信息{\"status\":{\"a\":1}}"},
    };
    for (const auto& c : cases) {
        // The prefix has to survive every case, which shows that messages are appended and never
        // replace what the caller had.
        std::string error = "prior;";
        EXPECT_EQ(CJsonConvert().praseCommonText(c.reply, error), c.ok) << c.reply;
        EXPECT_EQ(error, std::string("prior;") + c.error) << c.reply;
    }
}

// This check is stricter than praseCommonText: it wants the expected type and an integer state, so
// the text "200" that passes there fails here. On success it adds no message.
TEST(ParkingProtocolCheck, TypeAndIntegerState) {
    struct Case {
        const char* reply;
        bool ok;
        const char* error;
    };
    // The order decides which message appears. A reply without "type" fails as no protocol text
    // even though its state is 200, while a "type" that is present but a list is reported as the
    // wrong type. Only after that is the state looked at, first for being there and then for its
    // value.
    const Case cases[] = {
        {R"({"type":"get_x","state":200,"body":{"a":1}})", true, ""},
        {R"({"type":"get_x","state":"200"})", false, "返回的设备数据状态不为200"},
        {R"({"type":"get_x","state":200.0})", false, "返回的设备数据状态不为200"},
        {R"({"type":"get_x","state":500})", false, "返回的设备数据状态不为200"},
        {R"({"type":"get_y","state":200})", false, "返回的数据类型不对"},
        {R"({"type":"get_x"})", false, "返回的设备数据没有状态信息"},
        {R"({"state":200})", false, "返回的数据不符合协议"},
        {"", false, "返回的数据不符合协议"},
        {"[1]", false, "返回的数据不符合协议"},
        {R"({"type":["get_x"],"state":200})", false, "返回的数据类型不对"},
    };
    for (const auto& c : cases) {
        std::string error;
        Json::Value value;
        EXPECT_EQ(CJsonConvert().IsProtocolText(c.reply, "get_x", error, value), c.ok) << c.reply;
        EXPECT_EQ(error, c.error) << c.reply;
        if (c.ok) {
            // The parsed reply is handed back through value, so callers can go on to the body
            // without parsing the text a second time.
            EXPECT_EQ(value["body"]["a"].asInt(), 1);
        }
    }
}

TEST(ParkingSnapshotName, BodyMemberOnly) {
    struct Case {
        const char* reply;
        bool ok;
        const char* name;
        const char* error;
    };
    // A missing body and a missing or unusable name have separate messages, while text that is no
    // JSON fails without any. A list as body is treated like a body without the name.
    const Case cases[] = {
        {R"({"body":{"trigger_image_path":"snap_1.jpg"}})", true, "snap_1.jpg", ""},
        // Neither "type" nor a status is looked at.
        {R"({"type":"other","state":500,"body":{"trigger_image_path":"a.jpg"}})", true, "a.jpg",
         ""},
        {R"({"trigger_image_path":"a.jpg"})", false, "", "未在数据中找到body成员"},
        {R"({"body":{}})", false, "", "返回的数据不是触发图片的名字"},
        {R"({"body":[1]})", false, "", "返回的数据不是触发图片的名字"},
        {R"({"body":{"trigger_image_path":{"x":1}}})", false, "", "返回的数据不是触发图片的名字"},
        {"garbage", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, error;
        EXPECT_EQ(CJsonConvert().PraseSnapImageNameText(c.reply, name, error), c.ok) << c.reply;
        // On every failure the name stays empty, as it was before the call.
        EXPECT_EQ(name, c.name) << c.reply;
        EXPECT_EQ(error, c.error) << c.reply;
    }
}

// ---- texts ------------------------------------------------------------------------------------

TEST(ParkingTexts, StyledEnvelopes) {
    // Requests without settings consist of the "type" member alone. The whole text is compared,
    // including indent and final newline, so a change of the JSON writer's style would show here.
    CJsonConvert convert;
    EXPECT_EQ(convert.GetFroceTriggerText(), "{\n   \"type\" : \"avs_parking_trigger\"\n}\n");
    EXPECT_EQ(convert.SnapImageNameText(), "{\n   \"type\" : \"get_current_image\"\n}\n");
    EXPECT_EQ(convert.GetParkingAreaCfgText(), "{\n   \"type\" : \"get_parking_area_cfg\"\n}\n");
    EXPECT_EQ(convert.GetDeviceTimeText(), "{\n   \"type\" : \"get_device_time\"\n}\n");
    // Members in key order, so "password" first; raw bytes stay raw.
    EXPECT_EQ(convert.GetLoginText("ad\"min", "p\xB0\xA1"),
              "{\n   \"password\" : \"p\xB0\xA1\",\n   \"user\" : \"ad\\\"min\"\n}\n");
}

TEST(ParkingTexts, LoginHeadCookie) {
    struct Case {
        const char* head;
        bool ok;
        const char* cookie;
        int id;
    };
    // The cookie is everything between "Set-Cookie:" and the next ';', including the leading space
    // in the first case. Without a ';' the head is refused. The id is the number after '=', so
    // "sid=42" gives 42, and a cookie without '=' gives 0 and still succeeds.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=42; path=/\r\n", true, " sid=42", 42},
        {"Set-Cookie:token; path=/", true, "token", 0},
        {"Set-Cookie: sid=42\r\n", false, "", -1},
        {"Content-Type: text/html\r\n", false, "", -1},
    };
    for (const auto& c : cases) {
        std::string cookie, error;
        // The start value -1 tells an id that was never written from the 0 of a cookie without a
        // number.
        int id = -1;
        EXPECT_EQ(CJsonConvert().praseLoginHeadText(c.head, cookie, id, error), c.ok) << c.head;
        EXPECT_EQ(cookie, c.cookie) << c.head;
        EXPECT_EQ(id, c.id) << c.head;
    }
}

// ---- beacon identifiers ----------------------------------------------------------------------

TEST(ParkingUuid, BytesToText) {
    // Twenty bytes from A0 to B3 are built, four more than an identifier needs. Those after AF
    // must not appear in the text.
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes += static_cast<char>(0xA0 + i);
    // The text is appended to what the caller passes in. The 16 bytes are written as upper-case
    // hex in groups of 4, 2, 2, 2 and 6 bytes.
    std::string text = "keep:";
    ASSERT_TRUE(CJsonConvert().GetUuidText(bytes, text));  // the first 16 of 20
    EXPECT_EQ(text, "keep:A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF");
    std::string short_text;
    // Fifteen bytes are one too few, and nothing is added to the text, not even the groups that
    // would be complete.
    EXPECT_FALSE(CJsonConvert().GetUuidText(bytes.substr(0, 15), short_text));
    EXPECT_EQ(short_text, "");
}

TEST(ParkingUuid, TextToBytes) {
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    // None of the bytes is zero, so the string built from this literal has the full 16 bytes.
    const std::string all = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    // A valid text has 36 characters: 32 hex digits in either case and dashes after the 8th, 12th,
    // 16th and 20th digit. The refused ones are one character short, one too long, have a dash in
    // the wrong place or contain a 'G'. A dash moved to the end keeps the length right but still
    // fails.
    const Case cases[] = {
        {"01234567-89AB-CDEF-0123-456789ABCDEF", true, all},
        {"01234567-89ab-cdef-0123-456789abcdef", true, all},
        // A zero byte ends the result: last byte zero gives 15, first zero none.
        {"01234567-89AB-CDEF-0123-456789ABCD00", true, all.substr(0, 15)},
        {"00234567-89AB-CDEF-0123-456789ABCDEF", true, ""},
        {"01234567-89AB-CDEF-0123-456789ABCDE", false, ""},
        {"01234567-89AB-CDEF-0123-456789ABCDEF0", false, ""},
        {"0123456-789AB-CDEF-0123-456789ABCDEF", false, ""},
        {"01234567-89AB-CDEF-0123456789ABCDEF-", false, ""},
        {"01234567-89AB-CDEF-0123-G56789ABCDEF", false, ""},
        // A dash inside the last group is no digit.
        {"01234567-89AB-CDEF-0123-45-789ABCDEF", false, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "old";
        EXPECT_EQ(CJsonConvert().GetText(c.text, bytes), c.ok) << c.text;
        // Unlike GetUuidText, a success replaces the old content, and a failure leaves it as it
        // was.
        EXPECT_EQ(bytes, c.ok ? c.bytes : std::string("old")) << c.text;
    }
}

// ---- parking frames ------------------------------------------------------------------------

KX_PARKING_AREA_CFG Frame(const char* name, uint32_t enable, int base) {
    KX_PARKING_AREA_CFG f;
    // The zero fill must come before the copy: strncpy stops one byte short of the field, and the
    // terminator in the last byte comes from here.
    memset(&f, 0, sizeof f);
    strncpy(f.parkingframename, name, sizeof(f.parkingframename) - 1);
    f.parkingframeenable = enable;
    // The eight coordinates count up from base in the order x1, y1, x2, y2 and so on, so any two
    // that get swapped show up in the output.
    f.pointx1 = base;
    f.pointy1 = base + 1;
    f.pointx2 = base + 2;
    f.pointy2 = base + 3;
    f.pointx3 = base + 4;
    f.pointy3 = base + 5;
    f.pointx4 = base + 6;
    f.pointy4 = base + 7;
    return f;
}

TEST(ParkingFramesText, ExactBytesOfAWrite) {
    // The frames differ in name, switch and base: the first runs from 10 to 17, the second from 20
    // to 27. The second name is GB2312 and has to be sent as UTF-8.
    KX_PARKING_AREA_CFG frames[2] = {Frame("A", 1, 10), Frame("\xB3\xB5", 0, 20)};
    // Keys are sorted, so all x values stand before the y values. "parkingframenum" is 1 although
    // two frames are listed, one of them enabled. The "parkinglotline" block comes from the
    // converter itself with fixed numbers, as the frames hold nothing for it.
    const std::string expected =
        "{\n"
        "   \"body\" : {\n"
        "      \"parkingareacfg\" : {\n"
        "         \"parkingframe\" : [\n"
        "            {\n"
        "               \"parkingframeenable\" : 1,\n"
        "               \"parkingframename\" : \"A\",\n"
        "               \"parkingframeposition\" : {\n"
        "                  \"pointx1\" : 10,\n"
        "                  \"pointx2\" : 12,\n"
        "                  \"pointx3\" : 14,\n"
        "                  \"pointx4\" : 16,\n"
        "                  \"pointy1\" : 11,\n"
        "                  \"pointy2\" : 13,\n"
        "                  \"pointy3\" : 15,\n"
        "                  \"pointy4\" : 17\n"
        "               }\n"
        "            },\n"
        "            {\n"
        "               \"parkingframeenable\" : 0,\n"
        "               \"parkingframename\" : \"\xE8\xBD\xA6\",\n"
        "               \"parkingframeposition\" : {\n"
        "                  \"pointx1\" : 20,\n"
        "                  \"pointx2\" : 22,\n"
        "                  \"pointx3\" : 24,\n"
        "                  \"pointx4\" : 26,\n"
        "                  \"pointy1\" : 21,\n"
        "                  \"pointy2\" : 23,\n"
        "                  \"pointy3\" : 25,\n"
        "                  \"pointy4\" : 27\n"
        "               }\n"
        "            }\n"
        "         ],\n"
        "         \"parkingframenum\" : 1\n"
        "      },\n"
        "      \"parkinglotline\" : {\n"
        "         \"parkinglotlineX1\" : 100,\n"
        "         \"parkinglotlineX2\" : 100,\n"
        "         \"parkinglotlineY1\" : 99,\n"
        "         \"parkinglotlineY2\" : 99,\n"
        "         \"parkinglotlineenable\" : 0\n"
        "      }\n"
        "   },\n"
        "   \"type\" : \"set_parking_area_cfg\"\n"
        "}\n";
    EXPECT_EQ(CJsonConvert().SetParkingAreaCfgText(frames, 2), expected);
}

TEST(ParkingFramesText, NoFramesAndNames) {
    Json::Value root;
    // A null pointer is accepted together with a count of 0, since no frame is read then.
    ASSERT_TRUE(kxsdk::session::parking_json::ParseObject(
        CJsonConvert().SetParkingAreaCfgText(nullptr, 0), root));
    // Without frames the list is not sent as an empty array: reading it gives null, while the
    // count next to it is a real 0.
    EXPECT_TRUE(root["body"]["parkingareacfg"]["parkingframe"].isNull());
    EXPECT_EQ(root["body"]["parkingareacfg"]["parkingframenum"], Json::Value(0));

    struct Case {
        std::string name;  // the field's bytes (128 at most)
        std::string sent;
    };
    const Case cases[] = {
        {"", ""},
        {"\xFF\xFF", ""},                                // no GB2312 text: sent empty
        {std::string(128, 'a'), std::string(127, 'a')},  // not terminated: read within the field
        // 64 GB2312 characters are 192 UTF-8 bytes: cut at a character boundary.
        {[] {
             std::string s;
             // 63 characters fill 126 bytes of the field, so they still fit with a terminator. In
             // UTF-8 the same characters need 189 bytes.
             for (int i = 0; i < 63; ++i)
                 s += "\xB3\xB5";
             return s;
         }(),
         [] {
             std::string s;
             // What is sent is limited to 127 bytes. 42 characters of three bytes make 126, and a
             // 43rd would reach 129, so the cut falls before it and no character is split.
             for (int i = 0; i < 42; ++i)
                 s += "\xE8\xBD\xA6";
             return s;
         }()},
    };
    for (const auto& c : cases) {
        KX_PARKING_AREA_CFG f = Frame("", 1, 1);
        // The copy has no terminator of its own. Shorter names end at the zeros set by Frame, but
        // the 128-byte one overwrites the last zero too.
        memcpy(f.parkingframename, c.name.data(), c.name.size());
        ASSERT_TRUE(kxsdk::session::parking_json::ParseObject(
            CJsonConvert().SetParkingAreaCfgText(&f, 1), root));
        EXPECT_EQ(root["body"]["parkingareacfg"]["parkingframe"][0]["parkingframename"].asString(),
                  c.sent);
    }
}

TEST(ParkingFramesParse, StoresAtMostTheArrayAndReadsEveryField) {
    // The second and third frames have no position, and the first name mixes a Chinese character
    // with a digit to test the conversion to GB2312.
    const std::string three =
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":[
        {"parkingframename":"车1","parkingframeenable":1,"parkingframeposition":{"pointx1":1,
         "pointy1":2,"pointx2":3,"pointy2":4,"pointx3":5,"pointy3":6,"pointx4":7,"pointy4":8}},
        {"parkingframename":"B","parkingframeenable":0},
        {"parkingframename":"C","parkingframeenable":1}]}}})";
    struct Case {
        unsigned short capacity;
        unsigned short stored;
    };
    for (const Case c : {Case{2, 2}, Case{3, 3}, Case{5, 3}, Case{0, 0}}) {
        KX_PARKING_AREA_CFG frames[5];
        memset(frames, 0x5A, sizeof frames);
        // The count works both ways: it goes in as the number of frames the array can take and
        // comes out as the number stored. Capacity 2 keeps the first two of three, 5 comes back as
        // 3, and 0 still succeeds.
        unsigned short count = c.capacity;
        std::string error;
        ASSERT_TRUE(CJsonConvert().praseParkingAreaCfgText(three, frames, &count, error));
        EXPECT_EQ(count, c.stored);
        if (c.stored == 0)
            continue;
        // The literal is split because the digit 1 would otherwise be taken as part of the \xB5
        // escape.
        EXPECT_STREQ(frames[0].parkingframename,
                     "\xB3\xB5"
                     "1");
        EXPECT_EQ(frames[0].parkingframeenable, 1u);
        // The fields are listed in the order in which the reply numbers them from 1 to 8, so one
        // loop can check them all.
        const int got[] = {frames[0].pointx1, frames[0].pointy1, frames[0].pointx2,
                           frames[0].pointy2, frames[0].pointx3, frames[0].pointy3,
                           frames[0].pointx4, frames[0].pointy4};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], i + 1);
        EXPECT_EQ(frames[1].pointx1, 0);  // a missing position reads as zeros
        // The array was filled with 0x5A, so a zero in the last byte shows that the rest of the
        // name field was cleared as well.
        EXPECT_EQ(frames[1].parkingframename[127], 0);
        // Frames beyond those stored are not touched.
        EXPECT_EQ(static_cast<unsigned char>(frames[c.stored].parkingframename[0]), 0x5Au);
    }
}

TEST(ParkingFramesParse, RepliesItCannotReadFailWithoutStopping) {
    // Each reply breaks at a different depth: the state, the list, the area block, the body, a
    // single frame and then its members. 1e20 is a valid JSON number but too large for a
    // coordinate. Each has to end in a false result and not in an exception.
    const char* replies[] = {
        R"({"type":"get_parking_area_cfg","state":"200","body":{}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":{}}}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":[]}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":"x"})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":[1]}}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":[
            {"parkingframeenable":"on"}]}}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":[
            {"parkingframeposition":{"pointx1":1e20}}]}}})",
        R"({"type":"get_parking_area_cfg","state":200,"body":{"parkingareacfg":{"parkingframe":[
            {"parkingframename":{"a":1}}]}}})",
    };
    for (const char* reply : replies) {
        KX_PARKING_AREA_CFG frames[3];
        unsigned short count = 3;
        std::string error;
        EXPECT_FALSE(CJsonConvert().praseParkingAreaCfgText(reply, frames, &count, error)) << reply;
        // On failure the count still holds the capacity, so it must not be read as the number of
        // frames stored.
        EXPECT_EQ(count, 3) << reply;
    }
    // No list at all: no frames, and success.
    KX_PARKING_AREA_CFG frames[3];
    unsigned short count = 3;
    std::string error;
    EXPECT_TRUE(CJsonConvert().praseParkingAreaCfgText(
        R"({"type":"get_parking_area_cfg","state":200})", frames, &count, error));
    EXPECT_EQ(count, 0);
}

// ---- device clock ---------------------------------------------------------------------------

TEST(ParkingDeviceTime, ChecksInOrder) {
    struct Case {
        const char* reply;
        bool ok;
        const char* error;
    };
    // Text that is no JSON and a reply without "type" share one message. Then the type is checked,
    // then that a state is there, then its value, where the text "200" is refused. A missing body
    // or a clock member of the wrong kind fails without any message.
    const Case cases[] = {
        {R"({"type":"get_device_time","state":200,"body":{"devicetime":{"d_year":2026,
            "d_mon":12,"d_day":27,"d_hour":18,"d_min":5,"d_sec":41,"d_timezone":8}}})",
         true, ""},
        {R"({"type":"get_device_time","state":"200","body":{}})", false, "执行出错"},
        {R"({"type":"get_device_time","body":{}})", false, "返回的数据没有状态信息"},
        {R"({"type":"set_device_time","state":200,"body":{}})", false,
         "返回的数据不是设备时间信息"},
        {R"({"type":"get_device_time","state":200})", false, ""},
        {R"({"state":200,"body":{}})", false, "返回的设备时间数据不符合协议"},
        {"<html>", false, "返回的设备时间数据不符合协议"},
        {R"({"type":"get_device_time","state":200,"body":{"devicetime":[]}})", false, ""},
        {R"({"type":"get_device_time","state":200,"body":{"devicetime":{"d_year":"2026"}}})", false,
         ""},
    };
    for (const auto& c : cases) {
        // The clock is zeroed for every case, so no value can carry over from the one before.
        KX_DEVICE_TIME t = {};
        std::string error;
        EXPECT_EQ(CJsonConvert().praseDeviceTimeText(c.reply, &t, error), c.ok) << c.reply;
        EXPECT_EQ(error, c.error) << c.reply;
        if (c.ok) {
            EXPECT_EQ(t.d_year, 2026);
            EXPECT_EQ(t.d_mon, 12);
            EXPECT_EQ(t.d_day, 27);
            EXPECT_EQ(t.d_hour, 18);
            EXPECT_EQ(t.d_min, 5);
            EXPECT_EQ(t.d_sec, 41);
        }
    }
}

// ---- image paths -------------------------------------------------------------------------

TEST(ParkingImagePath, DeviceNamesStayInTheImageFolder) {
    struct Case {
        std::string name;
        bool ok;
        const char* path;
    };
    // The name is put behind the fixed folder with '/' kept and each special byte written as '%'
    // and two hex digits: '?' becomes %3F and the byte B3 becomes %B3. A part that is just "." or
    // ".." is refused wherever it stands, while "..a.jpg" is an ordinary name. Line breaks, tabs
    // and zero bytes are refused instead of being escaped. The one with a zero byte needs its
    // length given, as the literal would otherwise end there.
    const Case cases[] = {
        {"snap_1.jpg", true, "/html/img/snap_1.jpg"},
        {"a b?c#d.jpg", true, "/html/img/a%20b%3Fc%23d.jpg"},
        {"\xB3\xB5\x7F.jpg", true, "/html/img/%B3%B5%7F.jpg"},
        {"2026/12/x.jpg", true, "/html/img/2026/12/x.jpg"},
        {"..a.jpg", true, "/html/img/..a.jpg"},
        {"", false, ""},
        {".", false, ""},
        {"..", false, ""},
        {"../etc/passwd", false, ""},
        {"a/../../b", false, ""},
        {"a/.", false, ""},
        {"x\r\nHost: y", false, ""},
        {std::string("x\0y", 3), false, ""},
        {"x\ty", false, ""},
    };
    for (const auto& c : cases) {
        // A refused name must leave the caller's path alone, so the start value has to come back
        // in those cases.
        std::string path = "untouched";
        EXPECT_EQ(kxsdk::session::ImageRequestPath(c.name, path), c.ok) << c.name;
        EXPECT_EQ(path, c.ok ? c.path : "untouched") << c.name;
    }
}

}  // namespace
