// Command line of the simulated camera.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

struct SimOptions {
    std::string address = "127.0.0.1";  // loopback only
    // --address auto: the first loopback address from 127.0.0.1 on where both
    // ports are free, else 127.0.0.1 on two free ports (see main.cpp).
    bool any_address = false;
    uint16_t http_port = 8080;
    uint16_t tcp_port = 8131;
    std::string user = "admin";
    std::string password;      // empty: main makes one up and prints it
    int interval_seconds = 0;  // > 0: a result every N seconds as well
    int first_id = 1;          // record id of the first result
};

enum class ParseOutcome { kRun, kHelp, kError };

// args without the program name. env_password (may be null) is the value of
// KXSIM_PASSWORD, used when --password is not given.
ParseOutcome ParseSimOptions(const std::vector<std::string>& args, const char* env_password,
                             SimOptions* options, std::string* error);

std::string SimUsage(const std::string& program);

}  // namespace kxsim
