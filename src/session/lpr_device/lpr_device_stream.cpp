#include <cstdlib>

#include "common/string_helpers.h"
#include "session/lpr_device/commond_fun.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/secret_text.h"

namespace kxsdk {
namespace session {

namespace {

bool CgiOneValue(bool done, int status, const std::string& body, std::string& value) {
    return common::CgiAccepted(done, status, body) && common::CgiOneValue(body, value);
}

}  // namespace

int lpr_device::StreamUrl(const Stream& stream, std::string& url) {
    std::string body, value, user, password;
    int status = 0;
    const bool done = get(stream.query, body, status, true);
    const std::string ip = GetDeviceIp();
    if (CgiOneValue(done, status, body, value)) {
        url = value;
        if (!IsByCloud() && CommondFun::RtspHost(value) == ip)
            return 0;
        CommondFun::ParseUrl(value, user, password);
    }
    const int rtsp_port = GetRtspPort();
    if (!user.empty() && !password.empty())
        url = "rtsp://" + user + ":" + password + "@" + ip + ":" + std::to_string(rtsp_port) +
              stream.path;
    else
        url = "rtsp://" + ip + ":" + std::to_string(rtsp_port) + stream.path;
    Wipe(password);
    return 0;
}

int lpr_device::GetUrl(std::string& url) {
    return StreamUrl({"/vb.htm?paratest=streamuri.0", "/h264"}, url);
}

int lpr_device::GetSubStreamUrl(std::string& url) {
    return StreamUrl({"/vb.htm?paratest=substreamuri.0", "/sub_stream_1"}, url);
}

int lpr_device::GetDeviceRtspPort(int& port) {
    std::string body, value;
    int status = 0;
    const bool done = get("/vb.htm?paratest=rtspport", body, status);
    if (!CgiOneValue(done, status, body, value))
        return -1;
    char* end = nullptr;
    const long number = strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || number <= 0 || number > 65535)
        return -1;
    port = static_cast<int>(number);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
