/*
 * Checks the conversion between a KX_RS485_Config record and the JSON objects that describe it,
 * together with the validation of such a record. Elements turns a record into a bare,
 * comma-separated list of objects, and Read parses an array of such objects into a record the
 * caller supplies. Both use a temporary converter, so nothing carries over between calls except
 * the record itself. Zero matters as a starting point, because item key 0 and voice type 0 mark
 * unused slots.
 */
#include "session/lpr_device/config/rs485_push_cfg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/json_util.h"

namespace {

using kxsdk::session::KxRS485PushCfg;

KX_RS485_Config Zero() {
    KX_RS485_Config c;
    std::memset(&c, 0, sizeof c);
    return c;
}

// The text starts as "stale" to show that the writer replaces the string instead of appending to
// it.
std::string Elements(const KX_RS485_Config& c) {
    std::string text = "stale";
    KxRS485PushCfg().getRS485PushConfigJson(c, text);
    return text;
}

// A failed assertion here leaves only this helper; the calling test goes on with an unchanged
// record.
void Read(const std::string& json, KX_RS485_Config& c) {
    Json::Value root;
    ASSERT_TRUE(common::JsonParse(json, root)) << json;
    KxRS485PushCfg().parseRS485PushConfig(&root, c);
}

TEST(RS485PushCfg, NamesAndCodes) {
    std::map<int, std::string> map;
    KxRS485PushCfg::initRS485PushMap(map);
    // The size is checked first because operator[] would silently add a missing code.
    ASSERT_EQ(map.size(), 21u);
    EXPECT_EQ(map[1], "enable");
    EXPECT_EQ(map[16], "id");
    EXPECT_EQ(map[21], "edian");
    EXPECT_EQ(KxRS485PushCfg::getKeyType("checksum", map), 19);
    // The header has a field of its own in the record and is not a numbered item, so the lookup
    // finds nothing.
    EXPECT_EQ(KxRS485PushCfg::getKeyType("header", map), -1);
    EXPECT_EQ(KxRS485PushCfg::getCheckSumType("sum"), 1);
    // Unknown names and codes do not fail but fall back: "crc" gives 0, code 7 gives "none" and
    // byte order 5 gives "little".
    EXPECT_EQ(KxRS485PushCfg::getCheckSumType("crc"), 0);
    EXPECT_EQ(KxRS485PushCfg::getCheckSumStr(7), "none");
    EXPECT_EQ(KxRS485PushCfg::getCheckSumStr(2), "xor");
    EXPECT_EQ(KxRS485PushCfg::getEdianType("big"), 1);
    EXPECT_EQ(KxRS485PushCfg::getEdianStr(5), "little");
}

// Each case changes one thing in a zeroed record. The lambdas capture nothing, which lets them
// convert to plain function pointers.
TEST(RS485PushCfg, Validation) {
    struct Case {
        const char* what;
        void (*change)(KX_RS485_Config&);
        bool ok;
    } cases[] = {
        {"zero", [](KX_RS485_Config&) {}, true},
        {"header A5", [](KX_RS485_Config& c) { std::strcpy(c.header, "A5"); }, true},
        {"header A5F", [](KX_RS485_Config& c) { std::strcpy(c.header, "A5F"); }, false},
        {"header G1", [](KX_RS485_Config& c) { std::strcpy(c.header, "G1"); }, false},
        {"end 5x", [](KX_RS485_Config& c) { std::strcpy(c.end, "5x"); }, false},
        {"header of 64 hex digits",
         [](KX_RS485_Config& c) { std::memset(c.header, 'f', sizeof c.header); }, true},
        {"begin 5 end 3",
         [](KX_RS485_Config& c) {
             // Key 17 holds the begin and key 18 the end, and a begin behind the end is refused.
             c.items[0] = {17, 5};
             c.items[1] = {18, 3};
         },
         false},
        {"begin 5 alone",
         [](KX_RS485_Config& c) {
             // A missing end is not taken as 0, since 5 would then lie behind it. The slot number
             // does not matter.
             c.items[3] = {17, 5};
         },
         true},
        {"begin 5 end -1",
         [](KX_RS485_Config& c) {
             // A negative end is exempt from the order check, although 5 is greater than -1.
             c.items[0] = {17, 5};
             c.items[1] = {18, -1};
         },
         true},
        {"begin = end",
         [](KX_RS485_Config& c) {
             c.items[0] = {17, 4};
             c.items[1] = {18, 4};
         },
         true},
        {"last checkend counts",
         [](KX_RS485_Config& c) {
             // With repeated keys the later slot wins: 5 to 9 would pass, but 5 to 2 does not.
             c.items[0] = {17, 5};
             c.items[1] = {18, 9};
             c.items[2] = {18, 2};
         },
         false},
        {"voice quote",
         [](KX_RS485_Config& c) {
             c.has_voice = 1;
             c.voice[0].type = 1;
             std::strcpy(c.voice[0].prefix, "a\"b");
         },
         false},
        {"voice ampersand",
         [](KX_RS485_Config& c) {
             // The third slot and the suffix are used here, so the check must reach beyond the
             // first entry and its prefix.
             c.has_voice = 1;
             c.voice[2].type = 4;
             std::strcpy(c.voice[2].suffix, "x&y");
         },
         false},
        {"voice line feed",
         [](KX_RS485_Config& c) {
             c.has_voice = 1;
             c.voice[0].type = 2;
             std::strcpy(c.voice[0].suffix, "x\n");
         },
         false},
        {"voice backslash in an unused entry",
         [](KX_RS485_Config& c) {
             // Type 0 marks the slot as unused, so its text is not examined.
             c.has_voice = 1;
             c.voice[1].type = 0;
             std::strcpy(c.voice[1].prefix, "\\");
         },
         true},
        {"voice equals and blank",
         [](KX_RS485_Config& c) {
             // These two characters pass the check because the writer deals with them: it drops
             // the equals sign and escapes the blank.
             c.has_voice = 1;
             c.voice[0].type = 1;
             std::strcpy(c.voice[0].prefix, "a=b c");
         },
         true},
    };
    for (const Case& c : cases) {
        KX_RS485_Config config = Zero();
        c.change(config);
        EXPECT_EQ(KxRS485PushCfg().checkPushConfig(config), c.ok) << c.what;
    }
}

TEST(RS485PushCfg, WritingOrder) {
    KX_RS485_Config c = Zero();
    // Header and end are written even when they are empty.
    EXPECT_EQ(Elements(c), "{\"header\":\"\"},{\"end\":\"\"}");

    // Keys 20 and 21 are held back until after the end element; other named keys go before it.
    // Within each group slot order is kept, so this first slot comes out only after "end".
    c.items[0] = {21, 1};
    c.items[1] = {1, 1};
    c.items[2] = {20, 3};
    c.items[3] = {19, 2};
    c.items[4] = {0, 9};   // empty
    c.items[5] = {-2, 9};  // empty
    c.items[6] = {30, 9};  // no name: not written
    c.items[7] = {3, -12};
    // Code 7 has no name of its own and is written as "none". A repeated key is written again, not
    // merged.
    c.items[8] = {19, 7};
    c.items[9] = {21, 5};
    std::strcpy(c.header, "AA");
    std::strcpy(c.end, "55");
    EXPECT_EQ(Elements(c),
              "{\"header\":\"AA\"},{\"enable\":\"1\"},{\"checksum\":\"xor\"},{\"license\":\"-12\"},"
              "{\"checksum\":\"none\"},{\"end\":\"55\"},{\"edian\":\"big\"},{\"encode\":\"3\"},"
              "{\"edian\":\"little\"}");
}

TEST(RS485PushCfg, VoiceElement) {
    KX_RS485_Config c = Zero();
    c.has_voice = 1;
    c.voice[0].type = 1;
    // Comes out as "ab%20c": the equals sign is dropped and the blank escaped.
    std::strcpy(c.voice[0].prefix, "a=b c");
    c.voice[0].inc_license = 1;
    c.voice[1].type = 0;  // not written
    c.voice[2].type = 4;
    c.voice[2].remain = 3;
    c.voice[3].type = 2;
    std::strcpy(c.voice[3].suffix, "\xc4\xfa");  // GB2312 bytes are escaped
    c.voice[3].remain = 8;                       // only "iw" carries it
    EXPECT_EQ(Elements(c),
              "{\"header\":\"\"},{\"end\":\"\"},{\"voice\":{\"in\":{\"prefix\":\"ab%20c\","
              "\"suffix\":\"\",\"inc_license\":true},\"iw\":{\"prefix\":\"\",\"suffix\":\"\","
              "\"inc_license\":false,\"remain\":3},\"out\":{\"prefix\":\"\",\"suffix\":\"%C4%FA\","
              "\"inc_license\":false}}}");
    // The voice element reads back.
    KX_RS485_Config back = Zero();
    // The writer yields a list without brackets, so they are added to make it a JSON array.
    Read("[" + Elements(c) + "]", back);
    EXPECT_EQ(back.has_voice, 1);
    EXPECT_EQ(back.voice[0].type, 1);
    // Reading does not undo the escaping, so text is not restored by a round trip.
    EXPECT_STREQ(back.voice[0].prefix, "ab%20c");
    // Slots close up on the way: the unused second entry was not written, so the one from slot 2
    // returns in slot 1.
    EXPECT_EQ(back.voice[1].type, 4);
    EXPECT_EQ(back.voice[1].remain, 3);
    EXPECT_EQ(back.voice[2].type, 2);

    // has_voice is still 1, but without a used entry the whole voice element is left out.
    c.voice[0].type = c.voice[2].type = c.voice[3].type = 0;
    EXPECT_EQ(Elements(c), "{\"header\":\"\"},{\"end\":\"\"}");
}

TEST(RS485PushCfg, Reading) {
    KX_RS485_Config c = Zero();
    c.items[5] = {99, 99};  // not mentioned: kept
    // Text is read up to its first non-digit, so "12abc" gives 12, while "", "x" and true give 0.
    // Unknown names and the bare 7 take no slot.
    Read(
        "[{\"header\":\"AA55\",\"enable\":1,\"checksum\":\"sum\"},"
        "{\"license\":\"12abc\",\"id\":\"\",\"edian\":\"big\",\"time\":true},"
        "{\"confidence\":\"x\",\"rect\":null,\"trigger\":5},"
        "{\"unknown\":3,\"out\":[1],\"sn\":-4},"
        "{\"end\":\"" +
            std::string(65, 'F') + "\"},7]",
        c);
    EXPECT_STREQ(c.header, "AA55");
    EXPECT_STREQ(c.end, "");  // 65 characters: ignored
    // Members of one element in name order.
    const KX_RS485_Item expected[] = {{19, 1}, {1, 1},  {21, 1}, {16, 0},
                                      {3, 12}, {10, 0}, {5, 0},  {14, -4}};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        EXPECT_EQ(c.items[i].key, expected[i].key) << i;
        EXPECT_EQ(c.items[i].value, expected[i].value) << i;
    }
    // The null ends only its own element; "sn" from the next one was still stored.
    EXPECT_EQ(c.items[8].key, 0);  // "trigger" came after a null member
    EXPECT_EQ(c.items[9].key, 0);
}

