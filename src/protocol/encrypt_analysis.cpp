/*
 * Builds the requests for result encryption and the login challenge, and reads their replies. A
 * builder fills a JSON object with texts the caller has already prepared and writes it out styled;
 * nothing is hashed or encrypted here. A reader first parses the reply into an object, then checks
 * the command name, and only then writes to the caller's variables. No state is kept between
 * calls, so the signature read from one reply has to be carried by the caller into whatever proof
 * it forms for the next request.
 */
#include "protocol/commond_analysis.h"
#include "protocol/encrypt_analysis.h"

#include <jsoncpp/json/json.h>

#include <algorithm>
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

bool ReadText(const Json::Value* value, std::string& out) {
    return value != nullptr && common::JsonAsString(*value, out);
}

// The isUInt test comes first because jsoncpp throws when asUInt meets a negative, too large or
// non-numeric value. On false, out keeps its earlier value.
bool ReadUnsigned(const Json::Value* value, uint32_t& out) {
    if (value == nullptr || !value->isUInt())
        return false;
    out = value->asUInt();
    return true;
}

// Cut to 31 bytes, zero-padded up to 31; the 32nd byte is left alone.
void PutText31(char* field, const std::string& text) {
    std::memset(field, 0, 31);
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), 31));
}

// A text that parses to an array or a bare number is refused too, so the readers can look members
// up by name.
bool ParseReply(const std::string& reply, Json::Value& root) {
    return ParseResultJson(reply.data(), reply.data() + reply.size(), root) && root.isObject();
}

}  // namespace

}  // namespace protocol
}  // namespace kxsdk

using namespace kxsdk::protocol;

bool CommondAnalysis::PraseEmsRespond(std::string& reply, KX_LPRC_ACTIVE_ENCRYPT* record,
                                      int* activeId, std::string& signature) {
    Json::Value root;
    if (!ParseReply(reply, root))
        return false;
    std::string cmd;
    if (!ReadText(Member(root, "cmd"), cmd) || (cmd != "get_ems" && cmd != "start_login"))
        return false;
    // A missing or unusable "active_id" is reported as 0; the earlier value is overwritten either
    // way.
    uint32_t active = 0;
    ReadUnsigned(Member(root, "active_id"), active);
    if (record != nullptr)
        record->active_id = static_cast<int32_t>(active);
    if (activeId != nullptr)
        *activeId = static_cast<int>(active);
    std::string text;
    // Without a "signature" text both the caller's string and the record's field stay as they
    // were. The string gets the full text, the record at most 31 bytes of it.
    if (ReadText(Member(root, "signature"), text)) {
        signature = text;
        if (record != nullptr)
            PutText31(record->signature, text);
    }
    const Json::Value* ems = Member(root, "ems");
    if (record != nullptr && ems != nullptr && ems->isArray()) {
        // Entries beyond the sixteenth are ignored: a reply with 20 methods fills ems[0] to
        // ems[15] and sets ems_num to 16.
        Json::ArrayIndex n = std::min<Json::ArrayIndex>(ems->size(), 16);
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            const Json::Value& entry = (*ems)[i];
            uint32_t id = 0;
            if (ReadUnsigned(Member(entry, "m_id"), id))
                record->ems[i].m_id = id;
            if (ReadText(Member(entry, "name"), text))
                PutText31(record->ems[i].name, text);
        }
        // Counts list positions, including entries whose "m_id" or "name" was missing and left the
        // record's old values in place.
        record->ems_num = static_cast<int32_t>(n);
    }
    return true;
}

bool CommondAnalysis::PraseCommomSignRespond(std::string& reply, std::string name,
                                             std::string& signature) {
    Json::Value root;
    if (!ParseReply(reply, root))
        return false;
    if (!IsReplyOk(root, name.c_str()))
        return false;
    // Going through a local text means a reply without "signature" clears the caller's string and
    // still succeeds, unlike PraseEmsRespond, which keeps it.
    std::string text;
    ReadText(Member(root, "signature"), text);
    signature = text;
    return true;
}

bool CommondAnalysis::PraseEncryptKeyRepond(std::string& reply, const void* out) {
    if (out == nullptr)
        return false;
    Json::Value root;
    if (!ParseReply(reply, root))
        return false;
    if (!CmdIs(root, "get_encrypt_key"))
        return false;
    std::string key;
    ReadText(Member(root, "encrypt_key"), key);
    // The NUL counts against the limit: 63 characters need 64 bytes and fit, 64 characters need 65
    // and are refused.
    if (key.size() + 1 > kMaxEncryptKeyBytes)
        return false;
    // The parameter is declared const but is the destination, so the caller must pass writable
    // memory. A reply without a key writes a lone NUL and succeeds.
    std::memcpy(const_cast<void*>(out), key.c_str(), key.size() + 1);
    return true;
}

// ---- Requests ----------------------------------------------------------------------------------

std::string CommondAnalysis::GetEmsRequst() {
    Json::Value root(Json::objectValue);
    root["cmd"] = "get_ems";
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::SetEncryptRequst(const std::string& proof, unsigned int method) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "enable_encrypt";
    root["encrypt_key"] = proof;
    root["m_id"] = Json::UInt(method);
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::changeEncryptKeyRequst(const std::string& proof,
                                                    const std::string& sealedKey) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "change_encrypt_key";
    root["encrypt_key"] = proof;
    root["new_encrypt_key"] = sealedKey;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::ResetEncryptKeyRequst(const std::string& proof,
                                                   const std::string& sealedKey) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "reset_encrypt_key";
    // Here the proof travels as "prime_key", while changeEncryptKeyRequst sends it as
    // "encrypt_key". Both arguments are strings, so the compiler will not notice if they are
    // swapped.
    root["new_encrypt_key"] = sealedKey;
    root["prime_key"] = proof;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GetEncryptKeyRequst(const char* primeKey) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "get_encrypt_key";
    // A null pointer cannot be turned into a Json::Value, so it is sent as an empty text.
    root["prime_key"] = primeKey != nullptr ? primeKey : "";
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::LoginAuthRequest(const std::string& proof, int method) {
    Json::Value root(Json::objectValue);
    root["authentication"] = proof;
    root["cmd"] = "login_authentication";
    root["encrypt_method"] = method;
    root["id"] = kxsdk::protocol::kRequestId;
    return common::JsonWriteStyled(root);
}
