#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/lpr_device/commond_fun.h"
#include "support/fake_cloud.h"

namespace {

struct UrlCase {
    const char* url;
    const char* user;      // expected user (the initial value when unchanged)
    const char* password;  // expected password
};

TEST(ParseUrl, TakesCredentialsOnlyFromAWellFormedPair) {
    const UrlCase cases[] = {
        {"rtsp://admin:secret@10.1.2.3:8557/h264", "admin", "secret"},
        {"rtsp://admin:se:cret@10.1.2.3/h264", "admin", "se:cret"},
        {"rtsp://admin:secret@x@10.1.2.3/h264", "admin", "secret"},  // first '@' counts
        {"rtsp://10.1.2.3:8557/h264", "u0", "p0"},                   // no '@'
        {"rtsp://@10.1.2.3/h264", "u0", "p0"},                       // '@' first
        {"rtsp://admin:@10.1.2.3/h264", "u0", "p0"},                 // ':' last before '@'
        {"rtsp://:secret@10.1.2.3/h264", "u0", "p0"},                // ':' first
        {"rtsp://admin@10.1.2.3/h264", "u0", "p0"},                  // user only
        {"http://admin:secret@10.1.2.3/h264", "u0", "p0"},           // other scheme
        {"rtsp:/", "u0", "p0"},
        {"", "u0", "p0"},
    };
    for (const auto& c : cases) {
        std::string user = "u0", password = "p0";
        CommondFun::ParseUrl(c.url, user, password);
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

TEST(RtspHost, IsTheAuthorityWithoutCredentialsAndPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://10.1.2.3:8557/h264", "10.1.2.3"},
        {"rtsp://10.1.2.3/h264", "10.1.2.3"},
        {"rtsp://10.1.2.3", "10.1.2.3"},
        {"rtsp://a:b@10.1.2.3:554/x/y", "10.1.2.3"},
        {"rtsp://110.1.2.3:554/h264", "110.1.2.3"},
        {"rtsp://10.1.2.30:554/h264", "10.1.2.30"},
        {"http://10.1.2.3/h264", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommondFun::RtspHost(c.first), c.second) << c.first;
}

TEST(ParseYeltReply, AcceptsOnlyDottedAddressAndPort) {
    struct Case {
        const char* body;
        bool ok;
        const char* address;
        unsigned short port;
    };
    const Case cases[] = {
        {"203.0.113.9:18557", true, "203.0.113.9", 18557},
        {"1.2.3.4:1", true, "1.2.3.4", 1},
        {"1.2.3.4:65535", true, "1.2.3.4", 65535},
        {"1.2.3.4:65536", false, "", 0},
        {"1.2.3.4:0", false, "", 0},
        {"1.2.3.4:", false, "", 0},
        {":80", false, "", 0},
        {"1.2.3.4", false, "", 0},
        {"1.2.3.4:80\n", false, "", 0},
        {"1.2.3.4:+80", false, "", 0},
        {"1.2.3.4:-80", false, "", 0},
        {"1.2.3.4:8x", false, "", 0},
        {"1.2.3.4:000000080", false, "", 0},
        {"1.2.3:80", false, "", 0},
        {"1.2.3.256:80", false, "", 0},
        {"host.example:80", false, "", 0},
        {" 1.2.3.4:80", false, "", 0},
        {"1.2.3.4:80:90", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        char address[32];
        memset(address, 0, sizeof(address));
        unsigned short port = 0;
        EXPECT_EQ(CommondFun::ParseYeltReply(c.body, address, sizeof(address), &port), c.ok)
            << c.body;
        EXPECT_STREQ(address, c.address) << c.body;
        EXPECT_EQ(port, c.port) << c.body;
    }
}

TEST(ParseYeltReply, RefusesNulBytesInTheAddress) {
    char address[32] = "keep";
    unsigned short port = 7;
    const std::string bodies[] = {std::string("1.2.3.4\0\0\0:65535", 16),
                                  std::string("1.2.3.4\0:80", 10),
                                  std::string("\0"
                                              "1.2.3.4:80",
                                              11)};
    for (const std::string& body : bodies) {
        EXPECT_FALSE(CommondFun::ParseYeltReply(body, address, sizeof(address), &port));
        EXPECT_STREQ(address, "keep");
        EXPECT_EQ(port, 7);
    }
}

TEST(ParseYeltReply, RefusesAnAddressThatDoesNotFitItsBuffer) {
    char address[8] = "keep";
    unsigned short port = 7;
    EXPECT_FALSE(CommondFun::ParseYeltReply("10.10.10.10:80", address, sizeof(address), &port));
    EXPECT_STREQ(address, "keep");
    EXPECT_EQ(port, 7);
    char fits[12];
    EXPECT_TRUE(CommondFun::ParseYeltReply("10.10.10.10:80", fits, sizeof(fits), &port));
    EXPECT_STREQ(fits, "10.10.10.10");
}

TEST(BuildYeltPath, EscapesTheSerialAndRefusesOneTooLong) {
    std::string path;
    ASSERT_TRUE(CommondFun::BuildYeltPath("KX-0012ab_~.", 8131, path));
    EXPECT_EQ(path, "/yelt?sn=KX-0012ab_~.&port=8131");
    ASSERT_TRUE(CommondFun::BuildYeltPath("a&port=1 #", 80, path));
    EXPECT_EQ(path, "/yelt?sn=a%26port%3D1%20%23&port=80");
    // 63 characters fit the path buffer, 64 do not.
    const std::string sn43(43, 'S');
    ASSERT_TRUE(CommondFun::BuildYeltPath(sn43.c_str(), 65535, path));
    EXPECT_EQ(path.size(), 63u);
    path = "unchanged";
    EXPECT_FALSE(CommondFun::BuildYeltPath((sn43 + "S").c_str(), 65535, path));
    EXPECT_FALSE(CommondFun::BuildYeltPath(
        "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1\xf0", 1, path));
    EXPECT_EQ(path, "unchanged");
    EXPECT_FALSE(CommondFun::BuildYeltPath("", 1, path));
    EXPECT_FALSE(CommondFun::BuildYeltPath(nullptr, 1, path));
}

TEST(GetNetworkByYELT, RefusesMissingArgumentsWithoutARequest) {
    char address[32] = "keep";
    unsigned short port = 9;
    EXPECT_EQ(CommondFun::GetNetworkByYELT(nullptr, 800, "SN", 80, address, &port), -1);
    EXPECT_EQ(CommondFun::GetNetworkByYELT("127.0.0.1", 0, "SN", 80, address, &port), -1);
    EXPECT_EQ(CommondFun::GetNetworkByYELT("127.0.0.1", 800, nullptr, 80, address, &port), -1);
    EXPECT_EQ(CommondFun::GetNetworkByYELT("127.0.0.1", 800, "SN", 80, nullptr, &port), -1);
    EXPECT_EQ(CommondFun::GetNetworkByYELT("127.0.0.1", 800, "SN", 80, address, nullptr), -1);
    EXPECT_STREQ(address, "keep");
    EXPECT_EQ(port, 9);
}

TEST(GetNetworkByYELT, AsksTheCloudOverPlainHttp) {
    kxtest::FakeCloud cloud("127.0.0.58");
    ASSERT_TRUE(cloud.Start());
    cloud.Map("SN9", 8557, "203.0.113.9:18557");
    cloud.Map("SN9", 80, ":80");
    cloud.Map("SN9", 81, "203.0.113.9:");
    cloud.Map("SN9", 82, "203.0.113.9:82", 500);
    char address[32] = {0};
    unsigned short port = 0;
    ASSERT_EQ(CommondFun::GetNetworkByYELT("127.0.0.58", cloud.port(), "SN9", 8557, address, &port),
              0);
    EXPECT_STREQ(address, "203.0.113.9");
    EXPECT_EQ(port, 18557);
    ASSERT_EQ(cloud.Requests().size(), 1u);
    EXPECT_EQ(cloud.Requests()[0].method, "GET");
    EXPECT_EQ(cloud.Requests()[0].target, "/yelt?sn=SN9&port=8557");
    for (unsigned short p : {80, 81, 82, 404}) {
        char a[32] = "keep";
        unsigned short q = 7;
        EXPECT_EQ(CommondFun::GetNetworkByYELT("127.0.0.58", cloud.port(), "SN9", p, a, &q), -1)
            << p;
        EXPECT_STREQ(a, "keep");
        EXPECT_EQ(q, 7);
    }
}

}  // namespace
