// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "crypto/base64.h"
#include "session/base_store_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/config/lpr_store_module.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"

namespace {

using kxsdk::session::BaseStoreModule;
using kxsdk::session::lpr_device;
using kxsdk::session::LprStoreModule;
using kxtest::FakeCamera;
using kxtest::HttpReply;

const char kAddress[] = "127.0.0.177";

// The encoder hands over a C string that the caller must free, so it is copied first. A null
// result becomes an empty string, and freeing null does nothing.
std::string Base64(const std::string& bytes) {
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()));
    std::string out = encoded ? encoded : "";
    free(encoded);
    return out;
}

// Devices are separated by semicolons. Each device is a group of five colon-separated fields, the
// fifth announcing how many partitions follow, and each partition is a comma-led group of five
// more.
TEST(StorageList, DevicesAndPartitions) {
    struct Case {
        const char* list;
        bool ok;
        int devices;
    };
    const Case cases[] = {
        {"sda:1:2:x:0", true, 1},
        {"sda:1:2:x:1,3:4:5:6:7", true, 1},
        {"sda:1:2:x:2,3:4:5:6:7", false, 0},  // announces two partitions, lists one
        {"sda:1:2:x", false, 0},              // four fields
        {"sda:1:2:x:1,3:4:5:6", false, 0},    // a partition of four fields
        {"a:1:1:x:0;b:2:2:x:0", true, 2},
        {"a:1:1:x:0;b:2:2:x:0;c:0:0:x:0;d:0:0:x:0;e:0:0:x:0", true, 4},  // kept to four
        {"sda:1:2:x:9,1:1:1:1:1,2:2:2:2:2", false, 0},
    };
    for (const auto& c : cases) {
        KX_STORAGE_DEVICES_INFO info;
        // Every byte starts as 0x5A, so a refused list can be shown to leave the record alone:
        // dev_num must still read 0x5A5A5A5A afterwards.
        memset(&info, 0x5A, sizeof(info));
        EXPECT_EQ(LprStoreModule::ParseStorageList(c.list, &info), c.ok) << c.list;
        if (!c.ok) {
            EXPECT_EQ(info.dev_num, 0x5A5A5A5A) << c.list;
            continue;
        }
        EXPECT_EQ(info.dev_num, c.devices) << c.list;
    }
    KX_STORAGE_DEVICES_INFO info;
    // The record is deliberately not cleared here. Field four holds text and is accepted, and -3
    // shows that negative numbers pass.
    ASSERT_TRUE(LprStoreModule::ParseStorageList("mmc0:512:-3:skip:2,1:2:3:4:5,6:7:8:9:x", &info));
    EXPECT_STREQ(info.dev[0].name, "mmc0");
    EXPECT_EQ(info.dev[0].info1, 512);
    EXPECT_EQ(info.dev[0].info2, -3);
    EXPECT_EQ(info.dev[0].part_num, 2);
    EXPECT_EQ(info.dev[0].part[0].info[4], 5);
    EXPECT_EQ(info.dev[0].part[1].info[3], 9);
    EXPECT_EQ(info.dev[0].part[1].info[4], 0);  // not a number
    // Only one device was listed, so an empty second name means the parser itself clears the
    // entries it does not fill.
    EXPECT_EQ(info.dev[1].name[0], 0);
    // A device with more partitions than the record holds keeps four.
    ASSERT_TRUE(LprStoreModule::ParseStorageList(
        "d:0:0:x:5,1:1:1:1:1,2:2:2:2:2,3:3:3:3:3,4:4:4:4:4,5:5:5:5:5", &info));
    EXPECT_EQ(info.dev[0].part_num, 4);
    EXPECT_EQ(info.dev[0].part[3].info[0], 4);
    // A name longer than its field is cut.
    ASSERT_TRUE(
        LprStoreModule::ParseStorageList((std::string(40, 'n') + ":0:0:x:0").c_str(), &info));
    // Of 40 characters 31 are kept, followed by the terminating zero.
    EXPECT_EQ(std::string(info.dev[0].name), std::string(31, 'n'));
}

