// Recording doubles of the module interfaces that the LPR session calls on its own:
// each call is appended, as "Class::Operation", to one shared journal.
// Written by hand after the interface headers (keep them in step when an
// interface changes); every other operation answers 0.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "session/base_encrypt_module.h"
#include "session/base_gpio_module.h"
#include "session/base_group_net_module.h"
#include "session/base_white_list_moudle.h"
#include "session/base_maintenance_module.h"
#include "session/base_plate_module.h"

namespace kxtest {

// The recording modules below each hold a reference to a journal. When they share one, calls to
// different modules end up in a single list, so a test can check their order across modules and
// not just within one. The mutex makes the struct impossible to copy, so it has to be passed by
// reference.
struct ModuleJournal {
    // Guards calls, so that threads of the session can add entries while the test reads them.
    std::mutex mutex;
    // Entries stand in the order in which the callers got the lock. Repeated calls are kept as
    // repeated entries.
    std::vector<std::string> calls;
    // Set by the test and read outside the lock, so it should be set before the session can ask
    // for it.
    int enable_ctrl_result = 0;  // GetIsEnableCtrlResult
    // Holds the lock for the append alone: push_back may move the whole vector, which must not
    // happen while Calls copies it.
    void Add(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // Returns a copy, so the caller can compare or loop over it without the lock while further
    // calls are recorded.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        // The copy is made before the guard is destroyed, so it is a consistent snapshot.
        return calls;
    }
    // Lets a test drop what the setup recorded and look only at what follows. It leaves
    // enable_ctrl_result as it was.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
};

// No login or encryption takes place here. A caller goes on as if each step had succeeded, and the
// test reads from the journal which steps were taken and in what order.
class RecordingEncryptModule : public kxsdk::session::BaseEncryptModule {
  public:
    // Keeps a reference and takes no ownership: the journal must outlive the module and any thread
    // that may still call it.
    explicit RecordingEncryptModule(ModuleJournal& journal) : journal_(journal) {}
    // The spelling follows the interface, and override makes the compiler reject a name that does
    // not match. The text in the journal is not checked that way, so a test must compare with
    // exactly this string.
    int RequestSignture() override {
        journal_.Add("EncryptModule::RequestSignture");
        return 0;
    }
    // Has an entry of its own, so a test can tell a renewed login from LoginAuth.
    int ReloginAuth() override {
        journal_.Add("EncryptModule::ReloginAuth");
        return 0;
    }
    // The structure is left as the caller passed it, although the answer is 0. Code that reads it
    // afterwards sees its own initial values. The parameter names are commented out because a
    // named but unused parameter can draw a compiler warning.
    int GetEMS(KX_LPRC_ACTIVE_ENCRYPT* /*ems*/) override {
        journal_.Add("EncryptModule::GetEMS");
        return 0;
    }
    // Neither the key nor the method is looked at or recorded, so a null key gets the same answer
    // as a real one.
    int SetEncrypt(const void* /*key*/, unsigned int /*method*/) override {
        journal_.Add("EncryptModule::SetEncrypt");
        return 0;
    }
    // The old key is not compared with anything, so a test cannot provoke a refusal here.
    int ChangeEncryptKey(const void* /*old_key*/, const void* /*new_key*/) override {
        journal_.Add("EncryptModule::ChangeEncryptKey");
        return 0;
    }
    int ResetEncryptKey(const void* /*prime_key*/, const void* /*new_key*/) override {
        journal_.Add("EncryptModule::ResetEncryptKey");
        return 0;
    }
    // Nothing is written to the output, so the caller's buffer keeps its earlier content.
    int GetEncryptKey(const void* /*prime_key*/, const void* /*out*/) override {
        journal_.Add("EncryptModule::GetEncryptKey");
        return 0;
    }
    // The output buffer stays untouched: with out_size 16 none of the 16 bytes changes. A test
    // that needs plain text cannot get it from this double.
    int AesCtrDecrypt(const char* /*data*/, int /*length*/, const char* /*key*/, char* /*out*/,
                      int /*out_size*/) override {
        journal_.Add("EncryptModule::AesCtrDecrypt");
        return 0;
    }
    int StartLogin(KX_LPRC_ACTIVE_ENCRYPT* /*ems*/) override {
        journal_.Add("EncryptModule::StartLogin");
        return 0;
    }
    // Any password is accepted, and its text does not go into the journal.
    int LoginAuth(const char* /*password*/) override {
        journal_.Add("EncryptModule::LoginAuth");
        return 0;
    }

