// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "crypto/base64.h"
#include "support/config_export_fixture.h"
#include "support/wait_until.h"

namespace {

constexpr const char* kAddress = "127.0.0.86";

std::string B64(const std::string& bytes) {
    return kx_encrypt::base64_encode(bytes);
}

class CameraConfigTest : public kxtest::ConfigExportTest {
  protected:
    // Opens the session as the last step and reads keeps_white_list_ while doing so. A derived
    // fixture therefore has to set that flag before it calls this method.
    void SetUp() override {
        ConfigExportTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function. Without this check
        // the session would be opened on a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        OpenCamera(kAddress, keeps_white_list_);
    }
    // Returns the bodies logged so far and empties the log, so that each comparison sees just the
    // requests made since the previous call.
    std::vector<std::string> Posted() {
        std::vector<std::string> bodies;
        for (const auto& r : table().Requests())
            bodies.push_back(r.body);
        table().ClearLog();
        return bodies;
    }
    int Get(int code, void* buffer, int size) {
        return KxLPRClient_GetCameraConfig(handle_, code, nullptr, buffer, size);
    }
    int Set(int code, void* buffer, int size) {
        return KxLPRClient_SetCameraConfig(handle_, code, nullptr, buffer, size);
    }
    bool keeps_white_list_ = false;
};

class CameraConfigKind1Test : public CameraConfigTest {
  protected:
    void SetUp() override {
        // Must come before the base call, which opens the camera with this value.
        keeps_white_list_ = true;
        CameraConfigTest::SetUp();
    }
};

TEST_F(CameraConfigTest, CodesAndSizesAreCheckedBeforeAnyRequest) {
    // Gives any request under "/" a good answer. A call that got past the checks would then tend
    // to succeed and show up in Sent(), instead of failing for want of a reply.
    table().SetCgiPrefix("/", 200, "OK\nvalue={\"state\":200}\n");
    std::vector<char> buffer(8192, 0);
    // Some rows miss the block size, such as 2703 and 2705 bytes for code 1001. Others have a
    // fitting size but the wrong direction: 1002 is refused as a read and 1001 as a write, both
    // with 2704 bytes.
    struct Case {
        bool get;
        int code;
        int size;
    } refused[] = {
        {true, 1001, 2703}, {true, 1001, 2705},  {true, 1001, 0},    {true, 1001, -1},
        {true, 1002, 2704}, {false, 1001, 2704}, {true, 1000, 4},    {false, 1000, 4},
        {true, 1014, 4},    {false, 1014, 4},    {true, 3000, 4},    {false, 3000, 4},
        {true, 3018, 4},    {false, 3018, 4},    {true, 1003, 8},    {true, 1004, 5},
        {true, 1005, 44},   {true, 1006, 2},     {true, 1007, 6523}, {true, 1008, 541},
        {true, 1009, 44},   {true, 3012, 40},    {false, 1013, 16},  {false, 1002, 2703},
        {false, 3010, 3},   {false, 3010, 0},
    };
    for (const Case& c : refused) {
        const int rc =
            c.get ? Get(c.code, buffer.data(), c.size) : Set(c.code, buffer.data(), c.size);
        EXPECT_EQ(rc, -1) << c.code << " " << c.size;
        EXPECT_TRUE(Sent().empty()) << c.code;
    }
    // A refused read must not write to the caller's buffer. ASSERT stops at the first changed byte
    // instead of reporting thousands.
    for (char byte : buffer)
        ASSERT_EQ(byte, 0);
    // A null buffer or a size below 1 fails before the session is looked up.
    EXPECT_EQ(KxLPRClient_GetCameraConfig(0, 1003, nullptr, buffer.data(), 0), -1);
    EXPECT_EQ(KxLPRClient_GetCameraConfig(handle_, 1003, nullptr, nullptr, 4), -1);
    EXPECT_EQ(KxLPRClient_SetCameraConfig(handle_, 1013, nullptr, nullptr, 12), -1);
}

TEST_F(CameraConfigTest, DeviceKindAndRtspPortNeedNoModule) {
    // Starts at -1 so that the answer 0 is seen to have been written.
    int32_t value = -1;
    EXPECT_EQ(Get(1003, &value, 4), 0);
    EXPECT_EQ(value, 0);
    // Checked before the port is read, so only the device kind is claimed to need no request.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Get(1006, &value, 4), 0);
    EXPECT_EQ(value, 8557);

    // A session that is not connected answers nothing, not even its kind.
    camera_->SetNetIpAnswer(401, "Unauthorized");
    // The session learns of the 401 only after a while, so the test waits for the state to change.
    // connected starts at 1, and a call that leaves it alone cannot pass for a lost link.
    ASSERT_TRUE(kxtest::WaitUntil([&] {
        char connected = 1;
        return KxLPRClient_IsConnected(handle_, &connected) == 0 && connected == 0;
    }));
    // Reset, because a value left from the earlier reads would hide a write made by the refused
    // call.
    value = -1;
    EXPECT_EQ(Get(1003, &value, 4), -1);
    EXPECT_EQ(value, -1);
}

TEST_F(CameraConfigKind1Test, DeviceKindOfACameraKeepingItsWhiteList) {
    int32_t value = -1;
    EXPECT_EQ(Get(1003, &value, 4), 0);
    EXPECT_EQ(value, 1);
}

// The face codes reach the face module (tests/core/face_exports_test.cpp);
// a block of another size is refused before anything is sent.
TEST_F(CameraConfigTest, FaceCodesRefuseOtherSizes) {
    std::vector<char> buffer(8192, 0);
    // Each pair is a code and a size its block does not have, such as 1011 with 143 bytes.
    const int gets[][2] = {{1011, 143}, {1012, 5125}, {3001, 55}, {3003, 25}, {3004, 35},
                           {3007, 9},   {3009, 3},    {3011, 5},  {3014, 67}, {3016, 8}};
    const int sets[][2] = {{1010, 9}, {3002, 57}, {3005, 35}, {3006, 4}, {3008, 8},
                           {3010, 3}, {3013, 69}, {3015, 2},  {3017, 0}};
    for (const auto& g : gets)
        EXPECT_EQ(Get(g[0], buffer.data(), g[1]), -1) << g[0];
    for (const auto& s : sets)
        EXPECT_EQ(Set(s[0], buffer.data(), s[1]), -1) << s[0];
    EXPECT_TRUE(Sent().empty());
}

// ---- manual plate results -------------------------------------------------------

TEST_F(CameraConfigTest, ManualPlatesRead) {
    // The literal is split after \xac because a hex escape takes as many hex digits as follow.
    // Joined, "A12345" would become part of the escape.
    const std::string src =
        B64("\xe4\xba\xac"
            "A12345");  // UTF-8 of a GB2312 province and text
    table().SetAvs("AVS_GET_MANU_RESULT_PARAM",
                   "{\"state\":200,\"body\":{\"manu_enable\":true,\"manu_results\":["
                   "{\"src\":\"" +
                       src + "\",\"dst\":\"" + B64("B1") +
                       "\",\"time\":\"2024-01-02 03:04:05.678\",\"type\":3,\"color\":255},"
                       "{\"src\":\"" +
                       src + "\",\"time\":\"x\"}]}}");
    tagKX_LPRC_MANU_PLATE_RESULT r;
    std::memset(&r, 0, sizeof r);
    // Preset texts show which members of the second entry are left alone.
    std::strcpy(r.results[1].src, "keep");
    std::strcpy(r.results[1].time, "old");
    EXPECT_EQ(Get(1001, &r, sizeof r), 0);
    EXPECT_EQ(r.manu_enable, 1);
    EXPECT_EQ(r.count, 2);
    EXPECT_STREQ(r.results[0].src,
                 "\xbe\xa9"
                 "A12345");
    EXPECT_STREQ(r.results[0].dst, "B1");
    // The camera's time has 23 characters and the field 20 bytes, so the text is cut after the
    // dot. The explicit length keeps the comparison from looking for a terminator.
    EXPECT_EQ(std::string(r.results[0].time, 20), "2024-01-02 03:04:05.");  // 20 bytes, no NUL
    EXPECT_EQ(r.results[0].type, 3);
    EXPECT_EQ(r.results[0].color, -1);       // 255 as a byte
    EXPECT_STREQ(r.results[1].src, "keep");  // no "dst": the texts stay
    EXPECT_STREQ(r.results[1].time, "old");
    // A missing number becomes -1, while a missing "dst" keeps the old texts of the entry.
    EXPECT_EQ(r.results[1].type, -1);
    EXPECT_EQ(r.results[1].color, -1);
    EXPECT_EQ(Posted(), std::vector<std::string>{"{\"type\":\"AVS_GET_MANU_RESULT_PARAM\"}"});

    // 51 entries, or a number for the switch: nothing of them is taken.
    std::string many;
    // 51 is one more than the list can take. An oversized list is dropped as a whole, not cut to
    // 50, and the call still returns 0.
    for (int i = 0; i < 51; ++i)
        many += std::string(i ? "," : "") + "{\"type\":1}";
    table().SetAvs("AVS_GET_MANU_RESULT_PARAM",
                   "{\"state\":200,\"body\":{\"manu_enable\":0,\"manu_results\":[" + many + "]}}");
    EXPECT_EQ(Get(1001, &r, sizeof r), 0);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.manu_enable, 1);
    // Still 3 from the first answer; the entries just sent carry type 1.
    EXPECT_EQ(r.results[0].type, 3);

