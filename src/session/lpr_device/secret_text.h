// Keeping secrets out of the log and out of freed memory.
#pragma once

#include <string>

namespace kxsdk {
namespace session {

// Overwrites a secret before its storage is released or reused.
void Wipe(std::string& secret);

// The part of a request path that may be logged when the request is sensitive:
// query values may carry credentials.
std::string PathName(const std::string& path);

// "rtsp://user:password@..." with the password replaced, for the log.
std::string MaskRtsp(const std::string& url);

}  // namespace session
}  // namespace kxsdk
