// The plate module's configuration operations: control channel, triggers,
// recognition types, detection rules, output configuration, trigger delay, NTP,
// special plates, LED compensation and the IO results of stored plates. Held by
// the plate module; each operation takes the session for its whole length and
// blocks until the camera answered or the transfer failed. 0 / -1.
#pragma once

#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "protocol/plate_config_analysis.h"

namespace kxsdk {
namespace session {

class lpr_device;

class LprPlateConfig {
  public:
    explicit LprPlateConfig(std::weak_ptr<lpr_device> session);
    LprPlateConfig(const LprPlateConfig&) = delete;
    LprPlateConfig& operator=(const LprPlateConfig&) = delete;

    int SetCtrlData(KX_IVS_CTRL* ctrl);
    int GetCtrlData(KX_IVS_CTRL* ctrl);
    int ForceTrigger();
    int ForceTriggerEx();
    int GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* info);
    int PresetProvinceIndex(int index);
    int GetPlateTrigType(unsigned int* type);
    int SetPlateTrigType(unsigned int type);
    int GetPlateRecType(unsigned int* type);
    int SetPlateRecType(unsigned int type);
    int SetTriggerDelay(int delay);
    int GetTriggerDelay(int* delay);

    int GetEventRule(_KX_IVS_RULE_CFG* rules);
    int SetEventRule(_KX_IVS_RULE_CFG* rules);
    int GetEventRuleEx(_KX_IVS_RULE_CFG_EX* rules);
    int SetEventRuleEx(_KX_IVS_RULE_CFG_EX* rules);
    int GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* loops);
    int SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* loops);
    int GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* loops);
    int SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* loops);
    int GetROI(KX_LPRC_ROI* roi);
    int SetROI(const KX_LPRC_ROI* roi);
    int GetROIEx(KX_LPRC_ROI_EX* roi);
    int SetROIEx(const KX_LPRC_ROI_EX* roi);

    int SetOutputConfig(KX_OutputConfigInfo* info);
    int GetOutputConfig(KX_OutputConfigInfo* info);

    int SetNtpConfig(const char* server, bool enable, int interval);
    int GetNtpConfig(char* server, int size, bool* enable, int* interval);
    int SetSpecialPlatesCfg(char* switches, int count);
    int GetSpecialPlatesCfg(char* switches, int size);
    int SetLedComplensating(bool enable, int ivt_time, int delay_time, int delay_out_time,
                            char* inputs, int input_count, char* outputs, int output_count);
    int GetLedComplensating(bool* enable, int* ivt_time, int* delay_time, int* delay_out_time,
                            char* inputs, int input_count, char* outputs, int output_count);

    int QueryPlateIoResultByIDs(int* ids, KX_PLATE_IO_RESULT* results, int count);

  private:
    // The rule operations below run with rule_mutex_ held.
    int ReadWorkingTable(lpr_device& session);
    int WriteWorkingTable(lpr_device& session);
    int GetROILocked(lpr_device& session, KX_LPRC_ROI* roi);
    int GetROIExLocked(lpr_device& session, KX_LPRC_ROI_EX* roi);

    std::weak_ptr<lpr_device> session_;
    // The working copy of the camera's rule table: every rule operation reads
    // the camera's table into it, changes it and writes it back as one step.
    common::Mutex rule_mutex_;
    _KX_IVS_RULE_CFG rules_;
};

}  // namespace session
}  // namespace kxsdk
