// Configuration operations of the plate module, done by its LprPlateConfig.
#include "session/lpr_device/results/plate_module.h"

namespace kxsdk {
namespace session {

// Forwards the module's configuration calls to its LprPlateConfig member and returns the result
// unchanged. Arguments are neither checked nor converted here, so null pointers and odd sizes
// reach config_ as given. callback_mutex_ is not taken, so a slow camera answer does not hold up
// result delivery on that lock. config_ is built from session_, which must stay declared before it
// in the class.
int LprPlateModule::SetOutputConfig(KX_OutputConfigInfo* config) {
    return config_.SetOutputConfig(config);
}
int LprPlateModule::GetOutputConfig(KX_OutputConfigInfo* config) {
    return config_.GetOutputConfig(config);
}
int LprPlateModule::SetTriggerDelay(int delay) {
    return config_.SetTriggerDelay(delay);
}
int LprPlateModule::GetTriggerDelay(int* delay) {
    return config_.GetTriggerDelay(delay);
}
int LprPlateModule::ForceTrigger() {
    return config_.ForceTrigger();
}
int LprPlateModule::ForceTriggerEx() {
    return config_.ForceTriggerEx();
}
int LprPlateModule::SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* loops) {
    return config_.SetVirtualLoop(loops);
}
int LprPlateModule::GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* loops) {
    return config_.GetVirtualLoop(loops);
}
int LprPlateModule::SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* loops) {
    return config_.SetVirtualLoopEx(loops);
}
int LprPlateModule::GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* loops) {
    return config_.GetVirtualLoopEx(loops);
}
// The region calls change name on the way: RegionOfInterest here is ROI in LprPlateConfig, and the
// Ex forms pair up likewise.
int LprPlateModule::SetRegionOfInterest(const KX_LPRC_ROI* roi) {
    return config_.SetROI(roi);
}
int LprPlateModule::GetRegionOfInterest(KX_LPRC_ROI* roi) {
    return config_.GetROI(roi);
}
int LprPlateModule::SetRegionOfInterestEx(const KX_LPRC_ROI_EX* roi) {
    return config_.SetROIEx(roi);
}
int LprPlateModule::GetRegionOfInterestEx(KX_LPRC_ROI_EX* roi) {
    return config_.GetROIEx(roi);
}
int LprPlateModule::GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* info) {
    return config_.GetSupportedProvinces(info);
}
int LprPlateModule::PresetProvinceIndex(int index) {
    return config_.PresetProvinceIndex(index);
}
int LprPlateModule::GetNtpConfig(char* server, int size, bool* enable, int* interval) {
    return config_.GetNtpConfig(server, size, enable, interval);
}
int LprPlateModule::SetNtpConfig(const char* server, bool enable, int interval) {
    return config_.SetNtpConfig(server, enable, interval);
}
int LprPlateModule::SetPlateTrigType(unsigned int type) {
    return config_.SetPlateTrigType(type);
}
int LprPlateModule::GetPlateTrigType(unsigned int* type) {
    return config_.GetPlateTrigType(type);
}
int LprPlateModule::SetPlateRecType(unsigned int type) {
    return config_.SetPlateRecType(type);
}
int LprPlateModule::GetPlateRecType(unsigned int* type) {
    return config_.GetPlateRecType(type);
}
int LprPlateModule::GetSpecialPlatesCfg(char* buffer, int size) {
    return config_.GetSpecialPlatesCfg(buffer, size);
}
// LprPlateConfig receives this size as its count of switches.
int LprPlateModule::SetSpecialPlatesCfg(char* buffer, int size) {
    return config_.SetSpecialPlatesCfg(buffer, size);
}
int LprPlateModule::GetLedComplensating(bool* enable, int* a, int* b, int* c, char* text1,
                                        int size1, char* text2, int size2) {
    // The positions carry the meaning: a, b and c arrive as ivt_time, delay_time and
    // delay_out_time, text1 as inputs and text2 as outputs. The three times share one type, so a
    // swapped pair would still compile.
    return config_.GetLedComplensating(enable, a, b, c, text1, size1, text2, size2);
}
int LprPlateModule::SetLedComplensating(bool enable, int a, int b, int c, char* text1, int size1,
                                        char* text2, int size2) {
    // Keeps the getter's argument order, so values read there can be passed back position by
    // position.
    return config_.SetLedComplensating(enable, a, b, c, text1, size1, text2, size2);
}
// Of the whole-table rule operations only this one has a method here; SetEventRule and the two Ex
// forms are reached through config().
int LprPlateModule::GetEventRule(_KX_IVS_RULE_CFG* rules) {
    return config_.GetEventRule(rules);
}
int LprPlateModule::QueryPlateIoResultByIDs(int* ids, KX_PLATE_IO_RESULT* results, int count) {
    return config_.QueryPlateIoResultByIDs(ids, results, count);
}

}  // namespace session
}  // namespace kxsdk
