/*
 * Covers parsing, typed lookup and writing of JSON. Text goes in through JsonParse, which
 * tolerates trailing bytes, or JsonParseExact, which does not; members are then read by getters
 * that report failure or by variants that return a fallback. Writer output is compared with
 * literal bytes, with a second parse, or with jsoncpp's own writers.
 */
#include "common/json_util.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. A failed
// parse therefore marks the test as failed, but the caller goes on with whatever v holds.
Json::Value Parsed(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(common::JsonParse(text, v)) << text;
    return v;
}

TEST(JsonParse, StopsAtFirstNulAndAllowsTrailingBytes) {
    // The explicit length keeps what stands behind the NUL: 7 bytes of JSON, the NUL, 2 high bytes
    // and 12 characters make 22. Without it the string would end at the NUL.
    std::string text = std::string("{\"a\":1}\0\xff\xd8 image bytes", 22);
    Json::Value v;
    ASSERT_TRUE(common::JsonParse(text.data(), text.size(), v));
    EXPECT_EQ(common::JsonIntOr(v, "a", 0), 1);
    // The length is an upper bound: 100 passes the end of the literal, and its NUL ends the text
    // first.
    ASSERT_TRUE(common::JsonParse("{\"a\":2} trailing", 100, v));
    EXPECT_EQ(common::JsonIntOr(v, "a", 0), 2);
    // The exact form refuses a second word after the value but accepts a final newline, which the
    // compact and styled writers both append.
    EXPECT_FALSE(common::JsonParseExact("{\"a\":2} trailing", 100, v));
    EXPECT_TRUE(common::JsonParseExact("{\"a\":2}\n", 100, v));
    // Only `length` bytes are read, even without a NUL.
    EXPECT_FALSE(common::JsonParse("{\"a\":2}", 3, v));
}

TEST(JsonParse, RejectsWithoutThrowing) {
    const char* bad[] = {"", "{", "{\"a\":}", "nonsense", "{\"a\" 1}", "\x01"};
    for (const char* t : bad) {
        Json::Value v;
        EXPECT_FALSE(common::JsonParse(t, 1000, v)) << t;
    }
    std::string deep(5000, '[');  // deeper than the reader's stack limit
    Json::Value v;
    // jsoncpp's reader throws when nesting passes its limit, so the helper has to turn that into a
    // false result. The nested macros check both halves at once.
    EXPECT_NO_THROW(EXPECT_FALSE(common::JsonParse(deep, v)));
    EXPECT_FALSE(common::JsonParse(nullptr, 10, v));
}

