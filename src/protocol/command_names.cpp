/*
 * Compares command names exactly, case included: two reply names are mapped to others and the rest
 * pass through unchanged, while the sensitive ones are looked up in a fixed set.
 */
#include "protocol/command_names.h"

#include <set>

namespace kxsdk {
namespace protocol {

std::string PacketNameOfCommand(const std::string& cmd) {
    if (cmd == "ivs_result")
        return "ivsresult";
    if (cmd == "get_image")
        return "get_offline_image";
    return cmd;
}

bool IsSensitiveCommand(const std::string& name) {
    // Built on the first call and shared by later ones.
    static const std::set<std::string> names = {
        "para_export",       "para_import",     "get_ems",
        "start_login",       "enable_encrypt",  "change_encrypt_key",
        "reset_encrypt_key", "get_encrypt_key", "login_authentication"};
    return names.count(name) != 0;
}

}  // namespace protocol
}  // namespace kxsdk