  private:
    // A reference rather than a pointer: it cannot be null or be changed later, so a module stays
    // with one journal for life.
    ModuleJournal& journal_;
};

// The only double here with an answer the test can choose, through enable_ctrl_result in the
// journal.
class RecordingGpioModule : public kxsdk::session::BaseGpioModule {
  public:
    explicit RecordingGpioModule(ModuleJournal& journal) : journal_(journal) {}
    // Arguments are not recorded: output 1 set to 0 and output 2 set to 1 leave two equal entries.
    // A test can count such calls but not tell them apart.
    int SetIOOutput(unsigned int /*io*/, int /*state*/) override {
        journal_.Add("GpioModule::SetIOOutput");
        return 0;
    }
    // No timer runs, so nothing switches back after the duration and no second entry follows.
    int SetIOOutputAuto(unsigned int /*io*/, int /*duration*/) override {
        journal_.Add("GpioModule::SetIOOutputAuto");
        return 0;
    }
    // The state is not filled in, and an earlier SetIOOutput does not show here.
    int GetIOOutput(unsigned int /*io*/, int* /*state*/) override {
        journal_.Add("GpioModule::GetIOOutput");
        return 0;
    }
    // Recorded under a different name from SetIOOutputAuto, so a test can see which of the two
    // variants the session chose.
    int SetIOOutputAutoResp(unsigned int /*io*/, int /*duration*/) override {
        journal_.Add("GpioModule::SetIOOutputAutoResp");
        return 0;
    }
    int GetGpioValue(int /*gpio*/, int* /*value*/) override {
        journal_.Add("GpioModule::GetGpioValue");
        return 0;
    }
    // The callback and its user value are dropped, so this double can never call them. A test that
    // needs input events has to use something else.
    int SetGPIORecvCallBack(GPIORecvCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("GpioModule::SetGPIORecvCallBack");
        return 0;
    }
    // Without a return value, the journal entry is the only trace of this call.
    void SetAlarmPushCallBack(AlarmPushCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("GpioModule::SetAlarmPushCallBack");
    }
    // Does not touch enable_ctrl_result: after EnableIoCtrlResult(1), GetIsEnableCtrlResult still
    // answers 0 unless the test has set the field to 1.
    int EnableIoCtrlResult(int /*enable*/) override {
        journal_.Add("GpioModule::EnableIoCtrlResult");
        return 0;
    }
    int SetIoCtrlRecvCallBack(IoCtrlRecvCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("GpioModule::SetIoCtrlRecvCallBack");
        return 0;
    }
    // The query is itself recorded, so it takes a place in the expected list of calls even when
    // the answer is 0.
    int GetIsEnableCtrlResult() override {
        journal_.Add("GpioModule::GetIsEnableCtrlResult");
        // Read afresh on each call, so a value the test changes between two calls shows in the
        // second.
        return journal_.enable_ctrl_result;
    }
    // The reply buffer is not written, not even with a terminating zero. A caller that reads it as
    // text must have set it up beforehand.
    int HttpTransSend(const char* /*path*/, const char* /*data*/, char* /*reply*/,
                      int /*reply_size*/) override {
        journal_.Add("GpioModule::HttpTransSend");
        return 0;
    }

