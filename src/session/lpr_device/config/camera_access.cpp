#include "session/lpr_device/config/camera_access.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/json_util.h"
#include "common/string_helpers.h"
#include "crypto/base64.h"
#include "crypto/charset.h"
#include "protocol/commond_analysis.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {
namespace access {

const char kAvsPath[] = "/avsjson.php?channel=0";

namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

// The values cut out of a CGI body; true when there are exactly `count`.
bool CutValues(const std::string& body, int count, std::vector<std::string>& values) {
    if (count <= 0)
        return false;
    std::vector<char> text(body.begin(), body.end());
    text.push_back('\0');
    std::vector<char*> cut(static_cast<size_t>(count), nullptr);
    if (!common::SplitBuffer(text.data(), cut.data(), count))
        return false;
    values.clear();
    for (char* v : cut)
        values.emplace_back(v);
    return true;
}

// JSON placed in a request line: no line feed may travel there.
std::string InPath(std::string json) {
    while (!json.empty() && (json.back() == '\n' || json.back() == '\r'))
        json.pop_back();
    return json;
}

}  // namespace

bool CgiSet(lpr_device& session, const std::string& path) {
    std::string body;
    int status = 0;
    const bool done = session.get(path, body, status);
    return common::CgiAccepted(done, status, body);
}

bool CgiStatus200(lpr_device& session, const std::string& path) {
    std::string body;
    int status = 0;
    return session.get(path, body, status) && status == 200;
}

bool CgiRead(lpr_device& session, const std::string& path, int count,
             std::vector<std::string>& values) {
    std::string body;
    int status = 0;
    const bool done = session.get(path, body, status);
    if (!common::CgiAccepted(done, status, body))
        return false;
    return CutValues(body, count, values);
}

bool CgiReadOne(lpr_device& session, const std::string& path, std::string& value) {
    std::vector<std::string> values;
    if (!CgiRead(session, path, 1, values))
        return false;
    value = values[0];
    return true;
}

bool JsonCgiRead(lpr_device& session, const std::string& json, Json::Value& reply) {
    std::string body;
    int status = 0;
    if (!session.get("/vb.htm?boa_avregjsonreq=" + InPath(json), body, status) || status != 200)
        return false;
    std::vector<std::string> values;
    if (!CutValues(body, 1, values))
        return false;
    return common::JsonParse(values[0], reply);
}

bool AvsPost(lpr_device& session, const std::string& text, Json::Value& reply, const char* path) {
    std::string answer;
    int status = 0;
    if (!session.post(path, text, answer, status) || status != 200)
        return false;
    return common::JsonParse(answer, reply);
}

bool StateIs200(const Json::Value& reply) {
    int state = 0;
    return common::JsonGetInt(reply, "state", state) && state == 200;
}

bool AvsRequest(lpr_device& session, const std::string& text, Json::Value* reply,
                const char* path) {
    Json::Value root;
    if (!AvsPost(session, text, root, path) || !StateIs200(root))
        return false;
    if (reply != nullptr)
        *reply = root;
    return true;
}

bool EventServerSet(lpr_device& session, const Json::Value& config) {
    return CgiSet(session, "/vb.htm?eventservercfg=" + InPath(common::JsonWriteCompact(config)));
}

bool EventServerRead(lpr_device& session, const std::string& name, Json::Value& config) {
    Json::Value query(Json::objectValue);
    query["cmd_name"] = name;
    std::string value;
    if (!CgiReadOne(session, "/vb.htm?geteventservercfg=" + InPath(common::JsonWriteCompact(query)),
                    value))
        return false;
    return common::JsonParse(value, config);
}

rpc::ReplyPtr Command(lpr_device& session, const std::string& name, const std::string& text) {
    auto request = std::make_shared<rpc::Request>(name, text);
    rpc::ReplyPtr reply = session.Call(request, kCommandSeconds);
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

bool CommandSet(lpr_device& session, const std::string& name, const std::string& text) {
    rpc::ReplyPtr reply = Command(session, name, text);
    return reply && CommondAnalysis::PraseCommomRespond(reply->text, name);
}

bool CommandNoWait(lpr_device& session, const std::string& name, const std::string& text) {
    auto request = std::make_shared<rpc::Request>(name, text);
    request->set_need_ret(false);
    rpc::ReplyPtr reply = session.Call(request, kCommandSeconds);
    return reply && reply->sent;
}

int32_t PackPair(int32_t first, int32_t second) {
    const uint32_t packed =
        (static_cast<uint32_t>(first) << 16) | (static_cast<uint32_t>(second) & 0xFFFFu);
    return static_cast<int32_t>(packed);
}

void UnpackPair(int32_t value, int32_t& first, int32_t& second) {
    const uint32_t v = static_cast<uint32_t>(value);
    first = static_cast<int32_t>(v >> 16);
    second = static_cast<int32_t>(v & 0xFFFFu);
}

bool ReadDecimal(const std::string& text, int32_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin)
        return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
    return true;
}

int32_t DecimalOr0(const std::string& text) {
    int32_t value = 0;
    return ReadDecimal(text, value) ? value : 0;
}

std::string Base64(const std::string& bytes) {
    return kx_encrypt::base64_encode(bytes);
}

bool Base64Decode(const std::string& text, std::string& bytes) {
    int length = 0;
    Owned decoded(kx_encrypt::base64_decode(text.c_str(), &length));
    if (!decoded || length <= 0)
        return false;
    bytes.assign(decoded.get(), static_cast<size_t>(length));
    return true;
}

bool FieldList(const std::string& value, int count, std::vector<std::string>& fields) {
    std::string decoded;
    if (!Base64Decode(value, decoded))
        return false;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t colon = decoded.find(':', start);
        pieces.push_back(decoded.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (static_cast<int>(pieces.size()) != count)
        return false;
    fields = pieces;
    return true;
}

bool EncodeText(const char* text, size_t width, std::string& out) {
    if (text == nullptr)
        return false;
    std::string local(text, strnlen(text, width));
    if (local.empty())
        return false;
    Owned utf8(kx_encrypt::gb2312_to_utf8(&local[0]));
    if (!utf8)
        return false;
    out = Base64(utf8.get());
    return !out.empty();
}

bool DecodeText(const std::string& value, std::string& out) {
    std::string utf8;
    if (!Base64Decode(value, utf8))
        return false;
    Owned gb(kx_encrypt::utf8_to_gb2312(&utf8[0]));
    if (!gb || gb.get()[0] == '\0')
        return false;
    out = gb.get();
    return true;
}

void CopyText(const std::string& text, char* out, size_t size) {
    if (out == nullptr || size == 0)
        return;
    const size_t limit = size - 1;
    size_t n = 0;
    while (n < text.size() && text[n] != '\0') {
        const size_t step = static_cast<unsigned char>(text[n]) >= 0x80 ? 2 : 1;
        if (n + step > limit || n + step > text.size())
            break;
        n += step;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace access
}  // namespace session
}  // namespace kxsdk
