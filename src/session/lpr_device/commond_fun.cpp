#include "session/lpr_device/commond_fun.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/string_helpers.h"
#include "http/kx_http.h"

namespace {

const char kRtspScheme[] = "rtsp://";
const size_t kRtspSchemeLength = sizeof(kRtspScheme) - 1;
const size_t kYeltPathBuffer = 64;  // the path holds at most 63 characters

bool IsDottedIpv4(const std::string& text) {
    // inet_pton stops at a NUL: one inside the text would pass unseen.
    if (text.empty() || text.size() > 15 || text.find('\0') != std::string::npos)
        return false;
    in_addr addr;
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

}  // namespace

bool CommondFun::ParseYeltReply(const std::string& body, char* address, size_t address_size,
                                unsigned short* port) {
    if (address == nullptr || port == nullptr || address_size == 0)
        return false;
    const size_t colon = body.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= body.size())
        return false;
    const std::string host = body.substr(0, colon);
    const std::string digits = body.substr(colon + 1);
    if (!IsDottedIpv4(host) || host.size() >= address_size)
        return false;
    if (digits.size() > 5)
        return false;
    unsigned long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    memcpy(address, host.c_str(), host.size() + 1);
    *port = static_cast<unsigned short>(value);
    return true;
}

void CommondFun::ParseUrl(std::string url, std::string& user, std::string& password) {
    if (url.compare(0, kRtspSchemeLength, kRtspScheme) != 0)
        return;
    const std::string rest = url.substr(kRtspSchemeLength);
    const size_t at = rest.find('@');
    if (at == std::string::npos || at == 0)
        return;
    const std::string credentials = rest.substr(0, at);
    const size_t colon = credentials.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= credentials.size())
        return;
    user = credentials.substr(0, colon);
    password = credentials.substr(colon + 1);
}

std::string CommondFun::RtspHost(const std::string& url) {
    if (url.compare(0, kRtspSchemeLength, kRtspScheme) != 0)
        return std::string();
    const std::string rest = url.substr(kRtspSchemeLength);
    std::string authority = rest.substr(0, rest.find('/'));
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    return authority.substr(0, authority.find(':'));
}

bool CommondFun::BuildYeltPath(const char* sn, unsigned short device_port, std::string& path) {
    if (sn == nullptr || *sn == '\0')
        return false;
    char* escaped = common::local_easy_escape(sn, 0);
    if (escaped == nullptr)
        return false;
    char buffer[kYeltPathBuffer];
    const int n = snprintf(buffer, sizeof(buffer), "/yelt?sn=%s&port=%d", escaped,
                           static_cast<int>(device_port));
    free(escaped);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(buffer))
        return false;
    path.assign(buffer, static_cast<size_t>(n));
    return true;
}

int CommondFun::GetNetworkByYELT(const char* host, unsigned short service_port, const char* sn,
                                 unsigned short device_port, char* address, unsigned short* port) {
    if (host == nullptr || service_port == 0 || sn == nullptr || address == nullptr ||
        port == nullptr)
        return -1;
    std::string path;
    if (!BuildYeltPath(sn, device_port, path))
        return -1;
    kxsdk::http::KxHttp http;
    const bool done = strstr(host, "www") != nullptr ? http.GetSSL(host, service_port, path.c_str())
                                                     : http.Get(host, service_port, path.c_str());
    if (!done || http.GetResponseCode() != 200)
        return -1;
    std::string body;
    http.GetRecvBody(body);
    // The address buffer of every caller is 32 bytes.
    return ParseYeltReply(body, address, 32, port) ? 0 : -1;
}
