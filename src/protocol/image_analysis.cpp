/*
 * Checks the JSON replies that carry images and builds the by-path request. A snapshot's image is
 * text inside the JSON, while both stored-image readers share CopyTrailingImage, which parses up
 * to the first NUL and copies the raw bytes behind it. The readers write their outputs only after
 * their checks have passed.
 */
#include "protocol/commond_analysis.h"

#include <jsoncpp/json/json.h>

#include <cstring>

#include "common/json_util.h"
#include "protocol/command_names.h"
#include "protocol/result_analysis.h"
#include "protocol/reply_check.h"

namespace kxsdk {
namespace protocol {

namespace {

const Json::Value* Member(const Json::Value& object, const char* name) {
    return common::JsonMember(object, name);
}

bool TextEquals(const Json::Value* value, const char* expected) {
    if (value == nullptr || !value->isString())
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value->getString(&begin, &end))
        return false;
    // The length is compared as well as the bytes, so a JSON string with an embedded NUL, such as
    // "jpg" followed by a NUL and more, does not pass as "jpg".
    size_t n = std::strlen(expected);
    return static_cast<size_t>(end - begin) == n && std::memcmp(begin, expected, n) == 0;
}

// Copies the image that follows the JSON text's NUL. allowEmpty: "size" 0 is an image.
bool CopyTrailingImage(const std::string& reply, bool byPath, void* buffer, int* length) {
    if (buffer == nullptr || length == nullptr)
        return false;
    // Only the part before the NUL goes to the parser, since the image bytes behind it are not
    // JSON.
    const void* nul = std::memchr(reply.data(), 0, reply.size());
    size_t text = nul == nullptr ? reply.size() : static_cast<const char*>(nul) - reply.data();
    Json::Value root;
    if (!ParseResultJson(reply.data(), reply.data() + text, root))
        return false;
    const Json::Value* cmd = Member(root, "cmd");
    if (byPath) {
        if (!TextEquals(cmd, "get_image_by_path"))
            return false;
    } else if (!TextEquals(cmd, "get_image") && !TextEquals(cmd, "get_offline_image")) {
        return false;
    }
    const Json::Value* sizeValue = Member(root, "size");
    if (sizeValue == nullptr || !sizeValue->isInt())
        return false;
    int size = sizeValue->asInt();
    // *length is still the buffer's capacity here, so an image larger than the buffer is refused
    // whole, not cut short.
    if (size < 0 || (byPath && size == 0) || size > *length)
        return false;
    // The NUL is required even for size 0. With 40 bytes of JSON and size 100 the reply must hold
    // at least 141 bytes; the sum is done in 64 bits so that it cannot wrap.
    if (nul == nullptr ||
        static_cast<uint64_t>(text) + 1 + static_cast<uint64_t>(size) > reply.size())
        return false;
    if (size > 0)
        std::memcpy(buffer, reply.data() + text + 1, static_cast<size_t>(size));
    *length = size;
    return true;
}

}  // namespace

}  // namespace protocol
}  // namespace kxsdk

using namespace kxsdk::protocol;

bool CommondAnalysis::PraseSnapshotRespond(std::string& reply, std::string& imageText) {
    Json::Value root;
    if (!ParseResultJson(reply.data(), reply.data() + reply.size(), root))
        return false;
    if (!IsReplyOk(root, "get_snapshot"))
        return false;
    if (!TextEquals(Member(root, "imgformat"), "jpg"))
        return false;
    const Json::Value* data = Member(root, "imgdata");
    if (data == nullptr || !data->isString())
        return false;
    imageText = data->asString();
    return true;
}

bool CommondAnalysis::PraseLoadImageByIdRespond(std::string& reply, void* buffer, int* length) {
    return CopyTrailingImage(reply, false, buffer, length);
}

bool CommondAnalysis::ParseLoadImageByPathRespond(std::string reply, void* buffer, int* length) {
    return CopyTrailingImage(reply, true, buffer, length);
}

std::string CommondAnalysis::GeneratGetImgByPathCmd(const char* path) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "get_image_by_path";
    root["id"] = kxsdk::protocol::kRequestId;
    // jsoncpp does not accept a null C string, so a null path is sent as empty text.
    root["image_path"] = path != nullptr ? path : "";
    return common::JsonWriteStyled(root);
}