  private:
    ModuleJournal& journal_;
};

// Stands in for the exchange with a device group: requests are noted, but no group is formed and
// no group result comes back.
class RecordingGroupNetModule : public kxsdk::session::BaseGroupNetModule {
  public:
    explicit RecordingGroupNetModule(ModuleJournal& journal) : journal_(journal) {}
    // The interface's spelling is kept in both the method and the journal text; correcting just
    // one of them would break the build or a comparison.
    int RequstRecvGroupNet() override {
        journal_.Add("GroupNetModule::RequstRecvGroupNet");
        return 0;
    }
    // Success is reported with the result left unfilled, so the caller works on with whatever it
    // held before.
    int GetOkxid(KX_OKXID_RESULT* /*result*/) override {
        journal_.Add("GroupNetModule::GetOkxid");
        return 0;
    }
    int EnableDevicegroup(KX_OKXID_INFO* /*info*/) override {
        journal_.Add("GroupNetModule::EnableDevicegroup");
        return 0;
    }
    // Switching on and switching off leave the same entry; the journal shows that the setting was
    // sent, not which value.
    int SetDGResultEnable(bool /*enable*/) override {
        journal_.Add("GroupNetModule::SetDGResultEnable");
        return 0;
    }
    // The callback is not stored, so replacing or clearing it leaves the same entry as setting it.
    void SetPlateGroupInfoCallBack(PlateGroupInfoCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("GroupNetModule::SetPlateGroupInfoCallBack");
    }
    // Neither the buffer nor the size is changed. A buffer size passed in, say 1000, is still 1000
    // afterwards and does not mean that 1000 bytes were loaded.
    int LoadGroupFullImageById(int /*id*/, const char* /*sn*/, char* /*buffer*/,
                               int* /*size*/) override {
        journal_.Add("GroupNetModule::LoadGroupFullImageById");
        return 0;
    }
    // Kept apart from the full image by its entry, so a test can check which image was asked for.
    int LoadGroupClipImageById(int /*id*/, const char* /*sn*/, char* /*buffer*/,
                               int* /*size*/) override {
        journal_.Add("GroupNetModule::LoadGroupClipImageById");
        return 0;
    }

