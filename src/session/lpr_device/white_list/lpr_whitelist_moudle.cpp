/*
 * Runs the camera's database calls as units under module_mutex_: open, call, close. White-list
 * results come back through WithWhiteDb. Record rows arrive through static callbacks and gather in
 * fetched_, and Delivering passes them to the user's callbacks once the mutex is released, because
 * loading an image waits on the device. Missed ids queue in recovery_, whose timer leads to
 * QueryLostPlates, while LoadLostPlate leads to ReloadLostPlates. The callback pairs have a mutex
 * of their own, so they can be read without waiting for a running operation.
 */
#include "session/lpr_device/white_list/lpr_whitelist_moudle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "common/log.h"
#include "common/settings.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/commond_fun.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

// How long LoadImageById waits for the device to answer one image request.
constexpr int kImageSeconds = 4;
// Upper bound of the range when the caller names no page.
constexpr int kDefaultPage = 100;

}  // namespace

// Both stores are made closed over to the operations, which open them one call at a time. The
// lambdas given to recovery_ hold a bare this, which is valid because recovery_ is the last member
// and so is destroyed before the state they use.
LprWhiteListMoudle::LprWhiteListMoudle(std::shared_ptr<lpr_device> session)
    : session_(session),
      white_list_store_(std::make_shared<wlist::WhiteListInferface>()),
      record_store_(std::make_shared<wlist::platerecord_interface>()),
      recovery_(
          session, [this] { return HasOfflineCallback(); }, [this] { ReloadLostPlates(); },
          [this] { QueryLostPlates(); }) {}

// recovery_ unbinds the timer and stops the fetch thread first.
LprWhiteListMoudle::~LprWhiteListMoudle() = default;

// ---- callbacks ---------------------------------------------------------------------

LprWhiteListMoudle::PlatePair LprWhiteListMoudle::QueryPair() {
    // Returns a copy, so callback and user belong together and the lock is already released when
    // the callback runs.
    common::MutexGuard guard(callback_mutex_);
    return query_;
}

LprWhiteListMoudle::PlatePair LprWhiteListMoudle::OfflinePair() {
    common::MutexGuard guard(callback_mutex_);
    return offline_;
}

// Takes callback_mutex_ alone, so the event loop can ask this while an operation holds the module
// mutex.
bool LprWhiteListMoudle::HasOfflineCallback() {
    return OfflinePair().callback != nullptr;
}

int LprWhiteListMoudle::SetQueryPlateCallBack(PlateInfoCallBack callback, void* user) {
    // Both fields change under one lock; otherwise a reader could pair the new function with the
    // old user pointer.
    common::MutexGuard guard(callback_mutex_);
    query_.callback = callback;
    query_.user = user;
    return 0;
}

int LprWhiteListMoudle::WhiteListSetQueryCallBack(WhiteListQueryCallBack callback, void* user) {
    // This pair lives inside the store, so it is guarded by the mutex the store's operations run
    // under, not by callback_mutex_. Setting it therefore waits for a running operation.
    common::ThreadMutexGuard guard(module_mutex_);
    white_list_store_->wlist_callback = callback;
    white_list_store_->wlist_user = user;
    return 0;
}

// The order matters: store the callback, learn the newest record id, then bind the timer. The
// result is 0 even when the camera could not be asked for that id.
int LprWhiteListMoudle::SetOfflinePlateInfoCallBack(PlateInfoCallBack callback, void* user,
                                                    int image_flag) {
    {
        // The inner block releases this lock before UpdatePlateId takes the module mutex and talks
        // to the camera.
        common::MutexGuard guard(callback_mutex_);
        offline_.callback = callback;
        offline_.user = user;
        offline_with_image_ = image_flag == 1;  // kept; missed records always carry images
    }
    if (callback == nullptr)
        return 0;
    // Makes the newest stored record the starting point, so records older than the callback do not
    // count as missed.
    UpdatePlateId();
    // The fetch timer is bound with the first offline callback (without one a
    // tick does nothing), outside every lock of ours: the timer thread calls
    // into the module with its own lock held.
    std::weak_ptr<LprWhiteListMoudle> weak = weak_from_this();
    // The timer holds a weak reference, so it does not keep the module alive, and a tick that
    // comes after the module is gone finds nothing to lock.
    recovery_.BindTimerOnce([weak] { QueryLostPlateCallback(weak); });
    return 0;
}

