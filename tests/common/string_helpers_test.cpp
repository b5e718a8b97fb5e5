/*
 * Checks helpers that split, trim, percent-encode and copy text, mostly through tables. The
 * splitters get a writable copy of each text, and marker values in spare slots or bytes reveal
 * writes beyond the given limit. The bounded copies are tried right at the size where the
 * terminating NUL still fits.
 */
#include "common/string_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SplitBuffer, Table) {
    // A value runs from a line's first '=' to the newline, and lines without '=' are skipped. The
    // result is true only when the number found equals the number expected: two values with three
    // expected give false and null the third slot, while two with one expected give false but
    // still store the first.
    struct Case {
        const char* text;
        int expected;
        bool result;
        std::vector<const char*> values;  // nullptr for a nulled entry
    } cases[] = {
        {"a=1\nb=2\n", 2, true, {"1", "2"}},
        {"a=1\nb=2\n", 3, false, {"1", "2", nullptr}},
        {"a=1\nb=2\n", 1, false, {"1"}},  // more values than expected
        {"x=1\r\n", 1, true, {"1\r"}},
        {"junk\nk=v", 1, true, {"v"}},
        {"OK\nk=YQ==\n", 1, true, {"YQ=="}},  // only the first '=' starts a value
        {"k=\n", 1, true, {""}},
        {"no values\n", 1, false, {nullptr}},
        {"", 0, true, {}},
    };
    for (const Case& c : cases) {
        std::string buf = c.text;
        // The marker differs from null and from a real pointer. One slot beyond the expected count
        // must keep it.
        std::vector<char*> values(static_cast<size_t>(c.expected) + 1, reinterpret_cast<char*>(1));
        EXPECT_EQ(common::SplitBuffer(&buf[0], values.data(), c.expected), c.result) << c.text;
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (c.values[i])
                EXPECT_STREQ(values[i], c.values[i]) << c.text << " #" << i;
            else
                EXPECT_EQ(values[i], nullptr) << c.text << " #" << i;
        }
        EXPECT_EQ(values[static_cast<size_t>(c.expected)], reinterpret_cast<char*>(1))
            << "written past the expected count: " << c.text;
    }
}

TEST(MySplit, Table) {
    struct Case {
        const char* text;
        char sep;
        std::vector<const char*> pieces;
    } cases[] = {
        {"115200:0:8:1", ':', {"115200", "0", "8", "1"}},
        {"a", ':', {"a"}},
        {"", ':', {""}},
        {"a;;b;", ';', {"a", "", "b", ""}},
    };
    for (const Case& c : cases) {
        std::string buf = c.text;
        char* pieces[8] = {};
        ASSERT_EQ(common::my_split(&buf[0], c.sep, pieces), static_cast<int>(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_STREQ(pieces[i], c.pieces[i]);
    }
    char* none[2];
    EXPECT_EQ(common::my_split(nullptr, ':', none), 0);
}

TEST(MySplit, NeverWritesPastCapacity) {
    std::string buf = "1:2:3:4:5";
    char* pieces[4] = {nullptr, nullptr, nullptr, reinterpret_cast<char*>(1)};
    // The return value can exceed the capacity, here 5 against 3, so a caller must limit its loop
    // by the capacity as well.
    EXPECT_EQ(common::my_split(&buf[0], ':', pieces, 3), 5);  // the true count
    EXPECT_STREQ(pieces[0], "1");
    EXPECT_STREQ(pieces[2], "3");
    EXPECT_EQ(pieces[3], reinterpret_cast<char*>(1));
}

TEST(StrRemoveAll, Table) {
    struct Case {
        const char* text;
        const char* piece;
        const char* out;
    } cases[] = {
        {"aabb", "ab", ""},  {"a\r\nb\r\n", "\r\n", "ab"}, {"abc", "", "abc"},
        {"abc", "x", "abc"}, {"xxabcxx", "x", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::strRemoveAll(c.text, c.piece), c.out) << c.text;
}

TEST(Escape, Table) {
    struct Case {
        std::string in;
        int length;
        const char* out;
    } cases[] = {
        {"a b/\xc3\xbc", 0, "a%20b%2F%C3%BC"},
        {"AZaz09-._~", 0, "AZaz09-._~"},
        {"{\"k\":1}", 0, "%7B%22k%22%3A1%7D"},
        {std::string("a\0b", 3), 3, "a%00b"},
        {"abcdef", 2, "ab"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // Length 0 means that the text ends at its NUL; any other length counts bytes, so an inner
        // NUL becomes %00. The caller releases the result with free.
        char* r = common::local_easy_escape(c.in.data(), c.length);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.out);
        free(r);
    }
    std::string all(255, 'x');
    // Starts at 1 because a NUL would end the text when the length is 0.
    for (int i = 1; i < 256; ++i)
        all[static_cast<size_t>(i - 1)] = static_cast<char>(i);
    char* r = common::local_easy_escape(all.c_str(), 0);
    ASSERT_NE(r, nullptr);
    // 26 + 26 letters, 10 digits and 4 marks make 66. Each takes 1 character instead of 3, so the
    // total is 765 - 132 = 633.
    EXPECT_EQ(strlen(r), 255u * 3 - 66u * 2);  // 66 unreserved bytes stay single
    free(r);
    for (int c = 0; c < 256; ++c) {
        bool want = isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        EXPECT_EQ(common::local_isunreserved(static_cast<unsigned char>(c)), want) << c;
    }
}

TEST(BoundedCopies, StrcpyAndStrcat) {
    char dst[16] = "keep";
    // The size includes the NUL: seven characters need 8. A refused copy leaves the old text in
    // place.
    EXPECT_EQ(strcpy_s(dst, 7, "1234567"), -1);
    EXPECT_STREQ(dst, "keep");
    EXPECT_EQ(strcpy_s(dst, 8, "1234567"), 0);
    EXPECT_STREQ(dst, "1234567");

    char cat[8] = "abc";
    EXPECT_EQ(strcat_s(cat, 8, "defgh"), -1);  // 8 + NUL does not fit
    EXPECT_STREQ(cat, "abc");
    EXPECT_EQ(strcat_s(cat, 8, "defg"), 0);  // exactly fits
    EXPECT_STREQ(cat, "abcdefg");
    EXPECT_EQ(strcat_s(cat, 8, "h"), -1);
    EXPECT_STREQ(cat, "abcdefg");
    // Size 0 has no room even for the NUL of an empty string.
    EXPECT_EQ(strcpy_s(dst, 0, ""), -1);
}

TEST(BoundedCopies, Sprintf) {
    char buf[16];
    memset(buf, 'z', sizeof buf);
    // Returns the untruncated length, 9 for "12-abcdef", while only 7 characters and the NUL are
    // stored. The 'z' at index 8 must survive.
    EXPECT_EQ(sprintf_s(buf, 8, "%d-%s", 12, "abcdef"), 9);
    EXPECT_STREQ(buf, "12-abcd");
    EXPECT_EQ(buf[8], 'z');
}

}  // namespace
