// The hardware-parameter operations of the RS-485 push configuration and of
// parameter export and import.
#include <cstring>
#include <memory>
#include <string>

#include "common/json_util.h"
#include "protocol/commond_analysis.h"
#include "rpc/tcp_serialize.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/config/lpr_hardware_param_module.h"
#include "session/lpr_device/config/rs485_push_cfg.h"

namespace kxsdk {
namespace session {

// ---- RS-485 push configuration -------------------------------------------------------

int LprHardwareParamModule::GetRS485PushConfig(KX_RS485_Config* config) {
    if (config == nullptr)
        return -1;
    // The lock holds the session for the rest of the call, so it can't go away during the request;
    // a device already released gives -1.
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value reply;
    if (!access::EventServerRead(*session, "rs485_push_cfg", reply))
        return -1;
    KxRS485PushCfg cfg;
    cfg.parseRS485PushConfig(common::JsonMember(reply, "comm_push_cfg"), *config);
    return 0;
}

int LprHardwareParamModule::SetRS485PushConfig(KX_RS485_Config* config) {
    if (config == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    KxRS485PushCfg cfg;
    // The configuration is checked before any text is built, so a rejected one sends nothing to
    // the camera.
    if (!cfg.checkPushConfig(*config))
        return -1;
    std::string elements;
    cfg.getRS485PushConfigJson(*config, elements);
    // The brackets are added here, so `elements` must be the bare array elements: for A,B the
    // request carries "comm_push_cfg":[A,B].
    return access::CgiSet(*session,
                          "/vb.htm?eventservercfg={\"cmd_name\":\"rs485_push_cfg\","
                          "\"comm_push_cfg\":[" +
                              elements + "]}")
               ? 0
               : -1;
}

// ---- parameter export and import -------------------------------------------------------

namespace {

// A command carrying the caller's password: refused at once when it cannot
// become one frame (the channel would write nothing and the call would wait).
int SecretCommand(lpr_device& session, const char* name, const std::string& text) {
    if (text.empty() || text.size() > TcpSerialize::kMaxSendBody)
        return -1;
    // Success needs a reply that names the command with state 200; a missing answer and a refusal
    // both come back as -1.
    return access::CommandSet(session, name, text) ? 0 : -1;
}

}  // namespace

int LprHardwareParamModule::ParaExport(int level, const char* text, const char* password) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return SecretCommand(*session, "para_export",
                         CommondAnalysis::GeneratParaExportCmd(level, text, password));
}

int LprHardwareParamModule::ParaImport(int level, const char* text, const char* password,
                                       const char* parameters, int length) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The frame limit applies to the whole built command, so the caller's parameters and the
    // password count towards it together.
    return SecretCommand(
        *session, "para_import",
        CommondAnalysis::GeneratParaImportCmd(level, text, password, parameters, length));
}

int LprHardwareParamModule::SetParaExportCallBack(ParaExportCallBack callback, void* user) {
    // Callback and user pointer change under one lock, so a delivery never pairs a new callback
    // with an old pointer. A null callback ends the deliveries.
    common::MutexGuard guard(export_mutex_);
    export_.callback = callback;
    export_.user = user;
    return 0;
}

void LprHardwareParamModule::ParseParaExportResult(const char* body, uint32_t /*length*/) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || body == nullptr)
        return;
    // The pair is taken whole for each call: a caller may change it meanwhile.
    const auto current = [this] {
        // The lock is released when the copy is returned, so the callback runs without it and may
        // itself call SetParaExportCallBack.
        common::MutexGuard guard(export_mutex_);
        return export_;
    };
    if (current().callback == nullptr)
        return;
    Json::Value root;
    // The length is taken from the text itself, so `body` must end with a NUL.
    if (!common::JsonParse(body, std::strlen(body), root))
        return;
    std::string cmd;
    if (!common::JsonGetString(root, "cmd", cmd) || cmd != "para_export")
        return;
    const int end_flag = common::JsonIntOr(root, "end_flag", 0);
    const Json::Value* payload = common::JsonGetObject(root, "body");
    const Json::Value* chunks =
        payload != nullptr ? common::JsonGetArray(*payload, "parameters") : nullptr;
    if (chunks == nullptr)
        return;
    const long handle = session->GetHandle();
    // An empty list still matters when end_flag is 1: the caller gets one closing call with no
    // data and the last flag set. Without end_flag nothing is reported.
    if (chunks->empty()) {
        const ExportCallback pair = current();
        if (end_flag == 1 && pair.callback != nullptr)
            pair.callback(handle, "", 0, 1, pair.user);
        return;
    }
    for (Json::ArrayIndex i = 0; i < chunks->size(); ++i) {
        const Json::Value& chunk = (*chunks)[i];
        const std::string data = common::JsonStringOr(chunk, "data", std::string());
        const int data_len = common::JsonIntOr(chunk, "data_len", 0);
        // Only the final chunk of the final message is marked: with end_flag 1 and three chunks
        // the flags are 0, 0, 1.
        const int last = end_flag == 1 && i + 1 == chunks->size() ? 1 : 0;
        // The pair is read anew for each chunk, so a callback cleared during delivery gets no
        // further chunks.
        const ExportCallback pair = current();
        // The text belongs to this loop pass; a callback that needs it later must copy it.
        if (pair.callback != nullptr)
            pair.callback(handle, data.c_str(), data_len, last, pair.user);
    }
}

}  // namespace session
}  // namespace kxsdk
