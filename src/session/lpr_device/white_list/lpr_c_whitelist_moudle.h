// The white list and stored plate records of a camera that keeps them itself
// and answers JSON commands on its channel ("white_list_operator",
// "ivs_result_operator", "get_max_rec_id", "get_offline_image"). It also finds
// the records the client missed (gaps in pushed record ids, the time the link
// was down) and fetches them, with their images, for the offline callback.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/mutex.h"
#include "rpc/request.h"
#include "session/base_white_list_moudle.h"
#include "session/lpr_device/white_list/lost_plate_recovery.h"

namespace kxsdk {
namespace session {

class lpr_device;

// Made by a shared reference (the timer and the fetch thread hold weak ones).
class LprCWhiteListMoudle : public BaseWhiteListMoudle,
                            public std::enable_shared_from_this<LprCWhiteListMoudle> {
  public:
    // Ids queued at most; a bigger gap is not queued (the module re-synchronises
    // on the newest id).
    static constexpr size_t kMaxLostIds = LostPlateIds::kMaxIds;
    // Records asked for per fetch.
    static constexpr int kLostPerFetch = 20;
    static constexpr unsigned int kImageBufferSize = 1536000;

    explicit LprCWhiteListMoudle(std::shared_ptr<lpr_device> session);
    ~LprCWhiteListMoudle() override;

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
    static void QueryLostPlateCallback(const std::weak_ptr<LprCWhiteListMoudle>& module);

    // For tests: the queue of missed ids and the newest known record id.
    std::vector<int> LostIds();
    int LastRecordId();
    // A fetch or a reconnect load is pending or running.
    bool FetchBusy();

  private:
    struct PlatePair {
        PlateInfoCallBack callback = nullptr;
        void* user = nullptr;
    };

    // The request frame: sends under requestLock and gives the answered reply,
    // or null (no session, not logged in, no answer in time).
    std::shared_ptr<rpc::Request::Reply> Ask(const std::shared_ptr<lpr_device>& session,
                                             const char* name, const std::string& text,
                                             int seconds);
    // The reply of one "white_list_operator" command through the common check.
    int WhiteListCommand(const std::string& text);

    int QueryWlistByPlateAndPos(const std::string& plate, int start, int count);
    bool ParseWhiteListResult(std::string& reply);
    std::string FindWlistPlate(unsigned int id);
    unsigned int FindWlistIDByPlate(const char* plate);
    int ResetWlistPlateById(unsigned int id);
    int ResetWlistByPlate(const char* plate);
    void ClearCache();
    // The entry with this id, not marked deleted; null when there is none (an
    // id from before the last clear too).
    KX_LPR_WLIST_VEHICLE* CachedById(unsigned int id);

    // The camera's highest record id (a negative one reads 0); false when it
    // cannot be had.
    bool GetMaxPlateID(int& max_id);
    int LoadImageById(int id, void* buffer, int* length);
    // One record operation under the request lock; the records it read are
    // handed over afterwards, outside it, as asked_by may.
    template <typename Fn>
    int WithRecords(AskedBy asked_by, Fn&& fn);
    // fetch: a missed-record fetch (it takes only a full answer). The records
    // are appended to records.
    bool ParsePlateQueryResult(std::string& reply, bool fetch, std::vector<StoredPlate>& records);
    void DeliverRecords(const std::vector<StoredPlate>& records, AskedBy asked_by);
    int QueryLostByIDS(int* ids, int count, std::vector<StoredPlate>& records);

    // Fetch-thread work.
    void ReloadLostPlates();

    PlatePair QueryPair();
    PlatePair OfflinePair();
    bool HasOfflineCallback();

    std::weak_ptr<lpr_device> session_;

    common::Mutex callback_mutex_;  // the callback pairs below
    PlatePair query_;
    PlatePair offline_;
    bool offline_with_image_ = false;
    WhiteListQueryCallBack white_list_callback_ = nullptr;
    void* white_list_user_ = nullptr;

    common::ThreadMutex request_lock_;  // requests, the vehicle cache
    // Local ids run on in append order for the module's life and a clear does
    // not restart them: an id kept from an earlier load names its own vehicle
    // or none, never another. The entry that got id k is at k - 1 - cache_base_
    // (with id 0 once marked deleted).
    std::vector<KX_LPR_WLIST_VEHICLE> vehicle_cache_;
    // The entry of each plate that is not marked deleted (there is at most
    // one), by its text: its id.
    std::unordered_map<std::string, unsigned int> live_ids_;
    unsigned int next_local_id_ = 0;  // the last id handed out
    unsigned int cache_base_ = 0;     // the last id handed out before the last clear

    // Last, so it goes first: the timer and the fetch thread stop before the
    // rest of the module.
    LostPlateRecovery recovery_;
};

}  // namespace session
}  // namespace kxsdk