    // A state other than 200 fails the call even though the body holds a usable switch, so
    // manu_enable keeps its 1.
    table().SetAvs("AVS_GET_MANU_RESULT_PARAM", "{\"state\":500,\"body\":{\"manu_enable\":false}}");
    EXPECT_EQ(Get(1001, &r, sizeof r), -1);
    EXPECT_EQ(r.manu_enable, 1);
}

TEST_F(CameraConfigTest, ManualPlatesWrite) {
    table().SetAvs("AVS_SET_MANU_RESULT_PARAM", "{\"state\":200}");
    tagKX_LPRC_MANU_PLATE_RESULT r;
    std::memset(&r, 0, sizeof r);
    r.manu_enable = 1;
    r.count = 1;
    // Nine bytes: two for the GB2312 character, six for "A12345" and one for the terminator.
    std::memcpy(r.results[0].src,
                "\xbe\xa9"
                "A12345",
                9);
    std::memset(r.results[0].dst, 'D', sizeof r.results[0].dst);  // 16 bytes, no NUL
    // Neither dst nor time has a terminator now, so the writer must stop at the field sizes. The
    // expected body has exactly 16 and 20 characters; reading on would run dst into time.
    std::memset(r.results[0].time, '1', sizeof r.results[0].time);
    r.results[0].type = -1;
    r.results[0].color = 2;
    EXPECT_EQ(Set(1002, &r, sizeof r), 0);
    // The whole body is compared, including its sorted keys and the final newline. The plate text
    // has been converted back from GB2312 to UTF-8 before the Base64 step.
    EXPECT_EQ(Posted(), std::vector<std::string>{
                            "{\"body\":{\"manu_enable\":true,\"manu_mode\":0,\"manu_results\":[{"
                            "\"color\":2,\"dst\":\"" +
                            B64(std::string(16, 'D')) + "\",\"src\":\"" +
                            B64("\xe4\xba\xac"
                                "A12345") +
                            "\",\"time\":\"" + std::string(20, '1') +
                            "\",\"type\":-1}]},\"type\":\"AVS_SET_MANU_RESULT_PARAM\"}\n"});
    // Both counts lie outside 1 to 50. The write still succeeds but sends an empty array, so 51 is
    // not cut to 50. The switch value 2 goes out as false, unlike the 1 sent above.
    for (uint16_t count : {0, 51}) {
        r.count = count;
        r.manu_enable = 2;
        EXPECT_EQ(Set(1002, &r, sizeof r), 0);
        Json::Value sent;
        ASSERT_TRUE(common::JsonParse(Posted().at(0), sent));
        EXPECT_TRUE(sent["body"]["manu_results"].isArray());
        EXPECT_EQ(sent["body"]["manu_results"].size(), 0u);
        EXPECT_FALSE(sent["body"]["manu_enable"].asBool());
    }
    // The state must be a number: the text "200" does not count as success.
    table().SetAvs("AVS_SET_MANU_RESULT_PARAM", "{\"state\":\"200\"}");
    EXPECT_EQ(Set(1002, &r, sizeof r), -1);
}

