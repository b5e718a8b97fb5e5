/*
 * Carries storage, user data and language requests to the camera over HTTP and unpacks the replies
 * into the caller's memory. Each request method refuses null arguments, then locks the weak
 * session pointer so that the device lives until the call returns; -1 is the failure code they
 * share. The device name, the storage list and the user data travel as base64, while the
 * user-defined text and the language name stand in the path as they are and are screened first. A
 * caller's buffer or record is written only after the reply has passed its checks. The weak
 * pointer is the only state, so the calls need no particular order.
 */
#include "session/lpr_device/config/lpr_store_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "common/string_helpers.h"
#include "crypto/charset.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

using FreeBuffer = std::unique_ptr<char, decltype(&free)>;

const int kMaxDevices = 4;
const int kMaxPartitions = 4;
const int kDescriptorFields = 5;
// Request paths and texts are built in buffers of these sizes.
const size_t kFormatText = 64;
const size_t kPathBuffer = 200;
// Caps a write and is also the smallest buffer a read accepts.
const unsigned int kMaxUserData = 128;

bool Accepted(bool done, int status, const std::string& body) {
    return common::CgiAccepted(done, status, body);
}

// A text that would change the request it stands in unencoded.
bool UnsafeInPath(const char* text) {
    // '&' would begin another parameter, '#' a fragment and '%' an escape, and a space would end
    // the request target. Reading the bytes as unsigned keeps those from 0x80 up out of the
    // control range, so multi-byte text passes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '&' || *p == '#' || *p == '%' || *p == ' ' || *p < 0x20 || *p == 0x7F)
            return true;
    }
    return false;
}

// Language names are plain words: letters, digits, '_' and '-'.
bool PlainName(const char* text) {
    if (*text == '\0')
        return false;
    // With no '.' or '/' allowed, the name stays a single piece between "/language/" and
    // ".properties".
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    }
    return true;
}

int Decimal(const char* field) {
    return static_cast<int>(strtol(field, nullptr, 10));
}

// The fields of one descriptor or partition piece, split at ':'; exactly five.
bool FiveFields(char* piece, char* (&fields)[kDescriptorFields]) {
    char* found[kDescriptorFields + 1] = {nullptr};
    if (common::my_split(piece, ':', found) != kDescriptorFields)
        return false;
    for (int i = 0; i < kDescriptorFields; ++i)
        fields[i] = found[i];
    return true;
}

}  // namespace

LprStoreModule::LprStoreModule(std::shared_ptr<lpr_device> session) : device_(session) {}

