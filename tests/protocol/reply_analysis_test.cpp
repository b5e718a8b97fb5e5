/*
 * Verifies how replies are judged and unpacked: state code, command name, images, encryption
 * records, signatures, keys and the subscription acknowledgement. Most tests walk a table of reply
 * texts, with outputs preset to a marker so that a refusal can be seen to leave them unchanged.
 * The parsers differ in strictness, and the tables pin those differences: some check the state
 * code, others accept a reply whatever it says. Image replies carry raw bytes behind the JSON,
 * which WithImage puts together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/encrypt_analysis.h"
#include "protocol/commond_analysis.h"
#include "protocol/result_analysis.h"
#include "protocol/reply_check.h"
#include "session/lpr_device/results/result_subscription.h"

using namespace kxsdk::protocol;

// Text is read like a leading number: spaces, a plus sign and trailing words are allowed, but
// "2000" is a different number and an overflowing one is refused. A JSON real passes only if it
// equals 200 exactly. Booleans, null and arrays do not count.
TEST(StateCode, NumbersAndTexts) {
    const struct {
        const char* json;
        bool ok;
    } cases[] = {{"200", true},       {"200.0", true},
                 {"\"200\"", true},   {"\" 200 ok\"", true},
                 {"\"+200\"", true},  {"200.5", false},
                 {"201", false},      {"\"abc\"", false},
                 {"\"-200\"", false}, {"true", false},
                 {"null", false},     {"[200]", false},
                 {"\"2000\"", false}, {"\"99999999999999999999200\"", false}};
    for (const auto& c : cases) {
        Json::Value root;
        // The value is wrapped in an object so that it is reached through a member, as it would be
        // in a reply.
        std::string text = std::string("{\"s\":") + c.json + "}";
        ASSERT_TRUE(ParseResultJson(text.data(), text.data() + text.size(), root));
        EXPECT_EQ(IsStateCode200(&root["s"]), c.ok) << c.json;
    }
    // A null pointer, standing for an absent member, is simply not 200.
    EXPECT_FALSE(IsStateCode200(nullptr));
}

// Only a JSON integer 200 counts; a number past the signed 64-bit range is
// refused rather than read as signed (which throws).
TEST(StateCode, IntegerOnly) {
    // 200.0 and "200" are refused here although IsStateCode200 accepts both. 9223372036854775808
    // is 2 to the 63rd, the first value beyond the signed range.
    const struct {
        const char* json;
        bool ok;
    } cases[] = {{"200", true},
                 {"200.0", false},
                 {"\"200\"", false},
                 {"-200", false},
                 {"18446744073709551615", false},
                 {"13661046060851994956", false},
                 {"9223372036854775808", false},
                 {"true", false},
                 {"null", false}};
    for (const auto& c : cases) {
        Json::Value root;
        std::string text = std::string("{\"s\":") + c.json + "}";
        ASSERT_TRUE(ParseResultJson(text.data(), text.data() + text.size(), root));
        EXPECT_EQ(IsStateCodeInteger200(&root["s"]), c.ok) << c.json;
        // The lenient check runs on the same values, because it too must not throw on numbers too
        // large for a signed integer.
        EXPECT_NO_THROW(IsStateCode200(&root["s"])) << c.json;
    }
    EXPECT_FALSE(IsStateCodeInteger200(nullptr));
}

TEST(ReplyCheck, CommandAndStateTogether) {
    // A matching command is not enough: without a state code, or with 500, CmdIs is true but
    // IsReplyOk is false. The name must match exactly, so a trailing space counts as a different
    // command. Roots that are arrays or strings must be rejected before a member lookup, which
    // JsonCpp allows only on objects and null.
    const struct {
        const char* reply;
        bool cmd;  // CmdIs(root, "get_x")
        bool ok;   // IsReplyOk(root, "get_x")
    } cases[] = {
        {"{\"cmd\":\"get_x\",\"state_code\":200}", true, true},
        {"{\"cmd\":\"get_x\",\"state_code\":\"200\"}", true, true},
        {"{\"cmd\":\"get_x\",\"state_code\":500}", true, false},
        {"{\"cmd\":\"get_x\"}", true, false},
        {"{\"cmd\":\"get_y\",\"state_code\":200}", false, false},
        {"{\"cmd\":\"get_x \",\"state_code\":200}", false, false},
        {"{\"cmd\":7,\"state_code\":200}", false, false},
        {"{\"cmd\":{\"a\":1},\"state_code\":200}", false, false},
        {"[\"get_x\"]", false, false},
        {"\"get_x\"", false, false},
    };
    for (const auto& c : cases) {
        Json::Value root;
        ASSERT_TRUE(ParseResultJson(c.reply, c.reply + std::strlen(c.reply), root)) << c.reply;
        EXPECT_EQ(CmdIs(root, "get_x"), c.cmd) << c.reply;
        EXPECT_EQ(IsReplyOk(root, "get_x"), c.ok) << c.reply;
    }
    Json::Value object(Json::objectValue);
    // A null command name matches nothing and must not be dereferenced.
    EXPECT_FALSE(CmdIs(object, nullptr));
}

// The reply needs the exact command, state 200 as number or text, the format jpg and image data
// given as text. The image is handed over still in base64: QUJD comes out as QUJD, not as the
// three bytes it encodes.
TEST(Snapshot, ReplyTable) {
    const struct {
        const char* name;
        std::string reply;
        bool ok;
    } cases[] = {
        {"good",
         "{\"cmd\":\"get_snapshot\",\"state_code\":200,\"imgformat\":\"jpg\",\"imgdata\":\"QUJD\"}",
         true},
        {"state as text",
         "{\"cmd\":\"get_snapshot\",\"state_code\":\"200\",\"imgformat\":\"jpg\",\"imgdata\":"
         "\"QUJD\"}",
         true},
        {"state 500",
         "{\"cmd\":\"get_snapshot\",\"state_code\":500,\"imgformat\":\"jpg\",\"imgdata\":\"QUJD\"}",
         false},
        {"no state", "{\"cmd\":\"get_snapshot\",\"imgformat\":\"jpg\",\"imgdata\":\"QUJD\"}",
         false},
        {"png",
         "{\"cmd\":\"get_snapshot\",\"state_code\":200,\"imgformat\":\"png\",\"imgdata\":\"QUJD\"}",
         false},
        {"other cmd",
         "{\"cmd\":\"get_snapshots\",\"state_code\":200,\"imgformat\":\"jpg\",\"imgdata\":"
         "\"QUJD\"}",
         false},
        {"imgdata not text",
         "{\"cmd\":\"get_snapshot\",\"state_code\":200,\"imgformat\":\"jpg\",\"imgdata\":5}",
         false},
        {"not json", "get_snapshot", false},
        {"array", "[\"get_snapshot\"]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = c.reply;
        // Refused replies must leave this text in place.
        std::string image = "untouched";
        EXPECT_EQ(CommondAnalysis::PraseSnapshotRespond(reply, image), c.ok);
        EXPECT_EQ(image, c.ok ? "QUJD" : "untouched");
    }
}

namespace {

// The layout is JSON, one NUL, then the image bytes. The NUL is added as a one-character string
// because appending the literal "\0" would add nothing.
std::string WithImage(const std::string& json, const std::string& image) {
    return json + std::string(1, '\0') + image;
}

}  // namespace

// The length goes in as the capacity of the buffer and comes out as the image size; a refusal
// leaves it unchanged. The size must be a non-negative integer that fits both the capacity and the
// bytes really present. 4294967297 is 2 to the 32nd plus 1, which would look like a valid 1 if cut
// to 32 bits. The state code plays no part, and a reply without the NUL fails even for size 0.
TEST(ImageById, ReplyTable) {
    const std::string img = "0123456789";
    const struct {
        const char* name;
        std::string reply;
        int capacity;
        bool ok;
        int length;
    } cases[] = {
        {"get_image", WithImage("{\"cmd\":\"get_image\",\"size\":10}", img), 10, true, 10},
        {"get_offline_image", WithImage("{\"cmd\":\"get_offline_image\",\"size\":4}", img), 10,
         true, 4},
        {"size 0", WithImage("{\"cmd\":\"get_image\",\"size\":0}", ""), 10, true, 0},
        {"state not examined",
         WithImage("{\"cmd\":\"get_image\",\"size\":3,\"state_code\":500}", img), 10, true, 3},
        {"buffer too small", WithImage("{\"cmd\":\"get_image\",\"size\":10}", img), 9, false, 9},
        {"size past the reply", WithImage("{\"cmd\":\"get_image\",\"size\":11}", img), 100, false,
         100},
        {"negative size", WithImage("{\"cmd\":\"get_image\",\"size\":-1}", img), 10, false, 10},
        {"size as text", WithImage("{\"cmd\":\"get_image\",\"size\":\"3\"}", img), 10, false, 10},
        {"size beyond 32 bits", WithImage("{\"cmd\":\"get_image\",\"size\":4294967297}", img), 10,
         false, 10},
        {"no NUL", "{\"cmd\":\"get_image\",\"size\":0}", 10, false, 10},
        {"other cmd", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":3}", img), 10, false, 10},
        {"not json", WithImage("{\"cmd\":", img), 10, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = c.reply;
        char buffer[128];
        // No image here contains an x, so an x found later proves that the byte was not written.
        std::memset(buffer, 'x', sizeof(buffer));
        int length = c.capacity;
        EXPECT_EQ(CommondAnalysis::PraseLoadImageByIdRespond(reply, buffer, &length), c.ok);
        EXPECT_EQ(length, c.length);
        if (c.ok) {
            EXPECT_EQ(std::string(buffer, c.length), img.substr(0, c.length));
        }
        // On success this is the byte right behind the image, so neither an extra byte nor a
        // terminator may be written. On failure it is the first byte of the buffer.
        EXPECT_EQ(buffer[c.ok ? c.length : 0], 'x');
    }
}

// Stricter than loading by id in one point: a size of 0 is a failure here. Only get_image_by_path
// is accepted as the command, and the length again stays at the capacity when the reply is
// refused.
TEST(ImageByPath, ReplyTable) {
    const std::string img = "abcdef";
    const struct {
        const char* name;
        std::string reply;
        int capacity;
        bool ok;
    } cases[] = {
        {"good", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":6}", img), 6, true},
        {"size 0 fails", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":0}", img), 6, false},
        {"too small", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":6}", img), 5, false},
        {"past the end", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":7}", img), 50, false},
        {"negative", WithImage("{\"cmd\":\"get_image_by_path\",\"size\":-6}", img), 50, false},
        {"get_image", WithImage("{\"cmd\":\"get_image\",\"size\":6}", img), 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64] = {0};
        int length = c.capacity;
        EXPECT_EQ(CommondAnalysis::ParseLoadImageByPathRespond(c.reply, buffer, &length), c.ok);
        EXPECT_EQ(length, c.ok ? 6 : c.capacity);
    }
    // The capacity is large enough and the reply is valid, so the null buffer is the only reason
    // to refuse.
    int length = 10;
    EXPECT_FALSE(CommondAnalysis::ParseLoadImageByPathRespond(
        WithImage("{\"cmd\":\"get_image_by_path\",\"size\":1}", "a"), nullptr, &length));
}

TEST(EmsReply, MethodsSignatureAndActiveId) {
    std::string ems = "[";
    // Twenty methods are offered, more than the 16 the record takes. The second has a name of 40
    // characters to show how long names are cut.
    for (int i = 0; i < 20; ++i) {
        if (i)
            ems += ",";
        ems += "{\"m_id\":" + std::to_string(100 + i) + ",\"name\":\"" +
               (i == 1 ? std::string(40, 'N') : "m" + std::to_string(i)) + "\"}";
    }
    ems += "]";
    std::string reply = "{\"cmd\":\"get_ems\",\"active_id\":2,\"signature\":\"" +
                        std::string(40, 's') + "\",\"ems\":" + ems + "}";
    KX_LPRC_ACTIVE_ENCRYPT record;
    std::memset(&record, 0, sizeof(record));
    // Marks the last byte of two text fields. The parser copies at most 31 characters and does not
    // touch the 32nd byte, so a caller who needs a cut text to be terminated has to zero the
    // record beforehand.
    record.signature[31] = 'Z';
    record.ems[1].name[31] = 'Z';
    int active = -1;
    std::string signature;
    ASSERT_TRUE(CommondAnalysis::PraseEmsRespond(reply, &record, &active, signature));
    EXPECT_EQ(active, 2);
    EXPECT_EQ(record.active_id, 2);
    // The separate string receives the full signature, while the record holds only its first 31
    // characters.
    EXPECT_EQ(signature, std::string(40, 's'));
    EXPECT_EQ(std::string(record.signature, 31), std::string(31, 's'));
    EXPECT_EQ(record.signature[31], 'Z');  // the 32nd byte is left alone
    EXPECT_EQ(record.ems_num, 16);
    // Ids start at 100, so the sixteenth and last stored method has 115.
    EXPECT_EQ(record.ems[15].m_id, 115u);
    EXPECT_STREQ(record.ems[0].name, "m0");
    EXPECT_EQ(std::string(record.ems[1].name, 31), std::string(31, 'N'));
    EXPECT_EQ(record.ems[1].name[31], 'Z');
}

TEST(EmsReply, Table) {
    // An accepted reply sets the active id to 0 when it is missing or negative, while a refused
    // one leaves -1. A missing signature keeps the old text. The command may be get_ems or
    // start_login, and the state code is not looked at.
    const struct {
        const char* name;
        std::string reply;
        bool ok;
        int active;
        const char* signature;
        int ems_num;
    } cases[] = {
        {"start_login",
         "{\"cmd\":\"start_login\",\"active_id\":1,\"signature\":\"abc\",\"ems\":[]}", true, 1,
         "abc", 0},
        {"no signature", "{\"cmd\":\"get_ems\",\"active_id\":3}", true, 3, "old", -1},
        {"no active id", "{\"cmd\":\"get_ems\"}", true, 0, "old", -1},
        {"active id negative", "{\"cmd\":\"get_ems\",\"active_id\":-1}", true, 0, "old", -1},
        {"state not read", "{\"cmd\":\"get_ems\",\"state_code\":500,\"active_id\":4}", true, 4,
         "old", -1},
        {"ems not array", "{\"cmd\":\"get_ems\",\"ems\":{}}", true, 0, "old", -1},
        {"other cmd", "{\"cmd\":\"get_emss\",\"active_id\":4}", false, -1, "old", -1},
        {"not json", "get_ems", false, -1, "old", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KX_LPRC_ACTIVE_ENCRYPT record;
        std::memset(&record, 0, sizeof(record));
        // Stays -1 unless ems is an array; an empty array sets it to 0.
        record.ems_num = -1;
        int active = -1;
        std::string signature = "old";
        std::string reply = c.reply;
        EXPECT_EQ(CommondAnalysis::PraseEmsRespond(reply, &record, &active, signature), c.ok);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(signature, c.signature);
        EXPECT_EQ(record.ems_num, c.ems_num);
    }
}

// An accepted reply without a signature empties the output, unlike the get_ems parser, which keeps
// the old text. A refused reply changes nothing. The command is compared with regard to case, and
// one that is an object is refused like any other mismatch.
TEST(SignReply, Table) {
    const struct {
        const char* name;
        std::string reply;
        bool ok;
        const char* signature;
    } cases[] = {
        {"accepted", "{\"cmd\":\"enable_encrypt\",\"state_code\":200,\"signature\":\"new\"}", true,
         "new"},
        {"state as text",
         "{\"cmd\":\"enable_encrypt\",\"state_code\":\"200\",\"signature\":\"new\"}", true, "new"},
        {"no signature", "{\"cmd\":\"enable_encrypt\",\"state_code\":200}", true, ""},
        {"state 500", "{\"cmd\":\"enable_encrypt\",\"state_code\":500,\"signature\":\"new\"}",
         false, "old"},
        {"other cmd", "{\"cmd\":\"Enable_encrypt\",\"state_code\":200,\"signature\":\"new\"}",
         false, "old"},
        {"cmd object", "{\"cmd\":{},\"state_code\":200}", false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = c.reply;
        std::string signature = "old";
        EXPECT_EQ(CommondAnalysis::PraseCommomSignRespond(reply, "enable_encrypt", signature),
                  c.ok);
        EXPECT_EQ(signature, c.signature);
    }
}

// The state code of 500 in the first reply does not matter here; command and key length decide.
TEST(EncryptKeyReply, CopiesBoundedKey) {
    char out[kMaxEncryptKeyBytes];
    std::memset(out, 'x', sizeof(out));
    std::string reply = "{\"cmd\":\"get_encrypt_key\",\"state_code\":500,\"encrypt_key\":\"k1\"}";
    ASSERT_TRUE(CommondAnalysis::PraseEncryptKeyRepond(reply, out));
    EXPECT_STREQ(out, "k1");
    // Two characters and their NUL fill the first three bytes, and the rest of the buffer is not
    // cleared.
    EXPECT_EQ(out[3], 'x');

    // 63 characters are the longest key accepted and take 64 bytes with the terminator. A key of
    // 64 is refused without writing anything, not cut, since a shortened key would be a different
    // key.
    std::string k63(63, 'a');
    reply = "{\"cmd\":\"get_encrypt_key\",\"encrypt_key\":\"" + k63 + "\"}";
    ASSERT_TRUE(CommondAnalysis::PraseEncryptKeyRepond(reply, out));
    EXPECT_EQ(std::string(out), k63);

    std::memset(out, 'x', sizeof(out));
    reply = "{\"cmd\":\"get_encrypt_key\",\"encrypt_key\":\"" + std::string(64, 'b') + "\"}";
    EXPECT_FALSE(CommondAnalysis::PraseEncryptKeyRepond(reply, out));
    EXPECT_EQ(out[0], 'x');
    reply = "{\"cmd\":\"get_ems\",\"encrypt_key\":\"k\"}";
    EXPECT_FALSE(CommondAnalysis::PraseEncryptKeyRepond(reply, out));
    EXPECT_FALSE(CommondAnalysis::PraseEncryptKeyRepond(reply, nullptr));
}

TEST(Subscription, PlateTextAndAcknowledgement) {
    using kxsdk::session::GetRequestRecvPlateText;
    using kxsdk::session::ParseRecvPlateText;
    // The text is compared exactly, with its spaces around the colons. The argument changes only
    // the image member.
    EXPECT_EQ(GetRequestRecvPlateText(true),
              "{\"cmd\" : \"ivsresult\",\"enable\" : true,\"format\" : \"json\",\"image\" : "
              "true,\"image_type\" : 2}");
    EXPECT_EQ(GetRequestRecvPlateText(false),
              "{\"cmd\" : \"ivsresult\",\"enable\" : true,\"format\" : \"json\",\"image\" : "
              "false,\"image_type\" : 2}");
    // The acknowledgement needs an integer 200: the text "200" and the real 200.0 are refused
    // here, although the general reply check takes the text form. An empty reply fails as well.
    const struct {
        const char* reply;
        bool ok;
    } cases[] = {{"{\"cmd\":\"ivsresult\",\"state_code\":200}", true},
                 {"{\"cmd\":\"ivsresult\",\"state_code\":\"200\"}", false},
                 {"{\"cmd\":\"ivsresult\",\"state_code\":200.0}", false},
                 {"{\"cmd\":\"ivsresult\",\"state_code\":500}", false},
                 {"{\"cmd\":\"ivs_result\",\"state_code\":200}", false},
                 {"{\"cmd\":\"ivsresult\"}", false},
                 {"[1]", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseRecvPlateText(c.reply), c.ok) << c.reply;
    Json::Value root;
    const std::string& road = kxsdk::session::GetRequestRecvRoadSiteText();
    // This request is checked by its parsed members, so its spacing and member order are left
    // open. It differs from the plate request in asking for the bin format and image type 0.
    ASSERT_TRUE(ParseResultJson(road.data(), road.data() + road.size(), root));
    EXPECT_EQ(root["format"].asString(), "bin");
    EXPECT_EQ(root["image_type"].asInt(), 0);
    EXPECT_TRUE(root["image"].asBool());
}