// ---- properties, capacities, clean check ---------------------------------------------

std::string ChoiceList(int n, bool base64, int long_at = -1, size_t long_length = 31) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        std::string text = i == long_at ? std::string(long_length, 'q') : "c" + std::to_string(i);
        out += std::string(i ? "," : "") + "{\"type\":" + std::to_string(i + 1) +
               ",\"content\":\"" + (base64 ? B64(text) : text) + "\"}";
    }
    return out + "]";
}

// One stream description with two deliberate oddities: the smallest frame rate is text instead of
// a number, and the second quality text has 31 characters. Rate and quality texts are in Base64,
// resolution and encoding texts are plain.
std::string Stream(int id, int resolutions = 12) {
    return "{\"stream_id\":" + std::to_string(id) +
           ",\"resolution\":{\"default\":2,\"types\":" + ChoiceList(resolutions, false) +
           "},\"frame_rate\":{\"default\":25,\"min\":\"1\",\"max\":30},"
           "\"rate_type\":{\"default\":1,\"types\":" +
           ChoiceList(2, true) +
           "},\"data_rate\":{\"default\":512,\"min\":32,\"max\":4096},"
           "\"video_quality\":{\"default\":3,\"types\":" +
           ChoiceList(3, true, 1, 31).substr(0) +
           "},\"encode_type\":{\"default\":0,\"types\":" + ChoiceList(1, false) + "}}";
}