int LprStoreModule::StorageDeviceFormat(char* device) {
    if (device == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The ":0" counts towards the limit, so a device name may have at most 61 bytes.
    const std::string text = std::string(device) + ":0";
    if (text.size() >= kFormatText)
        return -1;
    const std::string encoded = access::Base64(text);
    if (encoded.empty())
        return -1;
    return access::CgiSet(*session, "/vb.htm?storagedeviceformat=" + encoded) ? 0 : -1;
}

// Devices are separated by ';'. Within one, ',' separates the device's own five fields from its
// partitions, which have five fields each, split at ':'. "sd:1:2:0:1,1:2:3:4:5" is device sd with
// info1 1, info2 2 and one partition; the fourth device field is not kept.
bool LprStoreModule::ParseStorageList(const char* list, KX_STORAGE_DEVICES_INFO* info) {
    if (list == nullptr || info == nullptr)
        return false;
    // my_split takes writable text, so it gets a copy, NUL included, and the caller's list is not
    // touched.
    std::vector<char> text(list, list + strlen(list) + 1);
    // Filled first and copied to info at the very end, because a bad entry may turn up after
    // earlier devices have been read.
    KX_STORAGE_DEVICES_INFO read;
    memset(&read, 0, sizeof(read));
    char* devices[kMaxDevices] = {nullptr};
    const int count = common::my_split(text.data(), ';', devices);
    if (count < 1)
        return false;
    // The record holds four devices of four partitions each; more are not kept.
    read.dev_num = count < kMaxDevices ? count : kMaxDevices;
    for (int d = 0; d < read.dev_num; ++d) {
        KX_STORAGE_DEVICE_INFO& dev = read.dev[d];
        // One slot is for the device's own fields, the other four for its partitions.
        char* pieces[kMaxPartitions + 1] = {nullptr};
        const int piece_count = common::my_split(devices[d], ',', pieces);
        char* fields[kDescriptorFields];
        if (!FiveFields(pieces[0], fields))
            return false;
        snprintf(dev.name, sizeof(dev.name), "%s", fields[0]);
        dev.info1 = Decimal(fields[1]);
        dev.info2 = Decimal(fields[2]);
        const int announced = Decimal(fields[4]);
        dev.part_num =
            announced < 0 ? 0 : (announced > kMaxPartitions ? kMaxPartitions : announced);
        // Compares the announced number before clamping: 2 announced with one partition piece
        // gives 2 > 1 and fails. This also keeps pieces[p + 1] below within the pieces that were
        // split off.
        if (announced > piece_count - 1)
            return false;
        for (int p = 0; p < dev.part_num; ++p) {
            char* part[kDescriptorFields];
            if (!FiveFields(pieces[p + 1], part))
                return false;
            for (int f = 0; f < kDescriptorFields; ++f)
                dev.part[p].info[f] = Decimal(part[f]);
        }
    }
    *info = read;
    return true;
}

int LprStoreModule::GetStorageDeviceInfo(KX_STORAGE_DEVICES_INFO* info) {
    if (info == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string body, value, list;
    int status = 0;
    if (!session->get("/vb.htm?storagedeviceinfo=1", body, status) || status != 200 ||
        !common::CgiOneValue(body, value) || !access::Base64Decode(value, list))
        return -1;
    return ParseStorageList(list.c_str(), info) ? 0 : -1;
}

int LprStoreModule::GetUserDefinedConfig(char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    // A value as long as size is refused because its NUL would not fit; size 10 takes up to 9
    // bytes.
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=userdefinedcfg.0", value) ||
        value.size() >= static_cast<size_t>(size))
        return -1;
    memcpy(buffer, value.c_str(), value.size() + 1);
    return 0;
}

int LprStoreModule::SetUserDefinedConfig(char* config) {
    if (config == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Prefix and suffix take 25 bytes and the path must stay below 200, which leaves 174 for
    // config.
    const std::string path = std::string("/vb.htm?userdefinedcfg=") + config + ".0";
    if (path.size() >= kPathBuffer || UnsafeInPath(config))
        return -1;
    return access::CgiSet(*session, path) ? 0 : -1;
}

int LprStoreModule::WriteUserData(const char* data, unsigned int size) {
    if (data == nullptr || size < 1 || size > kMaxUserData)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    const std::string encoded = access::Base64(std::string(data, size));
    if (encoded.empty())
        return -1;
    // The length sent is that of the raw bytes, not of the base64 text: "ABC" goes out as
    // "1001:3:QUJD".
    const std::string text = "1001:" + std::to_string(size) + ":" + encoded;
    std::string reply;
    int status = 0;
    const bool done = session->post("/ivsctrl.php", text, reply, status);
    return Accepted(done, status, reply) ? 0 : -1;
}

int LprStoreModule::ReadUserData(char* buffer, unsigned int size) {
    if (buffer == nullptr || size < kMaxUserData)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string reply, value;
    int status = 0;
    const bool done = session->post("/getivsctrl.php", "1002:0:", reply, status);
    if (!Accepted(done, status, reply) || !common::CgiOneValue(reply, value))
        return -1;
    int kind = 0, count = 0, used = 0;
    // %n is stored only once the second ':' has matched, so used == 0 means an incomplete header.
    // "1002:3:QUJD" gives count 3 and used 7, and the text from there decodes to the 3 bytes
    // announced.
    if (sscanf(value.c_str(), "%d:%d:%n", &kind, &count, &used) != 2 || used == 0 || count <= 0)
        return -1;
    std::string decoded;
    if (!access::Base64Decode(value.substr(static_cast<size_t>(used)), decoded) ||
        decoded.size() != static_cast<size_t>(count) || decoded.size() > size)
        return -1;
    // User data are bytes, not a text.
    memcpy(buffer, decoded.data(), decoded.size());  // NOLINT(bugprone-not-null-terminated-result)
    // The whole block has been copied with no NUL added; only the result stops at the first zero
    // byte. The bytes 41 42 00 43 are all copied, but 2 is returned.
    const size_t zero = decoded.find('\0');
    return static_cast<int>(zero == std::string::npos ? decoded.size() : zero);
}

int LprStoreModule::GetSysLanguage(char* buffer) {
    if (buffer == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string reply;
    int status = 0;
    Json::Value root;
    if (!session->post("/avsjson.php?channel=0", "{\"type\":\"AVS_GET_SYS_PRM\"}", reply, status) ||
        status != 200 || !common::JsonParse(reply, root))
        return -1;
    const Json::Value* body = common::JsonGetObject(root, "body");
    std::string language;
    // A reply without a language counts as success and leaves the buffer as it was, so a caller
    // that must tell the cases apart has to preset it.
    if (body == nullptr || !common::JsonGetString(*body, "language", language))
        return 0;
    // The caller's buffer holds kMaxLanguage bytes.
    if (language.size() >= kMaxLanguage)
        return -1;
    memcpy(buffer, language.c_str(), language.size() + 1);
    return 0;
}

int LprStoreModule::GetLanguageContent(char* language, char* buffer, int size) {
    if (language == nullptr || buffer == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    const std::string path = std::string("/language/") + language + ".properties";
    if (path.size() >= kPathBuffer || !PlainName(language))
        return -1;
    std::string body;
    int status = 0;
    if (!session->get(path, body, status) || status != 200 || body.empty())
        return -1;
    // The converter's result is released with free, which the deleter does on each return below.
    FreeBuffer converted(kx_encrypt::utf8_to_gb2312(&body[0]), &free);
    if (!converted)
        return -1;
    const size_t length = strlen(converted.get());
    if (size < 2 || length >= static_cast<size_t>(size - 1))
        return -1;
    // The zeros supply the terminator, since the copy brings none. With size 10 the text may have
    // up to 8 bytes, bytes 0 to 8 are cleared and byte 9 is not written.
    memset(buffer, 0, static_cast<size_t>(size - 1));
    memcpy(buffer, converted.get(), length);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