// ---- opening -----------------------------------------------------------------------

int LprWhiteListMoudle::PortFor(const std::shared_ptr<lpr_device>& session, int own, int standard) {
    // A session port equal to the default means the camera is reached directly. With own and
    // standard both 5566 the result is 5566, unless the test switch holds a port above 0.
    if (own == standard) {
        const common::TestSwitches& test = common::test_switches();
        const int port =
            standard == kWhiteListPort ? test.sql_wlist_port.load() : test.sql_record_port.load();
        return port > 0 ? port : standard;
    }
    char address[32] = {0};
    unsigned short port = 0;
    const std::string host = session->GetCloudHost();
    const std::string serial = session->GetSerialNumber();
    // Otherwise the cloud is asked for the port mapped to the standard one. A mapping counts when
    // the call returns 0 and the port is not 0; failing that, the standard port is tried. The
    // value of own is not used as a port itself.
    if (CommondFun::GetNetworkByYELT(
            host.c_str(), static_cast<unsigned short>(session->GetCloudPort()), serial.c_str(),
            static_cast<unsigned short>(standard), address, &port) == 0 &&
        port != 0)
        return port;
    return standard;
}

// Call with module_mutex_ held. On false the store has been left closed or was not touched, so the
// caller has nothing to close.
bool LprWhiteListMoudle::OpenWhiteDb() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    const std::string ip = session->GetDeviceIp();
    if (ip.empty())
        return false;
    // A connection still open from before is dropped first, so the operation starts on a new one
    // to the current address and port.
    if (white_list_store_->isOpen())
        white_list_store_->Close();
    const int port = PortFor(session, session->GetWlistPort(), kWhiteListPort);
    if (!white_list_store_->OpenDb(ip, port).ok) {
        KXLOG_WARN(ip) << "打开白名单数据库失败";
        white_list_store_->Close();
        return false;
    }
    return true;
}

void LprWhiteListMoudle::CloseWhiteDb() {
    if (white_list_store_->isOpen())
        white_list_store_->Close();
}

// Call with module_mutex_ held. The callers pair a true result with ClosePlateDb and skip the
// close on false.
bool LprWhiteListMoudle::OpenPlateDb() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    const std::string ip = session->GetDeviceIp();
    if (ip.empty())
        return false;
    const int port = PortFor(session, session->GetRecordPort(), kRecordPort);
    if (!record_store_->OpenDb(ip, port).ok) {
        KXLOG_WARN(ip) << "打开车牌数据库失败";
        return false;
    }
    return true;
}

void LprWhiteListMoudle::ClosePlateDb() {
    record_store_->CloseDb();
}

template <typename Fn>
int LprWhiteListMoudle::WithWhiteDb(Fn&& fn) {
    // Held from open to close, so two threads cannot share or close each other's connection. The
    // -1 covers both a database that did not open and a call the store did not report as ok.
    common::ThreadMutexGuard guard(module_mutex_);
    if (!OpenWhiteDb())
        return -1;
    const wlist::ret_t r = fn(*white_list_store_);
    CloseWhiteDb();
    return r.ok ? 0 : -1;
}

template <typename Fn>
auto LprWhiteListMoudle::Delivering(AskedBy asked_by, Fn&& fn) -> decltype(fn()) {
    std::vector<StoredPlate> records;
    // The lambda exists to end the guard's scope before DeliverRecords. A user callback may then
    // call back into the module, and other operations need not wait while images load.
    auto result = [&] {
        common::ThreadMutexGuard guard(module_mutex_);
        auto r = fn();
        // Takes the rows that fn's callbacks collected. Since records is still empty here, the
        // swap also leaves fetched_ empty for the next operation.
        records.swap(fetched_);
        return r;
    }();
    // The result was fixed before this call, so it tells how the query went and not how the
    // delivery went.
    DeliverRecords(records, asked_by);
    return result;
}

