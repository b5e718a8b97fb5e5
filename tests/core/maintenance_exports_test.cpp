// kx-test: one-at-a-time
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "crypto/base64.h"
#include "support/export_fixture.h"
#include "support/temp_file.h"
#include "support/wait_until.h"

namespace {

using kxtest::HttpReply;
using kxtest::WaitUntil;

const char kAddress[] = "127.0.0.178";

HttpReply Reply(const std::string& body, int status = 200) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::string Base64(const std::string& text) {
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<int>(text.size()));
    std::string out = encoded ? encoded : "";
    free(encoded);
    return out;
}

class MaintenanceExports : public kxtest::ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        if (HasFatalFailure())
            return;
        camera_ = Camera(kAddress);
        ASSERT_TRUE(camera_);
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
    }
    void TearDown() override {
        if (handle_ != 0)
            KxLPRClient_Close(handle_);
        camera_.reset();
        ExportTest::TearDown();
    }
    size_t Sent(const std::string& target) {
        size_t n = 0;
        for (const auto& r : camera_->Requests())
            n += r.target == target;
        return n;
    }

    std::unique_ptr<kxtest::FakeCamera> camera_;
    long handle_ = 0;
};

TEST_F(MaintenanceExports, OemInfoNeedsRoomyBuffersAndNamesOneModel) {
    char identity[8], model[32];
    const size_t before = camera_->Requests().size();
    EXPECT_EQ(KxLPRClient_GetOEMInfo(handle_, identity, 7, model, 32), -1);
    EXPECT_EQ(KxLPRClient_GetOEMInfo(handle_, identity, 8, model, 31), -1);
    EXPECT_EQ(KxLPRClient_GetOEMInfo(handle_, nullptr, 8, model, 32), -1);
    EXPECT_EQ(camera_->Requests().size(), before);

    struct Case {
        const char* group;
        bool model;
    };
    const Case cases[] = {{"06.00.0b.04.05.06.07", true}, {"06.00.0c.04.05.06.07", false}};
    for (const auto& c : cases) {
        camera_->http().SetReply("/vb.htm?gethwinfo",
                                 Reply(std::string("OK\ngethwinfo=00:11:22:33:44:55^1-2^03^.^") +
                                       c.group + "^08.09.0a.00^0000000d\n"));
        memset(identity, 'i', sizeof(identity));
        memset(model, 'm', sizeof(model));
        ASSERT_EQ(KxLPRClient_GetOEMInfo(handle_, identity, 8, model, 32), 0) << c.group;
        EXPECT_EQ(identity[0], 0x06);
        EXPECT_EQ(identity[6], 0x07);
        EXPECT_EQ(identity[7], 'i');  // the eighth byte is not written
        if (c.model) {
            EXPECT_EQ(std::string(model, 14), std::string("KXS-OEM3870PD\0", 14));
        } else {
            EXPECT_EQ(model[0], 'm');
        }
    }
    camera_->http().SetReply("/vb.htm?gethwinfo", Reply("OK notwrite\n"));
    memset(model, 'm', sizeof(model));
    EXPECT_EQ(KxLPRClient_GetOEMInfo(handle_, identity, 8, model, 32), -1);
    EXPECT_EQ(model[0], 'm');
}

TEST_F(MaintenanceExports, FormatTakesTheFirstDeviceOnly) {
    camera_->http().SetReply(
        "/vb.htm?storagedeviceinfo=1",
        Reply("storagedeviceinfo=" + Base64("sd1:0:0:x:0;sd2:0:0:x:0") + "\n"));
    const std::string first = "/vb.htm?storagedeviceformat=" + Base64("sd1:0");
    camera_->http().SetReply(first, Reply("OK\n"));
    EXPECT_EQ(KxLPRClient_SDFormat(handle_), 0);
    EXPECT_EQ(Sent(first), 1u);
    EXPECT_EQ(Sent("/vb.htm?storagedeviceformat=" + Base64("sd2:0")), 0u);
    // No device listed: no format request.
    camera_->http().SetReply("/vb.htm?storagedeviceinfo=1", Reply("storagedeviceinfo=\n"));
    EXPECT_EQ(KxLPRClient_SDFormat(handle_), -1);
    EXPECT_EQ(Sent(first), 1u);
}

TEST_F(MaintenanceExports, RestoreFullOrPartly) {
    camera_->http().SetReply("/vb.htm?democfg=0", Reply("OK\n"));
    camera_->http().SetReply("/vb.htm?democfg=1", Reply("OK\n"));
    EXPECT_EQ(KxLPRClient_RestoreConfig(handle_), 0);
    EXPECT_EQ(KxLPRClient_RestoreConfigPartly(handle_), 0);
    EXPECT_EQ(Sent("/vb.htm?democfg=0"), 1u);
    EXPECT_EQ(Sent("/vb.htm?democfg=1"), 1u);
}

