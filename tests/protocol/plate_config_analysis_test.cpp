/*
 * Exercises the conversions between caller records and the texts and binary tables used for plate
 * configuration: coordinates, rule slots, control messages, output codes, NTP, special plates, LED
 * settings and IO results. Most sections build a request and compare it exactly, then feed replies
 * to the matching parser. Outputs are often filled with a marker first, so a test can tell a
 * written field from one left alone. Small builders such as Table, Roi, Ctrl and Entry start from
 * zeroed records, and B64 and Unb64 wrap the library's base64 functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "protocol/plate_config_analysis.h"

namespace {

using namespace kxsdk::protocol;
using kxsdk::session::iAppendROIToRules;
using kxsdk::session::iTransRegion;
using kxsdk::session::iTransRegionEx;
using kxsdk::session::iTransVertex;

// The encoder returns a heap buffer that the caller releases with free, so the text is copied into
// a string first.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// The decoded length comes back through n and is used for the copy, because the bytes may contain
// NULs that would end a plain C string early.
std::string Unb64(const std::string& text) {
    int n = 0;
    char* b = kx_encrypt::base64_decode(text.c_str(), &n);
    std::string out(b, n);
    free(b);
    return out;
}

// ---- Coordinates -----------------------------------------------------------------

TEST(Coordinates, ConvertBothWaysWithTruncationAndRounding) {
    // 1000 thousandths map to 16384, and the fraction is dropped toward zero: 333 * 16384 / 1000
    // is 5455.87 and gives 5455, while -1 gives -16.384 and so -16, not -17.
    struct Case {
        int32_t per_mille;
        int16_t q14;
    };
    const Case cases[] = {{500, 8192}, {1000, 16384}, {0, 0},        {333, 5455},
                          {1, 16},     {-1, -16},     {1999, 32751}, {-500, -8192}};
    for (const auto& c : cases) {
        EXPECT_TRUE(PerMilleFits(c.per_mille)) << c.per_mille;
        EXPECT_EQ(ToQ14(c.per_mille), c.q14) << c.per_mille;
    }
    // Nearest thousandth, halves up: 8 is 0.48828 thousandths, 9 is 0.5493.
    EXPECT_EQ(FromQ14(8192), 500);
    EXPECT_EQ(FromQ14(16384), 1000);
    EXPECT_EQ(FromQ14(8), 0);
    EXPECT_EQ(FromQ14(9), 1);
    EXPECT_EQ(FromQ14(-8), 0);
    EXPECT_EQ(FromQ14(-9), -1);
}

TEST(Coordinates, EveryValueThatFitsRoundTrips) {
    for (int v = -2000; v <= 1999; ++v) {
        ASSERT_TRUE(PerMilleFits(v)) << v;
        ASSERT_EQ(FromQ14(ToQ14(v)), v) << v;
    }
    // The lowest 32-bit value is written as a subtraction because the literal 2147483648 does not
    // fit an int, and the list needs one common type.
    for (int32_t v : {2000, 2001, -2001, 100000, -100000, 2147483647, -2147483647 - 1})
        EXPECT_FALSE(PerMilleFits(v)) << v;
}

TEST(Coordinates, RegionConversionRefusesValuesOutside16Bits) {
    _KX_IVS_POLYGON polygon;
    // The pattern makes a partial write visible. The bad vertex comes last, so the refusal has to
    // be decided before the three good ones are stored.
    memset(&polygon, 0x5A, sizeof(polygon));
    const _KX_IVS_POLYGON before = polygon;
    // 262144 is 2 to the 18th, so shifted by 14 it reaches 2 to the 32nd and its low 32 bits are
    // 0. Without a range check on the input it would pass as a valid 0.
    KX_LPRC_VERTEX v[4] = {
        {0, 0}, {1000, 0}, {1000, 1000}, {262144, 0}};  // 262144 << 14 wraps in 32 bits
    EXPECT_FALSE(iTransRegion(polygon, v));
    EXPECT_EQ(memcmp(&polygon, &before, sizeof(polygon)), 0);

    v[3] = {0, 1000};
    ASSERT_TRUE(iTransRegion(polygon, v));
    EXPECT_EQ(polygon.point_count, 4u);
    EXPECT_EQ(polygon.points[1].x, 16384);
    EXPECT_EQ(polygon.points[1].y, 0);
    EXPECT_EQ(polygon.points[3].y, 16384);
    EXPECT_EQ(polygon.points[4].x, before.points[4].x);  // untouched beyond the count

    // The array really has 13 elements, so the last call tests the limit of 12 points without
    // reading past the array.
    KX_LPRC_VERTEX twelve[13] = {};
    EXPECT_TRUE(iTransRegionEx(polygon, twelve, 12));
    EXPECT_EQ(polygon.point_count, 12u);
    EXPECT_FALSE(iTransRegionEx(polygon, twelve, 13));
}

TEST(Coordinates, VertexReadBackNeedsFourPoints) {
    _KX_IVS_POLYGON polygon;
    memset(&polygon, 0, sizeof(polygon));
    polygon.point_count = 3;
    // The sevens show that a polygon with fewer than four points leaves the caller's vertices as
    // they were.
    KX_LPRC_VERTEX v[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
    EXPECT_FALSE(iTransVertex(v, polygon));
    EXPECT_EQ(v[0].x, 7);
    polygon.point_count = 4;
    polygon.points[2] = {8192, 5455};
    ASSERT_TRUE(iTransVertex(v, polygon));
    EXPECT_EQ(v[2].x, 500);
    EXPECT_EQ(v[2].y, 333);
}

// ---- Rule table placement ---------------------------------------------------------

_KX_IVS_RULE_CFG Table(std::vector<uint32_t> types) {
    _KX_IVS_RULE_CFG t;
    memset(&t, 0, sizeof(t));
    // The count is stored as asked, even above 8, while the loop fills at most the eight existing
    // slots. That is how a test can build a table announcing nine rules.
    t.rule_count = static_cast<uint32_t>(types.size());
    for (size_t i = 0; i < types.size() && i < 8; ++i) {
        t.rules[i].rule_type = types[i];
        // Ids start at 1 and follow the slot, so a rule can still be recognised after it has
        // moved.
        t.rules[i].id = static_cast<uint8_t>(i + 1);
    }
    return t;
}

// A square from 0 to 1000 thousandths on both axes, with flag values that differ from the zeroed
// table so a copy of them can be seen.
KX_LPRC_ROI Roi() {
    KX_LPRC_ROI roi;
    memset(&roi, 0, sizeof(roi));
    roi.enable = 1;
    roi.aux_flag = 3;
    roi.vertices[0] = {0, 0};
    roi.vertices[1] = {1000, 0};
    roi.vertices[2] = {1000, 1000};
    roi.vertices[3] = {0, 1000};
    return roi;
}

// A rule of type 5 is reused in place, so {4, 5, 4} writes slot 1 and keeps the count at 3.
// Without one the region goes behind the last rule, so {4, 4} writes slot 2 and the count becomes
// 3. In a full table without one, the last slot is overwritten and the count stays 8.
TEST(RegionPlacement, ChoosesTheSlotByTheTable) {
    struct Case {
        std::vector<uint32_t> types;
        unsigned slot;
        uint32_t count_after;
    };
    const Case cases[] = {
        {{}, 0, 1},
        {{4, 4}, 2, 3},
        {{4, 5, 4}, 1, 3},
        {{4, 4, 4, 4, 4, 4, 4, 4}, 7, 8},
        {{4, 4, 4, 4, 4, 4, 4, 4, 4}, 7, 8},  // a count above 8 is read as 8
    };
    for (const auto& c : cases) {
        _KX_IVS_RULE_CFG t = Table(c.types);
        ASSERT_TRUE(iAppendROIToRules(t, Roi()));
        EXPECT_EQ(t.rule_count, c.count_after) << c.types.size();
        const _KX_IVS_RULE& r = t.rules[c.slot];
        EXPECT_EQ(r.id, 255);
        EXPECT_EQ(r.enable, 1);
        EXPECT_EQ(r.aux_flag, 3);
        EXPECT_EQ(r.rule_type, 5u);
        // Nine bytes are compared: the eight of the name and its terminating NUL.
        EXPECT_EQ(memcmp(r.name, "\xCA\xB6\xB1\xF0\xC7\xF8\xD3\xF2", 9), 0);
        // These two bytes are checked by their offset inside the rule rather than through a
        // member.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
        EXPECT_EQ(bytes[110], 1);
        EXPECT_EQ(bytes[111], 0);
        EXPECT_EQ(r.polygon.point_count, 4u);
        EXPECT_EQ(r.polygon.points[2].x, 16384);
    }
}

// Placing a region must set its own fields one by one instead of clearing the slot. The bytes
// marked at offsets 3, 100 and 150 survive, and so does the old name text behind the new
// terminator at index 8.
TEST(RegionPlacement, KeepsUnnamedBytesAndTheNameTail) {
    _KX_IVS_RULE_CFG t = Table({4});
    memset(t.rules[1].name, 'x', sizeof(t.rules[1].name));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&t.rules[1]);
    bytes[3] = 0x77;
    bytes[100] = 0x66;
    bytes[150] = 0x55;
    ASSERT_TRUE(iAppendROIToRules(t, Roi()));
    EXPECT_EQ(bytes[3], 0x77);
    EXPECT_EQ(bytes[100], 0x66);
    EXPECT_EQ(bytes[150], 0x55);
    EXPECT_EQ(t.rules[1].name[8], '\0');
    EXPECT_EQ(t.rules[1].name[9], 'x');
}

TEST(RegionPlacement, RemovalShiftsTheRulesBehind) {
    // The ids are 1, 2 and 3 and the middle rule has type 5. Removing it moves id 3 into slot 1
    // and lowers the count to 2.
    _KX_IVS_RULE_CFG t = Table({4, 5, 4});
    ASSERT_TRUE(RemoveRegion(t));
    EXPECT_EQ(t.rule_count, 2u);
    EXPECT_EQ(t.rules[0].id, 1);
    EXPECT_EQ(t.rules[1].id, 3);
    _KX_IVS_RULE_CFG none = Table({4, 4});
    const _KX_IVS_RULE_CFG before = none;
    // With no rule of type 5 the call reports false and must not change a single byte of the
    // table.
    EXPECT_FALSE(RemoveRegion(none));
    EXPECT_EQ(memcmp(&none, &before, sizeof(none)), 0);
}

TEST(RuleTable, TravelsAsBase64OfZeroColonAndTheBytes) {
    _KX_IVS_RULE_CFG t = Table({4, 5});
    const std::string text = EncodeRuleTable(&t, sizeof(t));
    const std::string bytes = Unb64(text);
    // Two bytes of prefix plus the 1476 bytes of the table.
    ASSERT_EQ(bytes.size(), 1478u);
    EXPECT_EQ(bytes.substr(0, 2), "0:");
    EXPECT_EQ(memcmp(bytes.data() + 2, &t, sizeof(t)), 0);

    _KX_IVS_RULE_CFG back;
    // The two directions differ: the encoder puts "0:" in front, while the decoder is given the
    // base64 of the bare table. So the reply is built by hand here instead of reusing the encoded
    // text.
    std::string raw(reinterpret_cast<const char*>(&t), sizeof(t));
    ASSERT_TRUE(DecodeRuleTable(B64(raw), &back, sizeof(back)));
    EXPECT_EQ(memcmp(&back, &t, sizeof(t)), 0);
    // One byte less than the table must be refused, because the decoder fills a record of fixed
    // size.
    EXPECT_FALSE(DecodeRuleTable(B64(raw.substr(0, 1475)), &back, sizeof(back)));
    EXPECT_FALSE(DecodeRuleTable("not*base64", &back, sizeof(back)));
}

TEST(RuleNames, AreCutAtTheirNulOrAt31Bytes) {
    char from[32], to[32];
    // The source has no NUL in its 32 bytes, so the copy has to stop by itself after 31 and write
    // the terminator into the last byte of the target.
    memset(from, 'n', sizeof(from));
    memset(to, 'z', sizeof(to));
    CopyName(to, from);
    EXPECT_EQ(strlen(to), 31u);
    strcpy(from, "loop");
    CopyName(to, from);
    EXPECT_STREQ(to, "loop");
}

// ---- Control channel ---------------------------------------------------------------

KX_IVS_CTRL Ctrl(uint32_t command, const std::string& data) {
    KX_IVS_CTRL c;
    // Clearing the record leaves zeros behind the payload, so shorter data also reads as a
    // terminated string. The payload must fit into c.data, as the copy below takes its full size.
    memset(&c, 0, sizeof(c));
    c.command = command;
    c.length = static_cast<uint32_t>(data.size());
    memcpy(c.data, data.data(), data.size());
    return c;
}

TEST(ControlChannel, BodiesCarryCommandLengthAndBase64) {
    struct Case {
        KX_IVS_CTRL ctrl;
        std::string body;
    };
    // The middle number counts raw bytes, not base64 characters: four 0xFF bytes announce 4
    // although their encoding is eight characters long. Strings holding a NUL are built with an
    // explicit length, since otherwise the constructor would stop at it and the count would be 2
    // instead of 3.
    const Case cases[] = {
        {Ctrl(1, ""), "1:0:"},
        {Ctrl(3, std::string("\xFF\xFF\xFF\xFF", 4)), "3:4:" + B64("\xFF\xFF\xFF\xFF")},
        {Ctrl(5, std::string("12\0", 3)), "5:3:" + B64(std::string("12\0", 3))},
    };
    for (const auto& c : cases) {
        std::string body;
        ASSERT_TRUE(BuildCtrlBody(c.ctrl, body));
        EXPECT_EQ(body, c.body);
    }
    KX_IVS_CTRL big = Ctrl(1, "");
    // Only the length field is raised and the data stays empty, so the refusal must come from the
    // field itself.
    big.length = 1017;
    std::string body;
    EXPECT_FALSE(BuildCtrlBody(big, body));
}

TEST(ControlChannel, ReplyValuesMustAnnounceTheirLength) {
    KX_IVS_CTRL c = Ctrl(0, "");
    // Filled with a non-zero pattern so that the clearing behind the five copied bytes can be
    // seen; the string read further down relies on that zero.
    memset(c.data, 0x11, sizeof(c.data));
    ASSERT_TRUE(ParseCtrlValue("2:5:" + B64("3@ABC"), c));
    EXPECT_EQ(c.command, 2u);
    EXPECT_EQ(c.length, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.data)), "3@ABC");
    EXPECT_EQ(c.data[5], 0);  // cleared behind the data

    KX_IVS_CTRL d = Ctrl(0, "");
    // Five bytes are announced but four are decoded, and a mismatch is refused rather than
    // adjusted.
    EXPECT_FALSE(ParseCtrlValue("2:5:" + B64("ABCD"), d));
    EXPECT_FALSE(ParseCtrlValue("2:0:", d));
    EXPECT_FALSE(ParseCtrlValue("2", d));
    EXPECT_FALSE(ParseCtrlValue("2:4:!!!!", d));
    // The announced length matches the data here, so the size alone is the reason for the refusal.
    EXPECT_FALSE(ParseCtrlValue("2:1017:" + B64(std::string(1017, 'a')), d));
    // The command number does not fit into 32 bits. It has to be refused, not cut down to some
    // other command.
    EXPECT_FALSE(ParseCtrlValue("99999999999:4:" + B64("ABCD"), d));
    EXPECT_FALSE(ParseCtrlValue("2:-4:" + B64("ABCD"), d));
    // The record still holds the command it started with after all the refusals.
    EXPECT_EQ(d.command, 0u);
}

TEST(ControlChannel, ProvinceReplies) {
    struct Case {
        std::string data;
        bool ok;
        int preset;
        std::string list;
    };
    // Text before an @ is the preset number; without an @ the preset is -1 and the whole text is
    // the list. An empty list is refused, 127 characters pass and 128 do not, and a NUL inside the
    // data ends the list. For refused rows the last two columns are fillers.
    const Case cases[] = {
        {"3@ABC", true, 3, "ABC"},
        {"ABC", true, -1, "ABC"},
        {"3@", false, 0, ""},
        {"", false, 0, ""},
        {std::string(127, 'p'), true, -1, std::string(127, 'p')},
        {std::string(128, 'p'), false, 0, ""},
        {std::string("AB\0CD", 5), true, -1, "AB"},
    };
    for (const auto& c : cases) {
        KX_LPRC_PROVINCE_INFO info;
        memset(&info, 0, sizeof(info));
        EXPECT_EQ(ParseProvinces(Ctrl(2, c.data), info), c.ok) << c.data;
        // A refused reply says nothing about the record's content, so its fields are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(info.preset_index, c.preset);
        EXPECT_EQ(std::string(info.provinces), c.list);
    }
}

TEST(ControlChannel, UnsignedReplies) {
    unsigned int v = 9;
    EXPECT_TRUE(ParseCtrlUnsigned(Ctrl(4, std::string("12\0", 3)), v));
    EXPECT_EQ(v, 12u);
    // Text that is not a number and a number too long for 32 bits are both refused, and v must
    // keep the 12 from the call before. A trailing NUL counted in the length, as in that call,
    // does no harm.
    EXPECT_FALSE(ParseCtrlUnsigned(Ctrl(4, "x"), v));
    EXPECT_FALSE(ParseCtrlUnsigned(Ctrl(4, "99999999999999999999999"), v));
    EXPECT_EQ(v, 12u);
    // The largest unsigned 32-bit value must still pass, which a signed conversion would not
    // allow.
    EXPECT_TRUE(ParseCtrlUnsigned(Ctrl(4, "4294967295"), v));
    EXPECT_EQ(v, 4294967295u);
}

// ---- Trigger delay and output configuration ------------------------------------------

TEST(TriggerDelay, RequestTextsAndReplies) {
    // The whole text is compared, so member order and the fixed members count as much as the
    // delay, which may be negative.
    EXPECT_EQ(SetTriggerDelayPath(-3),
              "/vb.htm?eventservercfg={\"cmd_name\":\"trigger_type\",\"trigger_auto\":true,"
              "\"trigger_soft\":true,\"trigger_vloop\":true,\"trigger_delay\":-3,"
              "\"trigger_in\":[]}");
    EXPECT_EQ(GetTriggerDelayPath(), "/vb.htm?geteventservercfg={\"cmd_name\":\"trigger_type\"}");
    int d = 9;
    EXPECT_TRUE(ParseTriggerDelay("{\"trigger_delay\":5}", d));
    EXPECT_EQ(d, 5);
    // A missing member is accepted and read as 0, and d held 5 before, so the 0 was really
    // written. A boolean converts as well, but text, arrays and objects are refused below.
    EXPECT_TRUE(ParseTriggerDelay("{}", d));
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(ParseTriggerDelay("{\"trigger_delay\":true}", d));
    EXPECT_EQ(d, 1);
    // Set back to 9 so that the check after the loop proves that refused replies leave the output
    // alone.
    d = 9;
    for (const char* bad :
         {"{\"trigger_delay\":\"5\"}", "{\"trigger_delay\":[]}", "{\"trigger_delay\":{}}", "{nope"})
        EXPECT_FALSE(ParseTriggerDelay(bad, d)) << bad;
    EXPECT_EQ(d, 9);
}

// Writes any 32-bit value, as a caller's memory may hold it.
void SetRawType(KX_LPRC_OutputConfig& e, int32_t type) {
    // Casting a number outside the range of an enum without a fixed underlying type is undefined,
    // so the bytes are copied instead.
    memcpy(&e.input_type, &type, sizeof(type));
}

KX_LPRC_OutputConfig Entry(KX_InputType type) {
    KX_LPRC_OutputConfig e;
    memset(&e, 0, sizeof(e));
    e.input_type = type;
    return e;
}

TEST(OutputConfig, EntryTexts) {
    KX_LPRC_OutputConfig e = Entry(KX_INPUT_BLACK_LIST);
    EXPECT_EQ(getOutputConfigJson(e), "\"black_list\":[]");
    e.out_56 = 1;
    e.out_1485 = 1;
    e.out_40 = 2;  // only exactly 1 is on
    EXPECT_EQ(getOutputConfigJson(e), "\"black_list\":[56,1485]");
    // Types outside the known 0 to 8 have no key, and the entry then gives no text at all, not an
    // empty list.
    for (int32_t type : {9, -1, 0x7FFFFFFF}) {
        SetRawType(e, type);
        EXPECT_EQ(getOutputConfigJson(e), "") << type;
    }
}

TEST(OutputConfig, SetTextListsEveryEntryInRecordOrder) {
    // The loop gives the nine entries the types 0 to 8. The expected text follows that order and
    // ends with two fixed members.
    KX_OutputConfigInfo info;
    for (int i = 0; i < 9; ++i)
        info.configs[i] = Entry(static_cast<KX_InputType>(i));
    info.configs[0].out_56 = 1;
    info.configs[8].out_2485 = 1;
    EXPECT_EQ(SetOutputConfigPath(info),
              "/vb.htm?eventservercfg={\"white_list\":[56],\"not_white_list\":[],"
              "\"no_licence\":[],\"black_list\":[],\"ext_ioctl1\":[],\"ext_ioctl2\":[],"
              "\"ext_ioctl3\":[],\"special_plates\":[],\"ext_ioctl4\":[2485],"
              "\"cmd_name\":\"trigger_out\",\"offline_alarm\":[]}");
    // A single entry without a key among entries with one makes the whole request empty; it is not
    // just left out of the list.
    info.configs[4].input_type = static_cast<KX_InputType>(9);
    EXPECT_EQ(SetOutputConfigPath(info), "");
    SetRawType(info.configs[4], 1000);
    EXPECT_EQ(SetOutputConfigPath(info), "");
    // Every entry without a key: the empty list form, no stray comma.
    for (auto& e : info.configs)
        SetRawType(e, -1);
    EXPECT_EQ(SetOutputConfigPath(info),
              "/vb.htm?eventservercfg={\"cmd_name\":\"trigger_out\",\"offline_alarm\":[]}");
}

TEST(OutputConfig, ReplyFillsAllNineEntries) {
    KX_OutputConfigInfo info;
    // The fill makes the flags and types start out wrong, so the parser has to write them all,
    // including the zeros for codes the reply does not list.
    memset(&info, 0x7F, sizeof(info));
    ASSERT_TRUE(ParseOutputConfigValue("{\"white_list\":[ 40, 2485 ],\"no_licence\":[7]}", info));
    EXPECT_EQ(info.configs[0].out_40, 1);
    EXPECT_EQ(info.configs[0].out_2485, 1);
    EXPECT_EQ(info.configs[0].out_56, 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(info.configs[i].input_type, i);
        if (i != 0) {
            // Entry 2 is covered as well: the reply gives it the code 7, which is not a known
            // output, so its list stays empty.
            EXPECT_NE(getOutputConfigJson(info.configs[i]).find(":[]"), std::string::npos);
        }
    }
    EXPECT_TRUE(ParseOutputConfigValue("null", info));
    EXPECT_FALSE(ParseOutputConfigValue("[1]", info));
    EXPECT_FALSE(ParseOutputConfigValue("{bad", info));
}

TEST(OutputConfig, SplitKeepsEmptyPieces) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {"abc", {"abc"}}, {"", {""}}};
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        split(c.first, ",", pieces);
        EXPECT_EQ(pieces, c.second) << c.first;
    }
    std::vector<std::string> pieces;
    // The second argument is a set of separator characters. Taken as one separator, ":;" would not
    // occur in the text and there would be one piece.
    split("a:b;c", ":;", pieces);
    EXPECT_EQ(pieces.size(), 3u);
}

TEST(OutputConfig, CodeListsIgnoreUnknownNumbers) {
    KX_LPRC_OutputConfig e = Entry(KX_INPUT_WHITE_LIST);
    parseOutputConfig(e, "[\n 173,\n 99, 0, 177 ]\n");
    EXPECT_EQ(e.out_173, 1);
    EXPECT_EQ(e.out_177, 1);
    // The sum checks the other six flags at once: 99 and 0 in the list must not switch on any of
    // them.
    EXPECT_EQ(e.out_56 + e.out_40 + e.out_150 + e.out_171 + e.out_1485 + e.out_2485, 0);
    parseOutputConfig(e, "null");
    EXPECT_EQ(strRemoveAll("a--b--c", "--"), "abc");
}

// ---- NTP, special plates, LED compensation ----------------------------------------------

TEST(Ntp, TextAndReply) {
    // The fields are server, interval and a 1 or 0 for the switch. The reply below carries the
    // same layout inside base64.
    EXPECT_EQ(NtpText("srv", true, 60), "srv:60:1");
    EXPECT_EQ(NtpText("srv", false, -5), "srv:-5:0");
    char server[32];
    // Starts as true so that the false read from the reply is a visible change.
    bool on = true;
    int every = 0;
    ASSERT_TRUE(ParseNtpValue(B64("srv:30:0"), server, 32, on, every));
    EXPECT_STREQ(server, "srv");
    EXPECT_EQ(every, 30);
    EXPECT_FALSE(on);
    EXPECT_FALSE(ParseNtpValue(B64("a:b:c:d"), server, 32, on, every));
    EXPECT_FALSE(ParseNtpValue("@@@", server, 32, on, every));
    // A name longer than the buffer is cut, not refused: of 40 characters 31 remain, plus the
    // terminator in the 32nd byte.
    ASSERT_TRUE(ParseNtpValue(B64(std::string(40, 's') + ":1:1"), server, 32, on, every));
    EXPECT_EQ(std::string(server), std::string(31, 's'));
    EXPECT_TRUE(on);
}

TEST(SpecialPlates, RequestTexts) {
    const char two[2] = {1, 0};
    // The index is the position in the array and the status is the value stored there. The JSON is
    // percent-encoded, including the line break that its writer adds at the end.
    EXPECT_EQ(SetSpecialPlatesPath(two, 2),
              "/vb.htm?getspesialplates=" +
                  std::string("%7B%22plates%22%3A%5B%7B%22index%22%3A0%2C%22status%22%3A1%7D%2C"
                              "%7B%22index%22%3A1%2C%22status%22%3A0%7D%5D%2C%22type%22%3A%22"
                              "set_special_plates%22%7D%0A"));
    // With a count of 0 nothing is appended, and the member is sent as null instead of an empty
    // array.
    EXPECT_EQ(SetSpecialPlatesPath(two, 0),
              "/vb.htm?getspesialplates=%7B%22plates%22%3Anull%2C%22type%22%3A%22"
              "set_special_plates%22%7D%0A");
    char many[25];
    memset(many, 1, sizeof(many));
    // Expects status -1 further down, which holds where plain char is signed.
    many[0] = static_cast<char>(-1);
    const std::string path = SetSpecialPlatesPath(many, 25);
    // Of the 25 given, at most 20 are sent, so index 19 is the last to appear.
    EXPECT_NE(path.find("%22index%22%3A19%2C"), std::string::npos);
    EXPECT_EQ(path.find("%22index%22%3A20%2C"), std::string::npos);
    EXPECT_NE(path.find("%22status%22%3A-1"), std::string::npos);
    EXPECT_EQ(GetSpecialPlatesPath(), "/vb.htm?getspesialplates={\"type\":\"get_special_plates\"}");
}

// Odd positions get status 257 and even ones 0; 257 shows what happens to a value that does not
// fit into one byte.
std::string Plates(int n) {
    std::string text = "{\"plates\":[";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) +
                ",\"status\":" + std::to_string(i % 2 ? 257 : 0) + "}";
    return text + "]}";
}

TEST(SpecialPlates, ReplyMustBeShorterThanTheBuffer) {
    char sw[20];
    memset(sw, 9, sizeof(sw));
    // Twenty entries for twenty bytes are already refused with nothing written. Nineteen pass, and
    // the byte behind them keeps its 9.
    EXPECT_FALSE(ParseSpecialPlatesValue(Plates(20), sw, 20));
    EXPECT_EQ(sw[0], 9);
    ASSERT_TRUE(ParseSpecialPlatesValue(Plates(19), sw, 20));
    EXPECT_EQ(sw[0], 0);
    EXPECT_EQ(sw[1], 1);  // low byte of 257
    EXPECT_EQ(sw[18], 0);
    EXPECT_EQ(sw[19], 9);
    EXPECT_FALSE(ParseSpecialPlatesValue("{\"plates\":{}}", sw, 20));
    EXPECT_FALSE(ParseSpecialPlatesValue("{\"plates\":[1,2]}", sw, 0));
    // An element that is not an object, or a status that is not a number, does not make the reply
    // fail.
    EXPECT_TRUE(ParseSpecialPlatesValue("{\"plates\":[1,{\"status\":\"x\"}]}", sw, 20));
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must exist. For an escape at the very end, i + 2 is the last index and
        // still passes.
        if (text[i] == '%' && i + 2 < text.size() + 0) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(LedCompensation, RequestText) {
    // Only the first three inputs are read, so positions 0 and 2 are listed and the fourth is not.
    // Set outputs are listed by code: positions 0 and 2 become 56 and 150, while position 6 has no
    // code and adds nothing.
    const char in[4] = {1, 0, 1, 1};
    const char out[7] = {1, 0, 1, 0, 0, 0, 1};
    const std::string path = SetLedPath(true, 3, 4, -5, in, 3, out, 7);
    const std::string prefix = "/vb.htm?ledcomplensating=";
    ASSERT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_EQ(Unescape(path.substr(prefix.size())),
              "{\"comp_enable\":1,\"dealy_out_time\":-5,\"dealy_time\":4,\"gpio_in\":[0,2],"
              "\"gpio_out\":[56,150],\"ivt_time\":3,\"type\":\"set_led_complensating\"}\n");
    const char only6[7] = {0, 0, 0, 0, 0, 0, 1};
    EXPECT_NE(Unescape(SetLedPath(false, 0, 0, 0, in, 0, only6, 7)).find("\"gpio_out\":[]"),
              std::string::npos);
    EXPECT_EQ(GetLedPath(), "/vb.htm?ledcomplensating={\"type\":\"get_led_complensating\"}");
}

TEST(LedCompensation, ReplyFillsWhatItFinds) {
    bool on = false;
    // Distinct start values show which fields the reply replaces: text for ivt_time and a missing
    // dealy_out_time leave 1 and 3 in place.
    int ivt = 1, delay = 2, delay_out = 3;
    char in[3] = {0, 0, 0};
    char out[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(
        ParseLedValue("{\"comp_enable\":1,\"ivt_time\":\"x\",\"dealy_time\":9,"
                      "\"gpio_in\":[2,3,\"1\"],\"gpio_out\":[173,99]}",
                      on, ivt, delay, delay_out, in, out));
    EXPECT_TRUE(on);
    EXPECT_EQ(ivt, 1);
    EXPECT_EQ(delay, 9);
    EXPECT_EQ(delay_out, 3);
    // Of the inputs 2, 3 and "1" only the first counts, since 3 lies outside the three slots and
    // "1" is text. Among the outputs, 173 sets the last slot and 99 is ignored.
    EXPECT_EQ(std::string(in, 3), std::string("\0\0\1", 3));
    EXPECT_EQ(std::string(out, 6), std::string("\0\0\0\0\0\1", 6));
    EXPECT_FALSE(ParseLedValue("{", on, ivt, delay, delay_out, in, out));
}

// ---- IO results of stored plates ----------------------------------------------------------

TEST(PlateIoResults, RequestText) {
    int ids[2] = {7, 9};
    Json::Value root;
    const std::string text = CommondAnalysis::GeneratQueryPlateIoResultByIdsCmd(ids, 2);
    ASSERT_TRUE(common::JsonParseExact(text.c_str(), text.size(), root));
    EXPECT_EQ(root["cmd"].asString(), "search_io_ctrl");
    EXPECT_EQ(root["id"].asString(), "132156");
    EXPECT_EQ(root["body"]["type"].asString(), "get_io_ctrl_by_id");
    ASSERT_EQ(root["body"]["plate_id"].size(), 2u);
    EXPECT_EQ(root["body"]["plate_id"][0].asInt(), 7);
    EXPECT_EQ(root["body"]["plate_id"][1].asInt(), 9);
    // Writing the parsed value again must give the same text, which fixes the layout without
    // spelling it out.
    EXPECT_EQ(text, common::JsonWriteStyled(root));
    EXPECT_EQ(CommondAnalysis::ForceTriggerRequst(), "{\n   \"cmd\" : \"trigger\"\n}\n");
}

TEST(PlateIoResults, ReplyRules) {
    KX_PLATE_IO_RESULT r[3];
    // The untouched copy is the reference for everything a reply must leave alone.
    memset(r, 0x33, sizeof(r));
    const KX_PLATE_IO_RESULT before = r[0];
    auto parse = [&](std::string text, int count) {
        return CommondAnalysis::ParsePlateIoResultRespond(text, r, count);
    };
    // Neither a state code nor data is required: such replies succeed and write nothing. A state
    // code that is present must be 200, as a number or as text.
    EXPECT_TRUE(parse("{\"cmd\":\"search_io_ctrl\"}", 2));
    EXPECT_TRUE(parse("{\"body\":{}}", 2));
    EXPECT_EQ(memcmp(&r[0], &before, sizeof(before)), 0);
    // More elements than the caller has room for are refused, not cut.
    EXPECT_FALSE(parse("{\"body\":{\"data\":[{},{},{}]}}", 2));
    EXPECT_FALSE(parse("not json", 2));
    EXPECT_FALSE(parse("{\"state_code\":500,\"body\":{\"data\":[]}}", 2));
    EXPECT_FALSE(parse("{\"state_code\":\"404\"}", 2));
    EXPECT_TRUE(parse("{\"state_code\":\"200\",\"body\":{\"data\":[]}}", 2));

    // One payload is longer than the 168 bytes read back from plate and one is shorter. The short
    // one must leave the bytes behind it as they were.
    const std::string big(200, 'B');
    const std::string small(100, 'S');
    ASSERT_TRUE(parse("{\"state_code\":200,\"body\":{\"data\":[{\"plate_id\":41,\"ivs_data\":\"" +
                          B64(big) +
                          "\",\"io_ctrl\":[{\"io\":1,\"ctrl_type\":2},{\"io\":\"x\"}]},"
                          "{\"plate_id\":42,\"ivs_data\":\"" +
                          B64(small) + "\",\"io_ctrl\":[{},{},{},{},{\"io\":5}]}]}}",
                      3));
    EXPECT_EQ(r[0].plate_id, 41);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r[0].plate), 168), std::string(168, 'B'));
    EXPECT_EQ(r[0].io_ctrl[0].io, 1);
    EXPECT_EQ(r[0].io_ctrl[0].ctrl_type, 2);
    EXPECT_EQ(r[0].io_ctrl[1].io, before.io_ctrl[1].io);
    EXPECT_EQ(r[1].plate_id, 42);
    const char* p = reinterpret_cast<char*>(&r[1].plate);
    EXPECT_EQ(std::string(p, 100), small);
    EXPECT_EQ(p[100], 0x33);
    EXPECT_EQ(memcmp(r[1].io_ctrl, before.io_ctrl, sizeof(before.io_ctrl)), 0);  // 5 entries
    EXPECT_EQ(memcmp(&r[2], &before, sizeof(before)), 0);
}

}  // namespace