// Each test gets a fresh fake camera, a logged-in session and that session's store module. Replies
// are set with Serve before a call, and the requests the camera recorded are read afterwards.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These shortened timings are global, so TearDown has to reset them or they would carry
        // over into later tests.
        auto& t = common::test_hook::mutable_timings();
        t.http_timeout_ms = 1500;
        t.connect_wait_ms = 500;
        t.request_second_ms = 100;
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        kxtest::FakeCameraOptions o;
        o.address = kAddress;
        o.tcp_port = 0;
        camera_ = std::make_unique<FakeCamera>(o);
        ASSERT_TRUE(camera_->Start());
        session_ = std::make_shared<lpr_device>();
        // The camera was started with port 0, so the real port is known only after Start and must
        // reach the session before Login.
        session_->SetTcpPort(camera_->tcp_port());
        ASSERT_NE(session_->Login(kAddress, camera_->http_port(), "admin", "123456"), 0);
        // The modules are generated before one is fetched; the pointer is then checked, since
        // every test goes through it.
        session_->GeneratorModule(0);
        store_ = session_->GetBaseStoreModule();
        ASSERT_TRUE(store_);
    }
    // This also runs when an assertion in SetUp failed, hence the null checks. The module is
    // released before its session, and logout happens while the dispatcher and the camera are
    // still running.
    void TearDown() override {
        store_.reset();
        if (session_)
            session_->Unlogin();
        session_.reset();
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        if (camera_)
            camera_->Stop();
        common::test_hook::reset_timings();
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void Serve(const std::string& target, const std::string& body, int status = 200) {
        HttpReply r;
        r.status = status;
        r.body = body;
        camera_->http().SetReply(target, r);
    }
    // Matches on the path without its query, so a request for "/avsjson.php?channel=0" is found
    // under "/avsjson.php".
    std::vector<kxtest::HttpRequestRecord> To(const std::string& path) {
        return camera_->RequestsTo(path);
    }
    // Unlike To, this compares the whole target, query included, and so counts requests with
    // exactly these arguments.
    size_t Sent(const std::string& target) {
        size_t n = 0;
        for (const auto& r : camera_->Requests())
            n += r.target == target;
        return n;
    }

    std::unique_ptr<FakeCamera> camera_;
    std::shared_ptr<lpr_device> session_;
    std::shared_ptr<BaseStoreModule> store_;
};

TEST_F(StoreTest, StorageDevicesAreListedAndFormatted) {
    Serve("/vb.htm?storagedeviceinfo=1",
          "storagedeviceinfo=" + Base64("sda:1:2:x:1,3:4:5:6:7;sdb:0:0:x:0") + "\n");  // no OK
    KX_STORAGE_DEVICES_INFO info;
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(store_->GetStorageDeviceInfo(&info), 0);
    EXPECT_EQ(info.dev_num, 2);
    EXPECT_STREQ(info.dev[1].name, "sdb");
    // This decodes well but has three fields instead of five, so the call fails at the parsing
    // step and the caller's record stays as it was.
    Serve("/vb.htm?storagedeviceinfo=1", "storagedeviceinfo=" + Base64("sda:1:2") + "\n");
    memset(&info, 0x11, sizeof(info));
    EXPECT_EQ(store_->GetStorageDeviceInfo(&info), -1);
    EXPECT_EQ(info.dev_num, 0x11111111);

    // The argument is the device name with ":0" appended, encoded as a whole.
    const std::string format = "/vb.htm?storagedeviceformat=" + Base64("sda:0");
    Serve(format, "OK\n");
    char name[] = "sda";
    EXPECT_EQ(store_->StorageDeviceFormat(name), 0);
    EXPECT_EQ(Sent(format), 1u);
    std::string long_name(62, 'd');  // with ":0" more than the 63 characters a format takes
    EXPECT_EQ(store_->StorageDeviceFormat(&long_name[0]), -1);
    // Formats are counted by prefix, because the refused name would have produced a different
    // target. A count of one shows that nothing was sent for it.
    size_t formats = 0;
    for (const auto& r : camera_->Requests())
        formats += r.target.rfind("/vb.htm?storagedeviceformat=", 0) == 0;
    EXPECT_EQ(formats, 1u);
}

TEST_F(StoreTest, UserDefinedText) {
    Serve("/vb.htm?paratest=userdefinedcfg.0", "OK userdefinedcfg.0=hello\n");
    char buffer[8];
    memset(buffer, 'z', sizeof(buffer));
    // "hello" needs six bytes with its zero. A size of five is refused outright rather than cut,
    // and the buffer is not touched.
    EXPECT_EQ(store_->GetUserDefinedConfig(buffer, 5), -1);
    EXPECT_EQ(buffer[0], 'z');
    ASSERT_EQ(store_->GetUserDefinedConfig(buffer, 6), 0);
    EXPECT_STREQ(buffer, "hello");

    // The setter appends ".0" to the text, which goes into the query unescaped.
    Serve("/vb.htm?userdefinedcfg=line-1.0", "OK\n");
    char text[] = "line-1";
    EXPECT_EQ(store_->SetUserDefinedConfig(text), 0);
    EXPECT_EQ(Sent("/vb.htm?userdefinedcfg=line-1.0"), 1u);
    // The text becomes part of a URL, so characters that would split or end the query are refused
    // before anything is sent.
    const size_t before = camera_->Requests().size();
    for (const char* bad : {"a&b=1", "a b", "a#b", "50%", "a\nb"}) {
        std::string copy = bad;
        EXPECT_EQ(store_->SetUserDefinedConfig(&copy[0]), -1) << bad;
    }
    // 174 characters is the longest text accepted; one more is refused without a request. Hence
    // the total grows by just one over the whole block.
    std::string longest(174, 't'), too_long(175, 't');
    Serve("/vb.htm?userdefinedcfg=" + longest + ".0", "OK\n");
    EXPECT_EQ(store_->SetUserDefinedConfig(&longest[0]), 0);
    EXPECT_EQ(store_->SetUserDefinedConfig(&too_long[0]), -1);
    EXPECT_EQ(camera_->Requests().size(), before + 1);
}