TEST_F(MaintenanceExports, UserDataReadGivesItsByteCount) {
    camera_->http().SetReply("/getivsctrl.php",
                             Reply("OK getivsctrl=1002:3:" + Base64("abc") + "\n"));
    unsigned char buffer[128];
    EXPECT_EQ(KxLPRClient_ReadUserData(handle_, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
}

TEST_F(MaintenanceExports, LanguageByCodeReachesTheStore) {
    camera_->http().SetReply("/avsjson.php", Reply(R"({"state":200,"body":{"language":"en"}})"));
    char name[6];
    memset(name, 'z', sizeof(name));
    ASSERT_EQ(KxLPRClient_GetCameraConfig(handle_, 1004, nullptr, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "en");
    camera_->http().SetReply("/language/en.properties", Reply("a=b"));
    char text[16];
    memset(text, 'z', sizeof(text));
    KX_LANGUAGE_CONTENT_PARAM content;
    memset(&content, 0, sizeof(content));
    strcpy(content.language, "en");
    content.buffer = text;
    content.length = sizeof(text);
    ASSERT_EQ(KxLPRClient_GetCameraConfig(handle_, 1005, nullptr, &content, sizeof(content)), 0);
    EXPECT_STREQ(text, "a=b");
}

TEST_F(MaintenanceExports, UpdateAndRebootWorkWhileTheLinkIsDown) {
    // The keep-alive fails from now on: the session stays registered but
    // disconnected.
    camera_->SetNetIpAnswer(500, "");
    char connected = 1;
    ASSERT_TRUE(WaitUntil(
        [&] { return KxLPRClient_IsConnected(handle_, &connected) == 0 && connected == 0; }));
    KX_DATE_TIME_INFO time;
    EXPECT_EQ(KxLPRClient_GetDateTime(handle_, &time), -1);
    EXPECT_EQ(KxLPRClient_GetUpdateState(handle_), 0);
    EXPECT_EQ(KxLPRClient_GetUpdateProgress(handle_), 0);
    EXPECT_EQ(KxLPRClient_StopUpdate(handle_), -1);
    char missing[] = "/tmp/kx_no_such_firmware";
    EXPECT_EQ(KxLPRClient_Update(handle_, missing), 0);
    EXPECT_TRUE(WaitUntil([&] { return KxLPRClient_GetUpdateState(handle_) == -1; }));
    camera_->http().SetReply("/vb.htm?ipcamrestartcmd", Reply("OK\n"));
    EXPECT_EQ(KxLPRClient_RebootDVR(handle_), 0);
    EXPECT_EQ(Sent("/vb.htm?ipcamrestartcmd"), 1u);
}

// Once the state shows an upload's end, the next upload starts on the first try.
TEST_F(MaintenanceExports, UpdateStartsAtOnceOnceTheLastOneShowsItsEnd) {
    kxtest::TempFile file("kx_firmware", "KXFW");
    ASSERT_TRUE(file.ok());
    char* firmware = file.path();
    char missing[] = "/tmp/kx_no_such_firmware";
    struct Case {
        const char* body;
        int status;
        char* file;
        int state;
    };
    const Case cases[] = {
        {"All update success", 200, firmware, 1},
        {"Unkown file format", 200, firmware, -1},
        {"", 404, firmware, 4},
        {"", 200, missing, -1},
        {"All update success", 200, firmware, 1},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/cgi-bin/update.cgi", Reply(c.body, c.status));
        ASSERT_EQ(KxLPRClient_Update(handle_, c.file), 0) << c.body << " " << c.file;
        // Read without a pause: the next start follows the end at once.
        int state = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                state = KxLPRClient_GetUpdateState(handle_);
                return state != 0 && state != 2 && state != 3;
            },
            std::chrono::milliseconds(5000), std::chrono::milliseconds(0)))
            << c.body << " " << c.file;
        EXPECT_EQ(state, c.state) << c.body << " " << c.file;
    }
    EXPECT_EQ(Sent("/cgi-bin/update.cgi"), 4u);
}

TEST_F(MaintenanceExports, NoSessionOrNoModuleGivesMinusOne) {
    KX_DATE_TIME_INFO time;
    EXPECT_EQ(KxLPRClient_GetDateTime(handle_ + 1, &time), -1);
    EXPECT_EQ(KxLPRClient_RebootDVR(handle_ + 1), -1);
    EXPECT_EQ(KxLPRClient_GetUpdateState(handle_ + 1), -1);
    EXPECT_EQ(KxLPRClient_SDFormat(handle_ + 1), -1);
    // A video camera has neither module.
    kxtest::FakeCameraOptions o;
    o.address = "127.0.0.179";
    o.tcp_port = 8131;
    o.board_type = 21;
    kxtest::FakeCamera video(o);
    ASSERT_TRUE(video.Start());
    const long tov = KxLPRClient_Open("127.0.0.179", video.http_port(), "admin", "123456");
    ASSERT_NE(tov, 0);
    EXPECT_EQ(KxLPRClient_GetDateTime(tov, &time), -1);
    EXPECT_EQ(KxLPRClient_GetUpdateProgress(tov), -1);
    EXPECT_EQ(KxLPRClient_RebootDVR(tov), -1);
    unsigned char buffer[128];
    EXPECT_EQ(KxLPRClient_ReadUserData(tov, buffer, sizeof(buffer)), -1);
    EXPECT_EQ(KxLPRClient_Close(tov), 0);
}

}  // namespace
