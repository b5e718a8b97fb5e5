#include "session/lpr_device/secret_text.h"

#include <string.h>

#include "session/lpr_device/commond_fun.h"

namespace kxsdk {
namespace session {

void Wipe(std::string& secret) {
    if (!secret.empty())
        explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

std::string PathName(const std::string& path) {
    return path.substr(0, path.find('='));
}

std::string MaskRtsp(const std::string& url) {
    std::string user, password;
    CommondFun::ParseUrl(url, user, password);
    if (password.empty())
        return url;
    std::string masked = url;
    const size_t at = masked.find(user + ":" + password + "@");
    if (at != std::string::npos)
        masked.replace(at + user.size() + 1, password.size(), "***");
    Wipe(password);
    return masked;
}

}  // namespace session
}  // namespace kxsdk
