// Face-capture and people-counting cameras: their pushed snapshots, flow and
// area counts and guide data, and their settings. A plain class: the exported
// functions reach it through BaseDevice::GetLprFaceModule.
#pragma once

#include <jsoncpp/json/json.h>

#include <atomic>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "http/kx_update_http.h"
#include "rpc/observer.h"
#include "rpc/request.h"
#include "session/lpr_device/module_observer.h"

namespace kxsdk {
namespace session {

class lpr_device;
class LprFaceModule;

class LprFaceResultObserver : public ModuleObserver<LprFaceModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprFaceModule& module, const char* body, uint32_t length) override;
};

class LprFaceCountObserver : public ModuleObserver<LprFaceModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprFaceModule& module, const char* body, uint32_t length) override;
};

class LprAreaCountObserver : public ModuleObserver<LprFaceModule> {
  public:
    using ModuleObserver::ModuleObserver;

  protected:
    void Handle(LprFaceModule& module, const char* body, uint32_t length) override;
};

// Guide data reaches its callback on the event-loop thread itself; the parser
// keeps the session reference and hands it to a worker afterwards.
class LprGuideDataPushObserver : public rpc::Observer {
  public:
    LprGuideDataPushObserver(const std::string& type, LprFaceModule* module)
        : rpc::Observer(type), module_(module) {}
    void on_data(const char* text, uint32_t length, void* context) override;
    void on_event(rpc::RpcEvent) override {}
    void Detach();

  private:
    common::Mutex mutex_;
    LprFaceModule* module_;
};

class LprFaceModule {
  public:
    explicit LprFaceModule(std::shared_ptr<lpr_device> session);
    ~LprFaceModule();
    LprFaceModule(const LprFaceModule&) = delete;
    LprFaceModule& operator=(const LprFaceModule&) = delete;

    void SetFaceResultCallBack(FaceResultCallBack callback, void* user);
    void SetFaceCountStatCallBack(FaceCountStatCallBack callback, void* user);
    void SetFaceAreaCountCallBack(FaceAreaCountCallBack callback, void* user);
    void SetGuideDataCallBack(GuideDataCallBack callback, void* user);

    // Pushes, on the event-loop thread.
    bool ParseFaceResult(const char* data, unsigned int length);
    bool ParseFaceCount(const char* data, unsigned int length);
    bool ParseAreaCount(const char* data, unsigned int length);
    bool ParseGuideData(const char* data, unsigned int length);

    // Settings. Points: per-mille on the caller's side; the setters convert a
    // copy, so the caller's record is never changed by a setter.
    int ResetCounter();
    int GetIrcutParams(int* ircut);
    int SetIrcutParams(int ircut);
    int GetVideoParam(tagZR_FaceVideoDaynightParam* param);
    int SetVideoParam(tagZR_FaceVideoDaynightParam* param);
    int FormatSd();
    int GetSDInfo(tagZR_FaceSDInfo* info);
    int SetShieldArea(tagZR_FaceShieldArea* area);
    int GetShieldArea(tagZR_FaceShieldArea* area);
    int SetRuleArea(tagZR_FaceRuleArea* area);
    int GetRuleArea(tagZR_FaceRuleArea* area);
    int SetFlowParams(tagZR_FaceFlowStatistic* flow);
    int GetFlowParams(tagZR_FaceFlowStatistic* flow);
    int CvbsCtrl(const tagZR_FaceCvbsParam* param);
    int GetCvbsState(tagZR_FaceCvbsParam* param);
    int AudioCtrl(int audio_input);
    int GetAudioInputParam(int* audio_input);
    // The day/night mode alone, 0 or 1.
    int SetVideoParams(int daynight_mode);
    int GetSupDrawRect(int* support);
    int GetLEDLightStatus(int* default_level, int* max_level);
    int SetFaceAreaCountParam(KX_FACE_AREA_COUNT_PARAM* param);
    int GetFaceAreaCountParam(KX_FACE_AREA_COUNT_PARAM* param);
    // 1 on, any other value off; any answer counts.
    int SetGuideCtrl(int ctrl);
    int GetAreaTrip(int* area1, int* area2);
    // Wi-Fi posts to "/sys_request_message.php"; the join request carries the
    // password and is never logged.
    int SetWifiCfg(KX_WIFI_CFG* cfg);
    int GetWifiItems(KX_WIFI_SEARCH_ITMES* items);
    int LinkWifi(KX_LINK_WIFI_INFO* info);
    int GetWifiProperty(KX_WIFI_PROPERTY* property);
    // Uploads a wave file to the camera on the module's upload thread.
    int UpdateLoadWaveFile(const char* path);
    // 0 idle, 2 uploading, 1 accepted; -1 refused, failed, stopped or an answer
    // overdue (the sixth poll in a row that still finds it awaited).
    int GetUpdateLoadWaveState();
    // Has the camera play one of its sound files; volume 1..100.
    int PlayWavFile(const char* path, int volume);
    // Lens mode, posted to "/bbjson.php".
    int SetFaceCameraLens(int mode);
    int GetFaceCameraLens(int* mode);
    // Stored pictures, from "/piclist.php" on camera port 9527.
    int FaceQueryPicList(int type, int sub_type, const char* start_time, const char* end_time,
                         int page_num, int page_size, KX_PIC_LIST_RESULT* result);
    // Stored face records, from "/facelist.php" on camera port 80.
    int FaceQueryReccordData(int data_type, int page_num, int page_size, const char* start_time,
                             const char* end_time, KX_FACE_QUERY_CONDITION* condition,
                             KX_FACE_RECORD_RESULT* result);

    std::shared_ptr<lpr_device> LockSession() { return session_.lock(); }

  private:
    // The reply to a face command, or empty.
    std::shared_ptr<rpc::Request::Reply> Ask(const char* name, const std::string& text);
    int Accepted(const char* name, const std::string& text);
    // An HTTP post answered with status 200; its reply parsed into root when
    // it is JSON (parsed tells).
    bool Post(const char* path, const std::string& text, bool sensitive, std::string& reply);
    // A post to a fixed camera port, answered with status 200 and JSON.
    bool PostTo(const char* path, int port, const std::string& text, Json::Value& root);

    std::weak_ptr<lpr_device> session_;
    common::Mutex callback_mutex_;  // each callback with its user value
    FaceResultCallBack result_callback_ = nullptr;
    void* result_user_ = nullptr;
    FaceCountStatCallBack count_callback_ = nullptr;
    void* count_user_ = nullptr;
    FaceAreaCountCallBack area_callback_ = nullptr;
    void* area_user_ = nullptr;
    GuideDataCallBack guide_callback_ = nullptr;
    void* guide_user_ = nullptr;
    std::shared_ptr<LprFaceResultObserver> result_observer_;
    std::shared_ptr<LprFaceCountObserver> count_observer_;
    std::shared_ptr<LprAreaCountObserver> area_observer_;
    std::shared_ptr<LprGuideDataPushObserver> guide_observer_;
    // Declared last: destroyed (its thread stopped and joined) first.
    std::atomic<int> wave_polls_{0};
    KxUpdateHttp uploader_;
};

}  // namespace session
}  // namespace kxsdk
