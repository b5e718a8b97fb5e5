// Parking-guidance operations without a session: by address over HTTP on port
// 80 of a loopback fake, and by multicast (re-addressing, lights, the search)
// inside a private network namespace.
// kx-test: one-at-a-time
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "support/fake_parking_device.h"
#include "support/net_namespace.h"

namespace {

using kxtest::FakeParkingDevice;
using kxtest::FakeParkingOptions;

// The calls under test take an address and no port, so the fake must own this loopback address on
// port 80; the relation test also uses it as the device's own address.
constexpr char kAddress[] = "127.0.0.207";

// Runs each case against a fresh fake device. Port 80 is a privileged port on many systems; if the
// fake cannot start, the ASSERT in SetUp keeps the test body from running, while TearDown still
// restores the timings.
class ParkingSessionless : public ::testing::Test {
  protected:
    void SetUp() override {
        // The timings are shared by the whole process, so TearDown has to put them back or later
        // tests would run with 1500 ms.
        common::test_hook::mutable_timings().http_timeout_ms = 1500;
        FakeParkingOptions o;
        o.address = kAddress;
        o.port = 80;
        device_ = std::make_unique<FakeParkingDevice>(o);
        ASSERT_TRUE(device_->Start());
    }
    void TearDown() override {
        device_.reset();
        common::test_hook::reset_timings();
    }
    // The one request so far: its path and parsed body.
    bool Sent(const std::string& path, Json::Value& body) {
        // The list is copied and then cleared whatever the outcome, so the next Sent or Count sees
        // only later requests. No request, or more than one, gives false, and so does a Cookie
        // header, since these calls must work without a login.
        const auto requests = device_->Requests();
        device_->http().ClearRequests();
        return requests.size() == 1 && requests[0].path == path &&
               !requests[0].HasHeader("Cookie") && common::JsonParse(requests[0].body, body);
    }
    // Proves that a refused call stayed off the network; it counts from the last ClearRequests, so
    // earlier accepted calls must be cleared first.
    size_t Count() { return device_->http().RequestCount(); }

    std::unique_ptr<FakeParkingDevice> device_;
};

TEST_F(ParkingSessionless, ParkingStatusWithoutLogin) {
    device_->SetReply("get_net_status", R"({"type":"get_net_status","state":200,"body":{
        "totle":10,"free":4,"n_totles":1,"n_frees":2,"l_totles":3,"l_frees":4,"r_totles":5,
        "r_frees":6}})");
    KX_PARKING_STATUS status;
    // A non-zero fill makes a field the call failed to write stand out instead of passing as a
    // plausible zero.
    memset(&status, 0x5A, sizeof status);
    ASSERT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, &status), 0);
    EXPECT_EQ(status.totle, 10);
    EXPECT_EQ(status.free, 4);
    EXPECT_EQ(status.r_frees, 6);
    // The reply gives r_totles and r_frees once, but the record holds each twice; both copies must
    // carry the 5 and the 6.
    EXPECT_EQ(status.r_totles_again, 5);
    EXPECT_EQ(status.r_frees_again, 6);
    Json::Value body;
    ASSERT_TRUE(Sent("/bus_request_message_root.php", body));
    EXPECT_EQ(body["type"].asString(), "get_net_status");
    EXPECT_EQ(device_->LoginCount(), 0);

    // Here state is the string "200" instead of the number and the body is empty; HTTP succeeds
    // but the call must still fail.
    device_->SetReply("get_net_status", R"({"type":"get_net_status","state":"200","body":{}})");
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, &status), -1);
    // The failed call above did reach the device, so its request is dropped before counting what
    // the bad arguments send.
    device_->http().ClearRequests();
    // The address is checked first and only its normal form reaches a URL.
    for (const char* bad : {"127.0.0.207/x", "127.0.0.207 ", "127.1", "", "host"})
        EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(bad, &status), -1) << bad;
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(nullptr, &status), -1);
    EXPECT_EQ(KxPGS_Sdk_RootGetParkingStatus(kAddress, nullptr), -1);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(ParkingSessionless, PushAddressAndRelations) {
    KX_HTTP_SERVER_PARAMETER http;
    memset(&http, 0, sizeof http);
    strcpy(http.server_addr, "10.0.0.2");
    http.timeout = 2;
    strcpy(http.push_addr, "/push");
    device_->SetReply("set_http_server", R"({"status":200})");
    EXPECT_EQ(KxPGS_Sdk_RootSetPushAddr(kAddress, &http), 0);
    Json::Value body;
    ASSERT_TRUE(Sent("/http__root.php", body));
    EXPECT_EQ(body["type"].asString(), "set_http_server");
    EXPECT_EQ(body["body"]["push_addr"].asString(), "/push");
    // The same record was accepted with a timeout of 2; only this value changes, so the refusal is
    // due to the 4. Sent has already cleared the list, so the count of 0 covers this call alone.
    http.timeout = 4;
    EXPECT_EQ(KxPGS_Sdk_RootSetPushAddr(kAddress, &http), -1);
    EXPECT_EQ(Count(), 0u);

    KX_DEVICE_DST_NODE nodes[2];
    memset(nodes, 0, sizeof nodes);
    strcpy(nodes[0].ip, "10.0.0.5");
    strcpy(nodes[1].ip, "10.0.0.6");
    // A malformed device address returns 12 here, unlike the -1 for a bad node list, so callers
    // can tell the two apart.
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode("not an address", nodes, 2), 12);
    // A node may not be the device itself, and in the next case the same node may not appear
    // twice; both lists are refused before any request.
    strcpy(nodes[1].ip, kAddress);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), -1);
    strcpy(nodes[1].ip, "10.0.0.5");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), -1);
    EXPECT_EQ(Count(), 0u);
    strcpy(nodes[1].ip, "10.0.0.6");
    // This reply is set for the whole path, whatever the request body holds, and stays in force
    // for the relation read further down. The lambda is called on the spot to build the value.
    device_->http().SetReply("/http__root.php", [] {
        kxtest::HttpReply r;
        r.body = R"({"status":200})";
        return r;
    }());
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceDstNode(kAddress, nodes, 2), 0);
    const auto sent = device_->RequestsTo("/http__root.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "null\n");

    // The relation read counts only when the device accepts it.
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 2), 0);
    // The device answers, but not with JSON, so there is no status to accept and the read must
    // fail.
    device_->http().SetReply("/http__root.php", [] {
        kxtest::HttpReply r;
        r.body = "<html>";
        return r;
    }());
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 2), -1);
    device_->http().ClearRequests();
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nodes, 0), -1);
    EXPECT_EQ(KxPGS_Sdk_RootGetDeviceDstNode(kAddress, nullptr, 2), -1);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(ParkingSessionless, FrameStatusNamesOurAddressTowardsTheDevice) {
    device_->SetReply("external_control_framestatus", R"({"status":200})");
    EXPECT_EQ(KxPGS_Sdk_SetDeviceStatus(kAddress, 2), 0);
    Json::Value body;
    ASSERT_TRUE(Sent("/external_control_message.php", body));
    EXPECT_EQ(body["type"].asString(), "external_control_framestatus");
    EXPECT_EQ(body["body"]["frame_status"].asInt(), 2);
    in_addr local{};
    // inet_pton returns 1 only for a well-formed dotted address, so this checks the text before
    // the number is used.
    EXPECT_EQ(inet_pton(AF_INET, body["body"]["ip"].asString().c_str(), &local), 1);
    EXPECT_EQ(ntohl(local.s_addr) >> 24, 127u);  // a loopback route
    EXPECT_EQ(KxPGS_Sdk_SetDeviceStatus("255.255.255.256", 2), -1);
    EXPECT_EQ(Count(), 0u);
}

