/*
 * Works out the RTSP addresses of the main and sub stream and reads the camera's RTSP port. The
 * blocking StreamUrl and the deferred MainStreamUrlLater share StreamUrlFrom, which uses the
 * camera's answer or builds an address from the session's own data.
 */
#include <cstdlib>
#include <memory>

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

const char kMainStreamQuery[] = "/vb.htm?paratest=streamuri.0";
const char kMainStreamPath[] = "/h264";

}  // namespace

int lpr_device::StreamUrl(const Stream& stream, std::string& url) {
    std::string body;
    int status = 0;
    // Marked sensitive because the answer can carry a user name and password.
    const bool done = get(stream.query, body, status, true);
    url = StreamUrlFrom(stream, done, status, body);
    return 0;
}

std::string lpr_device::StreamUrlFrom(const Stream& stream, bool done, int status,
                                      const std::string& body) {
    std::string value, user, password;
    const std::string ip = GetDeviceIp();
    if (CgiOneValue(done, status, body, value)) {
        // The camera's address is used as it stands only on a direct connection whose host matches
        // the session's. Otherwise just its credentials are taken: with a mapped port of 30557,
        // the result ends in ":30557/h264" whatever port the camera named.
        if (!IsByCloud() && CommondFun::RtspHost(value) == ip)
            return value;
        CommondFun::ParseUrl(value, user, password);
    }
    const int rtsp_port = GetRtspPort();
    std::string url;
    // An unusable answer leaves both empty, so the caller still gets an address, only without
    // credentials.
    if (!user.empty() && !password.empty())
        url = "rtsp://" + user + ":" + password + "@" + ip + ":" + std::to_string(rtsp_port) +
              stream.path;
    else
        url = "rtsp://" + ip + ":" + std::to_string(rtsp_port) + stream.path;
    Wipe(password);
    return url;
}

int lpr_device::GetUrl(std::string& url) {
    return StreamUrl({kMainStreamQuery, kMainStreamPath}, url);
}

void lpr_device::MainStreamUrlLater(std::function<void(const std::string& url)> then) {
    std::shared_ptr<lpr_device> self = shared_from_this();
    // The captured pointer keeps the session alive until the answer has been handled.
    GetLater(kMainStreamQuery, true, [self, then](bool done, int status, const std::string& body) {
        then(self->StreamUrlFrom({kMainStreamQuery, kMainStreamPath}, done, status, body));
    });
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
    // Rejects "abc" (no digits read), "0" and "70000"; strtol clamps an overflowing number, which
    // the upper limit also catches. The caller's port is left unchanged on failure, which
    // YeltRelogin relies on.
    if (end == value.c_str() || number <= 0 || number > 65535)
        return -1;
    port = static_cast<int>(number);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
