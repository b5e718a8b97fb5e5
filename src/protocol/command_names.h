// What the request builders, the frame codec and the session's log agree on
// about command names: the request id every text carries, the reply names the
// channel pairs with other requests, and the commands whose texts are secret.
#pragma once

#include <string>

namespace kxsdk {
namespace protocol {

// The id member of a request text; one command writes it as a number.
constexpr const char kRequestId[] = "132156";
constexpr int kRequestIdNumber = 132156;

// The packet name a reply's "cmd" is filed under: replies that answer under
// another name than the one a request waits for are mapped here.
std::string PacketNameOfCommand(const std::string& cmd);

// Commands whose texts carry a password, a key or an authentication value: they
// are logged by name only.
bool IsSensitiveCommand(const std::string& name);

}  // namespace protocol
}  // namespace kxsdk