// Every call here must fail on its arguments alone, so the test needs neither a fake device nor a
// namespace.
TEST(ParkingMulticastChecks, RefusedBeforeAnythingIsSent) {
    KX_IP_CONFIG_PARAMTER entry;
    // Clears the record first so that nothing from the previous case carries over and only the
    // three addresses differ.
    auto set = [&entry](const char* ip, const char* gateway, const char* mask) {
        memset(&entry, 0, sizeof entry);
        strcpy(entry.ipaddr, ip);
        strcpy(entry.gateway, gateway);
        strcpy(entry.netmask, mask);
    };
    set("192.168.1.10", "192.168.2.1", "255.255.255.0");
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);
    set("192.168.1.10", "192.168.1.1", "0.0.0.0");
    // A zero mask puts any two addresses in the same network, so the gateway comparison would
    // pass; the mask itself has to be refused.
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);
    set("192.168.1.10", "192.168.1.1", "255.255.255.255");
    // With all 32 bits set the network is the single address .10, which leaves the gateway .1
    // outside it.
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(nullptr, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 0), -1);
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(5, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(-1, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_RootOpenLight(1, 0), -1);
    KX_DEVICE_FILTER_CFG filter;
    memset(&filter, 0, sizeof filter);
    strcpy(filter.ip_begin, "x");
    EXPECT_EQ(KxPGS_Sdk_FilterOpenLight(1, 1, &filter), -1);
    EXPECT_EQ(KxPGS_Sdk_SearchFilterDevice(nullptr, nullptr, 500, &filter), -1);
    // One below the shortest accepted time-out: 199 is refused, 200 is allowed.
    EXPECT_EQ(KxPGS_Sdk_SearchDevice(nullptr, nullptr, 199), -1);
}

// A device on the group: it answers each search request with an announcement
// and records what it heard.
struct GroupDevice {
    // -1 means no socket is open, which lets Stop skip the close.
    int fd = -1;
    std::atomic<bool> stop{false};
    std::vector<std::string> heard;
    std::thread thread;

