/*
 * Tests a caller's serial, display, clock or network record field by field and answers with one
 * yes or no, without saying which field failed. The checks are independent, keep no state and
 * leave the record unchanged. The numeric ones compare fields with fixed ranges or lists, while
 * the network one first turns its texts into addresses and then compares their bits.
 */
#include "session/lpr_device/config/lpr_param_check.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kxsdk {
namespace session {

namespace {

// Upper-bounded ranges compare as unsigned: a negative value is out of range.
template <uint32_t Low, uint32_t High>
bool InRange(int32_t value) {
    // -1 becomes 4294967295 here, above each High used in this file.
    const uint32_t v = static_cast<uint32_t>(value);
    return v >= Low && v <= High;
}

bool Flag(uint8_t value) {
    return value <= 1;
}

// A dotted quad that ends within its field, in network order. inet_addr alone
// would take trailing text and read an unterminated field past its end.
bool DottedQuad(const char* field, size_t width, uint32_t& address) {
    const size_t n = strnlen(field, width);
    // No NUL was found within the width, so even a complete address that fills the field is
    // refused.
    if (n == width)
        return false;
    const std::string text(field, n);
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace

bool LprParamCheck::CheckSerialParam(const KX_SERIAL_PARAMETER* param) {
    if (param == nullptr)
        return false;
    static const int32_t kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    bool rate = false;
    for (int32_t r : kRates)
        rate = rate || param->baudrate == r;
    return rate && (param->databit == 7 || param->databit == 8) && InRange<0, 2>(param->checkbit) &&
           InRange<1, 2>(param->stopbit);
}

bool LprParamCheck::CheckOsdParam(const KX_LPRC_OSD_Param* param) {
    if (param == nullptr)
        return false;
    return Flag(param->datestampenable) && Flag(param->timestampenable) &&
           Flag(param->textenable) && InRange<0, 2>(param->dateformat) &&
           InRange<0, 1>(param->tstampformat) && param->datex >= 0 && param->datey >= 0 &&
           param->timex >= 0 && param->timey >= 0 && param->textx >= 0 && param->texty >= 0;
}

bool LprParamCheck::CheckDateTimeInfo(const KX_DATE_TIME_INFO* info) {
    if (info == nullptr)
        return false;
    return InRange<1, 12>(info->month) && InRange<1, 31>(info->day) && InRange<0, 23>(info->hour) &&
           InRange<0, 59>(info->minute) && InRange<0, 59>(info->second);
}

bool LprParamCheck::CheckNetCfg(const KX_LPRC_NETCFG* config) {
    if (config == nullptr)
        return false;
    uint32_t ip = 0, mask = 0, gateway = 0;
    if (!DottedQuad(config->netip, sizeof config->netip, ip) ||
        !DottedQuad(config->netmask, sizeof config->netmask, mask) ||
        !DottedQuad(config->gateway, sizeof config->gateway, gateway))
        return false;
    // A zero mask would let the test below pass for any gateway, and a full one would demand that
    // gateway and address be equal. Both values read the same in either byte order.
    if (mask == 0 || mask == 0xFFFFFFFFu)
        return false;
    return ((ip ^ gateway) & mask) == 0;
}

}  // namespace session
}  // namespace kxsdk