// The failure value is a parameter because the operations differ: row queries mostly fail with -1,
// counts with 0. Its type is that of fn's result, which lets both returns of the inner lambda
// deduce the same type.
template <typename Fn>
auto LprWhiteListMoudle::WithPlateDb(Fn&& fn, decltype(fn()) failure) -> decltype(fn()) {
    return Delivering(AskedBy::kCaller, [&] {
        if (!OpenPlateDb())
            return failure;
        auto result = fn();
        ClosePlateDb();
        return result;
    });
}

// ---- white list ----------------------------------------------------------------------

int LprWhiteListMoudle::WhiteListLoadVehicleByPlateID(const char* plate) {
    // Null arguments are refused before the mutex is taken and a connection opened; the other
    // white-list methods with pointer arguments do likewise.
    if (plate == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.LoadVehicleByPlateID(plate); });
}

int LprWhiteListMoudle::WhiteListGetEnumStrings(const char* column, KX_LPR_WLIST_ENUM_VALUE* values,
                                                int* count) {
    if (column == nullptr || values == nullptr || count == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) {
        wlist::ret_t r;
        // This store call yields a plain success flag, wrapped in a ret_t here because WithWhiteDb
        // judges every operation by its ok field.
        r.ok = s.GetEnumStrings(column, values, count);
        return r;
    });
}

int LprWhiteListMoudle::WhiteListLoadVehicleByID(unsigned int id) {
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.LoadVehicleByID(id); });
}

int LprWhiteListMoudle::WhiteListLoadVehicleByCode(const char* code) {
    if (code == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.LoadVehicleByCode(code); });
}

int LprWhiteListMoudle::WhiteListGetVehicleCount(unsigned int* count,
                                                 KX_LPR_WLIST_SEARCH_WHERE* where) {
    if (count == nullptr || where == nullptr)
        return -1;
    return WithWhiteDb(
        [&](wlist::WhiteListInferface& s) { return s.GetVehicleCount(count, where); });
}

int LprWhiteListMoudle::WhiteListLoadVehicle(KX_LPR_WLIST_LOAD_CONDITIONS* conditions) {
    if (conditions == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.LoadVehicle(conditions); });
}

int LprWhiteListMoudle::WhiteListImportRows(unsigned int count, KX_LPR_WLIST_ROW* rows,
                                            KX_LPR_WLIST_IMPORT_RESULT* results) {
    // The count is passed on unchecked, so both arrays must match what the caller states. The
    // return value speaks for the call as a whole, not for single rows.
    if (rows == nullptr || results == nullptr)
        return -1;
    return WithWhiteDb(
        [&](wlist::WhiteListInferface& s) { return s.ImportVehicles(count, rows, results); });
}

int LprWhiteListMoudle::WhiteListUpdateVehicle(KX_LPR_WLIST_VEHICLE* vehicle) {
    // The unqualified update takes the plate as its key; use the ByID or ByCode form to find the
    // row another way.
    return WhiteListUpdateVehicleByPlateID(vehicle);
}

int LprWhiteListMoudle::WhiteListUpdateVehicleByID(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.UpdateVehicleByID(vehicle); });
}

int LprWhiteListMoudle::WhiteListUpdateVehicleByCode(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    return WithWhiteDb(
        [&](wlist::WhiteListInferface& s) { return s.UpdateVehicleByCode(vehicle); });
}

int LprWhiteListMoudle::WhiteListUpdateVehicleByPlateID(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    return WithWhiteDb(
        [&](wlist::WhiteListInferface& s) { return s.UpdateVehicleByPlateID(vehicle); });
}

int LprWhiteListMoudle::WhiteListInsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.InsertVehicle(vehicle); });
}

int LprWhiteListMoudle::WhiteListDeleteVehicle(const char* plate) {
    // Plate-keyed like the unqualified update, and the null check happens in the called method.
    return WhiteListDeleteVehicleByPlateID(plate);
}

int LprWhiteListMoudle::WhiteListDeleteVehicleByPlateID(const char* plate) {
    if (plate == nullptr)
        return -1;
    return WithWhiteDb(
        [&](wlist::WhiteListInferface& s) { return s.DeleteVehicleByPlateID(plate); });
}

int LprWhiteListMoudle::WhiteListDeleteVehicleByCode(const char* code) {
    if (code == nullptr)
        return -1;
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.DeleteVehicleByCode(code); });
}

