/*
 * Turns the command-line arguments, plus a password from the environment, into a SimOptions, or
 * into an error text for the caller to show. ParseSimOptions walks the arguments as name and value
 * pairs and checks each restricted value with the helpers before storing it. Checks that span
 * several options wait until the loop has ended.
 */
#include "sim_options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

namespace kxsim {

namespace {

bool ReadNumber(const std::string& text, long low, long high, long* out) {
    // Ten characters are enough for the largest limit in use, 2000000000. Leading zeros count too,
    // so an eleven-character "00000000080" is refused.
    if (text.empty() || text.size() > 10)
        return false;
    // strtol alone would accept leading spaces, a sign or trailing text, reading "80x" as 80.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    const long v = strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || v < low || v > high)
        return false;
    *out = v;
    return true;
}

bool IsLoopback(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

std::string SimUsage(const std::string& program) {
    return "usage: " + program +
           " [--address 127.x.y.z|auto] [--http-port N] [--tcp-port N] [--user NAME]\n"
           "       [--password TEXT] [--interval SECONDS] [--first-id N]\n"
           "A simulated LPR camera on a loopback address (default 127.0.0.1, HTTP 8080,\n"
           "TCP channel 8131). With --address auto it takes the first of 127.0.0.1 to\n"
           "127.0.0.16 where both ports are free, else 127.0.0.1 on two free ports, and\n"
           "says which. It pushes a plate result with pictures on every forced\n"
           "trigger and, with --interval, every SECONDS seconds. The password may also\n"
           "come from KXSIM_PASSWORD; without either one is made up and printed.\n";
}

ParseOutcome ParseSimOptions(const std::vector<std::string>& args, const char* env_password,
                             SimOptions* options, std::string* error) {
    // Parsing fills a local copy, so on help or an error the caller's options stay untouched.
    SimOptions o;
    bool password_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h")
            return ParseOutcome::kHelp;
        if (i + 1 >= args.size()) {
            *error = name.compare(0, 2, "--") == 0 ? "missing value after " + name
                                                   : "unknown argument " + name;
            return ParseOutcome::kError;
        }
        // The value is taken whatever it looks like, so "--user --help" sets the user to "--help"
        // and shows no help.
        const std::string& value = args[++i];
        long n = 0;
        if (name == "--address") {
            if (value != "auto" && !IsLoopback(value)) {
                *error = "--address must be a loopback address 127.x.y.z or auto: " + value;
                return ParseOutcome::kError;
            }
            o.any_address = value == "auto";
            o.address = o.any_address ? "127.0.0.1" : value;
        } else if (name == "--http-port" || name == "--tcp-port") {
            if (!ReadNumber(value, 1, 65535, &n)) {
                *error = name + " must be a port 1..65535: " + value;
                return ParseOutcome::kError;
            }
            (name == "--http-port" ? o.http_port : o.tcp_port) = static_cast<uint16_t>(n);
        } else if (name == "--user") {
            if (value.empty() || value.find(':') != std::string::npos) {
                *error = "--user must be a non-empty name without ':'";
                return ParseOutcome::kError;
            }
            o.user = value;
        } else if (name == "--password") {
            o.password = value;
            password_given = true;
        } else if (name == "--interval") {
            if (!ReadNumber(value, 0, 86400, &n)) {
                *error = "--interval must be 0..86400 seconds: " + value;
                return ParseOutcome::kError;
            }
            o.interval_seconds = static_cast<int>(n);
        } else if (name == "--first-id") {
            if (!ReadNumber(value, 1, 2000000000, &n)) {
                *error = "--first-id must be 1..2000000000: " + value;
                return ParseOutcome::kError;
            }
            o.first_id = static_cast<int>(n);
        } else {
            *error = "unknown option " + name;
            return ParseOutcome::kError;
        }
    }
    // Checked after the loop because the defaults count as well: "--tcp-port 8080" alone fails
    // against the default HTTP port.
    if (o.http_port == o.tcp_port) {
        *error = "the HTTP and TCP ports must differ";
        return ParseOutcome::kError;
    }
    // The flag, not the text, decides: an empty --password still keeps the environment value out.
    if (!password_given && env_password != nullptr)
        o.password = env_password;
    *options = o;
    return ParseOutcome::kRun;
}

}  // namespace kxsim
