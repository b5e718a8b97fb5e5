// kx-test: one-at-a-time
#include "session/lpr_device/config/camera_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/config_export_fixture.h"

namespace {

namespace access = kxsdk::session::access;
using kxtest::Answer;
using kxtest::HttpReply;

constexpr const char* kAddress = "127.0.0.83";

class CameraAccessTest : public kxtest::ConfigExportTest {
  protected:
    void SetUp() override {
        ConfigExportTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        OpenCamera(kAddress);
        ASSERT_FALSE(HasFatalFailure());
        session_ = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(
            kxsdk::session::SessionManager::instance()->get_session(handle_));
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override {
        session_.reset();
        ConfigExportTest::TearDown();
    }
    std::shared_ptr<kxsdk::session::lpr_device> session_;
};

TEST_F(CameraAccessTest, CgiSetNeedsStatus200AndOk) {
    struct Case {
        int status;
        std::string body;
        bool accepted;
    } cases[] = {
        {200, "OK\n", true},  {200, "xx OK yy", true}, {200, "ok\n", false}, {200, "", false},
        {500, "OK\n", false}, {404, "", false},        {200, "O\nK", false},
    };
    for (const Case& c : cases) {
        table().SetCgi("/vb.htm?flip=1.0", c.status, c.body);
        EXPECT_EQ(access::CgiSet(*session_, "/vb.htm?flip=1.0"), c.accepted) << c.body;
        EXPECT_EQ(Sent(), std::vector<std::string>{"/vb.htm?flip=1.0"});
    }
    HttpReply dropped;
    dropped.close_without_answer = true;
    table().SetCgi("/vb.htm?flip=1.0", dropped);
    EXPECT_FALSE(access::CgiSet(*session_, "/vb.htm?flip=1.0"));

    table().SetCgi("/vb.htm?releasediskallpic", 200, "");
    EXPECT_TRUE(access::CgiStatus200(*session_, "/vb.htm?releasediskallpic"));
    table().SetCgi("/vb.htm?releasediskallpic", 403, "OK");
    EXPECT_FALSE(access::CgiStatus200(*session_, "/vb.htm?releasediskallpic"));
}

TEST_F(CameraAccessTest, CgiReadCutsExactlyTheValuesAsked) {
    struct Case {
        std::string body;
        int count;
        bool ok;
        std::vector<std::string> values;
    } cases[] = {
        {"OK\nflip.0=1\n", 1, true, {"1"}},
        {"OK flip=7", 1, true, {"7"}},                // no final line feed
        {"OK\ntitle=QUJD==\n", 1, true, {"QUJD=="}},  // padding stays
        {"OK\nv=5\r\n", 1, true, {"5\r"}},
        {"OK\na=1\nb=2\n", 1, false, {}},
        {"OK\na=1\nb=2\nc=3\n", 4, false, {}},
        {"OK\na=1\nb=2\nc=3\nd=\n", 4, true, {"1", "2", "3", ""}},
        {"flip.0=1\n", 1, false, {}},  // no OK
        {"OK\n", 1, false, {}},
    };
    for (const Case& c : cases) {
        table().SetCgi("/vb.htm?paratest=flip.0", 200, c.body);
        std::vector<std::string> values;
        EXPECT_EQ(access::CgiRead(*session_, "/vb.htm?paratest=flip.0", c.count, values), c.ok)
            << c.body;
        if (c.ok) {
            EXPECT_EQ(values, c.values) << c.body;
        }
    }
    table().SetCgi("/vb.htm?paratest=flip.0", 500, "OK\nflip.0=1\n");
    std::string value = "unchanged";
    EXPECT_FALSE(access::CgiReadOne(*session_, "/vb.htm?paratest=flip.0", value));
    EXPECT_EQ(value, "unchanged");
}

TEST_F(CameraAccessTest, JsonCgiReadTakesOneJsonValueWithoutOk) {
    const std::string json = "{\"type\":\"AVS_GET_REGISTRATION_STATUS_PARAM\"}";
    const std::string target = "/vb.htm?boa_avregjsonreq=" + json;
    struct Case {
        int status;
        std::string body;
        bool ok;
    } cases[] = {
        {200, "boa_avregjsonreq={\"state\":500,\"body\":{\"status\":3}}\n", true},
        {200, "a={\"state\":200}\nb={}\n", false},
        {200, "a=not json\n", false},
        {404, "a={}\n", false},
    };
    for (const Case& c : cases) {
        table().SetCgi(target, c.status, c.body);
        Json::Value reply;
        EXPECT_EQ(access::JsonCgiRead(*session_, json, reply), c.ok) << c.body;
        EXPECT_EQ(Sent(), std::vector<std::string>{target});
        if (c.ok) {
            EXPECT_EQ(common::JsonIntOr(*common::JsonMember(reply, "body"), "status", 0), 3);
        }
    }
}

TEST_F(CameraAccessTest, AvsPostParseAndStateRules) {
    struct Case {
        int status;
        std::string body;
        bool parsed;
        bool state_ok;
    } cases[] = {
        {200, "{\"state\":200,\"body\":{}}", true, true},
        {200, "{\"state\":\"200\"}", true, false},
        {200, "{\"state\":500}", true, false},
        {200, "[200]", true, false},
        {200, "{}", true, false},
        {200, "state 200", false, false},
        {500, "{\"state\":200}", false, false},
    };
    const std::string text = "{\"type\":\"AVS_GET_LED_CTRL\"}";
    for (const Case& c : cases) {
        table().SetPost("/avsjson.php", "AVS_GET_LED_CTRL", c.status, c.body);
        Json::Value reply;
        EXPECT_EQ(access::AvsPost(*session_, text, reply), c.parsed) << c.body;
        EXPECT_EQ(access::AvsRequest(*session_, text), c.state_ok) << c.body;
        auto requests = table().Requests();
        table().ClearLog();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/avsjson.php?channel=0");
        EXPECT_EQ(requests[0].body, text);
    }
}

TEST_F(CameraAccessTest, EventServerConfigTravelsCompactInThePath) {
    Json::Value config(Json::objectValue);
    config["cmd_name"] = "white_list_check_method";
    config["method"] = 2;
    const std::string set =
        "/vb.htm?eventservercfg={\"cmd_name\":\"white_list_check_method\","
        "\"method\":2}";
    Accept(set);
    EXPECT_TRUE(access::EventServerSet(*session_, config));
    EXPECT_EQ(Sent(), std::vector<std::string>{set});
    table().SetCgi(set, 200, "ERR");
    EXPECT_FALSE(access::EventServerSet(*session_, config));
    Sent();

    const std::string read = "/vb.htm?geteventservercfg={\"cmd_name\":\"fuzzy_query\"}";
    table().SetCgi(read, 200, "OK\ngeteventservercfg={\"cmd_name\":\"fuzzy_query\",\"on\":1}\n");
    Json::Value got;
    EXPECT_TRUE(access::EventServerRead(*session_, "fuzzy_query", got));
    EXPECT_EQ(common::JsonIntOr(got, "on", 0), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{read});
    table().SetCgi(read, 200, "OK\ngeteventservercfg={broken\n");
    EXPECT_FALSE(access::EventServerRead(*session_, "fuzzy_query", got));
}

TEST_F(CameraAccessTest, CommandRules) {
    struct Case {
        std::string reply;  // empty: no reply
        bool ok;
    } cases[] = {
        {"{\"cmd\":\"set_denoise\",\"state_code\":200}", true},
        {"{\"cmd\":\"set_denoise\",\"state_code\":\"200 OK\"}", true},
        {"{\"cmd\":\"set_denoise\",\"state_code\":500}", false},
        {"{\"cmd\":\"set_denoise\"}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        table().SetCommand("set_denoise",
                           c.reply.empty() ? Answer::NoReply() : Answer::Reply(c.reply));
        EXPECT_EQ(access::CommandSet(*session_, "set_denoise", "{\"cmd\":\"set_denoise\"}"), c.ok)
            << c.reply;
    }
    EXPECT_EQ(table().CommandBodies("set_denoise").size(), 5u);

    EXPECT_TRUE(access::CommandNoWait(*session_, "auto_focus", "{\"cmd\":\"auto_focus\"}"));
    ASSERT_TRUE(camera_->framed().WaitForFrames("auto_focus", 1, std::chrono::seconds(3)));
}

TEST(CameraAccessNoLogin, EveryFormFailsBeforeALogin) {
    auto session = std::make_shared<kxsdk::session::lpr_device>();
    Json::Value reply;
    std::string value;
    EXPECT_FALSE(access::CgiSet(*session, "/vb.htm?autofocus"));
    EXPECT_FALSE(access::CgiReadOne(*session, "/vb.htm?paratest=flip.0", value));
    EXPECT_FALSE(access::AvsPost(*session, "{\"type\":\"AVS_GET_LED_CTRL\"}", reply));
    EXPECT_FALSE(access::CommandNoWait(*session, "auto_focus", "{\"cmd\":\"auto_focus\"}"));
    EXPECT_EQ(access::Command(*session, "get_denoise", "{\"cmd\":\"get_denoise\"}"), nullptr);
}

TEST(CameraValues, PackedPairs) {
    EXPECT_EQ(access::PackPair(1920, 1080), 125830200);
    EXPECT_EQ(access::PackPair(100, 50), 100 * 65536 + 50);
    EXPECT_EQ(access::PackPair(-1, 0), static_cast<int32_t>(0xFFFF0000u));
    EXPECT_EQ(access::PackPair(3, -1), 3 * 65536 + 65535);
    int32_t a = 0, b = 0;
    access::UnpackPair(-1, a, b);
    EXPECT_EQ(a, 65535);
    EXPECT_EQ(b, 65535);
    access::UnpackPair(65536 + 3, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(CameraValues, DecimalsReadAsPercentD) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42}, {" 42x", true, 42}, {"-7", true, -7},        {"+5", true, 5},
        {"x1", false, 0}, {"", false, 0},     {"4294967297", true, 1}, {"\r", false, 0},
    };
    for (const Case& c : cases) {
        int32_t out = 99;
        EXPECT_EQ(access::ReadDecimal(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 99) << c.text;
        EXPECT_EQ(access::DecimalOr0(c.text), c.ok ? c.value : 0) << c.text;
    }
}

TEST(CameraValues, FieldListsAndTexts) {
    EXPECT_EQ(access::Base64("115200:0:8:1"), "MTE1MjAwOjA6ODox");
    std::vector<std::string> fields;
    EXPECT_TRUE(access::FieldList("MTE1MjAwOjA6ODox", 4, fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"115200", "0", "8", "1"}));
    EXPECT_FALSE(access::FieldList("MTE1MjAwOjA6ODox", 3, fields));
    EXPECT_FALSE(access::FieldList(access::Base64("1:2:3:4:5"), 4, fields));
    EXPECT_FALSE(access::FieldList("", 1, fields));
    EXPECT_FALSE(access::FieldList("!!!!", 1, fields));

