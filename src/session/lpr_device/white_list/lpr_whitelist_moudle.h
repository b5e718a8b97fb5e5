// The white list and stored plate records of a camera that offers them through
// its SQL service (white-list database on 5566, records on 5567). Every
// operation opens its database, makes one call and closes it again. Records
// the client missed (gaps in pushed ids, the time the link was down) are
// fetched with their images for the offline callback.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "session/base_white_list_moudle.h"
#include "session/lpr_device/white_list/lost_plate_recovery.h"
#include "session/wlist/plate_record.h"
#include "session/wlist/white_list_inferface.h"

namespace kxsdk {
namespace session {

class lpr_device;

// Made by a shared reference (the timer and the fetch thread hold weak ones).
class LprWhiteListMoudle : public BaseWhiteListMoudle,
                           public std::enable_shared_from_this<LprWhiteListMoudle> {
  public:
    static constexpr int kWhiteListPort = 5566;
    static constexpr int kRecordPort = 5567;
    static constexpr int kLostPerFetch = 100;
    static constexpr int kReconnectWindowSeconds = 29400;
    static constexpr unsigned int kImageBufferSize = 1536000;
    // Ids queued at most; a bigger gap is not queued (re-synchronised).
    static constexpr size_t kMaxLostIds = LostPlateIds::kMaxIds;

    explicit LprWhiteListMoudle(std::shared_ptr<lpr_device> session);
    ~LprWhiteListMoudle() override;

    int AddRecvPlateId(int id) override;
    int DeleteLostPlateId(int id) override;
    void LoadLostPlate() override;
    int UpdatePlateId() override;
    int QueryLostPlates() override;
    int SetQueryPlateCallBack(PlateInfoCallBack callback, void* user) override;
    int QueryPageRecordByTimeAndPlate(const char* begin, const char* end, const char* plate,
                                      int from, int to) override;
    int QueryOfflineCountByTime(const char* begin, const char* end) override;
    int QueryPageOfflineRecordByTime(const char* begin, const char* end, int from, int to) override;
    int QueryPlateRecordByID(int id) override;
    int QueryRecordByTimeAndPlate(const char* begin, const char* end, const char* plate) override;
    int QueryCountByTimeAndPlate(const char* begin, const char* end, const char* plate) override;
    int QueryNearestCountRecord(int count) override;
    int WhiteListSetQueryCallBack(WhiteListQueryCallBack callback, void* user) override;
    int WhiteListLoadVehicleByPlateID(const char* plate) override;
    int WhiteListGetEnumStrings(const char* column, KX_LPR_WLIST_ENUM_VALUE* values,
                                int* count) override;
    int WhiteListLoadVehicleByID(unsigned int id) override;
    int WhiteListLoadVehicleByCode(const char* code) override;
    int WhiteListGetVehicleCount(unsigned int* count, KX_LPR_WLIST_SEARCH_WHERE* where) override;
    int WhiteListLoadVehicle(KX_LPR_WLIST_LOAD_CONDITIONS* conditions) override;
    int WhiteListImportRows(unsigned int count, KX_LPR_WLIST_ROW* rows,
                            KX_LPR_WLIST_IMPORT_RESULT* results) override;
    int WhiteListUpdateVehicle(KX_LPR_WLIST_VEHICLE* vehicle) override;
    int WhiteListUpdateVehicleByID(KX_LPR_WLIST_VEHICLE* vehicle) override;
    int WhiteListUpdateVehicleByCode(KX_LPR_WLIST_VEHICLE* vehicle) override;
    int WhiteListUpdateVehicleByPlateID(KX_LPR_WLIST_VEHICLE* vehicle) override;
    int WhiteListInsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle) override;
    int WhiteListDeleteVehicle(const char* plate) override;
    int WhiteListDeleteVehicleByPlateID(const char* plate) override;
    int WhiteListDeleteVehicleByCode(const char* code) override;
    int WhiteListDeleteVehicleByID(unsigned int id) override;
    int WhiteListClearCustomersAndVehicles() override;
    int SetOfflinePlateInfoCallBack(PlateInfoCallBack callback, void* user,
                                    int image_flag) override;

    // The timer function: asks the fetch thread for one fetch.
    static void QueryLostPlateCallback(const std::weak_ptr<LprWhiteListMoudle>& module);

    // For tests.
    std::vector<int> LostIds();
    int LastRecordId();
    bool FetchBusy();

  private:
    struct PlatePair {
        PlateInfoCallBack callback = nullptr;
        void* user = nullptr;
    };
    // One white-list operation: 0 when the store reported ok, else -1.
    template <typename Fn>
    int WithWhiteDb(Fn&& fn);
    // Runs fn under the module mutex, then hands over the records it read,
    // outside the mutex, as asked_by may.
    template <typename Fn>
    auto Delivering(AskedBy asked_by, Fn&& fn) -> decltype(fn());
    // One record operation the caller asked for; the store runs under the
    // module mutex.
    template <typename Fn>
    auto WithPlateDb(Fn&& fn, decltype(fn()) failure) -> decltype(fn());

    bool OpenWhiteDb();
    void CloseWhiteDb();
    bool OpenPlateDb();
    void ClosePlateDb();
    // The port to reach a default port through (the cloud's mapping when the
    // session's port is not the default).
    int PortFor(const std::shared_ptr<lpr_device>& session, int own, int standard);

    static void OnQueryPlateCallback(wlist::CPlateRecordItem& item, void* module);
    static void OnLostPlateCallback(wlist::CPlateRecordItem& item, void* module);
    void RecvQueryPlate(wlist::CPlateRecordItem& item, bool lost);
    void DeliverRecords(const std::vector<StoredPlate>& records, AskedBy asked_by);
    int LoadImageById(int id, void* buffer, int* length);
    // Ids the running missed-record query delivered (under the module mutex).
    std::vector<int> delivered_ids_;
    // Records the running operation read, to hand over once it is done (under
    // the module mutex).
    std::vector<StoredPlate> fetched_;

    void ReloadLostPlates();

    PlatePair QueryPair();
    PlatePair OfflinePair();
    bool HasOfflineCallback();

    std::weak_ptr<lpr_device> session_;

    common::Mutex callback_mutex_;
    PlatePair query_;
    PlatePair offline_;
    bool offline_with_image_ = false;

    common::ThreadMutex module_mutex_;  // every operation, both stores
    std::shared_ptr<wlist::WhiteListInferface> white_list_store_;
    std::shared_ptr<wlist::platerecord_interface> record_store_;

    // Last, so it goes first: the timer and the fetch thread stop before the
    // rest of the module.
    LostPlateRecovery recovery_;
};

}  // namespace session
}  // namespace kxsdk
