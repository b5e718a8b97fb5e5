/*
 * Tests the base64 and GB2312/UTF-8 conversion functions with tables of inputs and exact outputs,
 * then with round trips. Both families return malloc'ed text, which Owned releases even when an
 * ASSERT leaves the test early. They report bad input differently: base64_decode returns an empty
 * string with length 0, while the charset functions return null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/base64.h"
#include "crypto/charset.h"

namespace {

// Owns a malloc'ed result.
struct Owned {
    explicit Owned(char* p) : p(p) {}
    // free accepts null, so a failed conversion needs no special case. Give each pointer to one
    // Owned only, since every destructor frees its p.
    ~Owned() { free(p); }
    char* p;
};

std::string Encode(const std::string& bytes) {
    Owned r(kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size())));
    EXPECT_NE(r.p, nullptr);
    // An EXPECT does not stop the helper, so a null result is replaced here instead of being built
    // into a std::string.
    return r.p ? r.p : "<null>";
}

TEST(Base64, EncodeTable) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
        {"\xfb\xef\xbe", "++++"},
    };
    // The bytes fb ef be split into four 6-bit groups of 62, each written as '+'. The entry with a
    // leading zero byte needs its explicit length, or the string would be empty.
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.in), c.out) << c.in;
}

TEST(Base64, NegativeLengthGivesEmptyText) {
    Owned r(kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>("abc"), -3));
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "");
}

TEST(Base64, DecodeTable) {
    struct Case {
        const char* in;
        std::string out;  // empty with length 0 means rejected
    } cases[] = {
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YQ==YWI=", "aab"},
        {"YQ=x", "a"},  // '=' third ends the quartet whatever follows
        {"YWI=YWJj", "ababc"},
        {"AP/+", std::string("\0\xff\xfe", 3)},
        {"", ""},
        {"YWJj\n", ""},  // line break is invalid
        {"YWJ", ""},     // cut short
        {"YW Jj", ""},
        {"=WJj", ""},
        {"Y=Jj", ""},
        {"YWJj\xc3\xa9xx", ""},
        {"YWJjYQ", ""},  // a bad last quartet voids everything
    };
    for (const Case& c : cases) {
        // The odd start value shows that base64_decode sets len even when it rejects the text.
        int len = -7;
        Owned r(kx_encrypt::base64_decode(c.in, &len));
        ASSERT_NE(r.p, nullptr) << c.in;
        EXPECT_EQ(len, static_cast<int>(c.out.size())) << c.in;
        EXPECT_EQ(std::string(r.p, static_cast<size_t>(len > 0 ? len : 0)), c.out) << c.in;
        EXPECT_EQ(r.p[len > 0 ? len : 0], '\0') << c.in;
    }
}

TEST(Base64, RoundTripEveryByteAndLength) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // 37 leaves remainder 1 when divided by 3, so the lengths 0, 37 and 74 go through all three
    // padding cases. For 37 bytes the text has 39 / 3 * 4 = 52 characters.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::string in = all.substr(0, n);
        std::string text = Encode(in);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        int len = 0;
        Owned r(kx_encrypt::base64_decode(text.c_str(), &len));
        ASSERT_EQ(len, static_cast<int>(n));
        EXPECT_EQ(std::string(r.p, n), in);
    }
}

// "中文" in GB2312 and in UTF-8.
const char kGbZhongWen[] = "\xd6\xd0\xce\xc4";
const char kUtfZhongWen[] = "\xe4\xb8\xad\xe6\x96\x87";

TEST(Charset, ConvertsBothWays) {
    struct Case {
        std::string gb;
        std::string utf;
    } cases[] = {
        {kGbZhongWen, kUtfZhongWen},
        {std::string("A") + kGbZhongWen + "1", std::string("A") + kUtfZhongWen + "1"},
        {"plain ascii", "plain ascii"},
    };
    for (const Case& c : cases) {
        std::string gb = c.gb;
        Owned u(kx_encrypt::gb2312_to_utf8(&gb[0]));
        ASSERT_NE(u.p, nullptr);
        EXPECT_EQ(u.p, c.utf);
        std::string utf = c.utf;
        Owned g(kx_encrypt::utf8_to_gb2312(&utf[0]));
        ASSERT_NE(g.p, nullptr);
        EXPECT_EQ(g.p, c.gb);
    }
}

TEST(Charset, EveryValidLengthConverts) {
    // Up to 200 two-byte characters: the output room grows with the input.
    for (int count : {1, 9, 10, 11, 64, 200}) {
        std::string gb;
        for (int i = 0; i < count; ++i)
            gb += kGbZhongWen;
        Owned u(kx_encrypt::gb2312_to_utf8(&gb[0]));
        ASSERT_NE(u.p, nullptr) << count;
        // Each repetition holds two characters, 4 bytes in GB2312 and 6 in UTF-8, so 200
        // repetitions turn 800 bytes into 1200.
        EXPECT_EQ(strlen(u.p), static_cast<size_t>(count) * 6);
        Owned back(kx_encrypt::utf8_to_gb2312(u.p));
        ASSERT_NE(back.p, nullptr);
        EXPECT_EQ(back.p, gb);
    }
}

TEST(Charset, FailuresGiveNull) {
    // Empty text gives null just as bad input does, so a caller cannot tell the two apart by the
    // result.
    char empty[] = "";
    EXPECT_EQ(kx_encrypt::gb2312_to_utf8(empty), nullptr);
    EXPECT_EQ(kx_encrypt::utf8_to_gb2312(empty), nullptr);
    EXPECT_EQ(kx_encrypt::gb2312_to_utf8(nullptr), nullptr);
    char bad_gb[] = "\xd6";  // cut-short two-byte character
    EXPECT_EQ(kx_encrypt::gb2312_to_utf8(bad_gb), nullptr);
    char bad_utf[] = "\xe4\xb8";
    EXPECT_EQ(kx_encrypt::utf8_to_gb2312(bad_utf), nullptr);
    char no_gb[] = "\xf0\x9f\x98\x80";  // an emoji has no GB2312 form
    EXPECT_EQ(kx_encrypt::utf8_to_gb2312(no_gb), nullptr);
}

TEST(Charset, CodeConvertReportsFullOutput) {
    char out[8];
    // Six bytes of room hold the two characters exactly, with no space for a terminator, so out is
    // read by length. One byte less gives -1.
    EXPECT_EQ(kx_encrypt::code_convert("GB2312", "UTF-8", kGbZhongWen, 4, out, 6), 1);
    EXPECT_EQ(std::string(out, 6), kUtfZhongWen);
    EXPECT_EQ(kx_encrypt::code_convert("GB2312", "UTF-8", kGbZhongWen, 4, out, 5), -1);
    EXPECT_EQ(kx_encrypt::code_convert("NO-SUCH-SET", "UTF-8", "a", 1, out, 8), -1);
}

}  // namespace