TEST(RS485PushCfg, ReadingNeverPassesTheRecord) {
    // 30 known members: 22 items are kept, the rest ignored.
    std::string list = "[";
    // The values count upwards, so value 21 in the last slot proves that the first 22 were kept
    // and not the latest.
    for (int i = 0; i < 30; ++i)
        list += std::string(i ? "," : "") + "{\"enable\":" + std::to_string(i) + "}";
    list += ",{\"header\":\"" + std::string(64, 'a') + "\"}";
    list += ",{\"voice\":{\"z1\":{},\"out\":{\"prefix\":\"" + std::string(50, 'p') +
            "\",\"suffix\":\"" + std::string(50, 's') +
            "\"},\"in\":{\"inc_license\":true,\"remain\":4},\"na\":{},\"iw\":{},\"a0\":{}}}]";
    // The guard lies right behind the record, so a write past its end would change the 'G' bytes.
    struct Guarded {
        KX_RS485_Config config;
        char guard[32];
    } g;
    std::memset(&g, 0, sizeof g);
    std::memset(g.guard, 'G', sizeof g.guard);
    Read(list, g.config);
    EXPECT_EQ(g.config.items[21].value, 21);
    // 64 characters leave no room for a zero, hence the explicit length instead of a C string
    // comparison.
    EXPECT_EQ(std::string(g.config.header, 64), std::string(64, 'a'));  // fills the field
    EXPECT_EQ(g.config.has_voice, 1);
    // Name order: a0, in, iw, na; "out" and "z1" do not fit.
    EXPECT_EQ(g.config.voice[0].type, 0);
    // The unknown name "a0" sorts first and uses up a slot with type 0, which pushes "in" to the
    // second.
    EXPECT_EQ(g.config.voice[1].type, 1);
    EXPECT_EQ(g.config.voice[1].inc_license, 1);
    EXPECT_EQ(g.config.voice[1].remain, 4);
    EXPECT_EQ(g.config.voice[2].type, 4);
    EXPECT_EQ(g.config.voice[3].type, 3);
    for (char byte : g.guard)
        ASSERT_EQ(byte, 'G');

    KX_RS485_Config c = Zero();
    Read("[{\"voice\":{\"out\":{\"prefix\":\"" + std::string(50, 'p') + "\",\"suffix\":\"" +
             std::string(50, 's') + "\"},\"in\":{}}}]",
         c);
    EXPECT_EQ(c.voice[0].type, 1);
    EXPECT_EQ(c.voice[1].type, 2);
    // The 50 characters are cut to 35 for the prefix and 38 for the suffix, each still ended by a
    // zero.
    EXPECT_EQ(std::string(c.voice[1].prefix), std::string(35, 'p'));
    EXPECT_EQ(std::string(c.voice[1].suffix), std::string(38, 's'));

    // Not an array: nothing changes.
    KX_RS485_Config d = Zero();
    Read("{\"enable\":1}", d);
    EXPECT_EQ(d.items[0].key, 0);
}

}  // namespace