    // GB2312 on the caller's side, base64 of UTF-8 on the camera's.
    const std::string gb =
        "\xb2\xe2\xca\xd4"
        "A";  // two characters and an A
    std::string encoded;
    ASSERT_TRUE(access::EncodeText(gb.c_str(), 64, encoded));
    EXPECT_EQ(encoded, access::Base64("\xe6\xb5\x8b\xe8\xaf\x95"
                                      "A"));
    std::string back;
    EXPECT_TRUE(access::DecodeText(encoded, back));
    EXPECT_EQ(back, gb);
    // Bounded by the field: a record without NUL is read to its width only.
    const char unterminated[3] = {'a', 'b', 'c'};
    ASSERT_TRUE(access::EncodeText(unterminated, 2, encoded));
    EXPECT_EQ(encoded, access::Base64("ab"));
    EXPECT_FALSE(access::EncodeText("", 64, encoded));
    EXPECT_FALSE(access::DecodeText("", back));
    EXPECT_FALSE(access::DecodeText(access::Base64("\xff\xfe"), back));

    // Cut copies never end inside a GB2312 character.
    char out[8];
    access::CopyText("ab\xb2\xe2", out, 4);
    EXPECT_STREQ(out, "ab");
    access::CopyText("ab\xb2\xe2", out, 5);
    EXPECT_STREQ(out, "ab\xb2\xe2");
    access::CopyText("abcdefghij", out, sizeof out);
    EXPECT_STREQ(out, "abcdefg");
}

}  // namespace