int LprWhiteListMoudle::WhiteListDeleteVehicleByID(unsigned int id) {
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.DeleteVehicleByID(id); });
}

int LprWhiteListMoudle::WhiteListClearCustomersAndVehicles() {
    // Takes no filter: the store is asked to delete all rows in one call.
    return WithWhiteDb([&](wlist::WhiteListInferface& s) { return s.DeleteAllRows(); });
}

// ---- stored records --------------------------------------------------------------------

int LprWhiteListMoudle::QueryPageRecordByTimeAndPlate(const char* begin, const char* end,
                                                      const char* plate, int from, int to) {
    // The store hands each row to OnQueryPlateCallback with this as context. The user sees the
    // records after the database is closed and the mutex released, so 0 here means the query went
    // well and not that a record was found.
    return WithPlateDb(
        [&] {
            return record_store_
                           ->QueryByTimeAndPlate(&OnQueryPlateCallback, this, begin, end, plate,
                                                 from, to)
                           .ok
                       ? 0
                       : -1;
        },
        -1);
}

int LprWhiteListMoudle::QueryOfflineCountByTime(const char* begin, const char* end) {
    // A missing bound gives 0, the same value as a failed open, so a 0 from the count methods does
    // not prove that there are no records.
    if (begin == nullptr || end == nullptr)
        return 0;
    return WithPlateDb([&] { return record_store_->QueryOfflineCountByTime(begin, end); }, 0);
}

int LprWhiteListMoudle::QueryPageOfflineRecordByTime(const char* begin, const char* end, int from,
                                                     int to) {
    if (begin == nullptr || end == nullptr)
        return -1;
    // Although these are offline records, they go through OnQueryPlateCallback and are marked as
    // not lost, because the caller asked for them.
    return WithPlateDb(
        [&] {
            return record_store_
                           ->QueryOfflineByTime(&OnQueryPlateCallback, this, begin, end, from, to)
                           .ok
                       ? 0
                       : -1;
        },
        -1);
}

int LprWhiteListMoudle::QueryPlateRecordByID(int id) {
    return WithPlateDb(
        [&] { return record_store_->QueryByID(&OnQueryPlateCallback, this, id).ok ? 0 : -1; }, -1);
}

int LprWhiteListMoudle::QueryRecordByTimeAndPlate(const char* begin, const char* end,
                                                  const char* plate) {
    if (begin == nullptr || end == nullptr || plate == nullptr)
        return -1;
    // Passes 0 and 100 as the range; further records need the paged method.
    return QueryPageRecordByTimeAndPlate(begin, end, plate, 0, kDefaultPage);
}

int LprWhiteListMoudle::QueryCountByTimeAndPlate(const char* begin, const char* end,
                                                 const char* plate) {
    if (begin == nullptr || end == nullptr || plate == nullptr)
        return 0;
    return WithPlateDb([&] { return record_store_->QueryCountByTimeAndPlate(begin, end, plate); },
                       0);
}

int LprWhiteListMoudle::QueryNearestCountRecord(int count) {
    // Success is 1 and failure 0 here, unlike the other row queries with 0 and -1. Callers depend
    // on this, so do not align the values.
    return WithPlateDb(
        [&] {
            return record_store_->QueryNearestByCount(&OnQueryPlateCallback, this, count).ok ? 1
                                                                                             : 0;
        },
        0);
}

// ---- delivery ----------------------------------------------------------------------------

void LprWhiteListMoudle::OnQueryPlateCallback(wlist::CPlateRecordItem& item, void* module) {
    // The void pointer is the module passed along with the query. The call comes while the query
    // runs, so the module mutex is held and fetched_ may be changed.
    if (module != nullptr)
        static_cast<LprWhiteListMoudle*>(module)->RecvQueryPlate(item, false);
}

// Differs from the query callback just in the lost mark, which travels with the record to
// delivery.
void LprWhiteListMoudle::OnLostPlateCallback(wlist::CPlateRecordItem& item, void* module) {
    if (module != nullptr)
        static_cast<LprWhiteListMoudle*>(module)->RecvQueryPlate(item, true);
}