TEST_F(CameraConfigTest, EncodeProperties) {
    std::vector<KX_LPRC_ENCODE_PROP> records(2);
    KX_LPRC_ENCODE_PROP& p = records[0];
    std::memset(&p, 0, sizeof p);
    // This text and the -5 below are presets that must survive, because the camera's values for
    // them cannot be taken.
    std::strcpy(p.streams[0].video_quality[1].content, "old");
    p.streams[0].frame_rate_min = -5;
    std::string streams;
    // Only stream 1 gets 13 resolutions, one more than the list holds.
    for (int i = 0; i < 5; ++i)
        streams += std::string(i ? "," : "") + Stream(i, i == 1 ? 13 : 12);
    table().SetAvs("AVS_GET_ENCODE_PROP",
                   "{\"state\":200,\"body\":{\"encode_stream\":{\"default\":1,\"types\":" +
                       ChoiceList(2, true) + "},\"encode_param\":[" + streams + "]}}");
    EXPECT_EQ(Get(1007, &p, sizeof p), 0);
    EXPECT_EQ(p.encode_stream_default, 1);
    EXPECT_STREQ(p.encode_stream[1].content, "c1");
    EXPECT_EQ(p.streams[4].stream_id, 4);
    EXPECT_EQ(p.streams[0].resolution[11].type, 12);
    EXPECT_STREQ(p.streams[0].resolution[11].content, "c11");
    EXPECT_EQ(p.streams[1].resolution[0].type, 0);  // 13 choices: the list is left alone
    EXPECT_EQ(p.streams[1].resolution_default, 2);
    // The camera sent "1" as text, so the preset stays, while the numeric maximum beside it is
    // taken.
    EXPECT_EQ(p.streams[0].frame_rate_min, -5);
    EXPECT_EQ(p.streams[0].frame_rate_max, 30);
    EXPECT_STREQ(p.streams[0].rate_type[0].content, "c0");
    EXPECT_STREQ(p.streams[0].video_quality[1].content, "old");  // 31 characters
    // The type is taken even though the text of the same choice is too long.
    EXPECT_EQ(p.streams[0].video_quality[1].type, 2);
    EXPECT_EQ(p.streams[0].data_rate_max, 4096);
    EXPECT_STREQ(p.streams[0].encode_type[0].content, "c0");

    // Six streams: failed, nothing read.
    KX_LPRC_ENCODE_PROP& q = records[1];
    std::memset(&q, 0, sizeof q);
    // The default of 1 would be valid by itself. That q stays zero shows the number of streams is
    // checked before anything is copied.
    table().SetAvs("AVS_GET_ENCODE_PROP",
                   "{\"state\":200,\"body\":{\"encode_stream\":{\"default\":1},\"encode_param\":[" +
                       streams + "," + Stream(5) + "]}}");
    EXPECT_EQ(Get(1007, &q, sizeof q), -1);
    const std::vector<char> zero(sizeof q, 0);
    EXPECT_EQ(std::memcmp(&q, zero.data(), sizeof q), 0);
}

