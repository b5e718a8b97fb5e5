// The forms in which the configuration modules reach an LPR camera: CGI set and
// read requests on "/vb.htm", the JSON CGI read, AVS JSON posts, the
// event-server configuration and TCP commands; and the conventions of their
// values (packed pairs, base64 field lists, base64 texts in UTF-8).
#pragma once

#include <jsoncpp/json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rpc/request.h"

namespace kxsdk {
namespace session {

class lpr_device;

namespace access {

constexpr int kCommandSeconds = 4;
extern const char kAvsPath[];  // "/avsjson.php?channel=0"

// ---- CGI on "/vb.htm" -----------------------------------------------------

// Sent; true when the transfer completed with status 200 and "OK" in the body.
bool CgiSet(lpr_device& session, const std::string& path);
// Sent; true when the transfer completed with status 200, whatever the body.
bool CgiStatus200(lpr_device& session, const std::string& path);
// A read of `count` values: the set rule, then exactly `count` values cut out
// of the body, in order.
bool CgiRead(lpr_device& session, const std::string& path, int count,
             std::vector<std::string>& values);
bool CgiReadOne(lpr_device& session, const std::string& path, std::string& value);
// "/vb.htm?boa_avregjsonreq=" + json: status 200 and exactly one value that
// parses as JSON ("OK" is not needed).
bool JsonCgiRead(lpr_device& session, const std::string& json, Json::Value& reply);

// ---- AVS JSON posts -------------------------------------------------------

// Parse rule: the transfer completed with status 200 and the reply parses.
bool AvsPost(lpr_device& session, const std::string& text, Json::Value& reply,
             const char* path = kAvsPath);
// State rule: the parse rule and a "state" that is the integer 200.
bool AvsRequest(lpr_device& session, const std::string& text, Json::Value* reply = nullptr,
                const char* path = kAvsPath);
bool StateIs200(const Json::Value& reply);

// ---- event-server configuration --------------------------------------------

// "/vb.htm?eventservercfg=" + the compact object; the set rule.
bool EventServerSet(lpr_device& session, const Json::Value& config);
// "/vb.htm?geteventservercfg={"cmd_name":name}": the set rule, one value, JSON.
bool EventServerRead(lpr_device& session, const std::string& name, Json::Value& config);

// ---- TCP commands ----------------------------------------------------------

// The reply when one came in time, else null.
rpc::ReplyPtr Command(lpr_device& session, const std::string& name, const std::string& text);
// A reply came and names the command with state 200.
bool CommandSet(lpr_device& session, const std::string& name, const std::string& text);
// Sent without waiting for an answer; true once the frame was written.
bool CommandNoWait(lpr_device& session, const std::string& name, const std::string& text);

// ---- values ------------------------------------------------------------------

// first << 16 | (second & 0xFFFF), in 32 bits.
int32_t PackPair(int32_t first, int32_t second);
void UnpackPair(int32_t value, int32_t& first, int32_t& second);
// A decimal as "%d" reads it (blanks, a sign, digits), cut to 32 bits; false
// when no digits start the text.
bool ReadDecimal(const std::string& text, int32_t& out);
int32_t DecimalOr0(const std::string& text);
std::string Base64(const std::string& bytes);
// False when the text decodes to nothing.
bool Base64Decode(const std::string& text, std::string& bytes);
// A base64 field list decoded and split at ':' into exactly `count` pieces.
bool FieldList(const std::string& value, int count, std::vector<std::string>& fields);
// A caller's GB2312 text of at most `width` bytes (it ends at its first NUL) as
// the base64 of its UTF-8 form; false for an empty text or a failed conversion.
bool EncodeText(const char* text, size_t width, std::string& out);
// The device's base64 UTF-8 text in GB2312; false when empty or not converted.
bool DecodeText(const std::string& value, std::string& out);
// The number a C caller passed for an enumeration, read as the int it is: a
// value outside the named ones must not be loaded as the enumeration type.
template <typename Enum>
int32_t EnumValue(const Enum& value) {
    static_assert(sizeof(Enum) == sizeof(int32_t), "enumerations travel as int");
    int32_t number = 0;
    std::memcpy(&number, &value, sizeof number);
    return number;
}
// Copies at most size-1 bytes and a NUL, never ending inside a GB2312 character.
void CopyText(const std::string& text, char* out, size_t size);

}  // namespace access
}  // namespace session
}  // namespace kxsdk
