/*
 * Posts a command text to a device and returns either the raw reply or, through PostCommon, the
 * verdict of the common reply parser as 0 or -1.
 */
#include "session/parking_device/parking_request.h"

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_device.h"

namespace kxsdk {
namespace session {

bool PostFor(parking_device& device, const char* path, const std::string& text, std::string& reply,
             bool sensitive) {
    int status = 0;  // never judged: the reply text is
    return device.post(path, text, reply, status, sensitive);
}

int PostCommon(parking_device& device, const char* path, const std::string& text, bool sensitive) {
    std::string reply, error;
    if (!PostFor(device, path, text, reply, sensitive))
        return -1;
    // The parser's error text is dropped; callers learn only that the command failed.
    return CJsonConvert().praseCommonText(reply, error) ? 0 : -1;
}

}  // namespace session
}  // namespace kxsdk
