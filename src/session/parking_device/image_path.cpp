/*
 * Builds the path in one pass over the name, checking each part between slashes and escaping bytes
 * as it goes, and sets the output just on success.
 */
#include "session/parking_device/image_path.h"

#include <cstdio>

namespace kxsdk {
namespace session {

namespace {

bool DotPart(const std::string& part) {
    return part == "." || part == "..";
}

}  // namespace

bool ImageRequestPath(const std::string& name, std::string& path) {
    if (name.empty())
        return false;
    std::string out = "/html/img/";
    size_t part_start = 0;
    // Runs one past the last character, so the final part, which has no slash behind it, is
    // checked too.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (DotPart(name.substr(part_start, i - part_start)))
                return false;
            part_start = i + 1;
        }
        if (i == name.size())
            break;
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20)
            return false;
        if (c == ' ' || c == '?' || c == '#' || c >= 0x7F) {
            // Room for three characters and the terminator: a blank becomes %20.
            char escaped[4];
            snprintf(escaped, sizeof(escaped), "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    path = out;
    return true;
}

}  // namespace session
}  // namespace kxsdk