TEST_F(CameraConfigTest, ChoiceTextOfThirtyCharactersFits) {
    KX_LPRC_ENCODE_PROP p;
    std::memset(&p, 0, sizeof p);
    table().SetAvs("AVS_GET_ENCODE_PROP",
                   "{\"state\":200,\"body\":{\"encode_param\":[{\"video_quality\":{\"types\":" +
                       ChoiceList(1, true, 0, 30) + "}}]}}");
    // Thirty characters are the longest text taken, as the 31 in the test above are left out.
    // Members missing from the answer do not fail the call.
    EXPECT_EQ(Get(1007, &p, sizeof p), 0);
    EXPECT_EQ(std::string(p.streams[0].video_quality[0].content), std::string(30, 'q'));
}

TEST_F(CameraConfigTest, LedProperties) {
    // One usable list is enough for 0: six modes are too many, but the level beside them still
    // counts. Eleven levels with no modes give -1. An empty list counts as usable, even under
    // state 500, so that row returns 0 with nothing read.
    struct Case {
        std::string body;
        int rc;
        bool levels_read;
        bool modes_read;
    } cases[] = {
        {"{\"body\":{\"led_level\":{\"types\":" + ChoiceList(3, true) +
             "},\"led_mode\":" + ChoiceList(2, true) + "}}",
         0, true, true},
        {"{\"body\":{\"led_mode\":" + ChoiceList(2, true) + "}}", 0, false, true},
        {"{\"body\":{}}", -1, false, false},
        {"{\"body\":{\"led_level\":{\"types\":" + ChoiceList(11, true) + "}}}", -1, false, false},
        {"{\"state\":500,\"body\":{\"led_level\":{\"types\":[]}}}", 0, false, false},
        {"{\"body\":{\"led_level\":{\"types\":" + ChoiceList(1, true) +
             "},\"led_mode\":" + ChoiceList(6, true) + "}}",
         0, true, false},
    };
    for (const Case& c : cases) {
        table().SetAvs("AVS_GET_LED_PROP", c.body);
        KX_LPRC_LED_PROP p;
        std::memset(&p, 0, sizeof p);
        EXPECT_EQ(Get(1008, &p, sizeof p), c.rc) << c.body;
        // The first level has type 1 and the second mode type 2, so 0 means the list was not
        // copied.
        EXPECT_EQ(p.led_level[0].type, c.levels_read ? 1 : 0) << c.body;
        EXPECT_EQ(std::string(p.led_level[0].content), c.levels_read ? "c0" : "") << c.body;
        EXPECT_EQ(p.led_mode[1].type, c.modes_read ? 2 : 0) << c.body;
    }
}

