/*
 * Checks parameter structs field by field and answers only true or false; nothing is changed or
 * sent. A null pointer is refused before a field is read. The small helpers carry the rules:
 * InRange for bounded integers, Flag for bytes that may be 0 or 1, DottedQuad for address text,
 * which CheckNetCfg then compares as numbers.
 */
#include "session/lpr_device/lpr_param_check.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kxsdk {
namespace session {

namespace {

// Upper-bounded ranges compare as unsigned: a negative value is out of range.
bool InRange(int32_t value, uint32_t low, uint32_t high) {
    // The cast turns -1 into 4294967295, which lies above the upper bounds used here, so one pair
    // of comparisons covers negative input too.
    const uint32_t v = static_cast<uint32_t>(value);
    return v >= low && v <= high;
}

bool Flag(uint8_t value) {
    return value <= 1;
}

// A dotted quad that ends within its field, in network order. inet_addr alone
// would take trailing text and read an unterminated field past its end.
bool DottedQuad(const char* field, size_t width, uint32_t& address) {
    const size_t n = strnlen(field, width);
    // A length equal to the width means no terminator was found: a 16-byte field can hold at most
    // 15 characters of text.
    if (n == width)
        return false;
    const std::string text(field, n);
    in_addr parsed{};
    // inet_pton answers 1 only for a complete dotted quad, so empty text or three numbers are
    // refused.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace

bool LprParamCheck::CheckSerialParam(const KX_SERIAL_PARAMETER* param) {
    if (param == nullptr)
        return false;
    // The rate must equal an entry of this list; a value in between, such as 14400, is refused.
    static const int32_t kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    bool rate = false;
    for (int32_t r : kRates)
        rate = rate || param->baudrate == r;
    return rate && (param->databit == 7 || param->databit == 8) && InRange(param->checkbit, 0, 2) &&
           InRange(param->stopbit, 1, 2);
}

bool LprParamCheck::CheckOsdParam(const KX_LPRC_OSD_Param* param) {
    if (param == nullptr)
        return false;
    // Positions have only a lower bound here: 0 passes and -1 does not.
    return Flag(param->datestampenable) && Flag(param->timestampenable) &&
           Flag(param->textenable) && InRange(param->dateformat, 0, 2) &&
           InRange(param->tstampformat, 0, 1) && param->datex >= 0 && param->datey >= 0 &&
           param->timex >= 0 && param->timey >= 0 && param->textx >= 0 && param->texty >= 0;
}

bool LprParamCheck::CheckDateTimeInfo(const KX_DATE_TIME_INFO* info) {
    if (info == nullptr)
        return false;
    // Each field is checked on its own, so the day's limit is 31 whatever the month.
    return InRange(info->month, 1, 12) && InRange(info->day, 1, 31) && InRange(info->hour, 0, 23) &&
           InRange(info->minute, 0, 59) && InRange(info->second, 0, 59);
}

bool LprParamCheck::CheckNetCfg(const KX_LPRC_NETCFG* config) {
    if (config == nullptr)
        return false;
    uint32_t ip = 0, mask = 0, gateway = 0;
    if (!DottedQuad(config->netip, sizeof config->netip, ip) ||
        !DottedQuad(config->netmask, sizeof config->netmask, mask) ||
        !DottedQuad(config->gateway, sizeof config->gateway, gateway))
        return false;
    // With mask 0 the test below would accept every gateway, and with all bits set only a gateway
    // equal to the address itself.
    if (mask == 0 || mask == 0xFFFFFFFFu)
        return false;
    // XOR leaves the bits in which the two differ, and the mask keeps those of the network part.
    // Last octets 10 and 1 give 11, which a mask octet of 0 clears; third octets 1 and 2 give 3,
    // which a mask octet of 255 keeps, so the check fails. All three values are in network order,
    // so no byte swap is needed.
    return ((ip ^ gateway) & mask) == 0;
}

}  // namespace session
}  // namespace kxsdk
