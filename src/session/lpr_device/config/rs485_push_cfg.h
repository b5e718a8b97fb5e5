// The RS-485 push configuration between the caller's KX_RS485_Config and the
// camera's "rs485_push_cfg" JSON. Stateless: one per operation.
#pragma once

#include <jsoncpp/json/json.h>

#include <map>
#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class KxRS485PushCfg {
  public:
    // Key codes 1..21 and their names.
    static void initRS485PushMap(std::map<int, std::string>& map);
    // The code of a name, -1 for none.
    static int getKeyType(const std::string& name, const std::map<int, std::string>& map);
    static int getCheckSumType(const std::string& name);
    static std::string getCheckSumStr(int code);
    static int getEdianType(const std::string& name);
    static std::string getEdianStr(int code);

    // Check ranges in order and header/end as hexadecimal texts; voice texts
    // that cannot travel safely in the request are refused as well.
    bool checkPushConfig(const KX_RS485_Config& config) const;
    // Reads the "comm_push_cfg" array into the record; never past its items,
    // voice entries or text fields.
    void parseRS485PushConfig(const Json::Value* list, KX_RS485_Config& config) const;
    void parseRS485Voice(const Json::Value* voice, KX_RS485_Config& config) const;
    // The element list of the "comm_push_cfg" array.
    void getRS485PushConfigJson(const KX_RS485_Config& config, std::string& text) const;
    void getRS485VairConfigJson(const KX_RS485_Config& config, std::string& text,
                                bool second_pass) const;
    void getRS485PushVoiceJson(const KX_RS485_Config& config, std::string& text) const;
};

}  // namespace session
}  // namespace kxsdk
