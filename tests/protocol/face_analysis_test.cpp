/*
 * Checks how CommondAnalysis carries face settings and results between JSON text and records with
 * fixed-size fields. Requests are parsed back and compared member by member, so unlike a
 * comparison of whole strings these tests do not depend on layout. Replies are read into zeroed
 * records, some with markers added, to show which fields a reader wrote. The cases center on what
 * happens at the bounds: numbers too wide for a field, texts too long for it, and lists with more
 * entries than the record has room for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/json_util.h"
#include "protocol/commond_analysis.h"

namespace {

// Uses EXPECT because an ASSERT cannot leave a function that returns a value. After a parse
// failure the test therefore goes on with whatever root holds, and the message shows the text.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParseExact(text.data(), text.size(), root)) << text;
    return root;
}

// Clears the raw bytes, nested arrays and padding included, so T must be a plain record with no
// constructors or virtual functions to respect. A field that no reader touched is then known to be
// 0 or null.
template <typename T>
T Zeroed() {
    T v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

// Ids start at 1 so that a first face that was read differs from a zeroed one: Faces(2) gives ids
// 1 and 2, Faces(0) an empty array.
std::string Faces(int n) {
    std::string list = "[";
    for (int i = 0; i < n; ++i)
        list += std::string(i ? "," : "") + "{\"face_id\":" + std::to_string(i + 1) + "}";
    return list + "]";
}

// One full snapshot in which several values exceed their fields. Numbers are cut to their low bits
// and texts to the field size less the NUL; neither makes the reader give up on the rest.
TEST(FaceAnalysisTest, SnapshotTextFillsTheRecordWithinItsBounds) {
    std::string text =
        "{\"cmd\":\"face_snapshot\",\"person_num\":300,\"body\":{\"trigger\":1,"
        "\"timestamp\":{\"datetime\":\"2024-01-02 03:04:05.678\",\"msec\":678},\"num\":2,"
        "\"face\":[{\"face_id\":7,\"confidence\":-3,\"eye_dist\":70000,\"yaw\":1,\"pitch\":2,"
        "\"roll\":300,\"data_type\":4,\"rect\":{\"left\":1,\"top\":2,\"right\":3,\"bottom\":4}}],"
        "\"picture\":[{\"type\":\"jpeg-long-type-name\",\"length\":10},{\"type\":\"jpg\","
        "\"length\":\"5\"}],\"snapshot\":{\"type\":\"jpg\",\"length\":100},"
        "\"serialno\":\"SN-0123456789-0123456789-0123456789\",\"sex\":1,\"age\":33,"
        "\"have_hat\":1,\"have_glasses\":0,\"have_mask\":1}}";
    auto r = Zeroed<tagZR_FaceResult>();
    CommondAnalysis::ParseFaceResultResponse(text, r);
    EXPECT_EQ(r.trigger, 1);
    // The text is cut after 19 characters, which drops ".678"; the milliseconds come from their
    // own member.
    EXPECT_STREQ(r.datetime, "2024-01-02 03:04:05");
    EXPECT_EQ(r.msec, 678u);
    EXPECT_EQ(r.num, 2);
    EXPECT_EQ(r.face[0].face_id, 7u);
    EXPECT_EQ(r.face[0].confidence, -3);
    // 70000 less 65536 leaves 4464 in the 16-bit field.
    EXPECT_EQ(r.face[0].eye_dist, static_cast<int16_t>(70000 & 0xffff));
    // 300 less 256 leaves 44 in the 8-bit field, the same cut that person_num gets below.
    EXPECT_EQ(r.face[0].roll, static_cast<int8_t>(300 & 0xff));
    EXPECT_EQ(r.face[0].rect.bottom, 4);
    EXPECT_STREQ(r.picture[0].type, "jpeg-long-t");  // 11 characters
    EXPECT_EQ(r.picture[0].length, 10u);
    EXPECT_EQ(r.picture[1].length, 0u);  // a text is not a length
    EXPECT_EQ(r.snapshot.length, 100u);
    // The reply has 35 characters; 31 and the NUL are kept.
    EXPECT_EQ(std::strlen(r.serialno), 31u);
    EXPECT_EQ(r.person_num, 300 & 0xff);
    EXPECT_EQ(r.age, 33);
    EXPECT_EQ(r.have_mask, 1);
    // The reply describes pictures by type and length only, so the data pointer keeps its zeroed
    // value and must not be followed on the strength of a nonzero length.
    EXPECT_EQ(r.picture[0].data, nullptr);
}

// Each row is put into the body of a snapshot and read into a fresh record, which shows what makes
// the reader take or skip the arrays and the attributes.
TEST(FaceAnalysisTest, SnapshotArraysAndAttributesFollowTheirRules) {
    struct Case {
        std::string body;
        int num;
        // Expected id of the first face: 1 if the list was read, 0 if it was skipped.
        uint32_t first_face;
        // Expected length of the first picture, 3 or 0 in the same way. The row with 108 faces
        // still expects 3: an oversized face list is skipped by itself and does not hold back the
        // pictures.
        uint32_t first_picture;
        int age;
        int person_num;
    } cases[] = {
        // 107 faces are read, 108 are not.
        {"\"num\":1,\"face\":" + Faces(107) + ",\"picture\":[{\"length\":3}]", 1, 1, 3, 0, 0},
        {"\"num\":1,\"face\":" + Faces(108) + ",\"picture\":[{\"length\":3}]", 1, 0, 3, 0, 0},
        // num 256 is 0 in the record, yet the arrays are read (the int was > 0).
        {"\"num\":256,\"face\":" + Faces(1) + ",\"picture\":[{\"length\":3}]", 0, 1, 3, 0, 0},
        {"\"num\":0,\"face\":" + Faces(1) + ",\"picture\":[{\"length\":3}]", 0, 0, 0, 0, 0},
        // Pictures are read only beside a face array.
        {"\"num\":1,\"picture\":[{\"length\":3}]", 1, 0, 0, 0, 0},
        // Attributes only for trigger 1; person_num only at the top level.
        {"\"trigger\":2,\"age\":30,\"person_num\":5", 0, 0, 0, 0, 0},
        {"\"trigger\":-1,\"age\":30", 0, 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        std::string text = "{\"cmd\":\"face_snapshot\",\"body\":{" + c.body + "}}";
        auto r = Zeroed<tagZR_FaceResult>();
        CommondAnalysis::ParseFaceResultResponse(text, r);
        EXPECT_EQ(r.num, c.num) << c.body;
        EXPECT_EQ(r.face[0].face_id, c.first_face) << c.body;
        EXPECT_EQ(r.picture[0].length, c.first_picture) << c.body;
        EXPECT_EQ(r.age, c.age) << c.body;
        EXPECT_EQ(r.person_num, c.person_num) << c.body;
    }
    // A text that does not parse leaves the record as it was, shown by the marker in num.
    std::string broken = "{\"cmd\":";
    auto r = Zeroed<tagZR_FaceResult>();
    r.num = 9;
    CommondAnalysis::ParseFaceResultResponse(broken, r);
    EXPECT_EQ(r.num, 9);
}

// Covers what the writers make of counts and flags that are out of range.
TEST(FaceAnalysisTest, AreaRequestsWriteWhatTheRecordHolds) {
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    shield.polygon_num = 3;
    // The values are id, enable, point count and the points themselves.
    shield.polygon[0] = {5, 1, 2, {{16384, 0}, {8192, 16}}};
    shield.polygon[1].point_num = 0;
    // Only 1 is sent as true. A 2 becomes false, not "nonzero, so true".
    shield.polygon[1].enable = 2;
    // 11 points are more than the writer accepts, so the point member is left out, just as for a
    // count of 0.
    shield.polygon[2].point_num = 11;
    const Json::Value s = Parsed(CommondAnalysis::GeneratSetFaceShieldAreaCmd(shield));
    EXPECT_EQ(common::JsonStringOr(s, "cmd", ""), "set_shield_area");
    EXPECT_EQ(common::JsonStringOr(s, "id", ""), "132156");
    // The references point into s, which has to outlive them. Since s is const, looking up a
    // missing member yields null and does not add it.
    const Json::Value& area = s["body"]["shield_area"];
    EXPECT_EQ(area["polygon_num"].asInt(), 3);
    ASSERT_EQ(area["polygon"].size(), 3u);
    EXPECT_EQ(area["polygon"][0]["id"].asInt(), 5);
    EXPECT_TRUE(area["polygon"][0]["enable"].isBool());
    EXPECT_TRUE(area["polygon"][0]["enable"].asBool());
    EXPECT_EQ(area["polygon"][0]["point"][0]["x"].asInt(), 16384);
    EXPECT_EQ(area["polygon"][0]["point"][1]["y"].asInt(), 16);
    EXPECT_FALSE(area["polygon"][1]["enable"].asBool());
    EXPECT_TRUE(area["polygon"][1]["point"].isNull());
    EXPECT_TRUE(area["polygon"][2]["point"].isNull());

    // With no polygons the member is absent, not an empty array.
    shield.polygon_num = 0;
    const Json::Value none = Parsed(CommondAnalysis::GeneratSetFaceShieldAreaCmd(shield));
    EXPECT_FALSE(none["body"]["shield_area"].isMember("polygon"));

    auto rule = Zeroed<tagZR_FaceRuleArea>();
    // The count and the list are written independently: polygon_num goes out as 4 while the list
    // has the single polygon of the record.
    rule.polygon_num = 4;
    rule.polygon[0] = {0, 1, 1, {{1, 2}}};
    const Json::Value r = Parsed(CommondAnalysis::GeneratSetFaceRuleAreaCmd(rule));
    EXPECT_EQ(r["body"]["rule_area"]["polygon"].size(), 1u);
    EXPECT_EQ(r["body"]["rule_area"]["polygon_num"].asInt(), 4);

    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    flow.is_open = 1;
    flow.is_area2 = 3;
    const Json::Value f = Parsed(CommondAnalysis::GeneratSetFaceFlowParamsCmd(&flow));
    EXPECT_TRUE(f["body"]["is_open"].asBool());
    EXPECT_FALSE(f["body"]["is_area2"].asBool());
    EXPECT_TRUE(f["body"]["point"].isNull());
    // A null record gives an empty text instead of a request.
    EXPECT_TRUE(CommondAnalysis::GeneratSetFaceFlowParamsCmd(nullptr).empty());
}

// The readers store point_num as the reply states it and report separately how many points they
// really read. A caller needs the second number to know which points are valid.
TEST(FaceAnalysisTest, AreaReadersReportThePointsTheyRead) {
    std::string shield_reply =
        "{\"body\":{\"shield_area\":{\"polygon_num\":2,\"polygon\":[{\"id\":3,\"enable\":true,"
        "\"point_num\":2,\"point\":[{\"x\":16384,\"y\":8}]},{\"id\":4,\"enable\":false,"
        "\"point\":[]}]}}}";
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    // Marker to show that an empty point list leaves the old points in place.
    shield.polygon[1].point[0].x = 77;
    int read[4] = {0, 0, 0, 0};
    ASSERT_TRUE(CommondAnalysis::ParseFaceShieldAreaResponse(shield_reply, shield, read));
    EXPECT_EQ(shield.polygon_num, 2);
    EXPECT_EQ(shield.polygon[0].id, 3);
    EXPECT_EQ(shield.polygon[0].enable, 1);
    EXPECT_EQ(shield.polygon[0].point_num, 2);
    EXPECT_EQ(shield.polygon[0].point[0].x, 16384);
    // The reply claims two points but lists one, so point_num is 2 and the count read is 1.
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 0);  // an empty point list is not read
    EXPECT_EQ(shield.polygon[1].point[0].x, 77);

    // Two polygons are more than the rule record takes. The count is stored, but the list is
    // skipped whole, so even the first id stays 0.
    std::string two =
        "{\"body\":{\"rule_area\":{\"polygon_num\":2,\"polygon\":[{\"id\":1},{\"id\":2}]}}}";
    auto rule = Zeroed<tagZR_FaceRuleArea>();
    int rule_read[1] = {0};
    ASSERT_TRUE(CommondAnalysis::ParseFaceRuleAreaResponse(two, rule, rule_read));
    EXPECT_EQ(rule.polygon_num, 2);
    EXPECT_EQ(rule.polygon[0].id, 0);
    EXPECT_EQ(rule_read[0], 0);

    // Point lists for the flow reader with the expected count in the record and the expected
    // number read. Nine points are too many and null is no list; both leave the markers 5 and -1.
    struct Case {
        std::string points;
        int point_num;
        int read;
    } flows[] = {
        {"[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4}]", 2, 2},
        {"[]", 0, 0},
        {"[" +
             std::string("{\"x\":1},{\"x\":1},{\"x\":1},{\"x\":1},{\"x\":1},{\"x\":1},{\"x\":1},"
                         "{\"x\":1},{\"x\":1}") +
             "]",
         5, -1},
        {"null", 5, -1},
    };
    // The reply's own point_num of 7 does not turn up in any row: the stored count follows the
    // length of the list.
    for (auto& c : flows) {
        std::string reply =
            "{\"body\":{\"is_open\":true,\"is_area1\":1,\"point_num\":7,\"point\":" + c.points +
            "}}";
        auto flow = Zeroed<tagZR_FaceFlowStatistic>();
        flow.point_num = 5;
        int n = -1;
        ASSERT_TRUE(CommondAnalysis::ParseGetFaceFlowParamsCmd(reply, &flow, &n));
        EXPECT_EQ(flow.point_num, c.point_num) << c.points;
        EXPECT_EQ(n, c.read) << c.points;
        EXPECT_EQ(flow.is_open, 1);
        // The number 1 is not taken for true, while is_open, sent as a real boolean, is.
        EXPECT_EQ(flow.is_area1, 0);  // not a boolean
    }
    // Refused input gives false: first a text that is not JSON, then a null record with a readable
    // reply.
    std::string bad = "nope";
    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    EXPECT_FALSE(CommondAnalysis::ParseGetFaceFlowParamsCmd(bad, &flow));
    EXPECT_FALSE(CommondAnalysis::ParseGetFaceFlowParamsCmd(shield_reply, nullptr));
}

// Readers and writers for settings without polygons, where an over-long time is treated
// differently from the texts of a snapshot.
TEST(FaceAnalysisTest, VideoSdAndIrcutReaders) {
    auto p = Zeroed<tagZR_FaceVideoDaynightParam>();
    std::strcpy(p.begin_time, "keep");
    std::string reply =
        "{\"body\":{\"video_param\":{\"brightness\":50,\"flip\":70000},\"daynight_param\":{"
        "\"daynight_type\":2,\"auto\":{\"sensitivity\":3},\"timing\":{\"begin_time\":"
        "\"0123456789abcdef\",\"end_time\":\"18:00\"},\"alarm\":{\"status\":1}}}}";
    ASSERT_TRUE(CommondAnalysis::ParseFaceVideoDaynightResponse(reply, p));
    EXPECT_EQ(p.brightness, 50);
    // Again the low 16 bits, 4464.
    EXPECT_EQ(p.flip, static_cast<int16_t>(70000 & 0xffff));
    EXPECT_EQ(p.daynight_type, 2);
    EXPECT_EQ(p.sensitivity, 3);
    // An over-long time is ignored, not cut: the old text stays, while a snapshot's serial number
    // would have been shortened.
    EXPECT_STREQ(p.begin_time, "keep");  // 16 characters do not fit
    EXPECT_STREQ(p.end_time, "18:00");
    EXPECT_EQ(p.alarm_status, 1);

    // Together with the NUL this fills 16 bytes, the longest text the field can hold, and it has
    // to come out whole in the request.
    std::strcpy(p.begin_time, "012345678901234");  // 15 characters, no NUL needed beyond
    const Json::Value sent = Parsed(CommondAnalysis::GeneratFaceVideoDaynightCmd(&p));
    EXPECT_EQ(sent["body"]["daynight_param"]["timing"]["begin_time"].asString(), "012345678901234");
    EXPECT_EQ(sent["body"]["video_param"]["brightness"].asInt(), 50);
    EXPECT_EQ(sent["body"]["daynight_param"]["alarm"]["status"].asInt(), 1);
    EXPECT_TRUE(CommondAnalysis::GeneratFaceVideoDaynightCmd(nullptr).empty());

    // Both sizes are beyond 32 bits, so they pass only in 64-bit fields. The reply has no reserved
    // member, and the 42 shows the reader does not clear what it is not told.
    auto sd = Zeroed<tagZR_FaceSDInfo>();
    sd.reserved = 42;
    std::string sd_reply =
        "{\"body\":{\"state\":1,\"used\":5000000000,\"total_size\":64000000000}}";
    ASSERT_TRUE(CommondAnalysis::ParseFaceSDInfoResponse(sd_reply, sd));
    EXPECT_EQ(sd.used, 5000000000LL);
    EXPECT_EQ(sd.total_size, 64000000000LL);
    EXPECT_EQ(sd.state, 1);
    EXPECT_EQ(sd.reserved, 42);
    EXPECT_EQ(Parsed(CommondAnalysis::GeneratFaceFormatSD("/dev/mmcblk0"))["body"]["dev_name"],
              Json::Value("/dev/mmcblk0"));

    // A body without ircut still gives true and leaves the variable alone, so a caller must set it
    // beforehand to tell "not reported" from a value.
    int ircut = 9;
    std::string empty = "{\"body\":{}}";
    ASSERT_TRUE(CommondAnalysis::ParseGetIrcutParamsCmd(empty, ircut));
    EXPECT_EQ(ircut, 9);
    std::string one = "{\"body\":{\"ircut\":1}}";
    ASSERT_TRUE(CommondAnalysis::ParseGetIrcutParamsCmd(one, ircut));
    EXPECT_EQ(ircut, 1);
    // 0 is an ordinary setting and must be written out. The check relies on the parse succeeding,
    // since asInt() on a missing member gives 0 as well.
    EXPECT_EQ(Parsed(CommondAnalysis::GeneratSetIrcutParamsCmd(0))["body"]["ircut"].asInt(), 0);
}

}  // namespace
