/*
 * Pins down how result pushes become fixed-size C records. Plate pushes take two steps,
 * ParseResultJson from text to a Json::Value and then ParsePlateResultResponse into the record,
 * while road-site results go from text to record in one call that returns false on bad text. The
 * helpers zero the record before the call, so a zero afterwards means the member was absent or
 * unfit. The tables cover number ranges, text cutting, base64 plates, time strings and members of
 * the wrong type or level.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/commond_analysis.h"
#include "protocol/result_analysis.h"

using namespace kxsdk::protocol;

namespace {

// A failed parse is reported with its text but does not stop the test; the caller then works on
// whatever root holds.
Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(ParseResultJson(text.data(), text.data() + text.size(), root)) << text;
    return root;
}

struct Parsed {
    ZR_PlateResult record;
    int full = 0;
    int clip = 0;
};

Parsed ParsePlate(const std::string& text) {
    Parsed p;
    // The record has no initialiser of its own, so without this the zero checks on absent members
    // and reserved bytes would read indeterminate memory.
    std::memset(&p.record, 0, sizeof(p.record));
    Json::Value push = Parse(text);
    CommondAnalysis::ParsePlateResultResponse(push, p.record, p.full, p.clip);
    return p;
}

// plateMembers lands inside "PlateResult" and topMembers beside it. The comma is added only when
// topMembers is not empty, since a trailing one would make the JSON invalid.
std::string Push(const std::string& plateMembers, const std::string& topMembers = "") {
    std::string s = "{\"cmd\":\"ivs_result\",\"PlateResult\":{" + plateMembers + "}";
    if (!topMembers.empty())
        s += "," + topMembers;
    return s + "}";
}

bool AllZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

}  // namespace

TEST(PlateResultResponse, FullPushFillsEveryField) {
    Parsed p = ParsePlate(Push(
        "\"license\":\"A12345\",\"colorValue\":\"blue\",\"colorType\":1,\"type\":2,\"confidence\":"
        "97,"
        "\"bright\":120,\"direction\":3,\"location\":{\"RECT\":{\"left\":10,\"top\":20,\"right\":"
        "30,"
        "\"bottom\":40}},\"timeUsed\":55,\"timeStamp\":{\"Timeval\":{\"sec\":1600000000,\"usec\":"
        "999}},"
        "\"triggerType\":4,\"carBright\":7,\"carColor\":9,\"enable_encrypt\":1,\"fake_plate\":1,"
        "\"car_brand\":{\"brand\":12,\"type\":3,\"year\":2019}",
        "\"id\":4242,\"timeString\":\"2020-01-02 "
        "03:04:05\",\"fullImgSize\":1000,\"clipImgSize\":200"));
    const ZR_PlateResult& r = p.record;
    EXPECT_STREQ(r.license, "A12345");
    // "A12345" takes six bytes plus its NUL, so bytes 7 to 15 are the rest of the 16-byte field.
    EXPECT_TRUE(AllZero(r.license + 7, 9));
    EXPECT_STREQ(r.color, "blue");
    EXPECT_EQ(r.nColor, 1);
    EXPECT_EQ(r.nType, 2);
    EXPECT_EQ(r.nConfidence, 97);
    EXPECT_EQ(r.nBright, 120);
    EXPECT_EQ(r.nDirection, 3);
    EXPECT_EQ(r.rcLocation.left, 10);
    EXPECT_EQ(r.rcLocation.top, 20);
    EXPECT_EQ(r.rcLocation.right, 30);
    EXPECT_EQ(r.rcLocation.bottom, 40);
    EXPECT_EQ(r.nTime, 55);
    EXPECT_EQ(r.tvSec, 1600000000);
    EXPECT_EQ(r.tvUsec, 999);
    EXPECT_EQ(r.uBitsTrigType, 4);
    EXPECT_EQ(r.nCarBright, 7);
    EXPECT_EQ(r.nCarColor, 9);
    EXPECT_EQ(r.uId, 4242);
    EXPECT_EQ(r.year, 2020);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 2);
    EXPECT_EQ(r.hour, 3);
    EXPECT_EQ(r.min, 4);
    EXPECT_EQ(r.sec, 5);
    EXPECT_EQ(r.is_encrypt, 1);
    EXPECT_EQ(r.is_fake_plate, 1);
    EXPECT_EQ(r.car_brand, 12);
    EXPECT_EQ(r.car_type, 3);
    EXPECT_EQ(r.car_year, 2019);
    EXPECT_EQ(p.full, 1000);
    EXPECT_EQ(p.clip, 200);
    // Reserved bytes stay zero.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&r);
    // These are raw byte offsets from the start of the record, so adding, moving or resizing a
    // field means working them out again.
    EXPECT_TRUE(AllZero(b + 78, 2));
    EXPECT_TRUE(AllZero(b + 89, 3));
    EXPECT_TRUE(AllZero(b + 96, 4));
    EXPECT_TRUE(AllZero(b + 101, 2));
    EXPECT_TRUE(AllZero(b + 104, 16));
    EXPECT_TRUE(AllZero(b + 124, 44));
}

TEST(PlateResultResponse, NumbersCountOnlyWhenWholeAndWithin32Bits) {
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"7", 7},           {"7.0", 7},
        {"7.5", 0},         {"\"7\"", 0},
        {"true", 0},        {"2147483647", INT32_MAX},
        {"2147483648", 0},  {"-2147483648", INT32_MIN},
        {"-2147483649", 0}, {"4294967295", 0},
        {"1e20", 0},        {"null", 0},
        {"[7]", 0},         {"{\"a\":7}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed p = ParsePlate(Push(std::string("\"confidence\":") + c.value));
        EXPECT_EQ(p.record.nConfidence, c.expected);
    }
}

// Narrow fields wrap where 32-bit ones would fall back to 0: 300 becomes 44, -1 becomes 255 and
// the year 70000 becomes 4464.
TEST(PlateResultResponse, OneByteAndTwoByteFieldsTakeTheLowBits) {
    Parsed p = ParsePlate(Push("\"carBright\":300,\"carColor\":-1,\"car_brand\":{\"year\":70000}"));
    EXPECT_EQ(p.record.nCarBright, 300 & 0xFF);
    EXPECT_EQ(p.record.nCarColor, 0xFF);
    EXPECT_EQ(p.record.car_year, 70000 & 0xFFFF);
}

// The lengths bracket the switch from plain to encoded text. Ten bytes are kept as they are, while
// the twelve characters of the base64 case decode to eight bytes. Eleven bytes that cannot be
// decoded leave the field empty instead of being copied raw.
TEST(PlateResultResponse, PlateText) {
    const struct {
        const char* name;
        std::string license;
        std::string expected;
    } cases[] = {
        {"plain six bytes", "A12345", "A12345"},
        {"plain ten bytes", "0123456789", "0123456789"},
        {"empty", "", ""},
        {"base64 of eight bytes", "UEwxMjM0NTY=", "PL123456"},
        {"eleven bytes that are not base64", "ABC!DEF#GHI", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = ParsePlate(Push("\"license\":\"" + c.license + "\""));
        // The length is bounded by strnlen because a full 16-byte field has no terminator, as the
        // next test shows.
        EXPECT_EQ(std::string(p.record.license, strnlen(p.record.license, 16)), c.expected);
        EXPECT_TRUE(AllZero(p.record.license + c.expected.size(), 16 - c.expected.size()));
    }
}

// The 20 decoded bytes are cut to 16, which leaves no room for a NUL, so readers of license must
// bound their reads. The zero in color[0] shows that the leftover "QRST" did not spill into it.
TEST(PlateResultResponse, DecodedPlateOfTwentyBytesFillsTheFieldWithoutNul) {
    // base64 of "ABCDEFGHIJKLMNOPQRST"
    Parsed p = ParsePlate(Push("\"license\":\"QUJDREVGR0hJSktMTU5PUFFSU1Q=\""));
    EXPECT_EQ(std::string(p.record.license, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(p.record.color[0], 0);
}

// Unlike a decoded plate, the colour text keeps its terminator when cut, which EXPECT_STREQ relies
// on.
TEST(PlateResultResponse, ColourTextIsCutToSevenBytes) {
    Parsed p = ParsePlate(Push("\"colorValue\":\"abcdefghijkl\""));
    EXPECT_STREQ(p.record.color, "abcdefg");
}

// Reading goes left to right and stops at the first mismatch, keeping what it has: "2020/01/02"
// yields the year alone and a leading "x" yields nothing. Extra spaces and trailing text do no
// harm. Parts are not checked against the calendar: a year too large for 32 bits is held at
// INT32_MAX, and month 300 keeps its low byte, 44.
TEST(PlateResultResponse, TimeString) {
    const struct {
        const char* text;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"2020-01-02 03:04:05", 2020, 1, 2, 3, 4, 5},
        {"2020-01-02", 2020, 1, 2, 0, 0, 0},
        {"2020-01-02 03", 2020, 1, 2, 3, 0, 0},
        {"2020/01/02", 2020, 0, 0, 0, 0, 0},
        {"x2020-01-02", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"2021-12-31  23:59:58 tail", 2021, 12, 31, 23, 59, 58},
        {"99999999999-300-1", INT32_MAX, 300 & 0xFF, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = ParsePlate(Push("", std::string("\"timeString\":\"") + c.text + "\""));
        EXPECT_EQ(p.record.year, c.year);
        EXPECT_EQ(p.record.month, c.month);
        EXPECT_EQ(p.record.day, c.day);
        EXPECT_EQ(p.record.hour, c.hour);
        EXPECT_EQ(p.record.min, c.minute);
        EXPECT_EQ(p.record.sec, c.second);
    }
}

TEST(PlateResultResponse, MembersAtTheWrongLevelOrOfTheWrongTypeAreAbsent) {
    // "id" inside PlateResult is not the record id.
    EXPECT_EQ(ParsePlate(Push("\"id\":5")).record.uId, 0);
    // Without "PlateResult" the top-level members still count.
    Parsed p = ParsePlate("{\"cmd\":\"ivs_result\",\"id\":9,\"timeString\":\"2020-01-02\"}");
    EXPECT_EQ(p.record.uId, 9);
    EXPECT_EQ(p.record.year, 2020);
    // uId and year are nonzero here, so this passes only while both sit beyond the first 80 bytes,
    // the part that "PlateResult" fills.
    EXPECT_TRUE(AllZero(&p.record, 80));
    // A "PlateResult" that is not an object, nested levels that are not objects.
    Parsed n = ParsePlate("{\"PlateResult\":[1,2],\"id\":1}");
    EXPECT_TRUE(AllZero(&n.record, 80));
    Parsed q = ParsePlate(
        Push("\"location\":{\"RECT\":[1]},\"timeStamp\":{\"Timeval\":5},\"car_brand\":\"x\""));
    EXPECT_TRUE(AllZero(&q.record, sizeof(q.record)));
    Parsed r = ParsePlate(Push("\"location\":{\"left\":3}"));
    // The coordinates are looked up under "RECT" only; "left" directly under "location" is
    // ignored.
    EXPECT_EQ(r.record.rcLocation.left, 0);
    // Root that is not an object.
    Parsed s = ParsePlate("[1,2,3]");
    EXPECT_TRUE(AllZero(&s.record, sizeof(s.record)));
}

TEST(PlateResultResponse, ImageSizesKeepTheirValueWhenAbsentOrUnfit) {
    ZR_PlateResult record;
    std::memset(&record, 0, sizeof(record));
    // Nonzero start values are needed to tell a size left alone from one overwritten with 0. This
    // matters for 4294967296, which is 2^32 and whose low 32 bits are all zero.
    int full = 11, clip = 22;
    Json::Value push = Parse("{\"fullImgSize\":\"5\",\"clipImgSize\":4294967296}");
    CommondAnalysis::ParsePlateResultResponse(push, record, full, clip);
    EXPECT_EQ(full, 11);
    EXPECT_EQ(clip, 22);
    push = Parse("{\"fullImgSize\":-5,\"clipImgSize\":0}");
    CommondAnalysis::ParsePlateResultResponse(push, record, full, clip);
    // Zero and negative sizes are stored as sent, so neither is treated as absent.
    EXPECT_EQ(full, -5);
    EXPECT_EQ(clip, 0);
}

TEST(ResultJson, MalformedTextNeverThrows) {
    // JsonCpp throws once nesting passes its stack limit, 1000 by default. 5000 brackets go well
    // past that, and the parser has to answer false instead of letting the exception out.
    const std::string deep(5000, '[');
    // The last case needs its explicit length of 8, because building the string from a plain
    // literal would stop at the embedded NUL.
    const std::string cases[] = {"",         "{",  "{\"a\":}",
                                 "not json", deep, std::string("{\"a\"\0:1}", 8)};
    for (const std::string& text : cases) {
        Json::Value root;
        EXPECT_FALSE(ParseResultJson(text.data(), text.data() + text.size(), root))
            << text.substr(0, 20);
    }
    Json::Value root;
    // A null pair is an empty range and has to fail like the empty string.
    EXPECT_FALSE(ParseResultJson(nullptr, nullptr, root));
}

namespace {

// The record comes back even when parsing fails, so a test can check that it stayed zero; ok is
// optional for tests that look at the fields alone.
ZR_RoadSiteResult ParseRoad(std::string text, bool* ok = nullptr) {
    ZR_RoadSiteResult record;
    std::memset(&record, 0, sizeof(record));
    bool result = CommondAnalysis::ParseRoadSiteResultResponse(text, record);
    if (ok != nullptr)
        *ok = result;
    return record;
}

// Berth i gets id i + 1, state i % 2 and license "P" plus i. Ids start at 1 so that an id of 0 can
// only mean an entry that was not filled.
std::string Berths(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ",";
        s += "{\"id\":" + std::to_string(i + 1) + ",\"berthState\":" + std::to_string(i % 2) +
             ",\"license\":\"P" + std::to_string(i) + "\"}";
    }
    return s + "]";
}

}  // namespace

// The push sends nonzero fake_plate and car_brand values on purpose, so the zeros expected for
// them show they are ignored, not merely absent.
TEST(RoadSiteResultResponse, FillsRecordAndBerths) {
    bool ok = false;
    ZR_RoadSiteResult r = ParseRoad(
        "{\"cmd\":\"roadsite_result\",\"id\":77,\"timeString\":\"2021-05-06 07:08:09\","
        "\"PlateResult\":{\"license\":\"B54321\",\"colorValue\":\"yellow\",\"colorType\":2,"
        "\"triggerType\":8,"
        "\"fake_plate\":1,\"car_brand\":{\"brand\":5,\"type\":6,\"year\":2000},\"enable_encrypt\":"
        "1},"
        "\"berth_location\":{\"RECT\":{\"left\":1,\"top\":2,\"right\":3,\"bottom\":4}},"
        "\"berthState\":1,"
        "\"berthNumber\":12,\"berthName\":\"north\",\"photograph1Size\":100,\"photograph2Size\":"
        "200,"
        "\"photograph3Size\":300,\"clipImgSize\":40,\"berthUsed\":{\"status\":" +
            Berths(3) + "}}",
        &ok);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(r.plate.license, "B54321");
    EXPECT_STREQ(r.plate.color, "yellow");
    EXPECT_EQ(r.plate.nColor, 2);
    EXPECT_EQ(r.plate.uBitsTrigType, 8);
    EXPECT_EQ(r.plate.uId, 77);
    EXPECT_EQ(r.plate.year, 2021);
    EXPECT_EQ(r.plate.sec, 9);
    EXPECT_EQ(r.plate.is_encrypt, 1);
    // Not read for road-site results.
    EXPECT_EQ(r.plate.is_fake_plate, 0);
    EXPECT_EQ(r.plate.car_brand, 0);
    EXPECT_EQ(r.plate.car_type, 0);
    EXPECT_EQ(r.plate.car_year, 0);
    EXPECT_EQ(r.berthLocation.left, 1);
    EXPECT_EQ(r.berthLocation.bottom, 4);
    EXPECT_EQ(r.berthState, 1);
    EXPECT_EQ(r.berthNumber, 12);
    EXPECT_STREQ(r.berthName, "north");
    EXPECT_EQ(r.photograph1Size, 100);
    EXPECT_EQ(r.photograph2Size, 200);
    EXPECT_EQ(r.photograph3Size, 300);
    EXPECT_EQ(r.clipImgSize, 40);
    // Only the photograph sizes come from the JSON; the pointer keeps the null that ParseRoad's
    // memset gave it.
    EXPECT_EQ(r.photograph1, nullptr);
    EXPECT_EQ(r.berthUsedCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.berthUsed[i].id, i + 1);
        EXPECT_EQ(r.berthUsed[i].berthState, i % 2);
        EXPECT_EQ(std::string(r.berthUsed[i].license), "P" + std::to_string(i));
    }
    EXPECT_EQ(r.berthUsed[3].id, 0);
}

// The table holds 16 entries. A longer list is refused whole, not cut to the first 16, so a count
// of 0 can also mean too many berths.
TEST(RoadSiteResultResponse, BerthTable) {
    const struct {
        const char* name;
        std::string berthUsed;
        int count;
    } cases[] = {
        {"sixteen elements", "{\"status\":" + Berths(16) + "}", 16},
        {"seventeen elements fill none", "{\"status\":" + Berths(17) + "}", 0},
        {"status not an array", "{\"status\":{\"id\":1}}", 0},
        {"no status", "{}", 0},
        {"berthUsed not an object", "[1]", 0},
        {"empty array", "{\"status\":[]}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZR_RoadSiteResult r = ParseRoad("{\"berthUsed\":" + c.berthUsed + "}");
        EXPECT_EQ(r.berthUsedCount, c.count);
        if (c.count == 0) {
            EXPECT_EQ(r.berthUsed[0].id, 0);
        }
    }
    // Elements that are not objects, or members of the wrong type, leave the entry zero but count.
    ZR_RoadSiteResult r =
        ParseRoad("{\"berthUsed\":{\"status\":[5,{\"id\":\"1\",\"license\":3}]}}");
    EXPECT_EQ(r.berthUsedCount, 2);
    EXPECT_EQ(r.berthUsed[1].id, 0);
    EXPECT_EQ(r.berthUsed[1].license[0], 0);
}

// Here a 20-character license is cut as plain text and not decoded as base64, unlike in a plate
// push. Each text leaves one byte for the NUL, 15 of 16 for licenses and 31 for the berth name, so
// building a std::string from the bare pointer works.
TEST(RoadSiteResultResponse, TextsAreCut) {
    const std::string license20 = "ABCDEFGHIJKLMNOPQRST";
    const std::string name40(40, 'n');
    ZR_RoadSiteResult r =
        ParseRoad("{\"PlateResult\":{\"license\":\"" + license20 + "\"},\"berthName\":\"" + name40 +
                  "\",\"berthUsed\":{\"status\":[{\"license\":\"" + license20 + "\"}]}}");
    EXPECT_EQ(std::string(r.plate.license), license20.substr(0, 15));
    EXPECT_EQ(std::string(r.berthUsed[0].license), license20.substr(0, 15));
    EXPECT_EQ(std::string(r.berthName), name40.substr(0, 31));
}

TEST(RoadSiteResultResponse, TextThatDoesNotParse) {
    // Starts as true so that the false checked below must have been written by ParseRoad.
    bool ok = true;
    ZR_RoadSiteResult r = ParseRoad("{\"id\":", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.plate.uId, 0);
    ParseRoad(std::string(3000, '{'), &ok);
    EXPECT_FALSE(ok);
}
