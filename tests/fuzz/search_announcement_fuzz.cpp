// The search announcement checks: datagrams of any length and content handed
// to the camera finder's and the parking-device finder's datagram handlers,
// each an exact-size heap copy.
//
// Must hold: only a 124-byte datagram with a known magic, version 0x0102,
// kind 0x0509 and its own length in the header reaches the callbacks, once
// each; the texts handed on are NUL-terminated within their fields and the
// addresses are dotted IPv4 texts. A parking device is reported only for a
// JSON object whose "type" is "dev_bro".
//
// The finder is armed with its callbacks by starting it once inside a private
// network namespace (nothing reaches any network) and stopping its receiver at
// once; without a namespace only the check itself runs.
#include <arpa/inet.h>
#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "core/lpr_device_finder.h"
#include "core/park_device_finder.h"
#include "fuzz_check.h"

namespace {

struct Seen {
    int calls = 0;
    int calls_ex = 0;
    const char* sender = nullptr;
    unsigned short port = 0;
    unsigned short second_port = 0;
    unsigned int high = 0, low = 0;
};

Seen g_seen;
bool g_armed = false;

void CheckText(const char* text, size_t room) {
    FUZZ_CHECK(text != nullptr && strnlen(text, room) < room);
}

void OnFound(const char* text, const char* sender, unsigned short port, unsigned short second_port,
             unsigned int high, unsigned int low, void* user) {
    FUZZ_CHECK(user == &g_seen);
    CheckText(text, 37);
    ++g_seen.calls;
    g_seen.sender = sender;
    g_seen.port = port;
    g_seen.second_port = second_port;
    g_seen.high = high;
    g_seen.low = low;
}

void OnFoundEx(const char* text, const char* sender, unsigned short port,
               unsigned short second_port, unsigned int high, unsigned int low, char* first,
               char* second, void* user) {
    FUZZ_CHECK(user == &g_seen);
    CheckText(text, 37);
    CheckText(first, 32);
    CheckText(second, 32);
    in_addr a;
    FUZZ_CHECK(inet_pton(AF_INET, first, &a) == 1 && inet_pton(AF_INET, second, &a) == 1);
    FUZZ_CHECK(sender == g_seen.sender && port == g_seen.port &&
               second_port == g_seen.second_port && high == g_seen.high && low == g_seen.low);
    ++g_seen.calls_ex;
}

int g_park_calls = 0;

void OnPark(const char* text, const char* sender, unsigned short port, unsigned short second_port,
            unsigned int, unsigned int, void* user) {
    FUZZ_CHECK(user == &g_park_calls && text != nullptr && sender != nullptr);
    FUZZ_CHECK(port == 80 && second_port == 0);
    ++g_park_calls;
}

kxsdk::core::ParkDeviceFinder& ParkFinder() {
    static kxsdk::core::ParkDeviceFinder* finder = new kxsdk::core::ParkDeviceFinder();
    return *finder;
}

kxsdk::core::LprDeviceFinder& Finder() {
    static kxsdk::core::LprDeviceFinder* finder = new kxsdk::core::LprDeviceFinder();
    return *finder;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "search_announcement: no private network namespace; check only\n");
        return 0;
    }
    kxsdk::core::LprDeviceFinder& f = Finder();
    f.StartFindDevice(&OnFound, &g_seen);
    f.StartFindDevice(&OnFoundEx, &g_seen);
    f.receiver().StopFindDevice();  // the callbacks stay, the receiver goes
    ParkFinder().StartFindDevice(&OnPark, &g_park_calls);
    ParkFinder().StopFindDevice();  // keeps the callback
    g_armed = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> datagram(new char[size ? size : 1]);
    std::memcpy(datagram.get(), data, size);
    static const char kSender[] = "127.0.0.9";
    g_seen = Seen();
    kxsdk::core::LprDeviceFinder::OnMultiRecvCallback(kSender, datagram.get(),
                                                      static_cast<int>(size), &Finder());
    const bool valid = size == 124 &&
                       ((data[0] == 'J' && data[1] == 'W' && data[2] == 0) ||
                        (data[0] == 'K' && data[1] == 'X' && data[2] == 0)) &&
                       Le16(data + 4) == 0x0102 && Le16(data + 6) == 0x0509 &&
                       Le16(data + 44) == 124;
    g_park_calls = 0;
    kxsdk::core::ParkDeviceFinder::OnMultiRecvCallback(kSender, datagram.get(),
                                                       static_cast<int>(size), &ParkFinder());
    if (!g_armed)
        return 0;
    Json::Value root;
    std::string type;
    const bool park = common::JsonParse(reinterpret_cast<const char*>(data), size, root) &&
                      common::JsonGetString(root, "type", type) && type == "dev_bro";
    FUZZ_CHECK(g_park_calls == (park ? 1 : 0));
    FUZZ_CHECK(g_seen.calls == (valid ? 1 : 0));
    FUZZ_CHECK(g_seen.calls_ex == (valid ? 1 : 0));
    if (valid) {
        FUZZ_CHECK(g_seen.sender == kSender);
        FUZZ_CHECK(g_seen.port == Le16(data + 52));
    }
    return 0;
}
