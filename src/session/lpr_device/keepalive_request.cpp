// The keep-alive's HTTP requests, made on the process HTTP runner so that the
// timer thread only starts them and no camera waits for another one's answer.
#include <memory>
#include <string>
#include <utility>

#include "common/log.h"
#include "http/http_runner.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

const char kMainStreamQuery[] = "/vb.htm?paratest=streamuri.0";
const char kMainStreamShown[] = "/vb.htm?paratest";  // its reply carries credentials

struct Reply {
    bool done = false;
    int status = 0;
    std::string body;
};

Reply TakeReply(http::KxHttp& http, bool done) {
    Reply r;
    r.done = done;
    http.GetRecvBody(r.body);
    r.status = static_cast<int>(http.GetResponseCode());
    return r;
}

}  // namespace

void lpr_device::StartKeepAlive(const char* path) {
    // One keep-alive at a time per session, as when the request ran on the
    // timer thread: a tick that comes while the last one is out is skipped.
    if (keepalive_busy_.exchange(true))
        return;
    if (handle_ == 0) {
        KeepAliveAnswer(false, 0, std::string());  // no request without a login
        return;
    }
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    KXLOG(ip) << "get url:" << path;
    std::shared_ptr<lpr_device> self = shared_from_this();
    const std::string shown = path;
    auto answered = [self, ip, shown](http::KxHttp& http, bool done) {
        const Reply r = TakeReply(http, done);
        KXLOG(ip) << "get url:" << shown << ",status" << r.status << ",respond:" << r.body;
        self->KeepAliveAnswer(r.done, r.status, r.body);
    };
    if (!http::HttpRunner::Instance().Get(ip, static_cast<unsigned short>(port), path, cookie,
                                          answered))
        KeepAliveAnswer(false, 0, std::string());
}

void lpr_device::MainStreamUrlLater(std::function<void(const std::string& url)> then) {
    if (handle_ == 0) {
        then(StreamUrlFrom(false, 0, std::string(), "/h264"));
        return;
    }
    std::string ip, cookie;
    int port = 0;
    GetBasicInfo(ip, port, cookie);
    KXLOG(ip) << "get url:" << kMainStreamShown;
    std::shared_ptr<lpr_device> self = shared_from_this();
    auto answered = [self, ip, then](http::KxHttp& http, bool done) {
        const Reply r = TakeReply(http, done);
        KXLOG(ip) << "get url:" << kMainStreamShown << ",status" << r.status;
        then(self->StreamUrlFrom(r.done, r.status, r.body, "/h264"));
    };
    if (!http::HttpRunner::Instance().Get(ip, static_cast<unsigned short>(port), kMainStreamQuery,
                                          cookie, answered))
        then(StreamUrlFrom(false, 0, std::string(), "/h264"));
}

}  // namespace session
}  // namespace kxsdk