TEST_F(CameraConfigTest, Capacities) {
    const std::string target = "/vb.htm?getlinkagecfg";
    // Both reads use this one answer: 1009 takes the inner object and 3012 the members around it.
    // Shared names carry different numbers, such as 5 and 3 for io_out_num, so reading from the
    // wrong level would show.
    table().SetCgi(target, 200,
                   "OK\ngetlinkagecfg={\"device_capacity\":{\"e4g_num\":1,\"fan_num\":2,"
                   "\"img_reset_num\":3,\"io_in_num\":4,\"io_out_num\":5,\"key_reset_num\":6,"
                   "\"led_num\":7,\"moto_num\":8,\"ttl_num\":\"9\",\"tty_num\":10},"
                   "\"cam_sup_drawrect\":1,\"wifi\":1,\"4g\":0,\"yelt\":1,\"io_alarm\":2,"
                   "\"move_detect\":1,\"io_out_num\":3,\"io_in_num\":4,\"ttl_num\":5,"
                   "\"485_num\":6,\"232_num\":7}\n");
    KX_DEVICE_CAPACITY d;
    // Fills each int32 with -1. ttl_num arrives as the text "9" instead of a number, so its place,
    // the ninth, must read -1 afterwards.
    std::memset(&d, 0xFF, sizeof d);
    EXPECT_EQ(Get(1009, &d, sizeof d), 0);
    const int32_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, -1, 10};
    EXPECT_EQ(std::memcmp(&d, expected, sizeof d), 0);
    KX_FACE_DEVICE_CAPACITY f = {};
    EXPECT_EQ(Get(3012, &f, sizeof f), 0);
    const int32_t face[] = {1, 1, 0, 1, 2, 1, 3, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(&f, face, sizeof f), 0);
    // Two reads make two requests: the second is not served from the first answer.
    EXPECT_EQ(Sent(), (std::vector<std::string>{target, target}));

    // None of these is an OK line followed by a name and a complete JSON object, so both reads
    // must fail.
    for (const char* body : {"=OK{}", "OK\nno value", "OK\nv={broken", "v={}"}) {
        table().SetCgi(target, 200, body);
        EXPECT_EQ(Get(1009, &d, sizeof d), -1) << body;
        EXPECT_EQ(Get(3012, &f, sizeof f), -1) << body;
    }
}

TEST_F(CameraConfigTest, CleanCheckTexts) {
    table().SetAvs("AVS_SET_CHECK_CLEAN_PARAM", "{\"state\":200}");
    // The switch value 5 goes out as true, whereas the manual plate switch above turns 2 into
    // false.
    KX_CHECK_CLEAN_PARAM p = {5, 30, -1};
    EXPECT_EQ(Set(1013, &p, sizeof p), 0);
    p.enable = 0;
    EXPECT_EQ(Set(1013, &p, sizeof p), 0);
    // Compared byte for byte, with the type first and uneven spacing, so another way of building
    // the JSON would fail here.
    EXPECT_EQ(Posted(),
              (std::vector<std::string>{
                  "{\"type\":\"AVS_SET_CHECK_CLEAN_PARAM\",\"body\": {\"enable\" : true, "
                  "\"clean_time\": 30, \"clean_timeout\": -1}}",
                  "{\"type\":\"AVS_SET_CHECK_CLEAN_PARAM\",\"body\": {\"enable\" : false, "
                  "\"clean_time\": 30, \"clean_timeout\": -1}}"}));
    table().SetAvs("AVS_SET_CHECK_CLEAN_PARAM", "{\"state\":201}");
    EXPECT_EQ(Set(1013, &p, sizeof p), -1);
}

}  // namespace
