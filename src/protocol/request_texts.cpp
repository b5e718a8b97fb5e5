/*
 * Builds the JSON request texts for fetching an image, querying and changing encryption, and
 * logging in. Each method fills a fresh object and returns it as styled text, without sending
 * anything or keeping state. Proofs and sealed keys are inserted exactly as given, so the caller
 * must compute them first. Only the image and login requests carry kRequestId.
 */
#include "protocol/commond_analysis.h"

#include <jsoncpp/json/json.h>

#include "common/json_util.h"
#include "protocol/command_names.h"

std::string CommondAnalysis::GeneratGetImgByPathCmd(const char* path) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "get_image_by_path";
    root["id"] = kxsdk::protocol::kRequestId;
    // A null path becomes an empty text, because Json::Value needs a real C string.
    root["image_path"] = path != nullptr ? path : "";
    return common::JsonWriteStyled(root);
}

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

// Takes its arguments in the same order as changeEncryptKeyRequst, but the proof goes out as
// "prime_key" here and as "encrypt_key" there.
std::string CommondAnalysis::ResetEncryptKeyRequst(const std::string& proof,
                                                   const std::string& sealedKey) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "reset_encrypt_key";
    root["new_encrypt_key"] = sealedKey;
    root["prime_key"] = proof;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GetEncryptKeyRequst(const char* primeKey) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "get_encrypt_key";
    // Null is sent as an empty key, so the member is present in every request.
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
