// The cloud account calls: signed HTTPS requests to the cloud locating service
// (login, bind, camera and group lists), the port conversion and the HTTP
// information of a session. Keys, signatures and bodies never reach a log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "common/log.h"
#include "common/settings.h"
#include "core/cloud_sign.h"
#include "crypto/base64.h"
#include "crypto/charset.h"
#include "http/kx_http.h"
#include "protocol/commond_analysis.h"
#include "session/base_hardware_param_module.h"
#include "session/lpr_device/commond_fun.h"
#include "session/session_manager.h"

namespace {

// Each list call sends one request with this limit and does not loop for further entries.
constexpr int kListLimit = 128;
// SignedPost signs the same media type as part of its text, so the two must be changed together.
const char kJsonHeader[] = "Content-Type:application/json";

// E-mails and ids stand unescaped in the request target: refuse anything that
// would change its meaning there.
bool SafeQueryValue(const std::string& text) {
    // An empty value is refused as well, since it would leave a parameter without content.
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        // The unsigned type matters: bytes from 0x80 up stay above 0x20 and pass, so UTF-8 text is
        // accepted. A NUL is caught by the first test, before strchr, which would match its own
        // terminator. "a&b" is refused because the rest would read as a new parameter.
        if (c <= 0x20 || c == 0x7F || std::strchr("&#?%/\\", c) != nullptr)
            return false;
    }
    return true;
}

// Tests for null before building the string, so callers can pass raw arguments directly.
bool SafeQueryValue(const char* text) {
    return text != nullptr && SafeQueryValue(std::string(text));
}

// Current Unix time plus two hours, as decimal text: 1000000000 gives "1000007200". Callers take
// it once and reuse the string, because the signed text and the query must carry the same value.
std::string Expires() {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::time(nullptr)) + 7200);
    return text;
}

// Cuts text that does not fit and always terminates it: "abcdef" with size 4 becomes "abc". The
// size must be at least 1, because size - 1 is converted to size_t and a zero would turn into a
// huge limit.
void CopyText(const std::string& text, char* buffer, int size) {
    const size_t n =
        text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The signed POST of login and bind; true when it completed with status 200.
bool SignedPost(const char* host, int port, const std::string& resource, const std::string& app_id,
                const std::string& key, const std::string& body, std::string* reply) {
    const std::string expires = Expires();
    // The signed text is the method, body digest, media type, expiry and bare resource, one per
    // line. The body is covered through its digest, so the bytes posted must be the ones hashed
    // here.
    const std::string to_sign =
        "POST\n" + b64_md5(body.c_str()) + "\napplication/json\n" + expires + "\n" + resource;
    // get_signature returns its result already percent-encoded, so it goes into the query as it
    // is.
    const std::string path = resource + "?appid=" + app_id + "&expires=" + expires +
                             "&signature=" + get_signature(key, to_sign);
    kxsdk::http::KxHttp http;
    if (!http.Post(host, static_cast<unsigned short>(port), path.c_str(), body.c_str(),
                   static_cast<unsigned int>(body.size()), kJsonHeader)) {
        KXLOG_GLOBAL << "cloud " << resource << " transfer failed";
        return false;
    }
    const long status = http.GetResponseCode();
    // A completed transfer is not enough: any other status, including other 2xx codes, counts as
    // failure and leaves the reply unread.
    if (status != 200) {
        KXLOG_GLOBAL << "cloud " << resource << " status " << status;
        return false;
    }
    // Callers that need only the status pass a null reply.
    if (reply != nullptr)
        http.GetRecvBody(*reply);
    return true;
}

// The signed GET of the list calls; true with the reply when status 200.
bool SignedListGet(const char* host, int port, const std::string& resource_path, const char* app_id,
                   const char* app_key, const std::string& email, const std::string& body,
                   std::string& reply) {
    const std::string b64body = kx_encrypt::base64_encode(body);
    // An empty encoding ends the call before anything is signed or sent.
    if (b64body.empty())
        return false;
    const std::string email_part = "email=" + email;
    const std::string expires = Expires();
    const std::string resource = resource_path + "?body=" + b64body + "&" + email_part;
    // A GET has no posted body or media type, so their two lines stay empty. Unlike in SignedPost,
    // the signed resource includes the query's body and email, in the same order as in the path
    // below; changing one order means changing the other.
    const std::string signature = get_signature(app_key, "GET\n\n\n" + expires + "\n" + resource);
    const std::string path = resource_path + "?appid=" + app_id + "&expires=" + expires +
                             "&signature=" + signature + "&body=" + b64body + "&" + email_part;
    kxsdk::http::KxHttp http;
    if (!http.GetSSL(host, static_cast<unsigned short>(port), path.c_str())) {
        KXLOG_GLOBAL << "cloud " << resource_path << " transfer failed";
        return false;
    }
    const long status = http.GetResponseCode();
    if (status != 200) {
        KXLOG_GLOBAL << "cloud " << resource_path << " status " << status;
        return false;
    }
    http.GetRecvBody(reply);
    return true;
}

// The application id is placed in the URL and so gets the query test, while the key only signs and
// needs just a null test. The list is a void pointer so that device and group lists share this
// check. Emails are left to the callers, since one of them takes its email from the settings.
bool ListArgsOk(const char* host, const char* app_id, const char* app_key, const void* list) {
    return host != nullptr && app_key != nullptr && list != nullptr && SafeQueryValue(app_id);
}

// The shared second half of the three device list calls; they differ in the command body and in
// where the email comes from.
int DeviceList(const char* host, int port, const std::string& email, const char* app_id,
               const char* app_key, const std::string& body, KX_LPRC_YELT_DEVICE_LIST* list) {
    // Cleared first, so a failed request leaves a count of zero and not the entries of an earlier
    // call. The list must already be known to be non-null.
    list->nCount = 0;
    std::string reply;
    if (!SignedListGet(host, port, "/v1/drupo/user/device", app_id, app_key, email, body, reply))
        return -1;
    return CommondAnalysis::ParseGetDeviceResponse(reply, list) ? 0 : -1;
}

}  // namespace

