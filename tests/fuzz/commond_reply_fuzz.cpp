// The camera's replies to commands: the common reply check and the readers of
// the command-specific replies. The input is "name\n" followed by the reply.
//
// Must hold: the reply text is not changed; a reply accepted by the common
// check is a JSON object whose "cmd" is the name, so the channel names its
// frame with that same name (what routes it to the waiting request).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "fuzz_json.h"
#include "protocol/commond_analysis.h"
#include "rpc/tcp_serialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lf = input.find('\n');
    if (lf == std::string::npos)
        return 0;
    const std::string name = input.substr(0, lf);
    const std::string original = input.substr(lf + 1);

    std::string reply = original;
    const bool ok = CommondAnalysis::PraseCommomRespond(reply, name);
    FUZZ_CHECK(reply == original);
    if (ok) {
        Json::Value root;
        FUZZ_CHECK(DecodeLenient(reply, root));
        FUZZ_CHECK(DecodedMember(root, "state_code") != nullptr);
        std::string packet = kxsdk::session::TcpSerialize::PacketName(reply.data(), reply.size());
        // Command names are C texts: the check reads the name up to a NUL.
        const std::string command(name.c_str());
        if (command == "ivs_result")
            FUZZ_CHECK(packet == "ivsresult");
        else if (command == "get_image")
            FUZZ_CHECK(packet == "get_offline_image");
        else
            FUZZ_CHECK(packet == command);
    }

    int a = 7, b = 7, c = 7, d = 7;
    CommondAnalysis::ParseCameraStartTalkRepond(reply, &a, &b, &c, &d);
    CommondAnalysis::PraseDenoiseRespond(reply, &a, &b);
    std::string response;
    CommondAnalysis::PrasesetOfflineCheckRespond(reply, response);
    long long extra = 7;
    if (CommondAnalysis::PraseHwBoardVersionRespond(reply, &a, &extra)) {
        Json::Value root;
        FUZZ_CHECK(DecodeLenient(reply, root));
        const Json::Value* cmd = DecodedMember(root, "cmd");
        FUZZ_CHECK(cmd != nullptr && cmd->isString() && cmd->asString() == "get_hw_board_version");
    }
    FUZZ_CHECK(reply == original);
    return 0;
}
