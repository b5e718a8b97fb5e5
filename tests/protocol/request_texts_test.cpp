/*
 * Checks the JSON request texts that CommondAnalysis builds by parsing them back and looking at
 * member names, types and values. Read does the parsing and reports text that does not parse, but
 * still returns the root so the later checks run. The path test also searches the raw text,
 * because parsing would undo the escaping it wants to see.
 */
#include <gtest/gtest.h>

#include "protocol/commond_analysis.h"
#include "common/json_util.h"

namespace {

Json::Value Read(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(common::JsonParseExact(text.data(), text.size(), root)) << text;
    return root;
}

}  // namespace

TEST(RequestTexts, MembersAndTypes) {
    Json::Value v = Read(CommondAnalysis::GetEmsRequst());
    EXPECT_EQ(v.getMemberNames(), std::vector<std::string>({"cmd"}));
    EXPECT_EQ(v["cmd"].asString(), "get_ems");

    v = Read(CommondAnalysis::SetEncryptRequst("proof=", 4000000000u));
    EXPECT_EQ(v["cmd"].asString(), "enable_encrypt");
    EXPECT_EQ(v["encrypt_key"].asString(), "proof=");
    // 4000000000 is above INT32_MAX (2147483647), so a value squeezed through a signed int would
    // turn negative and fail here.
    ASSERT_TRUE(v["m_id"].isUInt());
    EXPECT_EQ(v["m_id"].asUInt(), 4000000000u);
    EXPECT_FALSE(v.isMember("id"));

    v = Read(CommondAnalysis::changeEncryptKeyRequst("p", "sealed"));
    // JsonCpp returns member names sorted, not in text order, so the expected list is
    // alphabetical. Comparing it whole also rules out extra members.
    EXPECT_EQ(v.getMemberNames(),
              std::vector<std::string>({"cmd", "encrypt_key", "new_encrypt_key"}));
    EXPECT_EQ(v["cmd"].asString(), "change_encrypt_key");
    EXPECT_EQ(v["new_encrypt_key"].asString(), "sealed");

    v = Read(CommondAnalysis::ResetEncryptKeyRequst("p", "sealed"));
    EXPECT_EQ(v.getMemberNames(),
              std::vector<std::string>({"cmd", "new_encrypt_key", "prime_key"}));
    EXPECT_EQ(v["prime_key"].asString(), "p");

    v = Read(CommondAnalysis::GetEncryptKeyRequst("prime"));
    EXPECT_EQ(v["cmd"].asString(), "get_encrypt_key");
    EXPECT_EQ(v["prime_key"].asString(), "prime");

    v = Read(CommondAnalysis::LoginAuthRequest("pf", 2));
    EXPECT_EQ(v.getMemberNames(),
              std::vector<std::string>({"authentication", "cmd", "encrypt_method", "id"}));
    ASSERT_TRUE(v["encrypt_method"].isInt());
    EXPECT_EQ(v["encrypt_method"].asInt(), 2);
    ASSERT_TRUE(v["id"].isString());
    EXPECT_EQ(v["id"].asString(), "132156");
}

TEST(RequestTexts, ImagePathKeepsItsBytes) {
    // A GB2312 path travels byte for byte, quotes escaped.
    const std::string path = "/mnt/\xC0\xB6\"x";
    std::string text = CommondAnalysis::GeneratGetImgByPathCmd(path.c_str());
    EXPECT_NE(text.find("/mnt/\xC0\xB6\\\"x"), std::string::npos) << text;
    Json::Value v = Read(text);
    EXPECT_EQ(v["cmd"].asString(), "get_image_by_path");
    EXPECT_EQ(v["id"].asString(), "132156");
    EXPECT_EQ(v["image_path"].asString(), path);
}
