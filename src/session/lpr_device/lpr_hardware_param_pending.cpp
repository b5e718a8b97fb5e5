// Operations of the hardware-parameter module that this camera build does not
// offer yet: each answers -1 without a request.
#include "session/lpr_device/lpr_hardware_param_module.h"

namespace kxsdk {
namespace session {

int LprHardwareParamModule::GetRS485PushConfig(KX_RS485_Config*) {
    return -1;
}
int LprHardwareParamModule::SetRS485PushConfig(KX_RS485_Config*) {
    return -1;
}
int LprHardwareParamModule::ParaExport(int, const char*, const char*) {
    return -1;
}
int LprHardwareParamModule::ParaImport(int, const char*, const char*, const char*, int) {
    return -1;
}
int LprHardwareParamModule::SetParaExportCallBack(ParaExportCallBack callback, void* user) {
    common::MutexGuard guard(export_mutex_);
    export_.callback = callback;
    export_.user = user;
    return 0;
}
void LprHardwareParamModule::ParseParaExportResult(const char*, uint32_t) {}

}  // namespace session
}  // namespace kxsdk
