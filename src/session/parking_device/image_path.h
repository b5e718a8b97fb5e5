// The download path of an image that the device names.
#pragma once

#include <string>

namespace kxsdk {
namespace session {

// "/html/img/" followed by the name. The name comes from the device, so it must
// not leave that folder or end the path: an empty name, a "." or ".." part and
// control bytes are refused (false); blanks, '?', '#' and bytes from 0x7F up are
// percent-encoded.
bool ImageRequestPath(const std::string& name, std::string& path);

}  // namespace session
}  // namespace kxsdk
