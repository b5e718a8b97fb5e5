// The hardware-information probe reply ("/vb.htm?gethwinfo"). The first byte
// picks the transfer outcome and the HTTP status; the rest is the body. The MAC
// and serial buffers are exact 18-byte heap buffers, as the interface allows.
//
// Must hold: texts stay within their 18 bytes, NUL-terminated; only the board
// type is written for 404; the state only goes 0, 1 or 2, and 2 with success
// exactly when the extended part was read; the record's first byte is never
// written.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "protocol/hw_info_reply.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool done = (data[0] & 1) == 0;
    static const long kStatus[] = {200, 200, 200, 404, 500, 0, 200, 302};
    const long status = kStatus[(data[0] >> 1) & 7];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    std::unique_ptr<char[]> mac(new char[18]);
    std::unique_ptr<char[]> serial(new char[18]);
    std::memset(mac.get(), 'm', 18);
    std::memset(serial.get(), 's', 18);
    int state = -9;
    int value = -9;
    _KX_FS_INFO_EX info;
    std::memset(&info, 0x5a, sizeof info);
    const int r = kxsdk::protocol::ReadHwInfo(done, status, body, &state, mac.get(), serial.get(),
                                              &value, &info);
    FUZZ_CHECK(r == 0 || r == -1);
    FUZZ_CHECK(info.reserved == 0x5a);
    FUZZ_CHECK(state == -9 || state == 0 || state == 1 || state == 2);
    const bool wrote_texts = mac[0] != 'm';
    if (wrote_texts) {
        FUZZ_CHECK(strnlen(mac.get(), 18) == 17);
        FUZZ_CHECK(strnlen(serial.get(), 18) == 17);
    } else {
        for (int i = 0; i < 18; ++i)
            FUZZ_CHECK(mac[i] == 'm' && serial[i] == 's');
    }
    if (status == 404) {
        FUZZ_CHECK(r == 0 && state == -9 && !wrote_texts && value == -9 && info.boardType == 0);
        return 0;
    }
    if (r == 0)
        FUZZ_CHECK(state == 2 && wrote_texts && done && status == 200);
    if (state == -9 || state == 0)
        FUZZ_CHECK(!wrote_texts && value == -9);
    if (state != 2 || r != 0) {
        uint8_t untouched[sizeof info];
        std::memset(untouched, 0x5a, sizeof untouched);
        FUZZ_CHECK(std::memcmp(&info, untouched, sizeof info) == 0);
    }

    std::string one = "keep";
    if (!kxsdk::protocol::OneCgiValue(body, one))
        FUZZ_CHECK(one == "keep");
    return 0;
}
