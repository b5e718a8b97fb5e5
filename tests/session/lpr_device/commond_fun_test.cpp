#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/lpr_device/commond_fun.h"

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

}  // namespace
