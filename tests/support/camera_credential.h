// The camera's side of the login credential: decrypts the "/login.php" body with
// the credential seed setting, independently of the library's own code.
#pragma once

#include <string>

namespace kxtest {

// Base64 body -> "user:password". False when the body is not valid base64 or is
// shorter than the 8 counter bytes.
bool DecryptCredentialBody(const std::string& body, std::string& text);

}  // namespace kxtest