TEST_F(StoreTest, UserDataRoundTrip) {
    // The bytes run from 1 to 128, so none is zero and the last does not fit a signed char.
    std::string data(128, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i + 1);
    Serve("/ivsctrl.php", "OK\n");
    ASSERT_EQ(store_->WriteUserData(data.data(), 128), 0);
    const auto writes = To("/ivsctrl.php");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "POST");
    EXPECT_EQ(writes[0].body, "1001:128:" + Base64(data));
    // 128 bytes make 43 groups of three, the last one padded, and 43 * 4 = 172.
    EXPECT_EQ(Base64(data).size(), 172u);
    // The length must lie between 1 and 128; outside that range no request is made.
    EXPECT_EQ(store_->WriteUserData(data.data(), 0), -1);
    EXPECT_EQ(store_->WriteUserData(data.data(), 129), -1);
    EXPECT_EQ(To("/ivsctrl.php").size(), 1u);

    char buffer[200];
    // A buffer below 128 bytes is refused before the camera is asked, whatever amount it would
    // have returned.
    EXPECT_EQ(store_->ReadUserData(buffer, 127), -1);
    EXPECT_TRUE(To("/getivsctrl.php").empty());
    // The explicit length keeps the embedded zero. The result then counts two bytes, although all
    // four are copied.
    const std::string four("ab\0d", 4);
    Serve("/getivsctrl.php", "OK getivsctrl=1002:4:" + Base64(four) + "\n");
    memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(store_->ReadUserData(buffer, 128), 2);  // up to the first zero byte
    EXPECT_EQ(std::string(buffer, 4), four);
    EXPECT_EQ(To("/getivsctrl.php")[0].body, "1002:0:");
    // Refused in turn: an announced length that differs from the decoded one, no data, a missing
    // length field, and a first field that is no number. None of them writes to the buffer.
    for (const std::string& value : std::vector<std::string>{
             "1002:5:" + Base64(four), "1002:0:", "1002:" + Base64(four), "x:4:" + Base64(four)}) {
        Serve("/getivsctrl.php", "OK getivsctrl=" + value + "\n");
        memset(buffer, 'z', sizeof(buffer));
        EXPECT_EQ(store_->ReadUserData(buffer, 128), -1) << value;
        EXPECT_EQ(buffer[0], 'z') << value;
    }
    // With no zero byte among them, the result is the full 128.
    const std::string full(128, 'q');
    Serve("/getivsctrl.php", "OK getivsctrl=1002:128:" + Base64(full) + "\n");
    EXPECT_EQ(store_->ReadUserData(buffer, 128), 128);
}

TEST_F(StoreTest, LanguageAndItsFile) {
    Serve("/avsjson.php", R"({"state":500,"body":{"language":"en"}})");
    char language[256];
    memset(language, 'z', sizeof(language));
    ASSERT_EQ(store_->GetSysLanguage(language), 0);  // the state is not looked at
    EXPECT_STREQ(language, "en");
    const auto posts = To("/avsjson.php");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/avsjson.php?channel=0");
    EXPECT_EQ(posts[0].body, R"({"type":"AVS_GET_SYS_PRM"})");
    // A reply without the member still counts as success and writes nothing, so a caller has to
    // initialise its buffer.
    Serve("/avsjson.php", R"({"body":{}})");
    memset(language, 'z', sizeof(language));
    EXPECT_EQ(store_->GetSysLanguage(language), 0);
    EXPECT_EQ(language[0], 'z');
    // 256 characters would leave no room for the zero in a 256-byte buffer, so the text is refused
    // instead of cut.
    Serve("/avsjson.php", "{\"body\":{\"language\":\"" + std::string(256, 'l') + "\"}}");
    EXPECT_EQ(store_->GetSysLanguage(language), -1);
    EXPECT_EQ(language[0], 'z');

    // "\xe4\xb8\xad" (UTF-8) is "\xd6\xd0" in GB2312.
    Serve("/language/zh_CN.properties", "k=\xe4\xb8\xad");
    char name[] = "zh_CN";
    char buffer[10];
    memset(buffer, 'z', sizeof(buffer));
    ASSERT_EQ(store_->GetLanguageContent(name, buffer, 10), 0);
    EXPECT_STREQ(buffer, "k=\xd6\xd0");
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 'z');  // the last byte is not written
    // With a size of 10 the usable part is nine bytes including the zero: nine characters fail and
    // eight fit.
    Serve("/language/zh_CN.properties", "123456789");
    EXPECT_EQ(store_->GetLanguageContent(name, buffer, 10), -1);
    Serve("/language/zh_CN.properties", "12345678");
    EXPECT_EQ(store_->GetLanguageContent(name, buffer, 10), 0);
    const size_t before = camera_->Requests().size();
    // The name becomes part of the request path, so separators, dots, query marks, blanks, percent
    // signs and an empty name are refused without a request.
    for (const char* bad : {"../etc", "a/b", "a.b", "x?y", "a b", "", "a%2f"}) {
        std::string copy = bad;
        EXPECT_EQ(store_->GetLanguageContent(&copy[0], buffer, 10), -1) << bad;
    }
    EXPECT_EQ(camera_->Requests().size(), before);
}

}  // namespace
