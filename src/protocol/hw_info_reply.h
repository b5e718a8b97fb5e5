// A device's hardware-information reply, read byte by byte: by the probe before
// any session and by a session's maintenance module.
#pragma once

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace protocol {

// Reads one "/vb.htm?gethwinfo" exchange: transfer outcome, HTTP status, body.
// 404 gives 0 with only the board type (0) written. state tells how far the
// reply was read: untouched before the body is looked at, 0 for "notwrite", 1
// while reading the basic part, 2 while reading the extended part. The outputs
// must be non-null; mac and serial hold at least 18 bytes.
int ReadHwInfo(bool done, long status, const std::string& body, int* state, char* mac, char* serial,
               int* value, _KX_FS_INFO_EX* info);

// The one value of a CGI reply of name=value lines; false unless there is
// exactly one.
bool OneCgiValue(const std::string& body, std::string& value);

}  // namespace protocol
}  // namespace kxsdk
