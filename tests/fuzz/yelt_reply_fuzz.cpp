// The cloud locating service's lookup reply ("dotted IPv4:port"). The first
// byte picks the room of the address buffer (an exact-size heap buffer).
//
// Must hold: on success the address is a NUL-terminated dotted IPv4 within its
// room, the port is 1..65535 and the reply is exactly "address:port" (leading
// zeros aside); on failure neither output is written.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "session/lpr_device/commond_fun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t room = 1 + data[0] % 40;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<char[]> address(new char[room]);
    std::memset(address.get(), 0x5a, room);
    unsigned short port = 0x5a5a;
    const bool ok = CommondFun::ParseYeltReply(body, address.get(), room, &port);
    if (!ok) {
        for (size_t i = 0; i < room; ++i)
            FUZZ_CHECK(address[i] == 0x5a);
        FUZZ_CHECK(port == 0x5a5a);
        return 0;
    }
    const size_t len = strnlen(address.get(), room);
    FUZZ_CHECK(len < room && len > 0);
    in_addr addr;
    FUZZ_CHECK(inet_pton(AF_INET, address.get(), &addr) == 1);
    FUZZ_CHECK(port >= 1);
    FUZZ_CHECK(body.compare(0, len, address.get()) == 0 && body.size() > len + 1 &&
               body[len] == ':');
    const std::string digits = body.substr(len + 1);
    FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos);
    FUZZ_CHECK(std::strtoul(digits.c_str(), nullptr, 10) == port);

    // The 32-byte buffer every caller of the lookup passes.
    char fixed[32];
    unsigned short fixed_port = 0;
    FUZZ_CHECK(CommondFun::ParseYeltReply(body, fixed, sizeof fixed, &fixed_port) == true);
    FUZZ_CHECK(std::strcmp(fixed, address.get()) == 0 && fixed_port == port);
    return 0;
}
