/*
 * Covers the voice, talk and device-group messages of CommondAnalysis in both directions. Requests
 * are parsed back and inspected member by member, with an empty string standing for refused
 * arguments. Replies are fed in as text, and the tests check the return value together with the
 * output arguments. Those outputs are filled with marker values first, because a failed call has
 * to leave them untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"

namespace {

Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParseExact(text.data(), text.size(), root)) << text;
    return root;
}

// base64_encode hands back a C string that the caller owns and releases with free, so the text is
// copied out before the buffer goes.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// The limits are inclusive: interval 0 to 5000, volume 0 to 100, male 0 or 1. Seen as unsigned, -1
// is 4294967295, so a single comparison with the upper limit rejects negatives too. Both builders
// must agree on every row.
TEST(VoiceAnalysisTest, VoiceParametersAreCheckedAsUnsignedRanges) {
    struct Case {
        int interval, volume, male;
        bool ok;
    } cases[] = {
        {0, 0, 0, true},  {5000, 100, 1, true}, {5001, 0, 0, false}, {0, 101, 0, false},
        {0, 0, 2, false}, {-1, 0, 0, false},    {0, -1, 0, false},   {0, 0, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommondAnalysis::PlayVoiceRequest("QQ==", c.interval, c.volume, c.male).empty(),
                  !c.ok)
            << c.interval << " " << c.volume << " " << c.male;
        EXPECT_EQ(CommondAnalysis::SetVoiceConfigRequest(c.interval, c.volume, c.male).empty(),
                  !c.ok);
    }
    // The numbers are valid here, so the missing voice data alone causes the refusal.
    EXPECT_TRUE(CommondAnalysis::PlayVoiceRequest(nullptr, 1, 1, 1).empty());
    EXPECT_TRUE(CommondAnalysis::PlayVoiceRequest("", 1, 1, 1).empty());
}

TEST(VoiceAnalysisTest, VoiceRequestsCarryTheirBodies) {
    const Json::Value play = Parsed(CommondAnalysis::PlayVoiceRequest("QQ==", 300, 80, 1));
    EXPECT_EQ(common::JsonStringOr(play, "cmd", ""), "playserver_json_request");
    EXPECT_EQ(common::JsonStringOr(play, "id", ""), "132156");
    const Json::Value& body = play["body"];
    EXPECT_EQ(common::JsonStringOr(body, "type", ""), "ps_voice_play");
    EXPECT_EQ(common::JsonStringOr(body, "voice", ""), "QQ==");
    // The fallback 0 differs from the expected values, so a missing member fails the check instead
    // of passing by accident.
    EXPECT_EQ(common::JsonIntOr(body, "voice_interval", 0), 300);
    EXPECT_EQ(common::JsonIntOr(body, "voice_volume", 0), 80);
    EXPECT_EQ(common::JsonIntOr(body, "voice_male", 0), 1);

    const Json::Value set = Parsed(CommondAnalysis::SetVoiceConfigRequest(1, 2, 0));
    EXPECT_EQ(common::JsonStringOr(set, "cmd", ""), "playserver_json_request");
    EXPECT_EQ(common::JsonStringOr(set["body"], "type", ""), "ps_set_voice_config");
    EXPECT_EQ(common::JsonMember(set["body"], "voice"), nullptr);
    EXPECT_EQ(common::JsonIntOr(set["body"], "voice_volume", 0), 2);

    const Json::Value talk = Parsed(CommondAnalysis::StartTalkRequest(-5));
    EXPECT_EQ(common::JsonStringOr(talk, "cmd", ""), "start_talk");
    EXPECT_EQ(common::JsonStringOr(talk, "id", ""), "132156");
    // The window size has no range check like the voice parameters; -5 goes out unchanged.
    EXPECT_EQ(common::JsonIntOr(talk["body"], "window_size", 0), -5);
}

// Success needs a "cmd" member, whose value is not compared ("x" passes), and a state code that
// reads as 200. The string "200 ok" is accepted but the array [200] is not. The body is optional:
// members it lacks come out as 0.
TEST(VoiceAnalysisTest, TalkStartReplyNeedsState200) {
    struct Case {
        std::string reply;
        bool ok;
        int out[4];
    } cases[] = {
        {"{\"cmd\":\"start_talk\",\"state_code\":200,\"body\":{\"status\":1,\"encode_type\":2,"
         "\"port\":9000,\"window_size\":640}}",
         true,
         {1, 2, 9000, 640}},
        {"{\"cmd\":\"start_talk\",\"state_code\":200}", true, {0, 0, 0, 0}},
        {"{\"cmd\":\"x\",\"state_code\":\"200 ok\",\"body\":{\"port\":1}}", true, {0, 0, 1, 0}},
        {"{\"cmd\":\"start_talk\",\"state_code\":500,\"body\":{\"port\":1}}", false, {7, 7, 7, 7}},
        {"{\"cmd\":\"start_talk\",\"state_code\":[200]}", false, {7, 7, 7, 7}},
        {"{\"cmd\":\"start_talk\"}", false, {7, 7, 7, 7}},
        {"{\"state_code\":200}", false, {7, 7, 7, 7}},
        {"nope", false, {7, 7, 7, 7}},
    };
    for (auto& c : cases) {
        // 7 marks an output as untouched, which 0 could not do, because a successful reply without
        // a body writes zeros.
        int out[4] = {7, 7, 7, 7};
        EXPECT_EQ(
            CommondAnalysis::PraseStartTalkRepond(c.reply, &out[0], &out[1], &out[2], &out[3]),
            c.ok)
            << c.reply;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.reply << " #" << i;
    }
}

TEST(GroupAnalysisTest, GroupRequests) {
    const Json::Value on = Parsed(CommondAnalysis::setDGResultEnableRequest(true));
    EXPECT_EQ(common::JsonStringOr(on, "cmd", ""), "enable_dg_result");
    // This request carries its id as a JSON integer and has no body, whereas the image request
    // below sends the same digits as a string.
    EXPECT_TRUE(on["id"].isInt());
    EXPECT_EQ(common::JsonIntOr(on, "id", 0), 132156);
    EXPECT_TRUE(on["enable"].isBool());
    EXPECT_TRUE(common::JsonBoolOr(on, "enable", false));
    // The fallback is the opposite of the expected value in both checks, so a missing "enable"
    // cannot pass.
    EXPECT_FALSE(common::JsonBoolOr(Parsed(CommondAnalysis::setDGResultEnableRequest(false)),
                                    "enable", true));
    EXPECT_EQ(common::JsonMember(on, "body"), nullptr);

    const Json::Value image = Parsed(CommondAnalysis::GetGroupImageByIdCmdRequst(77, "SN-1", 2));
    EXPECT_EQ(common::JsonStringOr(image, "cmd", ""), "dg_json_request");
    EXPECT_EQ(common::JsonStringOr(image, "id", ""), "132156");
    EXPECT_EQ(common::JsonStringOr(image["body"], "type", ""), "get_img_by_id");
    EXPECT_EQ(common::JsonIntOr(image["body"], "image_id", 0), 77);
    EXPECT_EQ(common::JsonIntOr(image["body"], "image_type", 0), 2);
    EXPECT_EQ(common::JsonStringOr(image["body"], "sn", ""), "SN-1");

    const Json::Value okxid = Parsed(CommondAnalysis::GetOkxidRequest());
    EXPECT_EQ(common::JsonStringOr(okxid["body"], "type", ""), "get_group_cfg");
    EXPECT_TRUE(CommondAnalysis::EnableDevicegroupRequest().empty());
    std::string any = "{}";
    EXPECT_FALSE(CommondAnalysis::PraseGetOkxidRespond(any));
}

// The size argument works both ways: buffer capacity going in, image length coming out. image_type
// 1 picks the full image and 2 the clip; any other or missing type fails, as does data that is
// empty, not a string or not base64.
TEST(GroupAnalysisTest, GroupImageIsCopiedOnlyWhenItFits) {
    const std::string full = "FULL-IMAGE";  // 10 bytes
    const std::string clip = "CLIP";
    // Fixes the right "cmd" so that these rows vary the body alone. The last row spells out its
    // own, "dg_json", to show that a mere prefix of the command is not enough.
    auto reply = [](const std::string& body) {
        return "{\"cmd\":\"dg_json_request\",\"body\":" + body + "}";
    };
    const std::string good =
        reply("{\"type\":\"get_img_by_id\",\"image_type\":1,\"full_img_data\":\"" + B64(full) +
              "\",\"clip_img_data\":\"" + B64(clip) + "\"}");
    struct Case {
        std::string reply;
        int capacity;
        bool ok;
        std::string bytes;
    } cases[] = {
        {good, 10, true, full},
        {good, 9, false, ""},
        {reply("{\"type\":\"get_img_by_id\",\"image_type\":2,\"full_img_data\":\"" + B64(full) +
               "\",\"clip_img_data\":\"" + B64(clip) + "\"}"),
         10, true, clip},
        {reply("{\"type\":\"get_img_by_id\",\"image_type\":3,\"full_img_data\":\"QQ==\"}"), 10,
         false, ""},
        {reply("{\"type\":\"get_img_by_id\",\"full_img_data\":\"QQ==\"}"), 10, false, ""},
        {reply("{\"type\":\"get_img_by_id\",\"image_type\":1,\"full_img_data\":\"\"}"), 10, false,
         ""},
        {reply("{\"type\":\"get_img_by_id\",\"image_type\":1,\"full_img_data\":\"!!!!\"}"), 10,
         false, ""},
        {reply("{\"type\":\"get_img_by_id\",\"image_type\":1,\"full_img_data\":5}"), 10, false, ""},
        {reply("{\"type\":\"get_group_cfg\",\"image_type\":1,\"full_img_data\":\"QQ==\"}"), 10,
         false, ""},
        {reply("\"x\""), 10, false, ""},
        {"{\"cmd\":\"dg_json\",\"body\":{\"type\":\"get_img_by_id\",\"image_type\":1,"
         "\"full_img_data\":\"QQ==\"}}",
         10, false, ""},
    };
    for (auto& c : cases) {
        char buffer[16];
        // No image here begins with 'z', so finding it in buffer[0] after a failure shows that
        // nothing was copied, even when the image decoded but was too big.
        std::memset(buffer, 'z', sizeof(buffer));
        int size = c.capacity;
        EXPECT_EQ(CommondAnalysis::PraseGroupImageRespond(c.reply, buffer, &size), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(size, static_cast<int>(c.bytes.size()));
            // Compared by length, because ten bytes in a capacity of ten leave no room for a
            // terminator.
            EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes);
        } else {
            // A failed call keeps the capacity as it was, so the caller does not learn the size it
            // would have needed: with capacity 9 and a 10-byte image, size stays 9.
            EXPECT_EQ(size, c.capacity) << c.reply;
            EXPECT_EQ(buffer[0], 'z') << c.reply;
        }
    }
}

}  // namespace