  private:
    ModuleJournal& journal_;
};

// Covers the record queries and the white list in one double. It keeps no list: rows that are
// inserted cannot be found, counted or deleted later, and each operation is judged only by its
// entry.
class RecordingWhiteListMoudle : public kxsdk::session::BaseWhiteListMoudle {
  public:
    explicit RecordingWhiteListMoudle(ModuleJournal& journal) : journal_(journal) {}
    // The id is not remembered, so adding the same id twice leaves two entries and no error.
    int AddRecvPlateId(int /*id*/) override {
        journal_.Add("WhiteListMoudle::AddRecvPlateId");
        return 0;
    }
    // Succeeds for an id that was never added, since there is no list to look in.
    int DeleteLostPlateId(int /*id*/) override {
        journal_.Add("WhiteListMoudle::DeleteLostPlateId");
        return 0;
    }
    // Returns nothing and loads nothing; the entry tells the test that the session asked for it.
    void LoadLostPlate() override { journal_.Add("WhiteListMoudle::LoadLostPlate"); }
    int UpdatePlateId() override {
        journal_.Add("WhiteListMoudle::UpdatePlateId");
        return 0;
    }
    int QueryLostPlates() override {
        journal_.Add("WhiteListMoudle::QueryLostPlates");
        return 0;
    }
    // Drops the callback, so the queries below deliver no plates through it.
    int SetQueryPlateCallBack(PlateInfoCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("WhiteListMoudle::SetQueryPlateCallBack");
        return 0;
    }
    // The range is not checked: from 10 to 5 is accepted like 0 to 10, and neither pair is
    // recorded.
    int QueryPageRecordByTimeAndPlate(const char* /*begin*/, const char* /*end*/,
                                      const char* /*plate*/, int /*from*/, int /*to*/) override {
        journal_.Add("WhiteListMoudle::QueryPageRecordByTimeAndPlate");
        return 0;
    }
    // No count is delivered apart from the return value, which is a fixed 0 and says nothing about
    // the time span.
    int QueryOfflineCountByTime(const char* /*begin*/, const char* /*end*/) override {
        journal_.Add("WhiteListMoudle::QueryOfflineCountByTime");
        return 0;
    }
    int QueryPageOfflineRecordByTime(const char* /*begin*/, const char* /*end*/, int /*from*/,
                                     int /*to*/) override {
        journal_.Add("WhiteListMoudle::QueryPageOfflineRecordByTime");
        return 0;
    }
    // An unknown id cannot be told from a known one, as both get the same answer.
    int QueryPlateRecordByID(int /*id*/) override {
        journal_.Add("WhiteListMoudle::QueryPlateRecordByID");
        return 0;
    }
    int QueryRecordByTimeAndPlate(const char* /*begin*/, const char* /*end*/,
                                  const char* /*plate*/) override {
        journal_.Add("WhiteListMoudle::QueryRecordByTimeAndPlate");
        return 0;
    }
    int QueryCountByTimeAndPlate(const char* /*begin*/, const char* /*end*/,
                                 const char* /*plate*/) override {
        journal_.Add("WhiteListMoudle::QueryCountByTimeAndPlate");
        return 0;
    }
    int QueryNearestCountRecord(int /*count*/) override {
        journal_.Add("WhiteListMoudle::QueryNearestCountRecord");
        return 0;
    }
    // With the callback dropped, the WhiteListLoad operations below report success without handing
    // over a single row.
    int WhiteListSetQueryCallBack(WhiteListQueryCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("WhiteListMoudle::WhiteListSetQueryCallBack");
        return 0;
    }
    int WhiteListLoadVehicleByPlateID(const char* /*plate*/) override {
        journal_.Add("WhiteListMoudle::WhiteListLoadVehicleByPlateID");
        return 0;
    }
    // The count stays as passed in: a caller that offers room for 8 values still finds 8 there,
    // with none of them filled.
    int WhiteListGetEnumStrings(const char* /*column*/, KX_LPR_WLIST_ENUM_VALUE* /*values*/,
                                int* /*count*/) override {
        journal_.Add("WhiteListMoudle::WhiteListGetEnumStrings");
        return 0;
    }
    int WhiteListLoadVehicleByID(unsigned int /*id*/) override {
        journal_.Add("WhiteListMoudle::WhiteListLoadVehicleByID");
        return 0;
    }
    int WhiteListLoadVehicleByCode(const char* /*code*/) override {
        journal_.Add("WhiteListMoudle::WhiteListLoadVehicleByCode");
        return 0;
    }
    // The caller's count is not set to zero for an empty list, so it must be initialised before
    // the call.
    int WhiteListGetVehicleCount(unsigned int* /*count*/,
                                 KX_LPR_WLIST_SEARCH_WHERE* /*where*/) override {
        journal_.Add("WhiteListMoudle::WhiteListGetVehicleCount");
        return 0;
    }
    int WhiteListLoadVehicle(KX_LPR_WLIST_LOAD_CONDITIONS* /*conditions*/) override {
        journal_.Add("WhiteListMoudle::WhiteListLoadVehicle");
        return 0;
    }
    // One entry is added per call, not per row: importing 3 rows leaves a single entry, and the 3
    // results are not written.
    int WhiteListImportRows(unsigned int /*count*/, KX_LPR_WLIST_ROW* /*rows*/,
                            KX_LPR_WLIST_IMPORT_RESULT* /*results*/) override {
        journal_.Add("WhiteListMoudle::WhiteListImportRows");
        return 0;
    }
    // The update variants differ only in their journal text, which is how a test sees by which key
    // the session chose to update.
    int WhiteListUpdateVehicle(KX_LPR_WLIST_VEHICLE* /*vehicle*/) override {
        journal_.Add("WhiteListMoudle::WhiteListUpdateVehicle");
        return 0;
    }
    int WhiteListUpdateVehicleByID(KX_LPR_WLIST_VEHICLE* /*vehicle*/) override {
        journal_.Add("WhiteListMoudle::WhiteListUpdateVehicleByID");
        return 0;
    }
    int WhiteListUpdateVehicleByCode(KX_LPR_WLIST_VEHICLE* /*vehicle*/) override {
        journal_.Add("WhiteListMoudle::WhiteListUpdateVehicleByCode");
        return 0;
    }
    int WhiteListUpdateVehicleByPlateID(KX_LPR_WLIST_VEHICLE* /*vehicle*/) override {
        journal_.Add("WhiteListMoudle::WhiteListUpdateVehicleByPlateID");
        return 0;
    }
    // Inserting the same vehicle twice is not refused, as nothing is stored to compare with.
    int WhiteListInsertVehicle(KX_LPR_WLIST_VEHICLE* /*vehicle*/) override {
        journal_.Add("WhiteListMoudle::WhiteListInsertVehicle");
        return 0;
    }
    // Deleting a plate that does not exist succeeds too; the plate is not part of the entry.
    int WhiteListDeleteVehicle(const char* /*plate*/) override {
        journal_.Add("WhiteListMoudle::WhiteListDeleteVehicle");
        return 0;
    }
    int WhiteListDeleteVehicleByPlateID(const char* /*plate*/) override {
        journal_.Add("WhiteListMoudle::WhiteListDeleteVehicleByPlateID");
        return 0;
    }
    int WhiteListDeleteVehicleByCode(const char* /*code*/) override {
        journal_.Add("WhiteListMoudle::WhiteListDeleteVehicleByCode");
        return 0;
    }
    int WhiteListDeleteVehicleByID(unsigned int /*id*/) override {
        journal_.Add("WhiteListMoudle::WhiteListDeleteVehicleByID");
        return 0;
    }
    // Clears no data and leaves the journal alone: the entries recorded before it are still there.
    // Only ModuleJournal::Clear removes them.
    int WhiteListClearCustomersAndVehicles() override {
        journal_.Add("WhiteListMoudle::WhiteListClearCustomersAndVehicles");
        return 0;
    }
    // Has its own entry, separate from SetQueryPlateCallBack, though both take the same callback
    // type.
    int SetOfflinePlateInfoCallBack(PlateInfoCallBack /*callback*/, void* /*user*/,
                                    int /*image_flag*/) override {
        journal_.Add("WhiteListMoudle::SetOfflinePlateInfoCallBack");
        return 0;
    }

