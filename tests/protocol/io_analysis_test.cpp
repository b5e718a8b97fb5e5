/*
 * Checks the JSON texts that CommondAnalysis builds for IO commands and how it reads the answer to
 * a GPIO query. Requests are parsed back through Parsed and compared member by member, so layout
 * matters only where a test searches the raw string. The answer test goes the other way and feeds
 * hand-written replies to the parser. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/json_util.h"
#include "protocol/commond_analysis.h"

namespace {

// A failed parse is reported with its text but does not stop the test, since a helper that returns
// a value cannot use the ASSERT macros. The caller then goes on with whatever root holds.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParseExact(text.data(), text.size(), root)) << text;
    return root;
}

TEST(IoAnalysisTest, TemplatesKeepTheirMemberOrderAndParse) {
    const std::string ioctl = CommondAnalysis::SetIoOutRequest(3, 2, 500);
    const Json::Value a = Parsed(ioctl);
    EXPECT_EQ(common::JsonStringOr(a, "cmd", ""), "ioctl");
    EXPECT_EQ(common::JsonIntOr(a, "delay", 0), 500);
    EXPECT_EQ(common::JsonIntOr(a, "io", 0), 3);
    EXPECT_EQ(common::JsonIntOr(a, "value", 0), 2);
    // Order is looked up in the raw text, because a parsed JsonCpp object sorts its members by
    // name and no longer tells how they were written.
    EXPECT_LT(ioctl.find("\"cmd\""), ioctl.find("\"delay\""));
    EXPECT_LT(ioctl.find("\"delay\""), ioctl.find("\"io\""));
    EXPECT_LT(ioctl.find("\"io\""), ioctl.find("\"value\""));
    EXPECT_NE(ioctl.find("\"delay\" : 500"), std::string::npos);

    const std::string gpio = CommondAnalysis::GetGpioRequest(-7);
    const Json::Value b = Parsed(gpio);
    EXPECT_EQ(common::JsonStringOr(b, "cmd", ""), "get_gpio_value");
    EXPECT_EQ(common::JsonIntOr(b, "gpio", 0), -7);
}

TEST(IoAnalysisTest, StyledCommandsCarryTheirFixedIds) {
    struct Case {
        std::string text;
        const char* cmd;
        const char* id;
    } cases[] = {
        {CommondAnalysis::GeneratSetIOOutputAutoRespCmd(1, 2, 30), "ioctl_resp", "132156"},
        {CommondAnalysis::SetIoCtrlResultEnableRequest(1), "io_ctrl_cfg", "123"},
        {CommondAnalysis::RegisterTcpServerChannalRequest(), "register_push_channel", "132156"},
        {CommondAnalysis::SendTcpServerDataRequest("x"), "push_msg_to_opensdk", "132156"},
    };
    for (const auto& c : cases) {
        const Json::Value v = Parsed(c.text);
        EXPECT_EQ(common::JsonStringOr(v, "cmd", ""), c.cmd);
        EXPECT_EQ(common::JsonStringOr(v, "id", ""), c.id) << c.cmd;
        // A line break followed by three spaces is the indentation of JsonCpp's styled writer, so
        // a one-line text fails here.
        EXPECT_NE(c.text.find("\n   \""), std::string::npos) << "styled: " << c.cmd;
    }
    const Json::Value resp = Parsed(cases[0].text);
    EXPECT_EQ(common::JsonIntOr(resp, "io", 0), 1);
    EXPECT_EQ(common::JsonIntOr(resp, "value", 0), 2);
    EXPECT_EQ(common::JsonIntOr(resp, "delay", 0), 30);
    EXPECT_EQ(common::JsonIntOr(Parsed(cases[1].text), "enable", -1), 1);
    const Json::Value registration = Parsed(cases[2].text);
    const Json::Value* body = common::JsonGetObject(registration, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(common::JsonIntOr(*body, "register_status", 0), 1);
}

// The whole text has to be one JSON value: 123 becomes a number, while 12 34 starts with a valid
// number but goes out as a string because of what follows it. Json::Value equality compares the
// type too, so a number sent as text would not match.
TEST(IoAnalysisTest, PushedDataIsSentAsItsOwnJsonValueOnlyWhenWholeTextIsOne) {
    struct Case {
        const char* text;
        Json::Value body;
    } cases[] = {
        {"{\"a\":1}",
         [] {
             Json::Value v(Json::objectValue);
             v["a"] = 1;
             return v;
         }()},
        {"123", Json::Value(123)},
        {"true", Json::Value(true)},
        {"[1,2]",
         [] {
             Json::Value v(Json::arrayValue);
             v.append(1);
             v.append(2);
             return v;
         }()},
        {"not json", Json::Value("not json")},
        {"{\"a\":1} tail", Json::Value("{\"a\":1} tail")},
        {"12 34", Json::Value("12 34")},
        {"", Json::Value("")},
    };
    for (const auto& c : cases) {
        const Json::Value v = Parsed(CommondAnalysis::SendTcpServerDataRequest(c.text));
        const Json::Value* body = common::JsonMember(v, "body");
        ASSERT_NE(body, nullptr) << c.text;
        EXPECT_EQ(*body, c.body) << c.text;
    }
}

TEST(IoAnalysisTest, GpioAnswerNeedsItsCommandAndReadsValueOrZero) {
    struct Case {
        std::string reply;
        bool ok;
        int value;
    } cases[] = {
        {"{\"cmd\":\"get_gpio_value\",\"value\":1}", true, 1},
        {"{\"cmd\":\"get_gpio_value\"}", true, 0},
        {"{\"cmd\":\"get_gpio_value\",\"value\":\"1\"}", true, 0},
        {"{\"cmd\":\"get_gpio_value\",\"value\":[1]}", true, 0},
        {"{\"cmd\":\"get_gpio_value\",\"state_code\":500,\"value\":4}", true, 4},
        {"{\"cmd\":\"get_gpio\",\"value\":1}", false, 77},
        {"{\"value\":1}", false, 77},
        {"[1]", false, 77},
        {"not json", false, 77},
    };
    for (auto& c : cases) {
        // 77 marks an output that was not written. Refused replies must keep it, whereas an
        // accepted reply with a missing or non-integer value must replace it with 0.
        int value = 77;
        EXPECT_EQ(CommondAnalysis::PraseGpioRespond(c.reply, &value), c.ok) << c.reply;
        EXPECT_EQ(value, c.value) << c.reply;
    }
}

}  // namespace
