/*
 * Fetches images from the camera and hands them to the caller's buffer or a file. GetSnapImage and
 * SaveSnapImageToJpeg share TakeSnapshot, which requests a snapshot and decodes its Base64 text;
 * the two loaders send an id or path and let the reply parser fill the buffer. SetOutputImageSize
 * differs in posting JSON over HTTP. The session is held weakly and locked for each call, so a
 * call after the session has ended gives -1.
 */
#include "session/lpr_device/results/image_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;

std::shared_ptr<rpc::Request::Reply> Ask(const std::shared_ptr<lpr_device>& session,
                                         const char* name, const std::string& text) {
    auto request = std::make_shared<rpc::Request>(name, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    // A missing reply object and one without an answer look the same to callers: null.
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

}  // namespace

bool LprImageModule::TakeSnapshot(const std::shared_ptr<lpr_device>& session, std::string& image) {
    auto reply =
        Ask(session, "get_snapshot", CommondAnalysis::GetCommonRequst("get_snapshot", 12345));
    if (!reply)
        return false;
    std::string text;
    // A reply that parses but carries no image text counts as a failure.
    if (!CommondAnalysis::PraseSnapshotRespond(reply->text, text) || text.empty())
        return false;
    int length = 0;
    char* bytes = kx_encrypt::base64_decode(text.c_str(), &length);
    if (bytes == nullptr)
        return false;
    // Zero decoded bytes leave the image untouched and give false, but the buffer is released on
    // that path too.
    if (length > 0)
        image.assign(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return length > 0;
}

int LprImageModule::GetSnapImage(char* buffer, int size) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || buffer == nullptr || size <= 0)
        return -1;
    std::string image;
    if (!TakeSnapshot(session, image))
        return -1;
    // The size is known only after decoding, so the request has been made even when the buffer is
    // too small: 40000 bytes for a size of 30000 gives -2. An exact fit passes.
    if (image.size() > static_cast<size_t>(size))
        return -2;
    std::memcpy(buffer, image.data(), image.size());
    return static_cast<int>(image.size());
}

int LprImageModule::SaveSnapImageToJpeg(const char* path) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || path == nullptr)
        return -1;
    std::string image;
    if (!TakeSnapshot(session, image))
        return -1;
    // Opened only once the image is in memory, since "wb" empties an existing file: a failed
    // request leaves that file alone.
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return -1;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short write, which releases the handle before the file is removed.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path);  // no partial file stays behind
        return -1;
    }
    return 0;
}

int LprImageModule::LoadImageById(int id, char* buffer, int* size) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || buffer == nullptr || size == nullptr)
        return -1;
    // The record id takes the place of the fixed number that the snapshot request passes.
    auto reply = Ask(session, "get_offline_image",
                     CommondAnalysis::GetCommonRequst("get_offline_image", id));
    if (!reply)
        return -1;
    return CommondAnalysis::PraseLoadImageByIdRespond(reply->text, buffer, size) ? 0 : -1;
}

int LprImageModule::LoadImageByPath(const char* path, char* buffer, int* size) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || path == nullptr || buffer == nullptr || size == nullptr)
        return -1;
    auto reply = Ask(session, "get_image_by_path", CommondAnalysis::GeneratGetImgByPathCmd(path));
    if (!reply)
        return -1;
    return CommondAnalysis::ParseLoadImageByPathRespond(reply->text, buffer, size) ? 0 : -1;
}

int LprImageModule::SetOutputImageSize(int quality, int resolution) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    // 80 passes; 85 leaves a remainder of 5 and is refused.
    if (quality < 10 || quality > 100 || quality % 10 != 0)
        return -1;
    if (resolution != 2 && resolution != 3 && resolution != 5 && resolution != 9 &&
        resolution != 10)
        return -1;
    char body[256] = {0};
    // The checks above limit the numbers to three digits, so the text fits well within 256 bytes.
    std::snprintf(body, sizeof(body),
                  "{\"type\":\"AVS_SET_ALG_RESULT_PARAM\",\"body\":{\"snap_resolution\":%d,\"snap_"
                  "image_quality\":%d}}",
                  resolution, quality);
    std::string reply;
    int status = 0;
    // Success takes three things: the post went through, the HTTP status is 200, and the state
    // inside the JSON reply is 200 as well.
    if (!session->post("/avsjson.php?channel=0", body, reply, status) || status != 200)
        return -1;
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return -1;
    return kxsdk::protocol::IsStateCodeInteger200(common::JsonMember(root, "state")) ? 0 : -1;
}

}  // namespace session
}  // namespace kxsdk