  private:
    ModuleJournal& journal_;
};

// Settings are noted but not kept, so a getter never gives back what the matching setter received.
// Reboot and update have no effect beyond their entries.
class RecordingMaintenanceModule : public kxsdk::session::BaseMaintenanceModule {
  public:
    explicit RecordingMaintenanceModule(ModuleJournal& journal) : journal_(journal) {}
    // The time is not filled in, so the caller must not take the structure for the camera's clock.
    int GetTime(KX_DATE_TIME_INFO* /*time*/) override {
        journal_.Add("MaintenanceModule::GetTime");
        return 0;
    }
    // The given time is not stored: a GetTime after it leaves its argument unchanged.
    int SetTime(const KX_DATE_TIME_INFO* /*time*/) override {
        journal_.Add("MaintenanceModule::SetTime");
        return 0;
    }
    // The four numbers keep the caller's values; code that picks a path by version follows its own
    // initial values here.
    int GetRemoteSoftWareVersion(int* /*a*/, int* /*b*/, int* /*c*/, int* /*d*/) override {
        journal_.Add("MaintenanceModule::GetRemoteSoftWareVersion");
        return 0;
    }
    // None of the outputs is written, and the text buffers get no terminating zero.
    int GetHwInfo(int* /*state*/, char* /*mac*/, char* /*serial*/, int* /*value*/,
                  _KX_FS_INFO_EX* /*info*/) override {
        journal_.Add("MaintenanceModule::GetHwInfo");
        return 0;
    }
    int GetHwBoardVersion(int* /*version*/, int64_t* /*serial*/) override {
        journal_.Add("MaintenanceModule::GetHwBoardVersion");
        return 0;
    }
    // A size of 0 or a null buffer makes no difference, because neither argument is used.
    int GetSystemVersion(char* /*buffer*/, unsigned int /*size*/) override {
        journal_.Add("MaintenanceModule::GetSystemVersion");
        return 0;
    }
    int GetHwBoardType(int* /*type*/) override {
        journal_.Add("MaintenanceModule::GetHwBoardType");
        return 0;
    }
    int GetSerialNumber(KX_DEV_SERIAL_NUM* /*serial*/) override {
        journal_.Add("MaintenanceModule::GetSerialNumber");
        return 0;
    }
    // The session's connection is not touched from here, so no reconnect follows from this call.
    int Reboot() override {
        journal_.Add("MaintenanceModule::Reboot");
        return 0;
    }
    int GetNetConfig(KX_LPRC_NETCFG* /*config*/) override {
        journal_.Add("MaintenanceModule::GetNetConfig");
        return 0;
    }
    int SetNetConfig(KX_LPRC_NETCFG* /*config*/) override {
        journal_.Add("MaintenanceModule::SetNetConfig");
        return 0;
    }
    int RestoreConfig(int /*mode*/) override {
        journal_.Add("MaintenanceModule::RestoreConfig");
        return 0;
    }
    int SetUserDefaultCfg() override {
        journal_.Add("MaintenanceModule::SetUserDefaultCfg");
        return 0;
    }
    // The path is not opened, so a test needs no update file on disk.
    int Update(char* /*path*/) override {
        journal_.Add("MaintenanceModule::Update");
        return 0;
    }
    // The answer does not depend on Update or StopUpdate: it is the same 0 before, during and
    // after.
    int GetUpdateState() override {
        journal_.Add("MaintenanceModule::GetUpdateState");
        return 0;
    }
    int StopUpdate() override {
        journal_.Add("MaintenanceModule::StopUpdate");
        return 0;
    }
    // Progress stays at 0, so a loop that waits for it to rise would not end with this double.
    int GetUpdateProgress() override {
        journal_.Add("MaintenanceModule::GetUpdateProgress");
        return 0;
    }
    // The size is left as passed in, so it does not tell how much log text there is.
    int GetLog(int /*type*/, char* /*buffer*/, unsigned int* /*size*/) override {
        journal_.Add("MaintenanceModule::GetLog");
        return 0;
    }
    int SetWLCheckMethod(int /*method*/) override {
        journal_.Add("MaintenanceModule::SetWLCheckMethod");
        return 0;
    }
    int GetWLCheckMethod(int* /*method*/) override {
        journal_.Add("MaintenanceModule::GetWLCheckMethod");
        return 0;
    }
    // The entry is the same for all combinations of the three values.
    int SetWLFuzzy(int /*a*/, int /*b*/, bool /*c*/) override {
        journal_.Add("MaintenanceModule::SetWLFuzzy");
        return 0;
    }
    // The three outputs keep what the caller put there, whatever SetWLFuzzy was given before.
    int GetWLFuzzy(int* /*a*/, int* /*b*/, bool* /*c*/) override {
        journal_.Add("MaintenanceModule::GetWLFuzzy");
        return 0;
    }
    // Kept apart from CancelOfflineCheck by name only: no state records whether the check is on,
    // so cancelling first or twice is accepted.
    int SetOfflineCheck() override {
        journal_.Add("MaintenanceModule::SetOfflineCheck");
        return 0;
    }
    int CancelOfflineCheck() override {
        journal_.Add("MaintenanceModule::CancelOfflineCheck");
        return 0;
    }
    // A void operation of the interface, so its entry is all that a test can observe.
    void UpdateCheckLine() override { journal_.Add("MaintenanceModule::UpdateCheckLine"); }
    // The centre server settings that follow come in set and get pairs with an entry per part, so
    // a test can see which part the session touched and in what order.
    int SetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* /*param*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerNet");
        return 0;
    }
    // The structure is not cleared, so fields the caller left unset stay unset.
    int GetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* /*param*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerNet");
        return 0;
    }
    int SetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* /*param*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerDeviceReg");
        return 0;
    }
    int GetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* /*param*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerDeviceReg");
        return 0;
    }
    int SetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* /*param*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerPlate");
        return 0;
    }
    int GetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* /*param*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerPlate");
        return 0;
    }
    int SetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* /*param*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerGionin");
        return 0;
    }
    int GetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* /*param*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerGionin");
        return 0;
    }
    int SetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* /*param*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerSerial");
        return 0;
    }
    int GetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* /*param*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerSerial");
        return 0;
    }
    // The host text is not read, so it need not be terminated, and it does not appear in the
    // journal.
    int SetCenterServerHostBak(char* /*host*/) override {
        journal_.Add("MaintenanceModule::SetCenterServerHostBak");
        return 0;
    }
    // Writes no text: a buffer that the caller emptied first still reads as an empty host.
    int GetCenterServerHostBak(char* /*host*/) override {
        journal_.Add("MaintenanceModule::GetCenterServerHostBak");
        return 0;
    }

