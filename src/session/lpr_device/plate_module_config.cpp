// Configuration operations of the plate module: not available yet, each fails.
#include "session/lpr_device/plate_module.h"

namespace kxsdk {
namespace session {

// LprPlateConfig has an operation of the same name that does send a request; nothing here forwards
// to it.
int LprPlateModule::SetOutputConfig(KX_OutputConfigInfo*) {
    return -1;
}
int LprPlateModule::GetOutputConfig(KX_OutputConfigInfo*) {
    return -1;
}
int LprPlateModule::SetTriggerDelay(int) {
    return -1;
}
// The delay is not written, so the caller's variable keeps its earlier value and must not be read
// as an answer after -1.
int LprPlateModule::GetTriggerDelay(int*) {
    return -1;
}
// No trigger reaches the camera from here, so a caller should not wait for a plate result after
// this call.
int LprPlateModule::ForceTrigger() {
    return -1;
}
int LprPlateModule::ForceTriggerEx() {
    return -1;
}
int LprPlateModule::SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS*) {
    return -1;
}
int LprPlateModule::GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS*) {
    return -1;
}
int LprPlateModule::SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX*) {
    return -1;
}
int LprPlateModule::GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX*) {
    return -1;
}
int LprPlateModule::SetRegionOfInterest(const KX_LPRC_ROI*) {
    return -1;
}
int LprPlateModule::GetRegionOfInterest(KX_LPRC_ROI*) {
    return -1;
}
int LprPlateModule::SetRegionOfInterestEx(const KX_LPRC_ROI_EX*) {
    return -1;
}
int LprPlateModule::GetRegionOfInterestEx(KX_LPRC_ROI_EX*) {
    return -1;
}
int LprPlateModule::GetSupportedProvinces(KX_LPRC_PROVINCE_INFO*) {
    return -1;
}
int LprPlateModule::PresetProvinceIndex(int) {
    return -1;
}
// Server text, switch and interval are all left as they were, and the size is not looked at.
int LprPlateModule::GetNtpConfig(char*, int, bool*, int*) {
    return -1;
}
int LprPlateModule::SetNtpConfig(const char*, bool, int) {
    return -1;
}
int LprPlateModule::SetPlateTrigType(unsigned int) {
    return -1;
}
int LprPlateModule::GetPlateTrigType(unsigned int*) {
    return -1;
}
int LprPlateModule::SetPlateRecType(unsigned int) {
    return -1;
}
int LprPlateModule::GetPlateRecType(unsigned int*) {
    return -1;
}
int LprPlateModule::GetSpecialPlatesCfg(char*, int) {
    return -1;
}
int LprPlateModule::SetSpecialPlatesCfg(char*, int) {
    return -1;
}
// None of the output values or arrays is touched, whatever counts are passed.
int LprPlateModule::GetLedComplensating(bool*, int*, int*, int*, char*, int, char*, int) {
    return -1;
}
int LprPlateModule::SetLedComplensating(bool, int, int, int, char*, int, char*, int) {
    return -1;
}
int LprPlateModule::GetEventRule(_KX_IVS_RULE_CFG*) {
    return -1;
}
// The results array is not cleared either: entries from an earlier query would still be there
// after -1.
int LprPlateModule::QueryPlateIoResultByIDs(int*, KX_PLATE_IO_RESULT*, int) {
    return -1;
}

}  // namespace session
}  // namespace kxsdk
