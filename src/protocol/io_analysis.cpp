// Commands of the camera's IO lines and of its free push channel.
#include <jsoncpp/json/json.h>

#include <cstdio>
#include <string>

#include "common/json_util.h"
#include "protocol/command_names.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"

// The camera reads these as JSON; the blanks and tabs carry no meaning.
const char* IoOutCmd = "{\"cmd\" : \"ioctl\",\t\"delay\" : %d,\t\"io\" : %d,\t\"value\" : %d\t}";
const char* GpioCmd = "{\"cmd\" : \"get_gpio_value\",\t\"gpio\" : %d\t}";

namespace {

// Room for the longest command: SetIoOutRequest with three 11-character numbers such as
// -2147483648 comes to 84 characters.
constexpr size_t kTemplateBuffer = 200;

}  // namespace

std::string CommondAnalysis::SetIoOutRequest(int io, int value, int delay) {
    char text[kTemplateBuffer];
    // The arguments follow the template's order, not the parameters': io 1, value 0, delay 500
    // must be passed as 500, 1, 0. All three are ints, so the compiler would not notice a swap.
    snprintf(text, sizeof(text), IoOutCmd, delay, io, value);
    return text;
}

std::string CommondAnalysis::GetGpioRequest(int gpio) {
    char text[kTemplateBuffer];
    snprintf(text, sizeof(text), GpioCmd, gpio);
    return text;
}

std::string CommondAnalysis::GeneratSetIOOutputAutoRespCmd(int io, int value, int delay) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "ioctl_resp";
    root["id"] = kxsdk::protocol::kRequestId;
    root["io"] = io;
    root["value"] = value;
    root["delay"] = delay;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::SetIoCtrlResultEnableRequest(int enable) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "io_ctrl_cfg";
    // A literal id, unlike the other requests built as Json::Value here, which use kRequestId.
    root["id"] = "123";
    root["enable"] = enable;
    return common::JsonWriteStyled(root);
}

// *value is written only once the reply has parsed and its cmd has matched; 0 is the fallback
// handed to JsonIntOr, so a result of 0 need not be a reading.
bool CommondAnalysis::PraseGpioRespond(std::string& reply, int* value) {
    Json::Value root;
    if (value == nullptr || !common::JsonParse(reply, root) ||
        !kxsdk::protocol::CmdIs(root, "get_gpio_value"))
        return false;
    *value = common::JsonIntOr(root, "value", 0);
    return true;
}

std::string CommondAnalysis::RegisterTcpServerChannalRequest() {
    Json::Value root(Json::objectValue);
    root["cmd"] = "register_push_channel";
    root["id"] = kxsdk::protocol::kRequestId;
    // Indexing the absent "body" creates it as a nested object.
    root["body"]["register_status"] = 1;
    return common::JsonWriteStyled(root);
}

// Text that JsonParseExact accepts is embedded as a JSON value, so {"a":1} arrives as an object
// under "body"; other text goes in as one string, escaped by the writer. Null is treated as empty
// text.
std::string CommondAnalysis::SendTcpServerDataRequest(const char* text) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "push_msg_to_opensdk";
    root["id"] = kxsdk::protocol::kRequestId;
    const std::string data = text != nullptr ? text : "";
    Json::Value body;
    if (common::JsonParseExact(data.data(), data.size(), body))
        root["body"] = body;
    else
        root["body"] = data;
    return common::JsonWriteStyled(root);
}
