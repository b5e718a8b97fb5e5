#include "session/lpr_device/config/base64_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/base64.h"

namespace {

using kxsdk::session::base64_to_gb2312;
using kxsdk::session::gb2312_to_base64;

TEST(Base64Text, ToGb2312IntoAField) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    const std::string utf8 =
        "\xe4\xba\xac"
        "A1";
    EXPECT_EQ(base64_to_gb2312(kx_encrypt::base64_encode(utf8).c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out,
                 "\xbe\xa9"
                 "A1");
    for (size_t i = 5; i < sizeof out; ++i)
        EXPECT_EQ(out[i], '\0') << i;

    // At most size-1 bytes, never half a character.
    const std::string long_utf8 = std::string(14, 'a') + "\xe4\xba\xac";
    EXPECT_EQ(base64_to_gb2312(kx_encrypt::base64_encode(long_utf8).c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), std::string(14, 'a'));

    // Nothing converts: the field stays.
    std::strcpy(out, "keep");
    EXPECT_EQ(base64_to_gb2312("", out, sizeof out), 0);
    EXPECT_EQ(base64_to_gb2312("!!!!", out, sizeof out), 0);
    EXPECT_EQ(base64_to_gb2312(kx_encrypt::base64_encode("\xff\xfe").c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(base64_to_gb2312(nullptr, out, sizeof out), -1);
    EXPECT_EQ(base64_to_gb2312("QQ==", nullptr, 4), -1);
    EXPECT_EQ(base64_to_gb2312("QQ==", out, 0), -1);
}

TEST(Base64Text, FromGb2312IntoAField) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(gb2312_to_base64("\xbe\xa9", out, sizeof out), 0);
    EXPECT_STREQ(out, "5Lqs");
    EXPECT_EQ(gb2312_to_base64("ABCDEFGH", out, sizeof out), 0);  // 12 characters, room for 7
    EXPECT_STREQ(out, "QUJDREV");
    EXPECT_EQ(gb2312_to_base64("", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(gb2312_to_base64("\xff\xff", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

}  // namespace
