/*
 * Checks the address helpers with tables and the re-addressing datagram byte by byte, then sends
 * real datagrams inside a private network namespace. There a listener joins the multicast group
 * first, ChangeDeviceNetwork sends both forms from the local addresses, and the received sender,
 * port and bytes are compared in order. Results leave the namespace through captured variables and
 * are asserted afterwards, so a machine that cannot create one skips the test.
 */
#include "common/network_helper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/settings.h"
#include "support/net_namespace.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kFormA = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0x64, 0x01,
                      0xA8, 0xC0, 0x01, 0x01, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF};
// The same five values with the lowest byte first: each group of four is form A's group reversed,
// which puts the addresses in their usual order, C0 A8 01 64.
const Bytes kFormB = {0x45, 0x23, 0x01, 0x00, 0xCD, 0xAB, 0x89, 0x67, 0xC0, 0xA8,
                      0x01, 0x64, 0xC0, 0xA8, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0x00};

// The result is in network byte order, widened to the unsigned long that the tested functions
// take.
unsigned long Addr(const char* dotted) {
    return inet_addr(dotted);
}

// Gives the array the type of the expected constants, so that the two can be compared directly.
Bytes ToBytes(const std::array<uint8_t, 20>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(NetworkChangeDatagram, BothFormsByteForByte) {
    const unsigned long addr = Addr("192.168.1.100"), gw = Addr("192.168.1.1"),
                        mask = Addr("255.255.255.0");
    // The last argument selects the form: true gives A, false gives B.
    EXPECT_EQ(ToBytes(MakeNetworkChangeDatagram(0x00012345, 0x6789ABCD, addr, gw, mask, true)),
              kFormA);
    EXPECT_EQ(ToBytes(MakeNetworkChangeDatagram(0x00012345, 0x6789ABCD, addr, gw, mask, false)),
              kFormB);
}

TEST(NetworkChangeDatagram, OnlyLow32BitsAreSent) {
    // unsigned long has 64 bits on 64-bit Linux. Setting the upper half of all five values must
    // not change a byte: 0xFFFFFFFF00012345 still goes out as 00 01 23 45.
    const unsigned long high_bits = 0xFFFFFFFF00000000ul;
    const unsigned long addr = Addr("192.168.1.100"), gw = Addr("192.168.1.1"),
                        mask = Addr("255.255.255.0");
    EXPECT_EQ(ToBytes(MakeNetworkChangeDatagram(high_bits | 0x00012345, high_bits | 0x6789ABCD,
                                                high_bits | addr, high_bits | gw, high_bits | mask,
                                                true)),
              kFormA);
}

// An expected value of 0 means accepted and 1 means refused.
struct VerifyCase {
    const char* address;
    const char* gateway;
    const char* mask;
    int expected;
};

TEST(VerifyIpaddrGatawayCorrect, Table) {
    const VerifyCase cases[] = {
        {"192.168.1.100", "192.168.1.1", "255.255.255.0", 0},
        {"192.168.1.100", "192.168.2.1", "255.255.255.0", 1},
        {"abc", "192.168.1.1", "255.255.255.0", 1},
        {"192.168.1.100", "abc", "255.255.255.0", 1},
        {"192.168.1.100", "192.168.1.1", "", 1},
        {"255.255.255.255", "255.255.255.255", "255.0.0.0", 1},
        {"10.1.2.3", "10.200.0.1", "255.0.0.0", 0},
        {"10.1.2.3", "11.1.2.1", "255.0.0.0", 1},
        {"192.168.1.100", "192.168.1.1", "255.255.255.255", 1},
        {"192.168.1", "192.168.1.1", "255.255.255.0", 1},
        {"192.168.1.100 ", "192.168.1.1", "255.255.255.0", 1},
        {nullptr, "192.168.1.1", "255.255.255.0", 1},
    };
    for (const auto& c : cases) {
        // A null address is replaced because a std::string cannot be built from null. Gateway and
        // mask have no such guard, so table rows must not hold null there.
        SCOPED_TRACE(std::string(c.address ? c.address : "(null)") + " " + c.gateway + " " +
                     c.mask);
        EXPECT_EQ(VerifyIpaddrGatawayCorrect(c.address, c.gateway, c.mask), c.expected);
    }
}

TEST(GetRecommendSubnetMask, ByFirstOctet) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.1.2.3", "255.0.0.0"},
        {"0.0.0.1", "255.0.0.0"},
        {"127.0.0.1", "255.0.0.0"},
        {"128.0.0.1", "255.255.0.0"},
        {"172.16.0.1", "255.255.0.0"},
        {"191.255.0.1", "255.255.0.0"},
        {"192.168.0.1", "255.255.255.0"},
        {"255.1.1.1", "255.255.255.0"},
        {"", "255.255.255.0"},
        {"abc", "255.255.255.0"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetRecommendSubnetMask(c.first), c.second) << c.first;
    EXPECT_STREQ(GetRecommendSubnetMask(nullptr), "255.255.255.0");
}

TEST(LocalAddressList, LoopbackFirstThenInterfacesAppended) {
    // The entry already in the list shows that results are appended and the list is not cleared.
    std::vector<std::string> list{"kept"};
    fetchIPAddress(list);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], "127.0.0.1");
    std::vector<std::string> again;
    getIP(again);
    // Skips the kept entry, since getIP started from an empty list. The comparison relies on the
    // interfaces staying the same between the two calls.
    EXPECT_EQ(again, std::vector<std::string>(list.begin() + 1, list.end()));
}

