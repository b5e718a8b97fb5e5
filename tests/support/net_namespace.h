// Runs test code in a private network namespace, so that multicast and sends from
// every local address never leave the machine. Inside, lo is up with multicast on
// and 224.0.0.0/4 routes to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kxtest {

// Runs body on a thread of its own inside a fresh network namespace (the rest of
// the process stays where it is). extra_loopback_addresses (127.0.0.N) are added
// to lo as well. False, with the reason, when no namespace can be made; body then
// does not run.
bool RunInPrivateNetNamespace(const std::function<void()>& body,
                              const std::vector<std::string>& extra_loopback_addresses,
                              std::string* why);

}  // namespace kxtest