void LprWhiteListMoudle::RecvQueryPlate(wlist::CPlateRecordItem& item, bool lost) {
    // The 168-byte record from its base64 text, its id from the row's id
    // column; a reply without one leaves the id the record carries.
    ZR_PlateResult record;
    // Zeroed first, so text that is missing or too short leaves the remaining fields at 0.
    std::memset(&record, 0, sizeof(record));
    int length = 0;
    char* bytes = kx_encrypt::base64_decode(item.GetIvsStruct(), &length);
    size_t copied = 0;
    if (bytes != nullptr && length > 0) {
        // Limits the copy to the struct: 200 decoded bytes give 168, while 100 give 100 and the
        // rest stays zero.
        copied = std::min(static_cast<size_t>(length), sizeof(record));
        std::memcpy(&record, bytes, copied);
    }
    // The decoder's buffer belongs to this method; freeing null is allowed, so a failed decode
    // needs no branch.
    std::free(bytes);
    if (item.HasID())
        record.uId = item.GetID();
    const int id = record.uId;
    // Built from the struct after the id was set, so the bytes handed on carry the row's id too.
    // The length is what was decoded, not the struct's size, and is 0 when nothing was.
    const std::string text(reinterpret_cast<const char*>(&record), copied);
    // Done for plain queries as well: a record the user fetched by hand need not be fetched again
    // as missed.
    DeleteLostPlateId(id);
    // Plain queries add to this list too, which is why both missed-record fetches clear it before
    // their own query.
    delivered_ids_.push_back(id);

    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return;
    char line[256] = {0};
    std::snprintf(line, sizeof(line), lost ? "recv lost 车牌id:%d" : "recv 搜索车牌id:%d", id);
    KXLOG(session->GetDeviceIp()) << line;
    StoredPlate plate;
    plate.record = text;
    plate.id = id;
    plate.lost = lost;
    // Collected, not delivered: the module mutex is still held at this point.
    fetched_.push_back(std::move(plate));
}

// Must run without the module mutex. The pairs are copied once, so a whole batch goes to the same
// callbacks even if the user sets new ones meanwhile.
void LprWhiteListMoudle::DeliverRecords(const std::vector<StoredPlate>& records, AskedBy asked_by) {
    const PlatePair query = QueryPair();
    const PlatePair offline = OfflinePair();
    DeliverStoredPlates(
        session_, asked_by, records, {query.callback, query.user}, QueriedPlates::kResult,
        {offline.callback, offline.user}, kImageBufferSize,
        [this](int id, void* buffer, int* length) { return LoadImageById(id, buffer, length); });
}

int LprWhiteListMoudle::LoadImageById(int id, void* buffer, int* length) {
    std::shared_ptr<lpr_device> session = session_.lock();
    // The session is held weakly and may be gone by the time a record is delivered; the image then
    // counts as not loaded.
    if (!session || buffer == nullptr || length == nullptr)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "get_offline_image", CommondAnalysis::GetCommonRequst("get_offline_image", id));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kImageSeconds);
    // No reply within the wait and a reply that cannot be parsed both end as -1, so the caller
    // learns just that there is no image.
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseLoadImageByIdRespond(reply->text, buffer, length) ? 0 : -1;
}

// ---- missed records ----------------------------------------------------------------------

int LprWhiteListMoudle::AddRecvPlateId(int id) {
    // The event-loop thread: only the id lock, never the module mutex that a
    // fetch holds while it waits for replies this thread reads.
    if (HasOfflineCallback())
        recovery_.QueueGap(id, false);
    return 0;
}

// Takes neither mutex of this class, so RecvQueryPlate can call it in the middle of an operation.
// An id that is not queued gives 0 as well.
int LprWhiteListMoudle::DeleteLostPlateId(int id) {
    recovery_.Ids().Remove(id);
    return 0;
}

int LprWhiteListMoudle::UpdatePlateId() {
    common::ThreadMutexGuard guard(module_mutex_);
    if (OpenPlateDb()) {
        int max_id = 0;
        // An unanswered query keeps what is known: 0 would queue every record again.
        if (record_store_->TryQueryMaxID(max_id))
            recovery_.Ids().SetLast(max_id);
        ClosePlateDb();
    }
    // Returned even when the camera did not answer, in which case it is the id known before.
    return recovery_.Ids().Last();
}

