// Request texts of the image and encryption commands (styled JSON, raw bytes kept).
#pragma once

#include <string>

namespace kxsdk {
namespace protocol {

std::string GeneratGetImgByPathCmd(const char* path);
std::string GetEmsRequst();
std::string SetEncryptRequst(const std::string& proof, unsigned int method);
std::string changeEncryptKeyRequst(const std::string& proof, const std::string& sealedKey);
std::string ResetEncryptKeyRequst(const std::string& proof, const std::string& sealedKey);
std::string GetEncryptKeyRequst(const char* primeKey);
std::string LoginAuthRequest(const std::string& proof, int method);

}  // namespace protocol
}  // namespace kxsdk