    // Joins the group on the loopback interface and starts the listening thread; on false no
    // thread is running. The thread uses this object, so the object must stay in place until Stop
    // has joined it.
    bool Start(const std::string& reply) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const unsigned char loop = 1;
        // On Linux this option acts on the sending socket: it lets the announcements reach a
        // listener on the same host, and also brings them back to this socket.
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(23100);
        ip_mreq mreq{};
        inet_pton(AF_INET, "228.5.6.2", &mreq.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &mreq.imr_interface);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0)
            return false;
        // reply is captured by value because the caller's string need not outlive Start.
        thread = std::thread([this, reply] {
            sockaddr_in group{};
            group.sin_family = AF_INET;
            group.sin_port = htons(23100);
            inet_pton(AF_INET, "228.5.6.2", &group.sin_addr);
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                // The 20 ms limit lets the loop notice stop soon even when nothing arrives; a
                // plain blocking recv could keep Stop waiting in join for good.
                if (poll(&p, 1, 20) <= 0)
                    continue;
                char buf[2048];
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    continue;
                const std::string text(buf, static_cast<size_t>(n));
                // Without this check the two looped answers would be recorded too, giving five
                // entries in the test below instead of three.
                if (text == reply)
                    continue;  // our own answer, looped back
                heard.push_back(text);
                if (text.find("srch_dev") != std::string::npos && !reply.empty()) {
                    // Two identical answers to one request show whether the search reports each
                    // datagram or merges repeats.
                    for (int i = 0; i < 2; ++i)
                        sendto(fd, reply.data(), reply.size(), 0,
                               reinterpret_cast<sockaddr*>(&group), sizeof group);
                }
            }
        });
        return true;
    }
    // The order matters: the thread must have ended before the descriptor is closed, or it could
    // poll a closed or reused one.
    void Stop() {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            close(fd);
    }
};

struct Found {
    std::vector<KX_DEVICE_RELATION> relations;
};

void OnRelation(KX_DEVICE_RELATION* relation, void* user) {
    // Stores a copy, so the test can read the record after the callback has returned.
    static_cast<Found*>(user)->relations.push_back(*relation);
}

TEST(ParkingMulticast, SearchAndDatagramsStayInANamespace) {
    const std::string announcement =
        R"({"type":"dev_bro","body":{"name":"gate-3","sn":"1a2b-3c4d"}})";
    Found found;
    // -9 is a value the test does not expect from any call, so a step that was never reached
    // cannot pass for a success or an ordinary failure.
    int search = -9, readdress = -9, light = -9;
    std::vector<std::string> heard;
    bool started = false;
    std::string why;
    // Must be on before the search: the fake device shares the host with the sender and would not
    // hear the datagrams otherwise.
    common::test_hook::mutable_switches().multicast_loop = true;
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            GroupDevice device;
            started = device.Start(announcement);
            if (!started)
                return;
            search = KxPGS_Sdk_SearchDevice(&OnRelation, &found, 300);
            KX_IP_CONFIG_PARAMTER entry;
            memset(&entry, 0, sizeof entry);
            strcpy(entry.ipaddr, "192.168.1.10");
            strcpy(entry.gateway, "192.168.1.1");
            strcpy(entry.netmask, "255.255.255.0");
            readdress = KxPGS_Sdk_RootSetDeviceIp(&entry, 1);
            KX_DEVICE_FILTER_CFG filter;
            memset(&filter, 0, sizeof filter);
            strcpy(filter.ip_end, "1.2.3.4");  // an empty first address passes
            light = KxPGS_Sdk_FilterOpenLight(2, 9, &filter);
            for (int i = 0; i < 100 && device.heard.size() < 3; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            device.Stop();
            heard = device.heard;
        },
        {}, &why);
    common::test_hook::reset_timings();
    // A host that cannot make a namespace skips the test, while a device that fails to start
    // inside one is a real failure.
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    ASSERT_TRUE(started);
    EXPECT_EQ(search, 0);
    EXPECT_EQ(readdress, 0);
    EXPECT_EQ(light, 0);
    // One search request, one re-addressing and one light datagram, in the order they were sent.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "{\n   \"type\" : \"srch_dev\"\n}\n");
    EXPECT_EQ(heard[1], "null\n");
    EXPECT_EQ(heard[2], "null\n");
    // One call per datagram heard: the two announcements (and, with the test's
    // loop switch on, the request itself, which fills nothing).
    std::vector<KX_DEVICE_RELATION> named;
    // Sorts the looped request from the announcements by its empty name; such a record must have
    // no serial number either.
    for (const auto& r : found.relations) {
        if (r.name[0] != 0)
            named.push_back(r);
        else
            EXPECT_EQ(r.sn_high + r.sn_low, 0u);
    }
    ASSERT_EQ(named.size(), 2u);
    EXPECT_STREQ(named[0].name, "gate-3");
    // The serial number text is split at the dash and each half read as hexadecimal: "1a2b-3c4d"
    // gives 0x1a2b and 0x3c4d.
    EXPECT_EQ(named[0].sn_high, 0x1a2bu);
    EXPECT_EQ(named[0].sn_low, 0x3c4du);
    EXPECT_LE(found.relations.size(), 3u);
}

}  // namespace
