/*
 * Drives a simulated camera over real loopback sockets and checks what its clients receive. The
 * fixture starts a camera on free ports, and its listener stores a record of each result.
 * ChannelClient speaks the framed TCP protocol, while Login and ControlWrite go over HTTP. A
 * typical test starts the camera, subscribes, triggers, then reads the frame with Next and splits
 * it with ReadPush. The plate tests at the top need no camera.
 */
#include "simulated_camera.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "crypto/credential.h"
#include "http/kx_http.h"
#include "support/wait_until.h"

namespace {

using kxsim::PushedResult;
using kxsim::SimOptions;
using kxsim::SimulatedCamera;
using std::chrono::milliseconds;

// A bare channel client: frames out, frames in.
class ChannelClient {
  public:
    bool Connect(const std::string& address, uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    ~ChannelClient() {
        if (fd_ >= 0)
            close(fd_);
    }
    // A short write counts as failure; the rest of the frame is not retried.
    bool Send(const std::string& body) {
        const std::string frame = kxtest::MakeFrame(body);
        return write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    }
    // The next type-0 frame body; false when none comes within the time.
    bool Next(std::string* body, int timeout_ms = 5000) {
        // The deadline is fixed once, so skipped frames and partial reads do not extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(timeout_ms);
        for (;;) {
            // The header is 8 bytes: the type sits in byte 2 and the body length in bytes 4 to 7,
            // high byte first. Length bytes 00 00 01 2C mean 300, so the frame is complete once
            // 308 bytes are buffered.
            if (in_.size() >= 8) {
                // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or
                // more would otherwise sign-extend and spoil the length.
                const uint32_t n = (static_cast<uint32_t>(static_cast<uint8_t>(in_[4])) << 24) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(in_[5])) << 16) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(in_[6])) << 8) |
                                   static_cast<uint8_t>(in_[7]);
                if (in_.size() >= 8 + n) {
                    const uint8_t type = static_cast<uint8_t>(in_[2]);
                    *body = in_.substr(8, n);
                    // The frame leaves the buffer before its type is looked at, so frames of other
                    // types are dropped too. Their bodies have already overwritten *body, which
                    // therefore means something only when Next returns true.
                    in_.erase(0, 8 + n);
                    if (type == 0)
                        return true;
                    // Looks at the buffer again before polling, since one read may have brought
                    // several frames.
                    continue;
                }
            }
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[65536];
            const ssize_t r = read(fd_, buf, sizeof(buf));
            if (r <= 0)
                return false;
            in_.append(buf, static_cast<size_t>(r));
        }
    }

  private:
    int fd_ = -1;
    // Bytes read but not yet handed out; the start of a following frame stays here for the next
    // call of Next.
    std::string in_;
};

const char kSubscribe[] =
    "{\"cmd\" : \"ivsresult\",\"enable\" : true,\"format\" : \"json\",\"image\" : true,"
    "\"image_type\" : 2}";

class SimulatedCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A different loopback address from the one the slow test uses.
        options_.address = "127.0.0.181";
        // With port 0 the real numbers are known only after Start, so the helpers ask
        // camera_->camera() for them instead of using options_.
        options_.http_port = 0;  // free ports
        options_.tcp_port = 0;
        options_.password = "pw-181";
        // The tests expect this exact id on the first result, which also shows that nothing used
        // up an id before it.
        options_.first_id = 40;
    }
    // A failed ASSERT here leaves only this function, so tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The listener is set before Start so that no result
    // can go out unrecorded.
    void StartCamera() {
        camera_.reset(new SimulatedCamera(options_));
        camera_->SetListener([this](const PushedResult& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            pushed_.push_back(r);
        });
        ASSERT_TRUE(camera_->Start());
    }
    // Returns a copy made under the lock, so a test can inspect it while the listener goes on
    // appending.
    std::vector<PushedResult> Pushed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pushed_;
    }
    // Reads the acknowledgement before returning. This keeps it out of the way of the test's first
    // Next, and triggers are sent only after the camera has answered the subscription.
    bool Subscribe(ChannelClient& client) {
        std::string ack;
        return client.Connect(options_.address, camera_->camera().tcp_port()) &&
               client.Send(kSubscribe) && client.Next(&ack) && ack.find("200") != std::string::npos;
    }
    // Logs in over HTTP as the library does; the cookie, or empty.
    std::string Login(const std::string& user, const std::string& password) {
        // The encrypted text is a heap buffer that this function must free, and only after Post
        // has sent it.
        char* body = kx_encrypt::AesCtr_encrypt((user + ":" + password).c_str(), 128);
        kxsdk::http::KxHttp http;
        const bool ok = http.Post(options_.address.c_str(), camera_->camera().http_port(),
                                  "/login.php", body, static_cast<unsigned>(strlen(body)));
        free(body);
        std::string reply;
        http.GetRecvBody(reply);
        return ok && reply.compare(0, 2, "OK") == 0 ? http.GetCookie() : std::string();
    }
    // Gives the HTTP status, or -1 when the request itself fails; in that case *reply is left
    // untouched.
    long ControlWrite(const std::string& cookie, const std::string& body, std::string* reply) {
        kxsdk::http::KxHttp http;
        if (!http.Post(options_.address.c_str(), camera_->camera().http_port(), "/ivsctrl.php",
                       body.c_str(), cookie.c_str(), static_cast<unsigned>(body.size())))
            return -1;
        http.GetRecvBody(*reply);
        return http.GetResponseCode();
    }

    SimOptions options_;
    std::mutex mutex_;
    std::vector<PushedResult> pushed_;
    // Last, so it goes first: its thread stops before what the listener writes to.
    std::unique_ptr<SimulatedCamera> camera_;
};

