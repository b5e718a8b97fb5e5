/*
 * Turns a device's ^-separated hardware text into the caller's fields in two stages: MAC, serial
 * and value first, then the extended part behind "^.^". Each stage stores its numbers only after
 * its whole scan has matched, so a reply without a readable extended part returns -1 with mac,
 * serial and value already filled.
 */
#include "protocol/hw_info_reply.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/string_helpers.h"

namespace kxsdk {
namespace protocol {

bool OneCgiValue(const std::string& body, std::string& value) {
    return common::CgiOneValue(body, value);
}

int ReadHwInfo(bool done, long status, const std::string& body, int* state, char* mac, char* serial,
               int* value, _KX_FS_INFO_EX* info) {
    if (state == nullptr || mac == nullptr || serial == nullptr || value == nullptr ||
        info == nullptr)
        return -1;
    // Tested ahead of CgiAccepted and whatever done says, so this exit leaves state, mac, serial
    // and value untouched.
    if (status == 404) {
        info->boardType = 0;
        return 0;
    }
    if (!common::CgiAccepted(done, status, body))
        return -1;
    if (body.find("notwrite") != std::string::npos) {
        *state = 0;
        return -1;
    }
    *state = 1;
    std::string text;
    if (!OneCgiValue(body, text))
        return -1;

    // The scans go into unsigned temporaries first: the fields are bytes.
    unsigned int m[6] = {0};
    unsigned int high = 0, low = 0, extra = 0;
    // All nine conversions must succeed: "00:1a:2b:3c:4d:5e^12ab-34cd^07" gives serial
    // "000012ab-000034cd" and value 7.
    if (sscanf(text.c_str(), "%02x:%02x:%02x:%02x:%02x:%02x^%x-%x^%02x", &m[0], &m[1], &m[2], &m[3],
               &m[4], &m[5], &high, &low, &extra) < 9)
        return -1;
    // Six pairs and five colons make 17 characters, plus the NUL.
    snprintf(mac, 18, "%02x:%02x:%02x:%02x:%02x:%02x", m[0] & 0xFF, m[1] & 0xFF, m[2] & 0xFF,
             m[3] & 0xFF, m[4] & 0xFF, m[5] & 0xFF);
    snprintf(serial, 18, "%08x-%08x", high, low);
    *value = static_cast<int>(extra);
    *state = 1;

    const size_t ext = text.find("^.^");
    if (ext == std::string::npos)
        return -1;
    *state = 2;
    unsigned int g1[7] = {0};
    unsigned int g2[4] = {0};
    unsigned int board = 0;
    // The blanks in the pattern match any run of white space, an empty one too.
    if (sscanf(text.c_str() + ext + 3,
               "%02x.%02x.%02x.%02x.%02x.%02x.%02x\t\t\t\t\t\t\t\t\t  ^%02x.%02x.%02x.%02x^%08x",
               &g1[0], &g1[1], &g1[2], &g1[3], &g1[4], &g1[5], &g1[6], &g2[0], &g2[1], &g2[2],
               &g2[3], &board) < 12)
        return -1;
    for (int i = 0; i < 7; ++i)
        info->oemInfo[i] = static_cast<uint8_t>(g1[i]);
    for (int i = 0; i < 4; ++i)
        info->extInfo[i] = static_cast<uint8_t>(g2[i]);
    // The 32 bits are kept as they are, so "ffffffff" is stored as -1.
    info->boardType = static_cast<int32_t>(board);
    return 0;
}

}  // namespace protocol
}  // namespace kxsdk