extern "C" {

KX_API int KxLPRClient_YELTGetAppKeyAndID(const char* host, int port, const char* email,
                                          const char* password, char* app_id, int app_id_size,
                                          char* app_key, int app_key_size) try {
    if (host == nullptr || email == nullptr || password == nullptr || app_id == nullptr ||
        app_key == nullptr || app_id_size <= 0 || app_key_size <= 0)
        return -1;
    // Login uses the application id from the settings; the id and key it returns are what the
    // caller passes to the later calls.
    const std::string setting_id = common::cloud_app_id();
    if (!SafeQueryValue(email) || !SafeQueryValue(setting_id))
        return -1;
    // Only the digest of the password travels; it is also the signing key.
    const std::string key = b64_md5(password);
    const std::string body = CommondAnalysis::GeneratAccountCmd(email, key.c_str());
    std::string reply;
    if (!SignedPost(host, port, "/v1/login", setting_id, key, body, &reply))
        return -1;
    std::string reply_key;
    std::string reply_id;
    if (!CommondAnalysis::ParseAccountResponse(reply, reply_key, reply_id))
        return -1;
    // The output buffers are written only after the reply has parsed, so a failed login leaves
    // them as they were. A value longer than its buffer is cut and the call still returns 0.
    CopyText(reply_id, app_id, app_id_size);
    CopyText(reply_key, app_key, app_key_size);
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Success means status 200 alone; the reply is not read. The serial number goes into the body
// builder and not into the query, so it gets only a null test.
KX_API int KxLPRClient_YELTBindDevice(const char* host, int port, const char* email,
                                      const char* app_id, const char* app_key, const char* sn) try {
    if (host == nullptr || email == nullptr || app_id == nullptr || app_key == nullptr ||
        sn == nullptr)
        return -1;
    if (!SafeQueryValue(email) || !SafeQueryValue(app_id))
        return -1;
    const std::string body = CommondAnalysis::GeneratBindDeviceCmd(email, sn);
    return SignedPost(host, port, "/v1/device/bind", app_id, app_key, body, nullptr) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_YELTGetDevice(const char* host, int port, const char* email,
                                     const char* app_id, const char* app_key, const char* sn,
                                     KX_LPRC_YELT_DEVICE_LIST* list) try {
    if (!ListArgsOk(host, app_id, app_key, list) || !SafeQueryValue(email))
        return -1;
    return DeviceList(host, port, email, app_id, app_key,
                      CommondAnalysis::GeneratGetDeviceCmd(0, kListLimit, sn), list);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Group 0 is accepted; only negative ids are refused.
KX_API int KxLPRClient_YELTGetDeviceByGroupID(const char* host, int port, const char* email,
                                              const char* app_id, const char* app_key, int group_id,
                                              KX_LPRC_YELT_DEVICE_LIST* list) try {
    if (!ListArgsOk(host, app_id, app_key, list) || !SafeQueryValue(email) || group_id < 0)
        return -1;
    return DeviceList(host, port, email, app_id, app_key,
                      CommondAnalysis::GeneratGetGroupDeviceCmd(0, kListLimit, group_id), list);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_YELTGetRegionDevice(const char* host, int port, const char* app_id,
                                           const char* app_key, const char* region,
                                           KX_LPRC_YELT_DEVICE_LIST* list) try {
    if (!ListArgsOk(host, app_id, app_key, list) || region == nullptr)
        return -1;
    // This call has no email parameter, so the configured one is used, and it must pass the same
    // query test as a caller's.
    const std::string email = common::cloud_region_email();
    if (!SafeQueryValue(email))
        return -1;
    std::string value;
    // The converter takes a writable pointer, so it gets a private copy of the caller's text. What
    // it returns is released here with free, after the UTF-8 form has been encoded as Base64.
    std::string gb2312(region);
    if (char* utf8 = kx_encrypt::gb2312_to_utf8(&gb2312[0])) {
        value = kx_encrypt::base64_encode(utf8);
        std::free(utf8);
    }
    return DeviceList(host, port, email, app_id, app_key,
                      CommondAnalysis::GeneratGetRegionDeviceCmd(0, kListLimit, value.c_str()),
                      list);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Follows the same steps as DeviceList, with the group resource and the group parser.
KX_API int KxLPRClient_YELTGetGroup(const char* host, int port, const char* email,
                                    const char* app_id, const char* app_key,
                                    KX_LPRC_YELT_GROUP_LIST* list) try {
    if (!ListArgsOk(host, app_id, app_key, list) || !SafeQueryValue(email))
        return -1;
    list->nCount = 0;
    std::string reply;
    if (!SignedListGet(host, port, "/v1/drupo/user/group", app_id, app_key, email,
                       CommondAnalysis::GeneratGetGroupCmd(0, kListLimit), reply))
        return -1;
    return CommondAnalysis::ParseGetGroupResponse(reply, list) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Adds only the exception barrier; arguments and result pass through unchanged.
KX_API int KxLPRClient_ConvertYELTNetworkParam(const char* host, unsigned short port,
                                               const char* sn, unsigned short device_port,
                                               char* address, unsigned short* public_port) try {
    return CommondFun::GetNetworkByYELT(host, port, sn, device_port, address, public_port);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_YELTGetHttpInfo(long handle, char* address, int size, int* http_port) try {
    using kxsdk::session::SessionManager;
    std::shared_ptr<kxsdk::session::BaseDevice> device =
        SessionManager::instance()->get_session(handle);
    if (!device || !device->IsConnect())
        return -1;
    auto module = device->GetHardwareParamModule();
    if (!module || address == nullptr || http_port == nullptr)
        return -1;
    // The module copies the whole address text: give it room that surely holds
    // it, then copy only what fits the caller's buffer.
    char local[256] = {};
    // An address of 255 characters still fits with its terminator; a longer one is refused before
    // the module writes into local.
    if (device->GetDeviceIp().size() >= sizeof local)
        return -1;
    int port = 0;
    const int rc = module->GetHttpInfo(local, &port);
    // The module's own code is returned here, so a caller may see failures other than -1.
    if (rc != 0)
        return rc;
    local[sizeof local - 1] = '\0';
    // A size of zero or less does not fail: the caller's buffer is then taken to hold 32 bytes.
    const size_t capacity = size > 0 ? static_cast<size_t>(size) : 32;
    const size_t length = std::strlen(local);
    // A 12-character address needs 13 bytes. With a size of 12 the call fails, and neither the
    // address nor the port is written.
    if (length + 1 > capacity)
        return -1;
    std::memcpy(address, local, length + 1);
    *http_port = port;
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

}  // extern "C"
