/*
 * Builds the two subscription requests, both under the "ivsresult" command, and checks the reply
 * to such a request.
 */
#include "session/lpr_device/results/result_subscription.h"

#include <jsoncpp/json/json.h>

#include <cstdio>
#include <cstring>

#include "common/json_util.h"
#include "protocol/reply_check.h"
#include "protocol/result_analysis.h"

namespace kxsdk {
namespace session {

namespace {

const char platecmd[] =
    "{\"cmd\" : \"ivsresult\",\"enable\" : true,\"format\" : \"json\",\"image\" : "
    "%s,\"image_type\" : 2}";

}  // namespace

std::string GetRequestRecvPlateText(bool image) {
    // The filled text stays below 100 characters, so snprintf does not cut it.
    char text[200] = {0};
    std::snprintf(text, sizeof(text), platecmd, image ? "true" : "false");
    return text;
}

bool ParseRecvPlateText(std::string reply) {
    Json::Value root;
    // Parsing has to come first, since the other two checks read root.
    return protocol::ParseResultJson(reply.data(), reply.data() + reply.size(), root) &&
           protocol::CmdIs(root, "ivsresult") &&
           protocol::IsStateCodeInteger200(common::JsonMember(root, "state_code"));
}

const std::string& GetRequestRecvRoadSiteText() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const std::string text =
        "{\n\t\"cmd\" : \"ivsresult\",\n\t\"enable\" : true,\n\t\"format\" : \"bin\",\n\t\"image\" "
        ": true,\n"
        "\t\"image_type\" : 0\n}";
    return text;
}

}  // namespace session
}  // namespace kxsdk