void LprWhiteListMoudle::LoadLostPlate() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return;
    const int last = recovery_.Ids().Last();
    KXLOG_WARN(session->GetDeviceIp()) << "装载丢失车牌:" << last << "后十分钟";
    // An id of -1 means no record id is known yet, so there is no point from which records could
    // be missing.
    if (!HasOfflineCallback() || last == -1)
        return;
    // The record queries wait behind a running fetch: never on worker 0.
    recovery_.RequestReload(weak_from_this());
}

void LprWhiteListMoudle::ReloadLostPlates() {
    // Runs on the fetch thread, and the records it reads are delivered under that thread's rules.
    Delivering(AskedBy::kFetchThread, [&] {
        const int last = recovery_.Ids().Last();
        // Opening comes last in the condition, so the early return leaves no connection behind.
        if (!HasOfflineCallback() || last == -1 || !OpenPlateDb())
            return 0;
        delivered_ids_.clear();
        // The window is 29400 seconds, which is 8 hours 10 minutes, combined with the last id
        // known before the link came back.
        record_store_->QueryByStartTimeAndID(&OnLostPlateCallback, this, kReconnectWindowSeconds,
                                             last);
        int max_id = 0;
        // Asked after the record query, so records made while it ran are covered. With last at
        // 100, records 101 to 103 handed over and a maximum of 105, ids 104 and 105 remain to be
        // queued. Without an answer no gap is queued.
        const bool known = record_store_->TryQueryMaxID(max_id);
        ClosePlateDb();
        const std::set<int> delivered(delivered_ids_.begin(), delivered_ids_.end());
        // Ids already waiting from earlier gaps may have come with this query, so they leave the
        // queue before the new gap is added.
        recovery_.Ids().RemoveAll(delivered);
        // What the camera made meanwhile and did not hand over now is fetched later.
        if (known)
            recovery_.QueueGap(max_id, true, &delivered);
        // Delivering stores the result of fn in a variable, so fn has to return a value even
        // though nobody reads this one.
        return 0;
    });
}

int LprWhiteListMoudle::QueryLostPlates() {
    // Fetches one batch per call, and the result is 0 on every path; what failed can be seen from
    // the ids that stay queued.
    return Delivering(AskedBy::kFetchThread, [&] {
        if (!HasOfflineCallback())
            return 0;
        // Reads up to 100 ids without removing them, so they are still queued if the camera cannot
        // be reached.
        const std::vector<int> ids = recovery_.Ids().Oldest(kLostPerFetch);
        if (ids.empty() || !OpenPlateDb())
            return 0;
        delivered_ids_.clear();
        // Tells an answer without rows from no answer at all. If 7, 8 and 9 were asked for and 7
        // and 9 came, 8 moves behind the others; if the link broke, Answered is not called and the
        // ids keep their place.
        bool answered = false;
        record_store_->QueryByIDS(&OnLostPlateCallback, this, ids.data(),
                                  static_cast<int>(ids.size()), &answered);
        ClosePlateDb();
        // Each delivered record took its own id out of the queue; the ids an
        // answer left out go behind the others, and in the end away.
        if (answered)
            recovery_.Answered(ids, std::set<int>(delivered_ids_.begin(), delivered_ids_.end()));
        return 0;
    });
}

// ---- fetch thread ----------------------------------------------------------------------------

void LprWhiteListMoudle::QueryLostPlateCallback(const std::weak_ptr<LprWhiteListMoudle>& weak) {
    // The strong reference keeps the module alive for the length of the tick.
    if (std::shared_ptr<LprWhiteListMoudle> module = weak.lock())
        module->recovery_.Tick(module);
}

// ---- test views --------------------------------------------------------------------------------

std::vector<int> LprWhiteListMoudle::LostIds() {
    // The views below go through recovery_ and not the module mutex, so they can be read while a
    // fetch is running.
    return recovery_.Ids().All();
}

int LprWhiteListMoudle::LastRecordId() {
    return recovery_.Ids().Last();
}

bool LprWhiteListMoudle::FetchBusy() {
    return recovery_.FetchBusy();
}

}  // namespace session
}  // namespace kxsdk