// Splits a pushed body into its JSON and the two pictures the JSON announces.
struct Push {
    Json::Value json;
    std::string full, clip;
};
// The layout is JSON, one NUL, the full picture, then the clip. The sizes must account for every
// byte: 300 bytes of JSON with pictures of 5000 and 2000 need a body of exactly 7301.
bool ReadPush(const std::string& body, Push* out) {
    const size_t nul = body.find('\0');
    if (nul == std::string::npos || !common::JsonParse(body.substr(0, nul), out->json))
        return false;
    const int full = common::JsonIntOr(out->json, "fullImgSize", -1);
    const int clip = common::JsonIntOr(out->json, "clipImgSize", -1);
    if (full < 0 || clip < 0 || nul + 1 + full + clip != body.size())
        return false;
    out->full = body.substr(nul + 1, full);
    out->clip = body.substr(nul + 1 + full);
    return true;
}

TEST(SimulatedPlate, PlatesVaryAndAreGb2312) {
    const kxsim::SimulatedPlate a = kxsim::PlateForSerial(1);
    const kxsim::SimulatedPlate b = kxsim::PlateForSerial(2);
    EXPECT_NE(a.license_gb2312, b.license_gb2312);
    EXPECT_NE(a.color_index, b.color_index);
    for (int n = 1; n <= 50; ++n) {
        const kxsim::SimulatedPlate p = kxsim::PlateForSerial(n);
        SCOPED_TRACE(n);
        // Province (2 bytes) and six letters or digits: 8 bytes, sent as they are.
        ASSERT_EQ(p.license_gb2312.size(), 8u);
        // GB2312 Chinese characters have lead bytes from 0xB0 up.
        EXPECT_GE(static_cast<uint8_t>(p.license_gb2312[0]), 0xB0);
        EXPECT_EQ(p.license_gb2312.substr(2), p.look.tail);
        EXPECT_GE(p.color_index, 1);
        EXPECT_LE(p.color_index, 5);
        EXPECT_EQ(p.color_gb2312.size(), 4u);
        EXPECT_EQ(p.look.tail.find_first_of("IO"), std::string::npos);
    }
    // One such character takes 3 bytes in UTF-8, hence the prefix of 3.
    EXPECT_EQ(kxsim::Gb2312ToUtf8(kxsim::PlateForSerial(7).license_gb2312).substr(0, 3),
              "\xe4\xba\xac");  // 京 in UTF-8
    EXPECT_EQ(kxsim::Gb2312ToUtf8(kxsim::PlateForSerial(5).color_gb2312),
              "\xe8\x93\x9d\xe8\x89\xb2");  // 蓝色
    // ASCII passes through, and a byte that cannot be converted becomes a question mark.
    EXPECT_EQ(kxsim::Gb2312ToUtf8("A\xff"), "A?");
}

