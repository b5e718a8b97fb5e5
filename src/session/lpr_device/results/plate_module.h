// The plate module of an LPR camera session. This header declares the whole
// interface; the results side (callbacks, subscription, push parsing) lives in
// plate_module.cpp, the configuration operations in plate_module_config.cpp.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "rpc/observer.h"
#include "session/lpr_device/module_observer.h"
#include "session/base_plate_module.h"
#include "session/lpr_device/results/plate_config.h"
#include "session/lpr_device/results/plate_result_layout.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprPlateModule;

// The session's record-id sink: every plate result that reaches the module is reported.
using RecvPlateIdCallback = void (*)(int id, void* user);

// "ivsresult" pushes: JSON results and IR records of either frame type.
class LprPlateModuleObserver : public ModuleObserver<LprPlateModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprPlateModule& module, const char* body, uint32_t length) override;
};

// "trigger_video_record" pushes: a vehicle entering or leaving.
class LprPlateEnterLeaveModuleObserver : public ModuleObserver<LprPlateModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprPlateModule& module, const char* body, uint32_t length) override;
};

class LprPlateModule : public BasePlateModule {
  public:
    explicit LprPlateModule(std::shared_ptr<lpr_device> session);
    ~LprPlateModule() override;

    // Results side.
    void SetPlateInfoCallBack(PlateInfoCallBack callback, void* user, int image_flag) override;
    void SetPlateEnterLeaveCallBack(PlateEnterLeaveCallBack callback, void* user) override;
    int RequestRecvPlate() override;
    void SetIsShowPlateRect(bool show) override;
    int SetOutputRealTimeResult(bool enable) override;
    void SetRecvPlateIdCallback(RecvPlateIdCallback callback, void* user);

    // One "ivsresult" push; true when it was a plate result of either form.
    bool parse(const char* body, unsigned int length);
    // One "trigger_video_record" push.
    int ParseEnterLeaveMsg(const char* body, unsigned int length);
    // Checks an IR result record; false leaves the view untouched.
    static bool parseBinIVSResult(const char* body, int length, IVS_REUSLT_DATA& view);

    // Configuration side (plate_module_config.cpp).
    int SetOutputConfig(KX_OutputConfigInfo* config) override;
    int GetOutputConfig(KX_OutputConfigInfo* config) override;
    int SetTriggerDelay(int delay) override;
    int GetTriggerDelay(int* delay) override;
    int ForceTrigger() override;
    int ForceTriggerEx() override;
    int SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* loops) override;
    int GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* loops) override;
    int SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* loops) override;
    int GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* loops) override;
    int SetRegionOfInterest(const KX_LPRC_ROI* roi) override;
    int GetRegionOfInterest(KX_LPRC_ROI* roi) override;
    int SetRegionOfInterestEx(const KX_LPRC_ROI_EX* roi) override;
    int GetRegionOfInterestEx(KX_LPRC_ROI_EX* roi) override;
    int GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* info) override;
    int PresetProvinceIndex(int index) override;
    int GetNtpConfig(char* server, int size, bool* enable, int* interval) override;
    int SetNtpConfig(const char* server, bool enable, int interval) override;
    int SetPlateTrigType(unsigned int type) override;
    int GetPlateTrigType(unsigned int* type) override;
    int SetPlateRecType(unsigned int type) override;
    int GetPlateRecType(unsigned int* type) override;
    int GetSpecialPlatesCfg(char* buffer, int size) override;
    int SetSpecialPlatesCfg(char* buffer, int size) override;
    int GetLedComplensating(bool* enable, int* a, int* b, int* c, char* text1, int size1,
                            char* text2, int size2) override;
    int SetLedComplensating(bool enable, int a, int b, int c, char* text1, int size1, char* text2,
                            int size2) override;
    int GetEventRule(_KX_IVS_RULE_CFG* rules) override;
    int QueryPlateIoResultByIDs(int* ids, KX_PLATE_IO_RESULT* results, int count) override;
    // The configuration operations without a slot (control channel, whole rule
    // tables, the region operations behind the slots).
    LprPlateConfig& config() { return config_; }

    std::shared_ptr<lpr_device> LockSession() { return session_.lock(); }

  private:
    // Queues one plate record with its images, then reports its id.
    void Deliver(const std::shared_ptr<lpr_device>& session, const ZR_PlateResult& record,
                 const char* full, uint32_t full_length, const char* clip, uint32_t clip_length);
    bool ParseBinary(const char* body, unsigned int length);

    std::weak_ptr<lpr_device> session_;
    // The configuration operations, with the working rule table and its lock.
    LprPlateConfig config_{session_};

    // Each callback travels with its user value; both are read and replaced together.
    common::Mutex callback_mutex_;
    PlateInfoCallBack plate_callback_ = nullptr;
    void* plate_user_ = nullptr;
    int image_flag_ = 0;
    PlateEnterLeaveCallBack enter_leave_callback_ = nullptr;
    void* enter_leave_user_ = nullptr;
    RecvPlateIdCallback plate_id_callback_ = nullptr;
    void* plate_id_user_ = nullptr;
    std::atomic<bool> show_plate_rect_{true};

    std::shared_ptr<LprPlateModuleObserver> plate_observer_;
    std::shared_ptr<LprPlateEnterLeaveModuleObserver> enter_leave_observer_;
};

}  // namespace session
}  // namespace kxsdk