// A thread keeps its readers from one parse to the next: nothing of an earlier
// parse, failed or thrown out of, shows in a later one, on any thread.
TEST(JsonParse, EveryParseStartsAfresh) {
    // Three parses that must fail come before the two that must succeed, so a leftover error, open
    // array or member would spoil a good result. The lambda returns a bool, which lets a thread
    // report through its own flag, and the salt differs per thread so that a mixed-up result shows
    // as a wrong number.
    auto sequence = [](int salt) {
        const std::string deep(5000, '[');
        const std::string number = std::to_string(salt);
        for (int round = 0; round < 50; ++round) {
            Json::Value v;
            if (common::JsonParse(deep, v) || common::JsonParse("{\"a\":[1,2", 100, v) ||
                common::JsonParseExact("{\"a\":1} 2", 100, v))
                return false;
            // A comment and stray text may follow the value here. Member a must be gone although
            // the parse just before had read it into the same v.
            if (!common::JsonParse("{\"b\":" + number + "} /* c */ x", v) || v.isMember("a") ||
                common::JsonIntOr(v, "b", -1) != salt)
                return false;
            const std::string array = "[" + number + "]";
            if (!common::JsonParseExact(array.c_str(), 100, v) || !v.isArray() || v.size() != 1 ||
                v[0].asInt() != salt)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(sequence(7));
    // Each thread writes only its own element and the flags are read after the joins, so no lock
    // is needed. The index is captured by value because the loop goes on changing it.
    bool ok[4] = {false, false, false, false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { ok[i] = sequence(100 + i); });
    for (std::thread& t : threads)
        t.join();
    for (bool each : ok)
        EXPECT_TRUE(each);
}

TEST(JsonGet, TypeAndRangeChecks) {
    Json::Value v = Parsed(R"({"i":-5,"big":3000000000,"huge":1e20,"neg":-1,"s":"txt",
        "b":true,"o":{"x":1},"a":[1,2],"n":null,"d":2.5,"whole":7.0,"max":4294967295})");
    // An int must fit its range and have no fraction: 3000000000 exceeds 2147483647 and 2.5 is
    // refused, while 7.0 counts as 7. Booleans and numeric lookups of strings are refused rather
    // than converted.
    struct IntCase {
        const char* name;
        bool ok;
        int value;
    } ints[] = {{"i", true, -5}, {"big", false, 0},  {"huge", false, 0},   {"s", false, 0},
                {"b", false, 0}, {"o", false, 0},    {"a", false, 0},      {"n", false, 0},
                {"d", false, 0}, {"whole", true, 7}, {"missing", false, 0}};
    for (const IntCase& c : ints) {
        // 99 is a marker: a failed get must leave the output as it was, while the fallback form
        // returns its own default, -7.
        int out = 99;
        EXPECT_EQ(common::JsonGetInt(v, c.name, out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.value : 99) << c.name;
        EXPECT_EQ(common::JsonIntOr(v, c.name, -7), c.ok ? c.value : -7) << c.name;
    }
    // The upper limit 4294967295 is accepted. A negative number is refused, not wrapped, so -1
    // does not come back as that same maximum.
    struct UCase {
        const char* name;
        bool ok;
        uint32_t value;
    } uints[] = {{"big", true, 3000000000u},
                 {"max", true, 4294967295u},
                 {"neg", false, 0},
                 {"huge", false, 0},
                 {"s", false, 0},
                 {"i", false, 0}};
    for (const UCase& c : uints) {
        uint32_t out = 1;
        EXPECT_EQ(common::JsonGetUInt32(v, c.name, out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.value : 1u) << c.name;
    }
    std::string s = "keep";
    EXPECT_TRUE(common::JsonGetString(v, "s", s));
    EXPECT_EQ(s, "txt");
    // The successful get above overwrote s, so it is set again before the failures are checked.
    s = "keep";
    EXPECT_FALSE(common::JsonGetString(v, "i", s));
    EXPECT_FALSE(common::JsonGetString(v, "o", s));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(common::JsonStringOr(v, "a", "dflt"), "dflt");
    bool b = false;
    EXPECT_TRUE(common::JsonGetBool(v, "b", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(common::JsonGetBool(v, "i", b));
    EXPECT_FALSE(common::JsonBoolOr(v, "s", false));
    // These lookups return a pointer that is null when the member has another kind, so callers
    // must test it before use.
    EXPECT_NE(common::JsonGetObject(v, "o"), nullptr);
    EXPECT_EQ(common::JsonGetObject(v, "a"), nullptr);
    EXPECT_NE(common::JsonGetArray(v, "a"), nullptr);
    EXPECT_EQ(common::JsonGetArray(v, "o"), nullptr);
    EXPECT_EQ(common::JsonUInt32Or(v, "neg", 5u), 5u);
}

TEST(JsonGet, NonObjectsNeverThrow) {
    // jsoncpp itself throws when a member is looked up by name in an array or a number, so the
    // helpers have to check the kind of the root first. A null name must also end in a null
    // pointer.
    const char* roots[] = {"[1,2]", "\"text\"", "12", "null", "true"};
    for (const char* t : roots) {
        Json::Value v = Parsed(t);
        int i = 0;
        std::string s;
        EXPECT_NO_THROW({
            EXPECT_FALSE(common::JsonGetInt(v, "a", i));
            EXPECT_FALSE(common::JsonGetString(v, "a", s));
            EXPECT_EQ(common::JsonMember(v, "a"), nullptr);
            EXPECT_EQ(common::JsonGetObject(v, "a"), nullptr);
            EXPECT_EQ(common::JsonMember(v, nullptr), nullptr);
        }) << t;
    }
    int i = 0;
    // This one converts the value itself, not a member of it.
    EXPECT_TRUE(common::JsonAsInt(Parsed("12"), i));
    EXPECT_EQ(i, 12);
}

TEST(JsonWrite, RawBytesSurvive) {
    // GB2312 "中文" and bytes that are no valid UTF-8 at all.
    const std::string gb = "\xd6\xd0\xce\xc4";
    const std::string raw = std::string("\x80\xff\xfe\x7f", 4);
    Json::Value v;
    v["name"] = gb;
    v["uuid"] = raw;
    EXPECT_EQ(common::JsonWriteCompact(v), "{\"name\":\"" + gb + "\",\"uuid\":\"" + raw + "\"}\n");
    EXPECT_EQ(common::JsonWriteStyled(v),
              "{\n   \"name\" : \"" + gb + "\",\n   \"uuid\" : \"" + raw + "\"\n}\n");
    // The way back matters too: the parser must accept the same bytes inside a string.
    Json::Value back;
    ASSERT_TRUE(common::JsonParse(common::JsonWriteCompact(v), back));
    EXPECT_EQ(common::JsonStringOr(back, "name", ""), gb);
    EXPECT_EQ(common::JsonStringOr(back, "uuid", ""), raw);
}

TEST(JsonWrite, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a/b", "\"a/b\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"\x20~\x7f", "\"\x20~\x7f\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::JsonQuote(c.in.data(), c.in.data() + c.in.size()), c.out);
        Json::Value v(c.in);
        EXPECT_EQ(common::JsonWriteCompact(v), c.out + "\n");
    }
}

// On ASCII text the project writer lays out exactly as the stock writers do.
TEST(JsonWrite, MatchesStockLayoutOnAscii) {
    // The set includes short arrays that stay on one line and arrays that are long or hold filled
    // containers, which the styled layout spreads over several lines. Empty containers and bare
    // scalars are roots as well.
    const char* docs[] = {
        R"({"cmd":"ivs_result","id":132,"body":{"a":[1,2,3],"b":{},"c":[],"d":null}})",
        R"({"z":1,"a":-2,"m":true,"f":2.5,"u":4294967295,"s":"x y"})",
        R"([1,"two",[3,4],{"five":5},[]])",
        R"({"list":[{"index":0,"status":1},{"index":1,"status":0}],"type":"set"})",
        R"({"long":["aaaaaaaaaaaaaaaaaaaa","bbbbbbbbbbbbbbbbbbbb","cccccccccccccccccccc","dddd"]})",
        R"({"many":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]})",
        R"({"nested":[[1,2],[3]],"deep":{"x":{"y":{"z":[{}]}}}})",
        R"("just text")",
        R"(42)",
        R"({})",
        R"([])",
    };
    for (const char* d : docs) {
        Json::Value v = Parsed(d);
        Json::StyledWriter styled;
        Json::FastWriter fast;
        EXPECT_EQ(common::JsonWriteStyled(v), styled.write(v)) << d;
        EXPECT_EQ(common::JsonWriteCompact(v), fast.write(v)) << d;
    }
}

TEST(JsonWrite, CompactSortsMembers) {
    Json::Value v;
    // Members are set in the reverse of the expected order at both levels, because jsoncpp keeps
    // object members sorted by name: plates precedes type, and index precedes status.
    v["type"] = "set_special_plates";
    v["plates"][0]["status"] = 1;
    v["plates"][0]["index"] = 0;
    EXPECT_EQ(common::JsonWriteCompact(v),
              "{\"plates\":[{\"index\":0,\"status\":1}],\"type\":\"set_special_plates\"}\n");
}

}  // namespace