TEST_F(SimulatedCameraTest, TcpTriggerPushesAResultWithPicturesToTheSubscriber) {
    ASSERT_NO_FATAL_FAILURE(StartCamera());
    ChannelClient client;
    ASSERT_TRUE(Subscribe(client));
    ASSERT_TRUE(client.Send("{\"cmd\" : \"trigger\"}"));
    std::string body;
    ASSERT_TRUE(client.Next(&body));
    Push push;
    ASSERT_TRUE(ReadPush(body, &push));
    EXPECT_EQ(common::JsonStringOr(push.json, "cmd", ""), "ivs_result");
    EXPECT_EQ(common::JsonIntOr(push.json, "id", 0), 40);
    const Json::Value* plate = common::JsonGetObject(push.json, "PlateResult");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(common::JsonStringOr(*plate, "license", ""),
              kxsim::PlateForSerial(40).license_gb2312);
    EXPECT_EQ(common::JsonIntOr(*plate, "triggerType", 0), kxsim::kSoftTriggerBits);
    for (const std::string* jpeg : {&push.full, &push.clip}) {
        ASSERT_GT(jpeg->size(), 100u);
        // A JPEG starts with the marker FF D8 and ends with FF D9, so a picture cut at the wrong
        // offset fails here.
        EXPECT_EQ(jpeg->substr(0, 2), "\xff\xd8");
        EXPECT_EQ(jpeg->substr(jpeg->size() - 2), "\xff\xd9");
    }
    // No order is assumed between the frame reaching the client and the listener's record, so the
    // test waits for the record.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Pushed().size() == 1; }));
    const PushedResult r = Pushed()[0];
    EXPECT_EQ(r.id, 40);
    EXPECT_EQ(r.connections, 1);
    EXPECT_EQ(r.full_size, push.full.size());
    EXPECT_EQ(r.clip_size, push.clip.size());
    EXPECT_EQ(r.time_text, common::JsonStringOr(push.json, "timeString", ""));
}

TEST_F(SimulatedCameraTest, ConnectionsThatDidNotSubscribeGetNothing) {
    ASSERT_NO_FATAL_FAILURE(StartCamera());
    ChannelClient quiet;
    ASSERT_TRUE(quiet.Connect(options_.address, camera_->camera().tcp_port()));
    ChannelClient subscriber;
    ASSERT_TRUE(Subscribe(subscriber));
    camera_->Trigger(kxsim::kSoftTriggerBits);
    std::string body;
    ASSERT_TRUE(subscriber.Next(&body));
    // The subscriber already has its frame by now, so a short wait is enough for the quiet
    // connection.
    EXPECT_FALSE(quiet.Next(&body, 200));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return Pushed().size() == 1; }));
    // Two sockets are open, but only the subscribed one counts.
    EXPECT_EQ(Pushed()[0].connections, 1);
}

TEST_F(SimulatedCameraTest, ControlWriteTriggersOnlyForALoggedInCaller) {
    ASSERT_NO_FATAL_FAILURE(StartCamera());
    ChannelClient client;
    ASSERT_TRUE(Subscribe(client));
    std::string reply;
    // Access is judged by HTTP status and the command by the reply text: no cookie gives 401,
    // while an unsupported command gives 200 with ERR.
    EXPECT_EQ(ControlWrite("", "1:0:", &reply), 401);
    EXPECT_TRUE(Login("admin", "wrong").empty());
    const std::string cookie = Login("admin", "pw-181");
    ASSERT_FALSE(cookie.empty());
    // Other control commands are not simulated.
    EXPECT_EQ(ControlWrite(cookie, "5:3:MTIA", &reply), 200);
    EXPECT_EQ(reply, "ERR");
    EXPECT_EQ(ControlWrite(cookie, "1:0:", &reply), 200);
    EXPECT_EQ(reply, "OK");
    std::string body;
    ASSERT_TRUE(client.Next(&body));
    Push push;
    ASSERT_TRUE(ReadPush(body, &push));
    // Still the first id, so neither the refused write nor the ERR command produced a result.
    EXPECT_EQ(common::JsonIntOr(push.json, "id", 0), 40);
    EXPECT_FALSE(client.Next(&body, 200));  // one trigger, one result
}

TEST_F(SimulatedCameraTest, ResultsCountUpFromTheFirstId) {
    ASSERT_NO_FATAL_FAILURE(StartCamera());
    ChannelClient client;
    ASSERT_TRUE(Subscribe(client));
    for (int i = 0; i < 3; ++i)
        camera_->Trigger(kxsim::kSoftTriggerBits);
    // Ids 40, 41 and 42 must arrive in trigger order on the one connection.
    for (int id = 40; id < 43; ++id) {
        std::string body;
        Push push;
        ASSERT_TRUE(client.Next(&body));
        ASSERT_TRUE(ReadPush(body, &push));
        EXPECT_EQ(common::JsonIntOr(push.json, "id", 0), id);
    }
    ASSERT_TRUE(kxtest::WaitUntil([&] { return camera_->PushedCount() == 3; }));
}

TEST_F(SimulatedCameraTest, StopsWithTriggersStillQueued) {
    ASSERT_NO_FATAL_FAILURE(StartCamera());
    for (int i = 0; i < 50; ++i)
        camera_->Trigger(kxsim::kSoftTriggerBits);
    camera_->Stop();
    // Only an upper bound can be checked, because how many of the 50 triggers are handled before
    // Stop depends on timing.
    EXPECT_LE(camera_->PushedCount(), 50);
}

}  // namespace
