// Plate results, triggers, rules and recognition settings.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

// Reached through BaseDevice::GetBasePlateModule, whose shared_ptr is null until a device kind
// fills the slot. Setters and getters come mostly in pairs, and a new operation must not be put
// between them, since that moves the later slots.
class BasePlateModule {
  public:
    BasePlateModule() = default;
    virtual ~BasePlateModule() = default;
    BasePlateModule(const BasePlateModule&) = delete;
    BasePlateModule& operator=(const BasePlateModule&) = delete;

    // Returns void, so a caller cannot tell from the call whether the callback was accepted. The
    // user pointer carries no ownership: its object must outlive the last callback that uses it.
    virtual void SetPlateInfoCallBack(PlateInfoCallBack callback, void* user, int image_flag) = 0;
    virtual void SetPlateEnterLeaveCallBack(PlateEnterLeaveCallBack callback, void* user) = 0;
    virtual int RequestRecvPlate() = 0;
    virtual int SetOutputConfig(KX_OutputConfigInfo* config) = 0;
    virtual int GetOutputConfig(KX_OutputConfigInfo* config) = 0;
    virtual int SetTriggerDelay(int delay) = 0;
    virtual int GetTriggerDelay(int* delay) = 0;
    virtual int ForceTrigger() = 0;
    virtual int ForceTriggerEx() = 0;
    virtual int SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* loops) = 0;
    virtual int GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* loops) = 0;
    // The Ex pair takes its own struct type and has its own slots; it does not overload
    // SetVirtualLoop.
    virtual int SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* loops) = 0;
    virtual int GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* loops) = 0;
    virtual int SetRegionOfInterest(const KX_LPRC_ROI* roi) = 0;
    virtual int GetRegionOfInterest(KX_LPRC_ROI* roi) = 0;
    virtual int SetRegionOfInterestEx(const KX_LPRC_ROI_EX* roi) = 0;
    virtual int GetRegionOfInterestEx(KX_LPRC_ROI_EX* roi) = 0;
    virtual int GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* info) = 0;
    virtual int PresetProvinceIndex(int index) = 0;
    // The size bounds the server text written here; SetNtpConfig passes no length for its text.
    virtual int GetNtpConfig(char* server, int size, bool* enable, int* interval) = 0;
    virtual int SetNtpConfig(const char* server, bool enable, int interval) = 0;
    virtual int SetPlateTrigType(unsigned int type) = 0;
    virtual int GetPlateTrigType(unsigned int* type) = 0;
    virtual int SetPlateRecType(unsigned int type) = 0;
    virtual int GetPlateRecType(unsigned int* type) = 0;
    virtual int GetSpecialPlatesCfg(char* buffer, int size) = 0;
    virtual int SetSpecialPlatesCfg(char* buffer, int size) = 0;
    virtual int GetLedComplensating(bool* enable, int* a, int* b, int* c, char* text1, int size1,
                                    char* text2, int size2) = 0;
    // Same parameter order as GetLedComplensating, with values in place of the first four
    // pointers. Each text is followed by its own size.
    virtual int SetLedComplensating(bool enable, int a, int b, int c, char* text1, int size1,
                                    char* text2, int size2) = 0;
    virtual void SetIsShowPlateRect(bool show) = 0;
    virtual int SetOutputRealTimeResult(bool enable) = 0;
    virtual int GetEventRule(_KX_IVS_RULE_CFG* rules) = 0;
    // One count serves both arrays, so they have to agree in length: a count of 3 goes with three
    // ids and three result entries.
    virtual int QueryPlateIoResultByIDs(int* ids, KX_PLATE_IO_RESULT* results, int count) = 0;
};

}  // namespace session
}  // namespace kxsdk
