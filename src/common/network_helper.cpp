/*
 * Sends new network settings to a camera through a multicast group and checks IPv4 texts.
 * ChangeDeviceNetwork builds the two byte-order forms once, gathers the local addresses through
 * fetchIPAddress and passes each to SendFrom, which opens, binds and closes a socket of its own.
 * Nothing is kept between entries, so one failing address does not stop the next. The gateway
 * check and the mask recommendation work on their arguments alone.
 */
#include "common/network_helper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "common/settings.h"

namespace {
constexpr unsigned short kLocalPort = 23456;

// Dotted IPv4 text to its number in network order; false for anything else and
// for 255.255.255.255.
bool ParseDotted(const char* text, uint32_t* out) {
    if (!text)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1 || a.s_addr == INADDR_NONE)
        return false;
    *out = a.s_addr;
    return true;
}

void Put32(uint8_t* at, uint32_t v, bool big_endian) {
    for (int i = 0; i < 4; ++i) {
        // For 0x01020304 the shifts 24, 16, 8, 0 write 01 02 03 04, and the shifts 0, 8, 16, 24
        // write 04 03 02 01. Shifting makes the result independent of the host's byte order.
        const int shift = big_endian ? 24 - 8 * i : 8 * i;
        at[i] = static_cast<uint8_t>(v >> shift);
    }
}

// One entry: socket, options, bind, both forms. False at the first failing step.
bool SendFrom(const std::string& local, const sockaddr_in& to, const std::array<uint8_t, 20>& a,
              const std::array<uint8_t, 20>& b) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::printf("socket creating error\n");
        return false;
    }
    // Once the socket is open, each failure falls through the chain to the single close at the
    // end. This turns true only after both sends report their full 20 bytes; the second form is
    // not sent when the first fails.
    bool ok = false;
    const int ttl = 255;
    const unsigned char loop = common::test_switches().multicast_loop.load() ? 1 : 0;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_port = htons(kLocalPort);
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        std::printf("setsockopt IP_MULTICAST_LOOP fall\n");
    } else if (inet_pton(AF_INET, local.c_str(), &from.sin_addr) != 1) {
        std::printf("Bind error\n");
    } else {
        std::printf("sin_addr s_addr: %s.\n", local.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
            std::printf("Bind error\n");
        } else if (::sendto(fd, a.data(), a.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                            sizeof to) != static_cast<ssize_t>(a.size()) ||
                   ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                            sizeof to) != static_cast<ssize_t>(b.size())) {
            std::printf("sendto error!\n");
        } else {
            std::printf("send ok\n");
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}
}  // namespace

std::array<uint8_t, 20> MakeNetworkChangeDatagram(unsigned long serial_high,
                                                  unsigned long serial_low, unsigned long address,
                                                  unsigned long gateway, unsigned long mask,
                                                  bool big_endian) {
    std::array<uint8_t, 20> d{};
    const unsigned long words[5] = {serial_high, serial_low, address, gateway, mask};
    for (int i = 0; i < 5; ++i)
        Put32(d.data() + 4 * i, static_cast<uint32_t>(words[i] & 0xFFFFFFFFul), big_endian);
    return d;
}

int ChangeDeviceNetwork(unsigned long serial_high, unsigned long serial_low, const char* group,
                        unsigned short port, unsigned long address, unsigned long gateway,
                        unsigned long mask) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // A null or unparsable group ends the call before any socket is opened.
    if (!group || inet_pton(AF_INET, group, &to.sin_addr) != 1)
        return 1;
    const auto form_a =
        MakeNetworkChangeDatagram(serial_high, serial_low, address, gateway, mask, true);
    const auto form_b =
        MakeNetworkChangeDatagram(serial_high, serial_low, address, gateway, mask, false);

    std::vector<std::string> locals;
    fetchIPAddress(locals);
    int result = 0;
    for (const std::string& local : locals) {
        if (!SendFrom(local, to, form_a, form_b))
            result = 1;
    }
    std::fflush(stdout);
    return result;
}

int VerifyIpaddrGatawayCorrect(const char* address, const char* gateway, const char* mask) {
    uint32_t a = 0, g = 0, m = 0;
    if (!ParseDotted(address, &a) || !ParseDotted(gateway, &g) || !ParseDotted(mask, &m))
        return 1;
    return ((a ^ g) & m) != 0 ? 1 : 0;
}

void fetchIPAddress(std::vector<std::string>& addresses) {
    // Added before the query, so the list has an entry even when getifaddrs fails.
    addresses.emplace_back("127.0.0.1");
    ifaddrs* list = nullptr;
    const int ret = ::getifaddrs(&list);
    std::printf("getifaddrs ret: %d.\n", ret);
    if (ret != 0)
        return;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before the family
        // is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
            addresses.emplace_back(text);
    }
    ::freeifaddrs(list);
}

void getIP(std::vector<std::string>& addresses) {
    fetchIPAddress(addresses);
}

const char* GetRecommendSubnetMask(const char* address) {
    in_addr a{};
    if (!address || inet_pton(AF_INET, address, &a) != 1)
        return "255.255.255.0";
    const unsigned first = reinterpret_cast<const uint8_t*>(&a.s_addr)[0];
    if (first <= 127)
        return "255.0.0.0";
    if (first <= 191)
        return "255.255.0.0";
    return "255.255.255.0";
}