  private:
    ModuleJournal& journal_;
};

// Records the plate requests and settings of the session. No plate is ever delivered through it,
// so a test that waits for a result needs the real module, as the flood test uses with its camera.
class RecordingPlateModule : public kxsdk::session::BasePlateModule {
  public:
    explicit RecordingPlateModule(ModuleJournal& journal) : journal_(journal) {}
    // The image flag is not recorded, so asking for results with or without images looks the same.
    void SetPlateInfoCallBack(PlateInfoCallBack /*callback*/, void* /*user*/,
                              int /*image_flag*/) override {
        journal_.Add("PlateModule::SetPlateInfoCallBack");
    }
    // Leaves one entry per call, also when the callback is null.
    void SetPlateEnterLeaveCallBack(PlateEnterLeaveCallBack /*callback*/, void* /*user*/) override {
        journal_.Add("PlateModule::SetPlateEnterLeaveCallBack");
    }
    // A repeated request, for example after a reconnect, shows as a second entry, so a test can
    // count how often the session asked.
    int RequestRecvPlate() override {
        journal_.Add("PlateModule::RequestRecvPlate");
        return 0;
    }
    // The configuration is neither read nor kept; GetOutputConfig will not return it.
    int SetOutputConfig(KX_OutputConfigInfo* /*config*/) override {
        journal_.Add("PlateModule::SetOutputConfig");
        return 0;
    }
    int GetOutputConfig(KX_OutputConfigInfo* /*config*/) override {
        journal_.Add("PlateModule::GetOutputConfig");
        return 0;
    }
    // After SetTriggerDelay(50), GetTriggerDelay still leaves the caller's number as it was and
    // does not write 50.
    int SetTriggerDelay(int /*delay*/) override {
        journal_.Add("PlateModule::SetTriggerDelay");
        return 0;
    }
    int GetTriggerDelay(int* /*delay*/) override {
        journal_.Add("PlateModule::GetTriggerDelay");
        return 0;
    }
    // No plate result follows a trigger here, so code that waits for one would wait in vain.
    int ForceTrigger() override {
        journal_.Add("PlateModule::ForceTrigger");
        return 0;
    }
    int ForceTriggerEx() override {
        journal_.Add("PlateModule::ForceTriggerEx");
        return 0;
    }
    // The plain and the Ex variants have separate entries, which shows which form of the structure
    // the session sent.
    int SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* /*loops*/) override {
        journal_.Add("PlateModule::SetVirtualLoop");
        return 0;
    }
    int GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* /*loops*/) override {
        journal_.Add("PlateModule::GetVirtualLoop");
        return 0;
    }
    int SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* /*loops*/) override {
        journal_.Add("PlateModule::SetVirtualLoopEx");
        return 0;
    }
    int GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* /*loops*/) override {
        journal_.Add("PlateModule::GetVirtualLoopEx");
        return 0;
    }
    int SetRegionOfInterest(const KX_LPRC_ROI* /*roi*/) override {
        journal_.Add("PlateModule::SetRegionOfInterest");
        return 0;
    }
    int GetRegionOfInterest(KX_LPRC_ROI* /*roi*/) override {
        journal_.Add("PlateModule::GetRegionOfInterest");
        return 0;
    }
    int SetRegionOfInterestEx(const KX_LPRC_ROI_EX* /*roi*/) override {
        journal_.Add("PlateModule::SetRegionOfInterestEx");
        return 0;
    }
    int GetRegionOfInterestEx(KX_LPRC_ROI_EX* /*roi*/) override {
        journal_.Add("PlateModule::GetRegionOfInterestEx");
        return 0;
    }
    // The list is not filled, so a count inside it is whatever the caller set before the call.
    int GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* /*info*/) override {
        journal_.Add("PlateModule::GetSupportedProvinces");
        return 0;
    }
    // Any index is accepted, a negative one too, as no list of provinces exists to check it
    // against.
    int PresetProvinceIndex(int /*index*/) override {
        journal_.Add("PlateModule::PresetProvinceIndex");
        return 0;
    }
    // Server, enable and interval all stay unwritten despite the success code.
    int GetNtpConfig(char* /*server*/, int /*size*/, bool* /*enable*/, int* /*interval*/) override {
        journal_.Add("PlateModule::GetNtpConfig");
        return 0;
    }
    int SetNtpConfig(const char* /*server*/, bool /*enable*/, int /*interval*/) override {
        journal_.Add("PlateModule::SetNtpConfig");
        return 0;
    }
    int SetPlateTrigType(unsigned int /*type*/) override {
        journal_.Add("PlateModule::SetPlateTrigType");
        return 0;
    }
    int GetPlateTrigType(unsigned int* /*type*/) override {
        journal_.Add("PlateModule::GetPlateTrigType");
        return 0;
    }
    int SetPlateRecType(unsigned int /*type*/) override {
        journal_.Add("PlateModule::SetPlateRecType");
        return 0;
    }
    int GetPlateRecType(unsigned int* /*type*/) override {
        journal_.Add("PlateModule::GetPlateRecType");
        return 0;
    }
    // The buffer gets no text and no terminating zero, whatever size is given.
    int GetSpecialPlatesCfg(char* /*buffer*/, int /*size*/) override {
        journal_.Add("PlateModule::GetSpecialPlatesCfg");
        return 0;
    }
    int SetSpecialPlatesCfg(char* /*buffer*/, int /*size*/) override {
        journal_.Add("PlateModule::SetSpecialPlatesCfg");
        return 0;
    }
    // None of the outputs is written, so both text buffers and the flag must be initialised by a
    // caller that reads them.
    int GetLedComplensating(bool* /*enable*/, int* /*a*/, int* /*b*/, int* /*c*/, char* /*text1*/,
                            int /*size1*/, char* /*text2*/, int /*size2*/) override {
        journal_.Add("PlateModule::GetLedComplensating");
        return 0;
    }
    int SetLedComplensating(bool /*enable*/, int /*a*/, int /*b*/, int /*c*/, char* /*text1*/,
                            int /*size1*/, char* /*text2*/, int /*size2*/) override {
        journal_.Add("PlateModule::SetLedComplensating");
        return 0;
    }
    // Returns no status, so a test can check this call only through the journal.
    void SetIsShowPlateRect(bool /*show*/) override {
        journal_.Add("PlateModule::SetIsShowPlateRect");
    }
    int SetOutputRealTimeResult(bool /*enable*/) override {
        journal_.Add("PlateModule::SetOutputRealTimeResult");
        return 0;
    }
    int GetEventRule(_KX_IVS_RULE_CFG* /*rules*/) override {
        journal_.Add("PlateModule::GetEventRule");
        return 0;
    }
    // One entry stands for the whole batch: a query for 3 ids adds one, and the 3 results stay as
    // they were.
    int QueryPlateIoResultByIDs(int* /*ids*/, KX_PLATE_IO_RESULT* /*results*/,
                                int /*count*/) override {
        journal_.Add("PlateModule::QueryPlateIoResultByIDs");
        return 0;
    }

  private:
    // Shared with the other modules built on the same journal; destroying this module leaves its
    // entries in place for the test to read.
    ModuleJournal& journal_;
};

}  // namespace kxtest