// Re-addressing inside a private network namespace: a member of the group on lo
// hears every datagram (the test switch turns multicast loop-back on).
struct Heard {
    std::string from;
    uint16_t port;
    Bytes bytes;
};

class ReAddressing : public ::testing::Test {
  protected:
    void TearDown() override { common::test_hook::reset_timings(); }

    // Returns a bound socket that the caller must close, or -1. It has to run before Send, because
    // datagrams sent before the join are not delivered to it.
    static int JoinGroup() {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const int one = 1;
        // Has to come before bind to have an effect on it.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(24100);
        sin.sin_addr.s_addr = htonl(INADDR_ANY);
        ip_mreq mreq{};
        inet_pton(AF_INET, "228.5.6.2", &mreq.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &mreq.imr_interface);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // Up to want datagrams (2 s for each at most), then any already queued extra.
    static std::vector<Heard> Drain(int fd, size_t want) {
        std::vector<Heard> out;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Waits only while datagrams are still due. Once want is reached the timeout is 0, so
            // a surplus one already queued is also collected and makes the caller's size check
            // fail.
            if (poll(&p, 1, out.size() < want ? 2000 : 0) <= 0)
                return out;
            // Larger than the 20 bytes expected, so a longer datagram is not cut down to a
            // matching one.
            uint8_t buf[256];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                return out;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            out.push_back({text, ntohs(from.sin_port), Bytes(buf, buf + n)});
        }
    }

    // The arguments are the values spelled out in kFormA and kFormB; change them together.
    static int Send() {
        return ChangeDeviceNetwork(0x00012345, 0x6789ABCD, "228.5.6.2", 24100,
                                   Addr("192.168.1.100"), Addr("192.168.1.1"),
                                   Addr("255.255.255.0"));
    }
};

TEST_F(ReAddressing, SendsBothFormsFromEveryLocalAddress) {
    common::test_hook::mutable_switches().multicast_loop = true;
    int result = -1;
    bool joined = false;
    std::vector<std::string> locals;
    std::vector<Heard> heard;
    std::string why;
    // A failing ASSERT in the lambda would leave only the lambda, so it records what it sees and
    // the test body judges it.
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            getIP(locals);
            const int fd = JoinGroup();
            joined = fd >= 0;
            if (!joined)
                return;
            result = Send();
            // Three local entries with two forms each make six.
            heard = Drain(fd, 6);
            close(fd);
        },
        {"127.0.0.7"}, &why);
    // Comes before the assertions, since without a namespace the captured variables still hold
    // their starting values.
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    ASSERT_TRUE(joined);
    EXPECT_EQ(locals, (std::vector<std::string>{"127.0.0.1", "127.0.0.1", "127.0.0.7"}));
    EXPECT_EQ(result, 0);
    // The fixed first entry and lo's own 127.0.0.1, then the alias, each A then B.
    const std::vector<std::pair<std::string, const Bytes*>> expected = {
        {"127.0.0.1", &kFormA}, {"127.0.0.1", &kFormB}, {"127.0.0.1", &kFormA},
        {"127.0.0.1", &kFormB}, {"127.0.0.7", &kFormA}, {"127.0.0.7", &kFormB}};
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].from, expected[i].first);
        EXPECT_EQ(heard[i].port, 23456);
        EXPECT_EQ(heard[i].bytes, *expected[i].second);
    }
}

TEST_F(ReAddressing, FailingEntryDoesNotStopTheOthers) {
    common::test_hook::mutable_switches().multicast_loop = true;
    int result = -1;
    bool ready = false;
    std::vector<Heard> heard;
    std::string why;
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            // Occupies 127.0.0.1:23456, so both 127.0.0.1 entries fail at bind.
            const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in sin{};
            sin.sin_family = AF_INET;
            sin.sin_port = htons(23456);
            inet_pton(AF_INET, "127.0.0.1", &sin.sin_addr);
            const int fd = JoinGroup();
            // The second bind is tried only when both sockets exist. The blocker must hold the
            // port before Send runs, because 23456 is the source port the sender uses.
            ready = blocker >= 0 && fd >= 0 &&
                    bind(blocker, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
            if (ready) {
                result = Send();
                heard = Drain(fd, 2);
            }
            // Either socket may have failed on its own, so each is closed separately.
            if (fd >= 0)
                close(fd);
            if (blocker >= 0)
                close(blocker);
        },
        {"127.0.0.7"}, &why);
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    ASSERT_TRUE(ready);
    // The failed entries show in the result even though the alias sent both of its forms.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].from, "127.0.0.7");
    EXPECT_EQ(heard[0].bytes, kFormA);
    EXPECT_EQ(heard[1].from, "127.0.0.7");
    EXPECT_EQ(heard[1].bytes, kFormB);
}

TEST_F(ReAddressing, InvalidGroupSendsNothing) {
    EXPECT_EQ(ChangeDeviceNetwork(1, 2, "not-a-group", 24100, 0, 0, 0), 1);
    EXPECT_EQ(ChangeDeviceNetwork(1, 2, nullptr, 24100, 0, 0, 0), 1);
}

}  // namespace
